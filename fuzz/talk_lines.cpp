#include "fuzz_input.h"
#include "talk/talk.h"

// Lines of a room as the relay hands them over, any JSON array: every line that
// reads writes back the same, and the chain check takes every prefix of them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<Json> value = parseJson(fuzz::text(data, size));
    if (!value || !value->is_array())
        return 0;
    std::vector<TalkLine> lines;
    for (const Json& element : *value) {
        const auto line = TalkLine::fromJson(element);
        if (!line)
            continue;
        fuzz::require(TalkLine::fromJson(line->toJson()) == line);
        lines.push_back(*line);
        talkChecks(lines);
    }
    return 0;
}
