#pragma once

#include <QString>
#include <optional>

// One received signaling line; `from` is the sender's endpoint id as the link
// knows it.
struct PhoneSignal {
    QString from;
    QString op;
    QString call;
    QString name;
    QString addr;
};

// {"op","call"[,"name"][,"addr"]} as one JSON text; empty name and address are
// left out.
QString phoneLine(const QString& call, const QString& op, const QString& name = QString(),
                  const QString& addr = QString());

// A line from a peer read as a signal: a known op, an 8-digit lowercase hex
// call id and an address of at most 4000 units; none otherwise.
std::optional<PhoneSignal> phoneSignal(const QString& from, const QString& line);

// Hex digits only, left-padded with "0" or cut to 8.
QString callIdOf(const QString& text);
