#include "phone/file_gear.h"
#include "phone/handset.h"
#include "phone/memory_phone_link.h"
#include "phone/mic_framer.h"
#include "phone/ulaw.h"
#include "phone/voice_cleaner.h"
#include "phone/wav_file.h"
#include "phone/z_base32.h"

#include <QCoroTask>
#include <QTemporaryDir>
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

} // namespace
