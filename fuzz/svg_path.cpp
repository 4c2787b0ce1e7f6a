#include "home/svg_path.h"
#include "fuzz_input.h"

// Path data of the drawn artwork, any text: a path, or SvgPathError for data
// no logo needs; nothing else.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        _svgPath(fuzz::text(data, size)).boundingRect();
    } catch (const SvgPathError&) {
    }
    return 0;
}
