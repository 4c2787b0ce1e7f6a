#pragma once

#include "talk/talk_line.h"

#include <vector>

// Checks a room's chain as it grows: the lines already found whole are compared,
// not hashed again, so a screen that redraws after every new line checks only
// the new ones. A line that changed or went is checked again from there.
class TalkCheckMemo {
public:
    // Whether the chain is whole, as talkChecks would answer.
    bool checks(const std::vector<TalkLine>& lines);

private:
    std::vector<TalkLine> whole_;
};
