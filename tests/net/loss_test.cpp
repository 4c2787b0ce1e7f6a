/*
 * Sends 120 talk lines from one test hub to another through a LossyRelay that drops datagrams at
 * the test's rate. It checks that each line arrives whole and in order.
 */
#include "hub_fixture.h"
#include "lossy_relay.h"

#include <gtest/gtest.h>

namespace {

class TalkUnderLoss : public ::testing::TestWithParam<double> {};

TEST_P(TalkUnderLoss, EveryLineArrivesWholeAndInOrder) {
    TestHub a('a'), b('b');
    // Retransmissions under heavy loss need longer than a clean handshake.
    a.hub.endpoint->handshakeTimeoutMs = 60000;
    // A fixed seed drops the same datagrams on every run. a dials the relay's port in place of
    // b's.
    LossyRelay relay(b.hub.endpoint->port(), GetParam(), 20261216);
    NodeAddr viaRelay = loopbackAddr(*b.hub.endpoint);
    viaRelay.direct.front().port = relay.port();
    a.hub.noteTalkPeers(peerList({{b.id(), viaRelay.text()}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.hub.talkWriters.count(b.id()) > 0; }, 60000));

    std::vector<QString> sent;
    for (int i = 0; i < 120; ++i) {
        const QString line = QStringLiteral("{\"n\":%1,\"pad\":\"%2\"}")
                                 .arg(i)
                                 .arg(QString(i % 7 == 0 ? 3000 : 40, QChar(u'ក' + i % 30)));
        sent.push_back(line);
        a.hub.sendTalkFrame(line, std::nullopt);
    }
    // 121 entries are expected: b first records a hello line, then the 120 lines from a in order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.talk.size() == sent.size() + 1; }, 120000))
        << b.talk.size();
    EXPECT_EQ(b.talk.front().second, QStringLiteral("{\"kind\":\"hello\",\"text\":\"joined\"}"));
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(b.talk[i + 1], std::make_pair(a.id(), sent[i]));
    EXPECT_GT(relay.dropped, 0);
}

INSTANTIATE_TEST_SUITE_P(Loss, TalkUnderLoss, ::testing::Values(0.05, 0.20));

} // namespace
