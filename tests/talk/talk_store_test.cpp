/*
 * Drives the chat store of MivoState: appendTalk keeps a relayed line only when it is the next
 * valid link of its room's chain, sendMessage builds and appends the user's own line, and talkOk,
 * thread and _chain read a room back. Each fixture owns a state saved into a fresh temporary
 * directory. The tests also check that the room index follows snapshot restores and sign-out, that
 * owner replies feed reply-time samples per business, and that the chat face and radius setters
 * signal changed only on a real change.
 */
#include "model/state.h"
#include "talk/talk.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TalkStore : public ::testing::Test {
protected:
    // The directory is declared first, so it exists before the PrefsVault of state takes a path
    // inside it, and it is removed only after state is destroyed.
    QTemporaryDir dir;
    MivoState state{
        PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("p.ini")))};
};

const QDateTime kStart(QDate(2026, 1, 5), QTime(9, 3, 7, 45), Qt::UTC);

// n lines of `room`, as the relay would hand them out.
std::vector<TalkLine> relayLines(const QString& room, int n,
                                 const QString& word = QStringLiteral("line")) {
    // Lines depend only on room, count and word, so two calls with the same arguments give
    // identical lines; later tests use this to offer the same line twice.
    std::vector<TalkLine> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back(talkAppend(kStart.addSecs(i), QStringLiteral("text"), QStringLiteral("Ana"),
                                   lines, room, word + QString::number(i + 1),
                                   QStringLiteral("cb6446ca7500edcc")));
    return lines;
}

void appendAll(MivoState& state, const std::vector<TalkLine>& lines) {
    for (const TalkLine& line : lines)
        state.appendTalk(line);
}

TEST_F(TalkStore, AppendAcceptsOnlyTheNextLine) {
    const auto lines = relayLines(QStringLiteral("shop_1"), 5);
    appendAll(state, {lines[0], lines[1]});
    int notified = 0;
    QObject::connect(&state, &MivoState::changed, [&] { ++notified; });

    // lines[2] extends a chain of two, so it is stored as m_3 with the line's seq, proof and raw
    // stamp, and changed fires once.
    state.appendTalk(lines[2]);
    ASSERT_EQ(state.messages.size(), 3u);
    const ChatMessage& m = state.messages.back();
    EXPECT_EQ(m.id, QStringLiteral("m_3"));
    EXPECT_EQ(m.placeId, QStringLiteral("shop_1"));
    EXPECT_EQ(m.seq, 3);
    EXPECT_EQ(m.proof, lines[2].proof);
    EXPECT_EQ(m.stamp, lines[2].at);
    // The stored time is parsed from the stamp: kStart plus two seconds.
    EXPECT_EQ(m.at, kStart.addSecs(2));
    EXPECT_FALSE(m.asBusiness);
    EXPECT_EQ(notified, 1);

    TalkLine fork = relayLines(QStringLiteral("shop_1"), 4, QStringLiteral("other"))[3];
    TalkLine tampered = lines[3];
    tampered.text = QStringLiteral("changed");
    TalkLine sticker = lines[3];
    sticker.kind = QStringLiteral("sticker");
    sticker.proof = talkProof(sticker);
    // Each of these is dropped without a signal: lines[2] is already held, lines[4] skips seq 4,
    // fork has seq 4 but a prev from another chain, tampered no longer matches its proof, and
    // sticker has a valid proof but a kind outside chat.
    for (const TalkLine& dropped : {lines[2], lines[4], fork, tampered, sticker})
        state.appendTalk(dropped);
    EXPECT_EQ(state.messages.size(), 3u);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(state.talkOk(QStringLiteral("shop_1")));

    // The real seq 4 is still accepted after all the refusals.
    state.appendTalk(lines[3]);
    EXPECT_EQ(state.messages.size(), 4u);
}

TEST_F(TalkStore, DuplicateSeqInAnOddChainIsDropped) {
    // A restored room whose second message claims seq 3: a line 3 is then
    // already held, even though it would extend the chain by length.
    const auto lines = relayLines(QStringLiteral("r"), 3);
    appendAll(state, {lines[0], lines[1]});
    state.messages[1].seq = 3;
    TalkLine third = lines[2];
    state.appendTalk(third);
    EXPECT_EQ(state.messages.size(), 2u);
}

TEST_F(TalkStore, UnparsableAtKeepsItsStampWithTheCurrentTime) {
    TalkLine line = relayLines(QStringLiteral("r"), 1)[0];
    line.at = QStringLiteral("yesterday noon");
    // The proof is recomputed, so only the timestamp is odd.
    line.proof = talkProof(line);
    const QDateTime before = QDateTime::currentDateTime();
    state.appendTalk(line);
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_EQ(state.messages.size(), 1u);
    // The unparsable text is kept as the stamp word for word, while the parsed time falls back to
    // now, bounded by before and after.
    EXPECT_EQ(state.messages[0].stamp, QStringLiteral("yesterday noon"));
    EXPECT_GE(state.messages[0].at, before);
    EXPECT_LE(state.messages[0].at, after);
    EXPECT_TRUE(state.talkOk(QStringLiteral("r")));
}

TEST_F(TalkStore, ChainAndThreadFollowTheRoom) {
    appendAll(state, relayLines(QStringLiteral("a"), 2));
    // A message with no seq or proof in room a: thread counts it, _chain skips it, and it does not
    // make talkOk fail.
    state.messages.push_back(*ChatMessage::fromJson(*parseJson(
        QByteArray(R"({"placeId":"a","text":"no proof","at":"2026-01-05T10:00:00Z"})"))));
    appendAll(state, relayLines(QStringLiteral("b"), 1));
    // The sent text is trimmed and collapsed and gets seq 3 after the two proven lines; its id m_5
    // matches the fifth stored message across all rooms, counting the one without a proof.
    state.sendMessage(false, QStringLiteral("text"), QStringLiteral("Me"), QStringLiteral("a"),
                      QStringLiteral("  hi  there "), state.who());

    EXPECT_EQ(state.thread(QStringLiteral("a")).size(), 4u);
    const auto chain = state._chain(QStringLiteral("a"));
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[2].seq, 3);
    EXPECT_EQ(chain[2].text, QStringLiteral("hi there"));
    EXPECT_EQ(chain[2].who, state.who());
    EXPECT_EQ(chain[2].prev, chain[1].proof);
    EXPECT_TRUE(state.talkOk(QStringLiteral("a")));
    EXPECT_EQ(state.messages.back().id, QStringLiteral("m_5"));

    // Editing the stored text of an earlier proven message makes the room fail its check.
    state.messages[0].text = QStringLiteral("rewritten");
    EXPECT_FALSE(state.talkOk(QStringLiteral("a")));
}

TEST_F(TalkStore, BlankSendWritesNothing) {
    int notified = 0;
    QObject::connect(&state, &MivoState::changed, [&] { ++notified; });
    // Whitespace-only text stores nothing and emits no signal.
    state.sendMessage(false, QStringLiteral("text"), QString(), QStringLiteral("r"),
                      QStringLiteral(" \n\t "), QString());
    EXPECT_TRUE(state.messages.empty());
    EXPECT_EQ(notified, 0);
}

TEST_F(TalkStore, OwnTag) {
    state.guestId = QStringLiteral("g12345678");
    // With no session, who() gives the same tag as talkWho of guest: plus the guest id in the
    // format test; a session id takes over, and a cleared id falls back to the guest tag.
    EXPECT_EQ(state.who(), QStringLiteral("3e94addc42e504ef"));
    state.session = Session{QStringLiteral("acct_42"), QStringLiteral("email"), {}, {}, {}};
    EXPECT_EQ(state.who(), QStringLiteral("cb6446ca7500edcc"));
    state.session->id.clear();
    EXPECT_EQ(state.who(), QStringLiteral("3e94addc42e504ef"));
}

TEST_F(TalkStore, OwnerReplySamplesTheReplyTime) {
    // The customer line is dated yesterday, so it lies in the past whatever the current time.
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    struct Case {
        const char* what;
        int customerHour;
        std::int64_t open, close;
        bool sampled;
    };
    // A sample is taken only when the customer's hour lies within the opening hours: hour 10 with
    // 8 to 21 counts, hour 7 does not, and with open 21 and close 8 hour 10 is not sampled.
    const Case cases[] = {
        {"in working hours", 10, 8, 21, true},
        {"before opening", 7, 8, 21, false},
        {"no working hour", 10, 21, 8, false},
    };
    for (const Case& c : cases) {
        MivoState s(
            PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("q.ini"))));
        BusinessListing shop;
        shop.id = QStringLiteral("shop_1");
        shop.openHour = c.open;
        shop.closeHour = c.close;
        s.businesses.push_back(shop);
        const QDateTime asked(yesterday.date(), QTime(c.customerHour, 30));
        s.appendTalk(talkAppend(asked, QStringLiteral("text"), QStringLiteral("Ana"),
                                std::vector<TalkLine>(), shop.id, QStringLiteral("open?"),
                                QStringLiteral("cb6446ca7500edcc")));
        ASSERT_TRUE(s._pendingCustomer(shop.id)) << c.what;

        const auto reply = [&] {
            s.sendMessage(true, QStringLiteral("text"), QStringLiteral("Shop"), shop.id,
                          QStringLiteral("yes"), QString());
        };
        // low and high bracket the reply time in seconds since the question, so the sample must
        // fall between them.
        const qint64 low = asked.secsTo(QDateTime::currentDateTime());
        reply();
        const qint64 high = asked.secsTo(QDateTime::currentDateTime());
        EXPECT_FALSE(s._pendingCustomer(shop.id));
        // The second reply finds nothing pending: it is stored, three messages in all, but no
        // second sample is added.
        reply();
        EXPECT_EQ(s.messages.size(), 3u);
        EXPECT_TRUE(s.talkOk(shop.id));

        const auto* samples = s.replySamples.find(shop.id);
        ASSERT_EQ(bool(samples), c.sampled) << c.what;
        if (c.sampled) {
            ASSERT_EQ(samples->size(), 1u);
            EXPECT_GE(samples->front(), low);
            EXPECT_LE(samples->front(), high);
        }
    }
}

TEST_F(TalkStore, IndexFollowsARestoredSnapshot) {
    // Before: room "a" holds a1, room "r" holds r1. The snapshot holds b1 in
    // room "b" in a1's place and the very same r1 last.
    const TalkLine a1 = relayLines(QStringLiteral("a"), 1)[0];
    const TalkLine b1 = relayLines(QStringLiteral("b"), 1)[0];
    const TalkLine r1 = relayLines(QStringLiteral("r"), 1)[0];
    // r1 twice: the second look at the room has the index take r1 as well.
    appendAll(state, {a1, r1, r1});

    MivoState other(
        PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("o.ini"))));
    appendAll(other, {b1, r1});
    // The snapshot swaps a1 for b1 and keeps r1, so after apply room a is empty and room b holds
    // b1 at seq 1.
    Json snapshot = state.toJson();
    snapshot["messages"][0] = other.messages[0].toJson();
    state.apply(snapshot);

    // a1 is accepted again as the start of the now empty room a, and b1 is refused as a duplicate,
    // so each room ends with one message.
    state.appendTalk(a1);
    state.appendTalk(b1);
    EXPECT_EQ(state.thread(QStringLiteral("a")).size(), 1u);
    EXPECT_EQ(state.thread(QStringLiteral("b")).size(), 1u);

    // A snapshot with a longer room, restored over a shorter one.
    const auto long_ = relayLines(QStringLiteral("r"), 4);
    // other now holds room r at seq 1 to 3, since r1 is identical to long_[0].
    appendAll(other, {long_[1], long_[2]});
    state.apply(other.toJson());
    // After the restore long_[1] is a duplicate and long_[3] is the next link, so the chain grows
    // to four.
    state.appendTalk(long_[1]);
    state.appendTalk(long_[3]);
    EXPECT_EQ(state._chain(QStringLiteral("r")).size(), 4u);
    EXPECT_TRUE(state.talkOk(QStringLiteral("r")));
}

TEST_F(TalkStore, IndexFollowsSignOut) {
    const auto lines = relayLines(QStringLiteral("r"), 3);
    appendAll(state, lines);
    // Sign-out clears the messages and the room index with them: lines[2] no longer fits, lines[0]
    // starts the room again, and the next sent line takes seq 2.
    state.signOut();
    ASSERT_TRUE(state.messages.empty());

    state.appendTalk(lines[2]);
    EXPECT_TRUE(state.messages.empty());
    state.appendTalk(lines[0]);
    EXPECT_EQ(state.messages.size(), 1u);
    state.sendMessage(false, QStringLiteral("text"), QString(), QStringLiteral("r"),
                      QStringLiteral("again"), state.who());
    EXPECT_EQ(state.messages.back().seq, 2);
    EXPECT_TRUE(state.talkOk(QStringLiteral("r")));
}

TEST_F(TalkStore, ChatSettings) {
    int notified = 0;
    QObject::connect(&state, &MivoState::changed, [&] { ++notified; });
    // Neither ghost nor anon emits changed; hide is stored and signals once.
    state.setChatFace(QStringLiteral("ghost"));
    state.setChatFace(QStringLiteral("anon"));
    EXPECT_EQ(notified, 0);
    state.setChatFace(QStringLiteral("hide"));
    EXPECT_EQ(state.chatFace, QStringLiteral("hide"));
    EXPECT_EQ(notified, 1);

    // The radius is held in whole kilometres between 1 and 101: 0 rises to 1 and 500 falls to 101,
    // each a change that signals.
    state.setChatRadius(0);
    EXPECT_EQ(state.chatRadiusKm, 1);
    state.setChatRadius(500);
    EXPECT_EQ(state.chatRadiusKm, 101);
    // 100.995 also lands on 101, which equals the held value, so no third radius signal fires.
    state.setChatRadius(100.995);
    EXPECT_EQ(state.chatRadiusKm, 101);
    EXPECT_EQ(notified, 3);
}

} // namespace
