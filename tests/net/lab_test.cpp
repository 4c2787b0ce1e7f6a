/*
 * Runs mivo-service and two mivo-cli hosts inside a NetLab and checks how calls and talk lines
 * find their path: through the service's relay, over a punched direct path, and back when UDP is
 * blocked. The fixture starts the service with a fresh test certificate and writes a tone file.
 * answerer starts host a listening and records its address, which caller then dials from host b.
 * LabCli keeps every output line so path reports can be searched later, and toneAcrossTheCall
 * judges what b recorded.
 */
#include "net/net_lab.h"
#include "net_fixture.h"

#include "model/json_read.h"
#include "phone/goertzel.h"
#include "phone/wav_file.h"
#include "support/test_cert.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr int kPort = 8443;
const QString kTalk = QStringLiteral("mivo-talk/1");
const QString kPhone = QStringLiteral("mivo-phone/1");

// A mivo-cli on one host of the lab, speaking to the lab's service; its
// output is kept line by line.
struct LabCli {
    QTemporaryDir home;
    QProcess process;
    std::vector<Json> lines;

    // MIVO_API points at the service inside the lab, and MIVO_CA_FILE points at the test
    // certificate the service presents.
    LabCli(const NetLab& lab, NetLab::Node host, const QString& caFile, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIVO_HOME"), home.path());
        env.insert(QStringLiteral("MIVO_API"),
                   QStringLiteral("https://%1:%2").arg(NetLab::kServiceIp).arg(kPort));
        env.insert(QStringLiteral("MIVO_CA_FILE"), caFile);
        process.setProcessEnvironment(env);
        lab.start(process, host, QStringLiteral(MIVO_BIN_DIR "/mivo-cli"), args);
    }
    ~LabCli() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    void drain() {
        while (process.canReadLine())
            lines.push_back(parseJson(QString::fromUtf8(process.readLine())).value_or(Json()));
    }
    // The first line (from the start) for which `holds` is true; null when
    // none comes.
    Json lineWhere(const std::function<bool(const Json&)>& holds) {
        // seen starts at 0 on each call, so lines read by an earlier search are searched again.
        // The wait ends early once the process has exited with no line left.
        size_t seen = 0;
        Json found;
        waitUntil([&] {
            drain();
            for (; seen < lines.size(); ++seen)
                if (holds(lines[seen])) {
                    found = lines[seen];
                    return true;
                }
            return process.state() == QProcess::NotRunning && !process.canReadLine();
        });
        return found;
    }
    // The paths reported so far for connections of this protocol.
    std::vector<QString> paths(const QString& alpn) {
        // A zero-timeout wait lets output that has already arrived become readable without
        // blocking.
        process.waitForReadyRead(0);
        drain();
        std::vector<QString> out;
        for (const Json& line : lines)
            if (jread::member(line, "path") && jread::text(line, "alpn") == alpn)
                out.push_back(jread::text(line, "path"));
        return out;
    }
    bool finished() {
        return waitUntil([&] { return process.state() == QProcess::NotRunning; });
    }
};

class Lab : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        lab = NetLab::make(why);
        // GTEST_SKIP ends SetUp, so where the lab can't be built these tests are skipped and
        // nothing below runs.
        if (!lab)
            GTEST_SKIP() << why.toStdString();
        // The certificate names the service's IP, the host the CLIs reach through MIVO_API.
        cert = writeTestCert(dir.path(), {QString::fromLatin1(NetLab::kServiceIp)});
        ASSERT_FALSE(cert.certFile.isEmpty());
        ASSERT_TRUE(startService());
        tone = dir.filePath(QStringLiteral("tone.wav"));
        ASSERT_TRUE(writeWav(tone, WavAudio{8000, sine(1000, 8000, 8000 * kToneSeconds, 8000)}));
    }
    void TearDown() override {
        if (service.state() != QProcess::NotRunning) {
            service.kill();
            service.waitForFinished();
        }
    }

    bool startService() {
        lab->start(service, NetLab::Node::service, QStringLiteral(MIVO_BIN_DIR "/mivo-service"),
                   {QStringLiteral("--listen"),
                    QStringLiteral("%1:%2").arg(NetLab::kServiceIp).arg(kPort),
                    QStringLiteral("--db"), dir.filePath(QStringLiteral("service.db")),
                    QStringLiteral("--tls-cert"), cert.certFile, QStringLiteral("--tls-key"),
                    cert.keyFile});
        QByteArray seen;
        // Reads until a newline or 30 s without output; that first output must say the service is
        // listening.
        while (!seen.contains('\n') && service.waitForReadyRead(30000))
            seen += service.readAllStandardOutput();
        return seen.contains("listening on");
    }

    // Host a answers every call, playing the tone.
    std::unique_ptr<LabCli> answerer() {
        auto cli = std::make_unique<LabCli>(
            *lab, NetLab::Node::hostA, cert.certFile,
            QStringList{QStringLiteral("peer"), QStringLiteral("listen"),
                        QStringLiteral("--answer"), QStringLiteral("--play"), tone,
                        QStringLiteral("--record"), dir.filePath(QStringLiteral("a-heard.wav"))});
        // caller dials address, so answerer must run first. address stays empty when no addr line
        // comes.
        address = jread::text(
            cli->lineWhere([](const Json& l) { return jread::member(l, "addr"); }), "addr");
        return cli;
    }

    // Host b calls host a for `seconds`.
    std::unique_ptr<LabCli> caller(int seconds) {
        return std::make_unique<LabCli>(
            *lab, NetLab::Node::hostB, cert.certFile,
            QStringList{QStringLiteral("call"), address, QStringLiteral("--play"), tone,
                        QStringLiteral("--record"), heardByB(), QStringLiteral("--seconds"),
                        QString::number(seconds)});
    }
    QString heardByB() const { return dir.filePath(QStringLiteral("b-heard.wav")); }

    // Whether host b heard the tone across the call: in each third of its
    // recording, in at least half of the 100 ms windows. A busy machine may
    // shorten what is heard, but a call that works carries the tone from
    // start to end. A path change may leave one stretch of silence of up to
    // `gapSeconds`; it is left out before the thirds are judged.
    bool toneAcrossTheCall(double gapSeconds = 0) const {
        const auto heard = readWav(heardByB());
        // 800 samples at 8000 Hz is one 100 ms window.
        constexpr size_t kWindow = 800;
        if (!heard)
            return false;
        std::vector<bool> tone;
        for (size_t at = 0; at + kWindow <= heard->samples.size(); at += kWindow) {
            const std::vector<qint16> window(heard->samples.begin() + long(at),
                                             heard->samples.begin() + long(at + kWindow));
            // The window's 1000 Hz magnitude is divided by 8000 · 800 / 2 = 3,200,000. The window
            // counts as tone when the result is above half.
            tone.push_back(std::sqrt(tonePower(window, 1000, 8000)) / (8000.0 * kWindow / 2) > 0.5);
        }
        size_t gapStart = 0, gapLength = 0;
        // run counts the silent windows ending at at, and the longest run and its start are kept.
        // For false,true,false,false,true the longest run is 2, starting at index 2.
        for (size_t at = 0, run = 0; at < tone.size(); ++at) {
            run = tone[at] ? 0 : run + 1;
            if (run > gapLength) {
                gapLength = run;
                gapStart = at + 1 - run;
            }
        }
        // A gap of 15 windows is 1.5 s, so with gapSeconds 2 it is erased. With the default 0,
        // only a zero-length gap passes, which erases nothing.
        if (double(gapLength) * kWindow / 8000 <= gapSeconds)
            tone.erase(tone.begin() + long(gapStart), tone.begin() + long(gapStart + gapLength));
        constexpr size_t kParts = 3;
        // With 60 windows the parts are 0–20, 20–40 and 40–60, and each needs at least 10 tone
        // windows. Under 6 windows the recording fails.
        if (tone.size() < 2 * kParts)
            return false;
        for (size_t part = 0; part < kParts; ++part) {
            const size_t first = tone.size() * part / kParts;
            const size_t last = tone.size() * (part + 1) / kParts;
            if (2 * size_t(
                        std::count(tone.begin() + long(first), tone.begin() + long(last), true)) <
                last - first)
                return false;
        }
        return true;
    }

    // The tone lasts 20 s, longer than any call here, which run 4 to 10 s.
    static constexpr int kToneSeconds = 20;
    QTemporaryDir dir;
    std::unique_ptr<NetLab> lab;
    TestCert cert;
    QProcess service;
    QString tone;
    QString address;
};

TEST_F(Lab, NatedHostsMeetOverTheRelayThenPunchADirectPathThatOutlivesTheRelay) {
    auto a = answerer();
    ASSERT_TRUE(NodeAddr::fromText(address)) << address.toStdString();
    // The answerer's address must carry a relay URL as well as any direct entries.
    EXPECT_FALSE(NodeAddr::fromText(address)->relayUrl.isEmpty());

    LabCli send(*lab, NetLab::Node::hostB, cert.certFile,
                {QStringLiteral("peer"), QStringLiteral("send"), address,
                 QStringLiteral("{\"kind\":\"say\",\"text\":\"ជំរាបសួរ\"}")});
    ASSERT_TRUE(send.finished());
    EXPECT_EQ(send.process.exitCode(), 0) << send.process.readAllStandardError().constData();
    EXPECT_FALSE(a->lineWhere([](const Json& l) {
                      return jread::text(l, "line") ==
                             QStringLiteral("{\"kind\":\"say\",\"text\":\"ជំរាបសួរ\"}");
                  }).is_null());
    const auto talkPaths = a->paths(kTalk);
    ASSERT_FALSE(talkPaths.empty());
    // b's talk connection must first be reported on the relay path.
    EXPECT_EQ(talkPaths.front(), QStringLiteral("relay"));

    auto call = caller(6);
    const auto direct = [&](const Json& l) {
        return jread::text(l, "alpn") == kPhone && jread::text(l, "path") == "direct";
    };
    // The call must reach a direct path, yet its first reported path must be the relay.
    ASSERT_FALSE(a->lineWhere(direct).is_null()) << dumpJson(Json(a->lines));
    ASSERT_EQ(a->paths(kPhone).front(), QStringLiteral("relay"));
    // The relay goes away mid-call; the direct path carries the call on.
    service.kill();
    service.waitForFinished();
    ASSERT_TRUE(call->finished());
    EXPECT_EQ(call->process.exitCode(), 0) << call->process.readAllStandardError().constData();
    EXPECT_EQ(a->paths(kPhone).back(), QStringLiteral("direct"));
    EXPECT_TRUE(toneAcrossTheCall(2));
}

TEST_F(Lab, WithUdpBlockedTheRelayAloneCarriesTheCall) {
    ASSERT_TRUE(lab->blockUdp(true));
    auto a = answerer();
    auto call = caller(4);
    ASSERT_TRUE(call->finished());
    EXPECT_EQ(call->process.exitCode(), 0) << call->process.readAllStandardError().constData();
    // Only the relay path may be reported for the call.
    EXPECT_EQ(a->paths(kPhone), std::vector<QString>{QStringLiteral("relay")});
    EXPECT_TRUE(toneAcrossTheCall());
}

TEST_F(Lab, ADirectPathThatFallsSilentGivesTheCallBackToTheRelay) {
    auto a = answerer();
    auto call = caller(10);
    ASSERT_FALSE(a->lineWhere([](const Json& l) {
                      return jread::text(l, "alpn") == kPhone && jread::text(l, "path") == "direct";
                  }).is_null());
    ASSERT_TRUE(lab->blockUdp(true));
    // The lambda keeps seen across calls while lineWhere scans from the first line, so only a
    // relay report after a direct one matches.
    const auto back = a->lineWhere([&, seen = 0](const Json& l) mutable {
        if (jread::text(l, "alpn") == kPhone && jread::text(l, "path") == "direct")
            ++seen;
        return seen > 0 && jread::text(l, "alpn") == kPhone && jread::text(l, "path") == "relay";
    });
    ASSERT_FALSE(back.is_null()) << dumpJson(Json(a->lines));
    ASSERT_TRUE(call->finished());
    EXPECT_EQ(call->process.exitCode(), 0) << call->process.readAllStandardError().constData();
    // Up to 6 s of silence while the call falls back from the direct path is forgiven.
    EXPECT_TRUE(toneAcrossTheCall(6));
}

} // namespace
