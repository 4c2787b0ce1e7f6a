#include "model/state.h"
#include "talk/talk.h"
#include "talk/talk_room.h"
#include "talk/ui/talk_message_model.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ChatMessage messageOf(const TalkLine& line) {
    ChatMessage m;
    m.id = QStringLiteral("m%1").arg(line.seq);
    m.placeId = line.room;
    m.text = line.text;
    m.kind = line.kind;
    m.name = line.name;
    m.who = line.who;
    m.seq = line.seq;
    m.prev = line.prev;
    m.proof = line.proof;
    m.stamp = line.at;
    return m;
}

std::vector<TalkLine> chain(int n) {
    const QDateTime at(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    std::vector<TalkLine> lines;
    TalkTip tip;
    for (int i = 0; i < n; ++i) {
        lines.push_back(talkAppend(at.addSecs(i), QStringLiteral("text"), QStringLiteral("Ana"),
                                   tip, QStringLiteral("front"), QStringLiteral("l%1").arg(i),
                                   QString()));
        tip = {lines.back().seq, lines.back().proof};
    }
    return lines;
}

struct ModelRig {
    QTemporaryDir dir;
    MivoState state{PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("p")))};
    TalkRoom room{state, QStringLiteral("front"), nullptr};
    TalkMessageModel model{state, room};

    // A list of the same length changes message by message where they stand;
    // any other is written anew.
    void hold(const std::vector<TalkLine>& lines) {
        if (lines.size() == state.messages.size()) {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const ChatMessage m = messageOf(lines[i]);
                if (m.text != state.messages[i].text || m.proof != state.messages[i].proof) {
                    state.messages[i] = m;
                    state.messageEdited(i);
                }
            }
        } else {
            state.messages.clear();
            for (const TalkLine& line : lines)
                state.messages.push_back(messageOf(line));
        }
        model.follow();
    }
};

// One model follows a room through growth, edits in place, repairs and cuts,
// and answers as a full check of each state would.
TEST(TalkMessageModel, ChainCheckAnswersAsAFullCheckThroughEveryChange) {
    const std::vector<TalkLine> whole = chain(6);
    std::vector<TalkLine> edited = whole;
    edited[2].text = QStringLiteral("changed");
    std::vector<TalkLine> swapped = whole;
    std::swap(swapped[3], swapped[4]);
    const std::vector<std::vector<TalkLine>> states = {
        {},      {whole.begin(), whole.begin() + 3},   whole,
        edited,  {edited.begin(), edited.begin() + 2}, whole,
        swapped, {whole.begin() + 1, whole.end()},     whole,
    };
    ModelRig rig;
    for (std::size_t i = 0; i < states.size(); ++i) {
        rig.hold(states[i]);
        EXPECT_EQ(rig.model.chainChecks(), talkChecks(states[i])) << "state " << i;
        EXPECT_EQ(rig.model.rowCount(), int(states[i].size())) << "state " << i;
    }
}

// Lines appended to the store, one at a time or in a burst, become one row
// insert per follow; lines of other rooms and a line removed after them are
// noticed without mixing rows up.
TEST(TalkMessageModel, AppendedLinesAreOneInsertAndOtherRoomsStayOut) {
    const std::vector<TalkLine> lines = chain(5);
    ModelRig rig;
    // The first look takes the drawing key: a reset, then rows come as inserts.
    rig.model.follow();
    QSignalSpy inserts(&rig.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&rig.model, &QAbstractItemModel::modelReset);
    rig.state.messages.push_back(messageOf(lines[0]));
    ChatMessage other = messageOf(lines[1]);
    other.placeId = QStringLiteral("shop1");
    rig.state.messages.push_back(other);
    rig.model.follow();
    for (std::size_t i = 1; i < 4; ++i)
        rig.state.messages.push_back(messageOf(lines[i]));
    rig.model.follow();
    rig.model.follow();
    ASSERT_EQ(inserts.count(), 2);
    EXPECT_EQ(inserts[1].at(1).toInt(), 1);
    EXPECT_EQ(inserts[1].at(2).toInt(), 3);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(rig.model.chainChecks());

    // The other room's line goes and a new one takes its place in the count.
    rig.state.messages.erase(rig.state.messages.begin() + 1);
    rig.state.messages.push_back(messageOf(lines[4]));
    rig.model.follow();
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(rig.model.rowCount(), 5);
    EXPECT_EQ(rig.model.message(4).text, QStringLiteral("l4"));

    // An edit in place redraws its one row; one that takes a message out of
    // the room starts over.
    QSignalSpy redraws(&rig.model, &QAbstractItemModel::dataChanged);
    rig.state.messages[2].text = QStringLiteral("edited");
    rig.state.messageEdited(2);
    rig.model.follow();
    ASSERT_EQ(redraws.count(), 1);
    EXPECT_EQ(redraws[0].at(0).toModelIndex().row(), 2);
    EXPECT_EQ(rig.model.index(2).data().toString(), QStringLiteral("Ana: edited"));
    EXPECT_FALSE(rig.model.chainChecks());
    EXPECT_EQ(resets.count(), 1);
    rig.state.messages[2].placeId = QStringLiteral("shop1");
    rig.state.messageEdited(2);
    rig.model.follow();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(rig.model.rowCount(), 4);
}

} // namespace
