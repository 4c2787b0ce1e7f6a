/*
 * Builds a throwaway internet out of Linux network namespaces by running the `ip` and `nft`
 * command-line tools through QProcess. `NetLab::make` first clears namespaces left by dead test
 * processes, then `_build` creates the namespaces, links them with veth pairs and a bridge,
 * assigns addresses and routes, and turns each router into a masquerading firewall. Every
 * namespace is recorded in `made_` as soon as it exists, and the destructor deletes exactly those.
 * `start` runs programs inside a node, and `blockUdp` toggles a UDP drop rule in a chain that
 * `_build` leaves empty on each router.
 */
#include "net/net_lab.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <csignal>

namespace {

const QString kIp = QStringLiteral("ip");
const char* const kNames[] = {"svc", "ra", "rb", "ha", "hb"};

// Runs a command to completion with stdout and stderr merged. It succeeds only on a normal exit
// with code 0. A hang longer than 30 s counts as failure, and then `out` is left untouched.
bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(30000))
        return false;
    if (out)
        *out = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Deletes the namespaces of labs whose process is gone.
void clearStale() {
    QByteArray list;
    if (!run(kIp, {QStringLiteral("netns"), QStringLiteral("list")}, &list))
        return;
    // Capture 1 is the whole namespace name and capture 2 the digits after "mivolab". Anything not
    // starting with that prefix is ignored.
    static const QRegularExpression name(QStringLiteral("^(mivolab(\\d+)-\\w+)"));
    for (const QByteArray& line : list.split('\n')) {
        const auto match = name.match(QString::fromUtf8(line));
        // Signal 0 sends nothing and only tests whether the process exists. A nonzero result leads
        // to deleting the namespace.
        if (match.hasMatch() && ::kill(pid_t(match.captured(2).toLongLong()), 0) != 0)
            run(kIp, {QStringLiteral("netns"), QStringLiteral("del"), match.captured(1)});
    }
}

} // namespace

std::unique_ptr<NetLab> NetLab::make(QString& why) {
    // Runs before every new lab, so a crashed earlier run cannot leave namespaces that collide
    // with or outlive this one.
    clearStale();
    // The counter keeps labs made in the same process apart. For example, pid 4242 gives
    // "mivolab42420" for the first lab and "mivolab42421" for the second.
    static int serial = 0;
    std::unique_ptr<NetLab> lab(new NetLab);
    lab->prefix_ = QStringLiteral("mivolab%1").arg(QCoreApplication::applicationPid());
    lab->prefix_ += QString::number(serial++);
    // On failure the returned pointer is dropped, so the destructor still deletes whatever
    // namespaces `_build` had made before it stopped.
    if (!lab->_build()) {
        why = QStringLiteral("network namespaces cannot be made here (needs root, iproute2 and "
                             "nftables)");
        return nullptr;
    }
    return lab;
}

NetLab::~NetLab() {
    // Deleting a namespace also removes the veths and bridge inside it, so no separate link
    // cleanup is needed.
    for (const QString& ns : made_)
        run(kIp, {QStringLiteral("netns"), QStringLiteral("del"), ns});
}

QString NetLab::_ns(Node node) const {
    // The `Node` value indexes `kNames`, so the enum's order must match that array.
    return prefix_ + QLatin1Char('-') + QString::fromLatin1(kNames[int(node)]);
}

bool NetLab::_run(const QStringList& args) const {
    return run(kIp, args);
}

bool NetLab::_build() {
    const QString wan = prefix_ + QStringLiteral("-wan");
    for (const QString& ns : {wan, _ns(Node::service), _ns(Node::routerA), _ns(Node::routerB),
                              _ns(Node::hostA), _ns(Node::hostB)}) {
        // The name goes into `made_` right after it is created and before any later step can fail,
        // so a partial build is still torn down.
        if (!_run({QStringLiteral("netns"), QStringLiteral("add"), ns}))
            return false;
        // Loopback is brought up in every namespace so that programs inside can use 127.0.0.1.
        made_ << ns;
        if (!_run({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"),
                   QStringLiteral("lo"), QStringLiteral("up")}))
            return false;
    }
    // Interface names: at most 15 characters, unique to this lab.
    const QString tag = QStringLiteral("m%1").arg(QString::number(qHash(prefix_) % 100000000));
    // Creates a veth pair whose first end lives in `nsA` and whose peer is moved into `nsB`, then
    // sets both ends up. It stops at the first failing command.
    const auto veth = [&](const QString& nsA, const QString& ifA, const QString& nsB,
                          const QString& ifB) {
        return _run({QStringLiteral("-n"), nsA, QStringLiteral("link"), QStringLiteral("add"), ifA,
                     QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                     QStringLiteral("name"), ifB, QStringLiteral("netns"), nsB}) &&
               _run({QStringLiteral("-n"), nsA, QStringLiteral("link"), QStringLiteral("set"), ifA,
                     QStringLiteral("up")}) &&
               _run({QStringLiteral("-n"), nsB, QStringLiteral("link"), QStringLiteral("set"), ifB,
                     QStringLiteral("up")});
    };
    // Attaching the wan ends to br0 puts the service and both routers' public sides on one shared
    // segment.
    const auto onBridge = [&](const QString& port) {
        return _run({QStringLiteral("-n"), wan, QStringLiteral("link"), QStringLiteral("set"), port,
                     QStringLiteral("master"), QStringLiteral("br0")});
    };
    const auto address = [&](Node node, const QString& cidr, const QString& dev) {
        return _run({QStringLiteral("-n"), _ns(node), QStringLiteral("addr"), QStringLiteral("add"),
                     cidr, QStringLiteral("dev"), dev});
    };
    // Each host reaches everything beyond its own /24 through its router's LAN address.
    const auto route = [&](Node node, const QString& via) {
        return _run({QStringLiteral("-n"), _ns(node), QStringLiteral("route"),
                     QStringLiteral("add"), QStringLiteral("default"), QStringLiteral("via"), via});
    };
    // Enables forwarding and loads a single nft script in which every %1 becomes the router's
    // public interface. Traffic leaving that interface is masqueraded. New inbound traffic on it
    // is dropped for both the router itself and anything forwarded. The empty `inet lab` chain
    // hooks forward at priority -10, so rules `blockUdp` adds there run before the firewall's
    // forward chain at priority 0.
    const auto nat = [&](Node router, const QString& publicDev) {
        return run(kIp, {QStringLiteral("netns"), QStringLiteral("exec"), _ns(router),
                         QStringLiteral("sysctl"), QStringLiteral("-qw"),
                         QStringLiteral("net.ipv4.ip_forward=1")}) &&
               run(kIp, {QStringLiteral("netns"), QStringLiteral("exec"), _ns(router),
                         QStringLiteral("nft"),
                         QStringLiteral("add table ip nat; "
                                        "add chain ip nat post { type nat hook postrouting "
                                        "priority 100; }; "
                                        "add rule ip nat post oifname %1 masquerade; "
                                        // A home router's firewall: nothing new comes in from
                                        // outside (and so leaves no trace in conntrack).
                                        "add table inet fw; "
                                        "add chain inet fw input { type filter hook input "
                                        "priority 0; }; "
                                        "add rule inet fw input iifname %1 ct state "
                                        "established,related accept; "
                                        "add rule inet fw input iifname %1 drop; "
                                        "add chain inet fw forward { type filter hook forward "
                                        "priority 0; }; "
                                        "add rule inet fw forward iifname %1 ct state "
                                        "established,related accept; "
                                        "add rule inet fw forward iifname %1 drop; "
                                        "add table inet lab; "
                                        "add chain inet lab forward { type filter hook forward "
                                        "priority -10; }")
                             .arg(publicDev)});
    };
    // With the tag "m" plus at most 8 digits, each name is at most 9 + 2 = 11 characters, under
    // the 15-character interface limit.
    const QString svc = tag + QStringLiteral("s"), wanSvc = tag + QStringLiteral("ws");
    const QString aPub = tag + QStringLiteral("ap"), wanA = tag + QStringLiteral("wa");
    const QString bPub = tag + QStringLiteral("bp"), wanB = tag + QStringLiteral("wb");
    const QString aLan = tag + QStringLiteral("al"), hostA = tag + QStringLiteral("ha");
    const QString bLan = tag + QStringLiteral("bl"), hostB = tag + QStringLiteral("hb");
    // The && chain stops at the first failing step, and `_build` then returns false. The bridge
    // must exist before `onBridge`, and addresses must exist before the routes that use them.
    return _run({QStringLiteral("-n"), wan, QStringLiteral("link"), QStringLiteral("add"),
                 QStringLiteral("br0"), QStringLiteral("type"), QStringLiteral("bridge")}) &&
           _run({QStringLiteral("-n"), wan, QStringLiteral("link"), QStringLiteral("set"),
                 QStringLiteral("br0"), QStringLiteral("up")}) &&
           veth(_ns(Node::service), svc, wan, wanSvc) && onBridge(wanSvc) &&
           veth(_ns(Node::routerA), aPub, wan, wanA) && onBridge(wanA) &&
           veth(_ns(Node::routerB), bPub, wan, wanB) && onBridge(wanB) &&
           veth(_ns(Node::hostA), hostA, _ns(Node::routerA), aLan) &&
           veth(_ns(Node::hostB), hostB, _ns(Node::routerB), bLan) &&
           address(Node::service, QStringLiteral("203.0.113.1/24"), svc) &&
           address(Node::routerA, QStringLiteral("203.0.113.10/24"), aPub) &&
           address(Node::routerA, QStringLiteral("198.18.1.1/24"), aLan) &&
           address(Node::routerB, QStringLiteral("203.0.113.20/24"), bPub) &&
           address(Node::routerB, QStringLiteral("198.18.2.1/24"), bLan) &&
           address(Node::hostA, QStringLiteral("198.18.1.2/24"), hostA) &&
           address(Node::hostB, QStringLiteral("198.18.2.2/24"), hostB) &&
           route(Node::hostA, QStringLiteral("198.18.1.1")) &&
           route(Node::hostB, QStringLiteral("198.18.2.1")) && nat(Node::routerA, aPub) &&
           nat(Node::routerB, bPub);
}

void NetLab::start(QProcess& process, Node node, const QString& program,
                   const QStringList& args) const {
    // The QProcess actually runs `ip netns exec <ns> program args`, so `program` runs with the
    // node's network view.
    process.start(kIp,
                  QStringList{QStringLiteral("netns"), QStringLiteral("exec"), _ns(node), program} +
                      args);
}

// Each call with `block` true appends another drop rule, and a flush removes them all. If the
// second router fails, the first has already been changed.
bool NetLab::blockUdp(bool block) {
    for (Node router : {Node::routerA, Node::routerB}) {
        const QString ns = _ns(router);
        const QString script =
            block ? QStringLiteral("add rule inet lab forward meta l4proto udp drop")
                  : QStringLiteral("flush chain inet lab forward");
        if (!run(kIp, {QStringLiteral("netns"), QStringLiteral("exec"), ns, QStringLiteral("nft"),
                       script}))
            return false;
    }
    return true;
}
