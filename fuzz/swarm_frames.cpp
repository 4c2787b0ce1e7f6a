#include "fuzz_input.h"
#include "talk/talk_swarm.h"

// Gossip frames from a peer, one a line: the swarm keeps its peer table and
// seen list within their bounds and forwards only what it has not seen.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TalkSwarm swarm(QStringLiteral("self"), QStringLiteral("front"));
    qsizetype forwarded = 0;
    swarm.link(QStringLiteral("mesh"), [](const QString&) {});
    swarm.link(QStringLiteral("relay"), [&](const QString&) { ++forwarded; });
    const QStringList frames = fuzz::text(data, size).split(QLatin1Char('\n'));
    for (const QString& frame : frames) {
        SwarmMessage::decode(frame);
        swarm.receive(QStringLiteral("mesh"), frame);
    }
    fuzz::require(swarm.peerTable().size() <= TalkSwarm::kMaxPeers);
    fuzz::require(forwarded <= frames.size());
    return 0;
}
