#include "net/node_addr.h"
#include "phone/file_gear.h"
#include "phone/handset.h"
#include "phone/memory_phone_link.h"
#include "phone/mic_framer.h"
#include "phone/phone_peer_link.h"
#include "phone/ulaw.h"
#include "phone/voice_cleaner.h"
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
    for (auto _ : state) {
        cleaner.reference(far);
        for (PcmFrame& frame : framer.take(chunk)) {
            cleaner.clean(frame);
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

// From a frame leaving one side's microphone to its PCM reaching the other
// side's speaker, across a live call over two peer hubs on loopback UDP. Each
// frame is stamped just before the gear emits it and matched by its PCM on arrival;
// a frame lost on the way is counted and the next one is timed instead.
void BM_LoopbackCallFrameLatency(benchmark::State& state) {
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
    Clock::time_point captured;
    QHash<QByteArray, Clock::time_point> sentAt;
    std::optional<Clock::duration> latency;
    QObject::connect(a.gear, &PhoneGear::mic,
                     [&](const QByteArray& frame) { sentAt.insert(ulawToPcm16(frame), captured); });
    QObject::connect(b.gear, &FileGear::heard, [&](const QByteArray& pcm) {
        const auto it = sentAt.constFind(pcm);
        if (it != sentAt.constEnd())
            latency = Clock::now() - *it;
    });
    std::vector<double> samples;
    int lost = 0;
    for (auto _ : state) {
        latency.reset();
        while (!latency) {
            sentAt.clear();
            captured = Clock::now();
            if (!a.gear->sendNext()) {
                state.SkipWithError("voice file exhausted");
                return;
            }
            if (!spinUntil([&] { return latency.has_value(); }, std::chrono::milliseconds(200)))
                ++lost;
        }
        const double seconds = std::chrono::duration<double>(*latency).count();
        samples.push_back(seconds * 1e6);
        state.SetIterationTime(seconds);
    }
    a.handset->hangup();
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        state.counters["median_us"] = samples[samples.size() / 2];
        state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }
    state.counters["lost"] = lost;
}
BENCHMARK(BM_LoopbackCallFrameLatency)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
