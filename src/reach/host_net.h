#pragma once

#include <QString>
#include <vector>

// A mobile network a Mivo SIM keeps live.
struct HostNet {
    QString id;
    QString nameEn;
    QString nameKm;
};

// A network's pace in Mbit/s.
struct IspPace {
    QString netId;
    double pace = 0;
};

// The paces of every network and the one that carries data.
struct MultiNet {
    std::vector<IspPace> paces;
    QString dataNetId;
};

// Cellcard, Smart, Metfone, SEATEL, in that order.
const std::vector<HostNet>& hostNets();
// The network with that id, or null.
const HostNet* hostNet(const QString& id);

// A computed figure per city and per count of reads, not a measurement: every
// pace lies between 60 and 149, and the boosted network turns one step per read.
// A city that is not in the table counts as the first.
std::vector<IspPace> simPaces(const QString& cityId, int reads);
// The fastest network; on a tie the current one keeps the data. With no paces,
// the current one, or "cellcard" without one.
QString fastestIsp(const QString& current, const std::vector<IspPace>& paces);
MultiNet multiNet(const QString& cityId, const QString& current, int reads);
