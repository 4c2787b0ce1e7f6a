/*
 * Compares TalkCheckMemo with a full talkChecks on each of a fixed run of chain states. One memo
 * is kept across all of them, so any result it carries over from an earlier state must still agree
 * with a fresh check.
 */
#include "talk/talk.h"
#include "talk/talk_check_memo.h"

#include <gtest/gtest.h>

namespace {

// Builds n lines for room "front", each chained to the tip of the line before it.
std::vector<TalkLine> memoChain(int n) {
    const QDateTime at(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    std::vector<TalkLine> lines;
    TalkTip tip;
    for (int i = 0; i < n; ++i) {
        lines.push_back(talkAppend(at.addSecs(i), QStringLiteral("text"), QStringLiteral("Ana"),
                                   tip, QStringLiteral("front"), QStringLiteral("l%1").arg(i),
                                   QString()));
        // The next line chains onto the seq and proof of this one.
        tip = {lines.back().seq, lines.back().proof};
    }
    return lines;
}

// One memo follows a room through growth, edits, repairs and cuts, and answers
// as a full check of each state would.
TEST(TalkCheckMemo, AnswersAsAFullCheckThroughEveryChange) {
    const std::vector<TalkLine> whole = memoChain(6);
    std::vector<TalkLine> edited = whole;
    edited[2].text = QStringLiteral("changed");
    std::vector<TalkLine> swapped = whole;
    std::swap(swapped[3], swapped[4]);
    // The states grow the chain, edit it, cut it, restore it, reorder it, drop its first line and
    // restore it again, so the memo meets every kind of change coming from a state it has already
    // seen.
    const std::vector<std::vector<TalkLine>> states = {
        {},      {whole.begin(), whole.begin() + 3},   whole,
        edited,  {edited.begin(), edited.begin() + 2}, whole,
        swapped, {whole.begin() + 1, whole.end()},     whole,
    };
    TalkCheckMemo memo;
    // The state index goes into the failure message, so a failure shows which change the memo got
    // wrong.
    for (std::size_t i = 0; i < states.size(); ++i)
        EXPECT_EQ(memo.checks(states[i]), talkChecks(states[i])) << "state " << i;
}

} // namespace
