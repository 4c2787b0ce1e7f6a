#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A small internet in network namespaces: two hosts, each behind its own NAT
// router that masquerades with nftables and, like a home router, lets nothing
// new in from outside, and a service on a public address.
// Names carry the test process's id, so runs side by side do not meet; every
// namespace (and so every veth) is deleted when the lab goes, and a lab left
// behind by a process that died is cleared by the next one.
//
//   host a 198.18.1.2 -- 198.18.1.1 router a 203.0.113.10 --+
//   host b 198.18.2.2 -- 198.18.2.1 router b 203.0.113.20 --+-- service 203.0.113.1
class NetLab {
public:
    enum class Node { service, routerA, routerB, hostA, hostB };

    static constexpr const char* kServiceIp = "203.0.113.1";

    // The lab, or none with the reason why namespaces cannot be made here.
    static std::unique_ptr<NetLab> make(QString& why);
    ~NetLab();
    NetLab(const NetLab&) = delete;
    NetLab& operator=(const NetLab&) = delete;

    // Starts `program` with `args` inside the node's namespace.
    void start(QProcess& process, Node node, const QString& program, const QStringList& args) const;
    // Drops (or passes again) all UDP that the routers forward, so that only
    // TCP (the relay) crosses.
    bool blockUdp(bool block);

private:
    NetLab() = default;
    QString _ns(Node node) const;
    bool _run(const QStringList& args) const;
    bool _build();

    QString prefix_;
    QStringList made_;
};
