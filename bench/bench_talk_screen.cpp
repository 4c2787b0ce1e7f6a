/*
 * Times the chat screen of one room as it is fed from the store, for a full welcome of many lines
 * and for a single line into a room already showing many. The peer seat does nothing, so only the
 * screen is measured. Lines are built ahead as one signed chain. Each measure covers the appends
 * plus the delivery of posted events, which is when the screen takes the new lines in.
 */
#include "model/state.h"
#include "talk/talk.h"
#include "talk/ui/talk_screen.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QDateTime kAt(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

// A seat that never links: the screen is measured, not the transport.
class IdleSeat : public PeerSeat {
public:
    QCoro::Task<> start(FrameCallback, AddressCallback, std::optional<QByteArray>) override {
        co_return;
    }
    void notePeers(const Json&) override {}
    void dialPeers(const Json&) override {}
    void sendFrame(const QString&, const std::optional<QString>&) override {}
    QCoro::Task<> close() override { co_return; }
};

// Each line is appended on the tip (seq and proof) of the one before, so the lines form one chain
// starting from an empty tip.
std::vector<TalkLine> frontLines(int n) {
    std::vector<TalkLine> lines;
    TalkTip tip;
    for (int i = 0; i < n; ++i) {
        lines.push_back(talkAppend(kAt.addSecs(i), QStringLiteral("text"), QStringLiteral("Ana"),
                                   tip, QStringLiteral("front"),
                                   QStringLiteral("line %1").arg(i + 1),
                                   QStringLiteral("cb6446ca7500edcc")));
        tip = {lines.back().seq, lines.back().proof};
    }
    return lines;
}

// dir is declared before state because state's vault path is taken from it. The constructor
// flushes posted events so set-up work stays out of the measure.
struct OpenRoom {
    QTemporaryDir dir;
    MivoState state{
        PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("bench.prefs")))};
    std::unique_ptr<TalkScreen> screen;

    OpenRoom() {
        state.ready = true;
        state.applying = true; // no snapshot writes while measuring
        state.api = AuthApi(QString());
        TalkSetup setup;
        setup.room = QStringLiteral("front");
        setup.title = QStringLiteral("Chat");
        screen =
            std::make_unique<TalkScreen>(state, std::move(setup), std::make_unique<IdleSeat>());
        QCoreApplication::sendPostedEvents();
    }
};

// The front room on screen while a relay's welcome arrives: every line is
// stored, then the screen takes them in once.
void frontRoomWelcome(benchmark::State& bench) {
    const auto lines = frontLines(int(bench.range(0)));
    for (auto _ : bench) {
        bench.PauseTiming();
        auto room = std::make_unique<OpenRoom>();
        bench.ResumeTiming();
        for (const TalkLine& line : lines)
            room->state.appendTalk(line);
        // Posted events are delivered inside the measure, since the screen takes the stored lines
        // in from them.
        QCoreApplication::sendPostedEvents();
        bench.PauseTiming();
        room.reset();
        bench.ResumeTiming();
    }
    bench.SetItemsProcessed(bench.iterations() * std::int64_t(lines.size()));
}
BENCHMARK(frontRoomWelcome)->Unit(benchmark::kMillisecond)->Arg(2000)->Arg(10000);

// One more line into a front room already showing many.
void frontRoomOneMore(benchmark::State& bench) {
    const int showing = int(bench.range(0));
    // Prepares 2,000 lines beyond those shown, enough for the 500 iterations. The room is filled
    // and flushed once, outside the loop.
    const auto lines = frontLines(showing + 2000);
    OpenRoom room;
    for (int i = 0; i < showing; ++i)
        room.state.appendTalk(lines[std::size_t(i)]);
    QCoreApplication::sendPostedEvents();
    auto next = std::size_t(showing);
    for (auto _ : bench) {
        if (next == lines.size()) {
            bench.SkipWithError("ran out of prepared lines");
            break;
        }
        room.state.appendTalk(lines[next++]);
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(frontRoomOneMore)->Unit(benchmark::kMillisecond)->Iterations(500)->Arg(2000)->Arg(10000);

} // namespace
