#include "net/node_addr.h"
#include "phone/file_gear.h"
#include "phone/handset.h"
#include "phone/memory_phone_link.h"
#include "phone/mic_framer.h"
#include "phone/phone_peer_link.h"
#include "phone/ulaw.h"
#include "phone/voice_cleaner.h"
#include "phone/voice_jitter.h"
#include "phone/wav_file.h"
#include "phone/z_base32.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>

namespace {

QByteArray speechLikePcm(int samples) {
    QByteArray pcm(2 * samples, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const auto s = quint16(qint16(std::lround(
            8000 * std::sin(i * 0.31) + 3000 * std::sin(i * 1.7) + 500 * std::sin(i * 2.9))));
        pcm[2 * i] = char(s & 0xff);
        pcm[2 * i + 1] = char(s >> 8);
    }
    return pcm;
}

void BM_UlawEncode(benchmark::State& state) {
    const QByteArray pcm = speechLikePcm(8000);
    for (auto _ : state)
        benchmark::DoNotOptimize(pcm16ToUlaw(pcm));
    state.SetItemsProcessed(state.iterations() * 8000);
}
BENCHMARK(BM_UlawEncode);

void BM_UlawDecode(benchmark::State& state) {
    const QByteArray ulaw = pcm16ToUlaw(speechLikePcm(8000));
    for (auto _ : state)
        benchmark::DoNotOptimize(ulawToPcm16(ulaw));
    state.SetItemsProcessed(state.iterations() * 8000);
}
BENCHMARK(BM_UlawDecode);

// The microphone's work per 20 ms at 48 kHz: resample, cancel echo, suppress
// noise, encode.
void BM_MicFrame48k(benchmark::State& state) {
    MicFramer framer;
    framer.setRate(48000);
    VoiceCleaner cleaner;
    const QByteArray chunk = speechLikePcm(960);
    const QByteArray far = speechLikePcm(160);
    int64_t at = 0;
    for (auto _ : state) {
        cleaner.reference(far, at);
        for (PcmFrame& frame : framer.take(chunk)) {
            cleaner.clean(frame, at);
            at += kFrameSamples;
            benchmark::DoNotOptimize(ulawOf(frame.data(), kFrameSamples));
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MicFrame48k);

// From a frame leaving one side's gear to it reaching the other side's gear,
// across a live call on the in-process link.
void BM_CallFrameLatency(benchmark::State& state) {
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("voice.wav"));
    WavAudio audio;
    const QByteArray pcm = speechLikePcm(8000 * 600);
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        audio.samples.push_back(qint16(quint8(pcm[i]) | (quint8(pcm[i + 1]) << 8)));
    writeWav(wav, audio);

    PartyLine line;
    const QString ea = z32Encode(QByteArray(32, '\1'));
    const QString eb = z32Encode(QByteArray(32, '\2'));
    auto linkA = std::make_unique<MemoryPhoneLink>(line, ea);
    auto linkB = std::make_unique<MemoryPhoneLink>(line, eb);
    line.add(linkA.get());
    line.add(linkB.get());
    auto gearA = std::make_unique<FileGear>(wav, QString());
    auto gearB = std::make_unique<FileGear>(QString(), QString());
    gearA->frameInterval = std::chrono::hours(1);
    FileGear* mouth = gearA.get();
    FileGear* ear = gearB.get();
    Handset a(std::move(gearA), std::move(linkA), PhoneHooks{});
    Handset b(std::move(gearB), std::move(linkB), PhoneHooks{});
    b.setAnswering(true);
    QCoro::waitFor(a.openLine(ea, QByteArray()));
    QCoro::waitFor(b.openLine(eb, QByteArray()));
    QCoro::waitFor(a.dial({eb, QStringLiteral("QkJC"), QString()}, QString()));
    b.accept();

    std::chrono::steady_clock::time_point arrived;
    QObject::connect(ear, &FileGear::heard,
                     [&arrived] { arrived = std::chrono::steady_clock::now(); });
    for (auto _ : state) {
        const auto sent = std::chrono::steady_clock::now();
        if (!mouth->sendNext()) {
            state.SkipWithError("voice file exhausted");
            break;
        }
        // The frame waits in the jitter buffer until the next play tick.
        b._play();
        state.SetIterationTime(std::chrono::duration<double>(arrived - sent).count());
    }
    a.hangup();
}
BENCHMARK(BM_CallFrameLatency)->UseManualTime()->Iterations(20000);

QString writeSpeechWav(const QTemporaryDir& dir, int seconds) {
    const QString path = dir.filePath(QStringLiteral("speech.wav"));
    WavAudio audio;
    const QByteArray pcm = speechLikePcm(8000 * seconds);
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        audio.samples.push_back(qint16(quint8(pcm[i]) | (quint8(pcm[i + 1]) << 8)));
    writeWav(path, audio);
    return path;
}

// One side of a loopback call: a handset with the file gear on its own hub.
struct LoopbackSide {
    PeerHub hub;
    FileGear* gear = nullptr;
    std::unique_ptr<Handset> handset;

    LoopbackSide(const QString& play, char seed) {
        auto g = std::make_unique<FileGear>(play, QString());
        g->frameInterval = std::chrono::hours(1);
        gear = g.get();
        handset = std::make_unique<Handset>(std::move(g), std::make_unique<PhonePeerLink>(hub),
                                            PhoneHooks{});
        handset->setAnswering(true);
        QCoro::waitFor(handset->openLine(QString(), QByteArray(32, seed)));
    }
    QString loopbackAddr() const {
        NodeAddr addr;
        addr.publicKey = hub.endpoint->publicKey();
        addr.direct.push_back({QHostAddress(QHostAddress::LocalHost), hub.endpoint->port()});
        return addr.text();
    }
};

// Runs the event loop until `done` holds or `cap` passes; false on the cap.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds cap) {
    const auto end = std::chrono::steady_clock::now() + cap;
    while (!done() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

// Mouth to ear across a live call over two peer hubs on loopback UDP, in real
// time: the mouth speaks a frame every 20 ms, the ear plays one every 20 ms
// from its jitter buffer. Each iteration is one frame, from the moment the
// mouth's gear emits it to the moment the ear's gear plays it, once the buffer
// has settled. After the timed frames the mouth falls silent for 500 ms and
// then sends the held-back frames at once, as a stalled network path would:
// the counters give the buffer's depth (frames waiting) at its steady state,
// at most during the second after the burst, and one second after it.
void BM_LoopbackCallMouthToEar(benchmark::State& state) {
    QTemporaryDir dir;
    LoopbackSide a(writeSpeechWav(dir, 600), 'a');
    LoopbackSide b(QString(), 'b');
    QCoro::waitFor(
        a.handset->dial({b.handset->ownEndpoint(), b.loopbackAddr(), QString()}, QString()));
    if (!spinUntil([&] { return b.handset->phase() == CallPhase::ringing; },
                   std::chrono::seconds(10))) {
        state.SkipWithError("the call did not ring");
        return;
    }
    b.handset->accept();
    if (!spinUntil([&] { return a.handset->phase() == CallPhase::live; },
                   std::chrono::seconds(10))) {
        state.SkipWithError("the call did not go live");
        return;
    }

    using Clock = std::chrono::steady_clock;
    QHash<QByteArray, Clock::time_point> sentAt;
    std::vector<double> latencies;
    std::vector<int> depths;
    bool timing = false;
    QObject::connect(a.gear, &PhoneGear::mic, [&](const QByteArray& frame) {
        sentAt.insert(ulawToPcm16(frame), Clock::now());
    });
    QObject::connect(b.gear, &FileGear::heard, [&](const QByteArray& pcm) {
        depths.push_back(b.handset->jitterDepth());
        const auto it = sentAt.constFind(pcm);
        if (it == sentAt.constEnd())
            return;
        if (timing)
            latencies.push_back(std::chrono::duration<double>(Clock::now() - *it).count());
        sentAt.erase(it);
    });
    QTimer mouth;
    mouth.setTimerType(Qt::PreciseTimer);
    mouth.setInterval(20);
    int held = 0;
    bool holding = false;
    QObject::connect(&mouth, &QTimer::timeout, [&] {
        if (holding)
            ++held;
        else
            a.gear->sendNext();
    });
    mouth.start();
    // Two seconds for the buffer to settle.
    spinUntil([] { return false; }, std::chrono::seconds(2));
    timing = true;
    depths.clear();
    for (auto _ : state) {
        const size_t before = latencies.size();
        if (!spinUntil([&] { return latencies.size() > before; }, std::chrono::seconds(1))) {
            state.SkipWithError("frames stopped arriving");
            return;
        }
        state.SetIterationTime(latencies.back());
    }
    timing = false;
    const std::vector<int> steady = depths;
    holding = true;
    spinUntil([] { return false; }, std::chrono::milliseconds(500));
    holding = false;
    for (; held > 0; --held)
        a.gear->sendNext();
    depths.clear();
    spinUntil([] { return false; }, std::chrono::seconds(1));
    const std::vector<int> afterBurst = depths;
    mouth.stop();
    a.handset->hangup();

    std::vector<double> ms;
    for (double s : latencies)
        ms.push_back(s * 1000);
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    double sum = 0;
    for (int d : steady)
        sum += d;
    state.counters["steady_depth"] = steady.empty() ? 0 : sum / double(steady.size());
    state.counters["burst_max_depth"] =
        afterBurst.empty() ? 0 : *std::max_element(afterBurst.begin(), afterBurst.end());
    state.counters["depth_1s_after_burst"] = afterBurst.empty() ? 0 : afterBurst.back();
}
BENCHMARK(BM_LoopbackCallMouthToEar)
    ->UseManualTime()
    ->Iterations(500)
    ->Unit(benchmark::kMillisecond);

// The jitter buffer alone, tick by tick: steady frames, a 500 ms stall, the
// stalled frames in one burst with the frame then due, and steady frames
// again. Reports the depth before the stall, right after the burst and the
// most during the second after it; timed is the whole run's put and take work.
void BM_JitterStallBurst(benchmark::State& state) {
    int steadyDepth = 0;
    int depthAfterBurst = 0;
    int maxAfterBurst = 0;
    for (auto _ : state) {
        VoiceJitter jitter;
        const QByteArray frame(kFrameSamples, char(0x55));
        int seq = 0;
        auto tick = [&] { benchmark::DoNotOptimize(jitter.take()); };
        for (; seq < 250; ++seq) {
            jitter.put(quint16(seq), frame);
            tick();
        }
        steadyDepth = jitter.depth();
        for (int i = 0; i < 25; ++i)
            tick();
        for (int i = 0; i <= 25; ++i, ++seq)
            jitter.put(quint16(seq), frame);
        tick();
        depthAfterBurst = jitter.depth();
        maxAfterBurst = depthAfterBurst;
        for (int i = 0; i < 50; ++i, ++seq) {
            jitter.put(quint16(seq), frame);
            tick();
            maxAfterBurst = std::max(maxAfterBurst, jitter.depth());
        }
    }
    state.counters["steady_depth"] = steadyDepth;
    state.counters["depth_after_burst"] = depthAfterBurst;
    state.counters["max_depth_next_second"] = maxAfterBurst;
}
BENCHMARK(BM_JitterStallBurst);

} // namespace
