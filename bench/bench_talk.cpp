#include "model/state.h"
#include "talk/talk.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QDateTime kStart(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

// A store whose snapshot slot is a file of its own.
std::unique_ptr<MivoState> freshStore() {
    static const QTemporaryDir dir;
    return std::make_unique<MivoState>(
        PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("bench.ini"))));
}

// Ends a store without the snapshot write its pending save would flush.
void dropStore(std::unique_ptr<MivoState>& state) {
    state->applying = true;
    state.reset();
}

std::vector<TalkLine> roomLines(const QString& room, int n) {
    std::vector<TalkLine> lines;
    TalkTip tip;
    for (int i = 0; i < n; ++i) {
        lines.push_back(talkAppend(kStart.addSecs(i), QStringLiteral("text"), QStringLiteral("Ana"),
                                   tip, room, QStringLiteral("line %1").arg(i + 1),
                                   QStringLiteral("cb6446ca7500edcc")));
        tip = {lines.back().seq, lines.back().proof};
    }
    return lines;
}

// A relay's welcome: 10,000 lines into an empty room.
void welcome(benchmark::State& bench) {
    const auto lines = roomLines(QStringLiteral("front"), 10000);
    for (auto _ : bench) {
        bench.PauseTiming();
        auto state = freshStore();
        bench.ResumeTiming();
        for (const TalkLine& line : lines)
            state->appendTalk(line);
        bench.PauseTiming();
        if (state->messages.size() != lines.size())
            bench.SkipWithError("a welcome line was dropped");
        dropStore(state);
        bench.ResumeTiming();
    }
    bench.SetItemsProcessed(bench.iterations() * std::int64_t(lines.size()));
}
BENCHMARK(welcome)->Unit(benchmark::kMillisecond);

// 1,000 lines appended to a room of 10,000 while 50,000 messages of 500 other
// rooms are stored.
void appendToBusyStore(benchmark::State& bench) {
    const auto lines = roomLines(QStringLiteral("shop_1"), 11000);
    auto seed = freshStore();
    for (int room = 0; room < 500; ++room)
        for (const TalkLine& line : roomLines(QStringLiteral("room_%1").arg(room), 100))
            seed->appendTalk(line);
    for (int i = 0; i < 10000; ++i)
        seed->appendTalk(lines[size_t(i)]);
    const std::vector<ChatMessage> held = seed->messages;
    dropStore(seed);

    for (auto _ : bench) {
        bench.PauseTiming();
        auto state = freshStore();
        state->messages = held;
        // The index takes the held messages once, outside the measure.
        state->appendTalk(lines[0]);
        bench.ResumeTiming();
        for (size_t i = 10000; i < 11000; ++i)
            state->appendTalk(lines[i]);
        bench.PauseTiming();
        if (state->messages.size() != held.size() + 1000)
            bench.SkipWithError("an appended line was dropped");
        dropStore(state);
        bench.ResumeTiming();
    }
    bench.SetItemsProcessed(bench.iterations() * 1000);
}
BENCHMARK(appendToBusyStore)->Unit(benchmark::kMillisecond);

} // namespace
