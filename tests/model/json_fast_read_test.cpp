#include "model/json_fast_read.h"

#include <gtest/gtest.h>

namespace {

// The fast reader gives the tree the ordinary parser gives, kinds of numbers
// and member order included, and refuses what it refuses.
TEST(ParseLargeJson, ReadsExactlyAsTheOrdinaryParser) {
    const std::vector<std::string> texts = {
        R"({"b":1,"a":[true,false,null,"s\u00e9\n",-5,0,18446744073709551615,2.5,1e3,-0.0]})",
        R"({"k":1,"k":2,"j":{"k":[{}]}})",
        R"(["សួស្ដី", "\ud83d\ude00", 9223372036854775807, -9223372036854775808])",
        R"(123456789012345678901234567890)",
        R"("text")",
        R"({"x":1e400})",
        R"({"x":01})",
        R"({"x":[1,]})",
        "{\"x\":\"\xff\"}",
        R"({"x":)",
        "",
        " ",
        std::string(2000, '[') + std::string(2000, ']'),
    };
    for (const std::string& text : texts) {
        const QByteArray bytes = QByteArray::fromStdString(text);
        const std::optional<Json> fast = parseLargeJson(bytes);
        const std::optional<Json> plain = parseJson(bytes);
        ASSERT_EQ(fast.has_value(), plain.has_value()) << text.substr(0, 80);
        if (!fast)
            continue;
        EXPECT_EQ(dumpJson(*fast), dumpJson(*plain)) << text.substr(0, 80);
        EXPECT_EQ(*fast, *plain) << text.substr(0, 80);
    }
}

} // namespace
