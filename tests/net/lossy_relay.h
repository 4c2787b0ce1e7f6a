#pragma once

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <random>

// Relays UDP between one client and a server on loopback, dropping each packet
// in either direction with a seeded chance.
class LossyRelay : public QObject {
public:
    LossyRelay(quint16 serverPort, double loss, unsigned seed)
        : serverPort_(serverPort)
        , rng_(seed)
        , drop_(loss) {
        front_.bind(QHostAddress(QHostAddress::LocalHost), 0);
        back_.bind(QHostAddress(QHostAddress::LocalHost), 0);
        connect(&front_, &QUdpSocket::readyRead, this, &LossyRelay::fromClient);
        connect(&back_, &QUdpSocket::readyRead, this, &LossyRelay::fromServer);
    }

    // The port clients dial instead of the server's.
    quint16 port() const { return front_.localPort(); }
    // From now on nothing passes either way: the path is gone.
    void cut() { cut_ = true; }
    int dropped = 0;

private:
    void fromClient() {
        while (front_.hasPendingDatagrams()) {
            QByteArray bytes(int(front_.pendingDatagramSize()), '\0');
            front_.readDatagram(bytes.data(), bytes.size(), &clientHost_, &clientPort_);
            if (pass())
                back_.writeDatagram(bytes, QHostAddress(QHostAddress::LocalHost), serverPort_);
        }
    }
    void fromServer() {
        while (back_.hasPendingDatagrams()) {
            QByteArray bytes(int(back_.pendingDatagramSize()), '\0');
            back_.readDatagram(bytes.data(), bytes.size());
            if (clientPort_ && pass())
                front_.writeDatagram(bytes, clientHost_, clientPort_);
        }
    }
    bool pass() {
        if (!cut_ && !drop_(rng_))
            return true;
        ++dropped;
        return false;
    }

    QUdpSocket front_, back_;
    quint16 serverPort_;
    QHostAddress clientHost_;
    quint16 clientPort_ = 0;
    std::mt19937 rng_;
    std::bernoulli_distribution drop_;
    bool cut_ = false;
};
