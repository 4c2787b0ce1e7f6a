#include "model/iso_time.h"
#include "model/state.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A store the size of a busy shop owner's: 10,000 chat lines and 200 items
// with 50 KB photos.
void fill(MivoState& s) {
    const QDateTime at = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 10000; ++i) {
        ChatMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.placeId = QStringLiteral("room%1").arg(i % 20);
        m.text = QStringLiteral("សួស្ដី message number %1 with some words in it").arg(i);
        m.at = at.addSecs(i);
        m.name = QStringLiteral("Dara");
        m.who = QStringLiteral("0123456789abcdef");
        m.seq = i / 20 + 1;
        m.prev = QString(64, QLatin1Char('a'));
        m.proof = QString(64, QLatin1Char('b'));
        m.stamp = isoUtc(m.at);
        s.messages.push_back(m);
    }
    QByteArray photo(50 * 1024, Qt::Uninitialized);
    for (int i = 0; i < photo.size(); ++i)
        photo[i] = char((i * 7919) & 0xff);
    for (int i = 0; i < 200; ++i)
        s.items.push_back(ShopItem{QStringLiteral("i%1").arg(i), QStringLiteral("b1"),
                                   QStringLiteral("អាម៉ុក %1").arg(i), 4.25, photo, false});
}

struct Fixture {
    QTemporaryDir dir;
    PrefsVault vault{QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("mivo.prefs"))};
    Fixture() {
        MivoState s(vault);
        fill(s);
        s.save();
        s.waitForWrites();
    }
};

void BM_Save(benchmark::State& st) {
    Fixture f;
    MivoState s(f.vault);
    fill(s);
    for (auto _ : st) {
        s.save();
        s.waitForWrites();
    }
    st.counters["snapshot_bytes"] = double(QFile(f.vault.file()).size());
    // Where to keep a copy of the file, for reading the same bytes elsewhere.
    if (const QString keep = qEnvironmentVariable("MIVO_BENCH_KEEP"); !keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(f.vault.file(), keep);
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What a save costs the UI thread: building the snapshot and handing it over.
void BM_SaveUiThread(benchmark::State& st) {
    Fixture f;
    MivoState s(f.vault);
    fill(s);
    for (auto _ : st) {
        s.save();
        st.PauseTiming();
        s.waitForWrites();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_SaveUiThread)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Restore(benchmark::State& st) {
    Fixture f;
    for (auto _ : st) {
        MivoState s(f.vault);
        s.restore();
        benchmark::DoNotOptimize(s.messages.size());
    }
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
