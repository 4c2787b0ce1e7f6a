#pragma once

#include "model/records.h"
#include "talk/talk_line.h"

// The chain line a stored chat message was read from.
TalkLine chatLine(const ChatMessage& m);
