#include "model/iso_time.h"
#include "model/snapshot_encoder.h"
#include "model/state.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <optional>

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

// Python's json on the same snapshot bytes, "load" (load, photos decoded) or
// "full" (then encoded again and dumped): its best CPU time of five rounds in
// milliseconds, or none without python3.
std::optional<double> pythonMs(const QString& file, const char* work) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(MIVO_SOURCE_DIR "/bench/python_snapshot.py"), file,
                  QString::fromLatin1(work)});
    if (!python.waitForFinished(300000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    const double ms = python.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? std::optional(ms) : std::nullopt;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The cold start beside Python's json, measured in the same run on the same
// bytes and compared like with like: restore_ms (the CPU time of restore
// alone; the store's end, which hands one more save to the writer, is left
// out) against Python's load and decode (vs_python_load), and restore_save_ms
// (restore, then the text a save writes) against Python's load, decode,
// encode and dump (vs_python_full). Read the "min" row: the best of five.
void BM_Restore(benchmark::State& st) {
    Fixture f;
    static const std::optional<double> pythonLoad = pythonMs(f.vault.file(), "load");
    static const std::optional<double> pythonFull = pythonMs(f.vault.file(), "full");
    double restoreMs = 0;
    double restoreSaveMs = 0;
    for (auto _ : st) {
        MivoState s(f.vault);
        const double start = threadCpuMs();
        s.restore();
        const double restored = threadCpuMs();
        const std::string text = SnapshotEncoder().encode(s.view());
        const double saved = threadCpuMs();
        restoreMs += restored - start;
        restoreSaveMs += saved - start;
        benchmark::DoNotOptimize(text.size());
        benchmark::DoNotOptimize(s.messages.size());
    }
    restoreMs /= double(st.iterations());
    restoreSaveMs /= double(st.iterations());
    st.counters["restore_ms"] = restoreMs;
    st.counters["restore_save_ms"] = restoreSaveMs;
    if (pythonLoad) {
        st.counters["python_load_ms"] = *pythonLoad;
        st.counters["vs_python_load"] = restoreMs / *pythonLoad;
    }
    if (pythonFull) {
        st.counters["python_full_ms"] = *pythonFull;
        st.counters["vs_python_full"] = restoreSaveMs / *pythonFull;
    }
}
BENCHMARK(BM_Restore)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) {
                            return *std::min_element(v.begin(), v.end());
                        })
    ->ReportAggregatesOnly();

} // namespace
