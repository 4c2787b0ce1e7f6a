#include "goertzel.h"

#include "phone/ulaw.h"
#include "phone/voice_jitter.h"

#include <gtest/gtest.h>

namespace {

QByteArray frameOf(quint16 seq) {
    return QByteArray(kFrameSamples, char(seq & 0x7f));
}

// Feeds frames by tick (each tick's arrivals come just before its take) and
// records what each tick played (-1: filled in) and the depth after it.
struct Playout {
    std::vector<int> played;
    std::vector<int> depth;
};

Playout run(const std::vector<std::vector<int>>& arrivals, int ticks) {
    VoiceJitter jitter;
    Playout out;
    for (int tick = 0; tick < ticks; ++tick) {
        if (size_t(tick) < arrivals.size())
            for (int seq : arrivals[size_t(tick)])
                jitter.put(quint16(seq), frameOf(quint16(seq)));
        const auto played = jitter.take();
        if (!played)
            continue;
        out.played.push_back(played->seq ? int(*played->seq) : -1);
        out.depth.push_back(jitter.depth());
    }
    return out;
}

// One frame a tick from `from`, in order.
void steady(std::vector<std::vector<int>>& arrivals, int from, int count) {
    for (int i = 0; i < count; ++i)
        arrivals.push_back({from + i});
}

std::vector<int> range(int from, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(from + i);
    return out;
}

TEST(VoiceJitter, ArrivalPatterns) {
    struct Row {
        const char* name;
        std::vector<std::vector<int>> arrivals;
        std::vector<int> played;
    };
    const std::vector<Row> rows = {
        {"in order", {{0}, {1}, {2}, {3}}, {0, 1, 2, 3}},
        {"reordered within a tick", {{0}, {2, 1}, {3}, {}, {}}, {0, 1, 2, 3, -1}},
        {"repeated", {{0}, {1, 0}, {1, 2}, {2, 3}}, {0, 1, 2, 3}},
        {"nothing yet", {{}, {}, {0}, {1}}, {0, 1}},
        {"a late frame is filled in, dropped, and deepens the buffer by one",
         {{0}, {}, {1, 2}, {3}, {4}},
         {0, -1, 2, -1, 3}},
        {"counts on past 65535", {{65534}, {65535}, {0}, {1}}, {65534, 65535, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Playout r = run(row.arrivals, int(row.arrivals.size()));
        EXPECT_EQ(r.played, row.played);
    }
}

TEST(VoiceJitter, FramesThatCameTogetherWaitTheirTurn) {
    const Playout r = run({{0, 1, 2, 3}}, 6);
    EXPECT_EQ(r.played, (std::vector<int>{0, 1, 2, 3, -1, -1}));
    EXPECT_EQ(r.depth, (std::vector<int>{3, 2, 1, 0, 0, 0}));
}

TEST(VoiceJitter, AfterAStallItPlaysOnWithoutTheStallsDelay) {
    // 5 frames, then the network holds back `stall` frames and hands them over
    // at once with the frame due then; after that one frame a tick again.
    for (const int stall : {10, 25, 50}) {
        SCOPED_TRACE(stall);
        std::vector<std::vector<int>> arrivals;
        steady(arrivals, 0, 5);
        for (int i = 0; i < stall; ++i)
            arrivals.push_back({});
        arrivals.push_back(range(5, stall + 1));
        steady(arrivals, 6 + stall, 40);
        const Playout r = run(arrivals, int(arrivals.size()));
        // Filled in while nothing came; then on from the frame due when the
        // burst came, not from the ones the stall held back: at most one tick
        // of delay is added, and few frames wait.
        const std::vector<int> during(r.played.begin() + 5, r.played.begin() + 5 + stall);
        EXPECT_EQ(during, std::vector<int>(size_t(stall), -1));
        std::vector<int> after(r.played.begin() + 5 + stall, r.played.end());
        EXPECT_LE(std::count(after.begin(), after.end(), -1), 1);
        std::erase(after, -1);
        EXPECT_EQ(after, range(5 + stall, int(after.size())));
        EXPECT_LE(*std::max_element(r.depth.begin() + 5 + stall, r.depth.end()), 1);
    }
}

TEST(VoiceJitter, LateFramesDeepenTheBufferUntilNoneIsLost) {
    // Every frame comes one or two ticks late in turn: the buffer learns to
    // hold them and then loses none.
    std::vector<std::vector<int>> arrivals(400);
    for (int seq = 0; seq < 396; ++seq)
        arrivals[size_t(seq + 1 + seq % 3)].push_back(seq);
    const Playout r = run(arrivals, 400);
    const auto settled = r.played.begin() + 200;
    EXPECT_EQ(std::count(settled, r.played.end() - 5, -1), 0);
    EXPECT_GE(*std::max_element(r.depth.begin() + 200, r.depth.end()), 1);
    EXPECT_LE(*std::max_element(r.depth.begin() + 200, r.depth.end()), 4);
}

TEST(VoiceJitter, AMissingFrameFadesOutWithoutAClick) {
    // A 250 Hz tone whose frames end on a peak: silence in its place would
    // step by the whole amplitude.
    const double amplitude = 8000;
    auto toneFrame = [&](int seq) {
        QByteArray frame(kFrameSamples, Qt::Uninitialized);
        for (int i = 0; i < kFrameSamples; ++i) {
            const double t = seq * kFrameSamples + i - 159;
            frame[i] = char(ulawByte(
                qint16(std::lround(amplitude * std::cos(2 * std::numbers::pi * 250 * t / 8000)))));
        }
        return frame;
    };
    VoiceJitter jitter;
    std::vector<qint16> heard;
    std::vector<double> power;
    for (int tick = 0; tick < 12; ++tick) {
        // Frames 3 to 7 are lost.
        if (tick < 3 || tick > 7)
            jitter.put(quint16(tick), toneFrame(tick));
        const auto played = jitter.take();
        ASSERT_TRUE(played);
        double p = 0;
        for (char b : played->frame) {
            heard.push_back(ulawSample(quint8(b)));
            p += double(heard.back()) * heard.back();
        }
        power.push_back(p);
    }
    double step = 0;
    for (size_t i = 1; i < heard.size(); ++i)
        step = std::max(step, std::abs(double(heard[i]) - heard[i - 1]));
    EXPECT_LT(step, amplitude / 2);
    EXPECT_GT(power[3], power[4]);
    EXPECT_GT(power[4], power[5]);
    EXPECT_EQ(power[6], 0);
    EXPECT_EQ(power[7], 0);
}

} // namespace
