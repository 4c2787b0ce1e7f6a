#include "fuzz_input.h"
#include "talk/talk.h"
#include "talk/talk_check_memo.h"

// Lines of a room as the relay hands them over, any JSON array: every line that
// reads writes back the same, and the screen's growing check agrees with a
// whole check on every prefix of the lines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<Json> value = parseJson(fuzz::text(data, size));
    if (!value || !value->is_array())
        return 0;
    std::vector<TalkLine> lines;
    TalkCheckMemo memo;
    for (const Json& element : *value) {
        const auto line = TalkLine::fromJson(element);
        if (!line)
            continue;
        fuzz::require(TalkLine::fromJson(line->toJson()) == line);
        lines.push_back(*line);
        fuzz::require(memo.checks(lines) == talkChecks(lines));
    }
    return 0;
}
