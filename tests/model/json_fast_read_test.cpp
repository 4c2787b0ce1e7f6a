/*
 * Checks three fast read paths against their reference paths on awkward inputs. parseLargeJson is
 * compared with parseJson, MivoState::applySnapshotText with applySnapshot fed the parseJson tree,
 * and decodePhotoBase64 with QByteArray's strict decoder. Each test runs its list of texts through
 * both sides. It first asserts that both accept or both refuse, and only then compares the
 * results, so a wrongly accepted input fails before any value is looked at.
 */
#include "model/json_fast_read.h"
#include "model/photo_base64.h"
#include "model/snapshot_read.h"
#include "model/state.h"

#include <gtest/gtest.h>

namespace {

// The fast reader gives the tree the ordinary parser gives, kinds of numbers
// and member order included, and refuses what it refuses.
TEST(ParseLargeJson, ReadsExactlyAsTheOrdinaryParser) {
    // The list covers duplicate keys, escapes and surrogate pairs, an integer past 64 bits, bare
    // scalars at top level, an overflowing exponent, a leading zero, a trailing comma, a raw 0xff
    // byte, truncated, empty and blank input, and 2000 levels of nesting. Whatever the ordinary
    // parser makes of each, the fast one must match.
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
        // ASSERT stops at the first disagreement on acceptance; substr keeps the 4000-character
        // nesting text from flooding the report.
        ASSERT_EQ(fast.has_value(), plain.has_value()) << text.substr(0, 80);
        if (!fast)
            continue;
        // Both checks are needed: the dumped text pins member order and number spelling, and
        // operator== compares the trees themselves.
        EXPECT_EQ(dumpJson(*fast), dumpJson(*plain)) << text.substr(0, 80);
        EXPECT_EQ(*fast, *plain) << text.substr(0, 80);
    }
}

} // namespace

namespace {

// Restore reads items and messages straight from the parser's document and
// the rest through the tree: a store restored that way is the store the tree
// alone gives, whatever odd values the records hold.
TEST(ApplySnapshotUtf8, RestoresExactlyAsTheTree) {
    // A fixed key and guest id: left out, each store would make its own.
    const std::string seed =
        R"("keySeed":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8","guestId":"guest_fixed_0001")";
    // Each body holds odd records: wrong value types, negative, huge and fractional amounts, keys
    // given twice, entries that are not objects, photos that are not valid base64, lists that are
    // not arrays, and a whole list key given twice.
    const std::vector<std::string> bodies = {
        R"("items":[{"id":"i1","businessId":"b1","description":"សៀវភៅ","usd":4.25,"photo":"AAEC","removed":false}])",
        R"("items":[{"id":1,"businessId":null,"description":true,"usd":2,"photo":"AAE="},)"
        R"({"usd":"3","photo":"AAEC"},{"usd":-1,"photo":"AAEC"},{"usd":1e16,"photo":"AAEC"},)"
        R"({"usd":1,"photo":null},{"usd":1},{"usd":1,"photo":7},{"usd":1,"photo":"AA EC"},)"
        R"({"usd":1,"photo":"A"},{"usd":1,"photo":"AA=="},{"usd":1,"photo":"-_AA"},)"
        R"({"usd":18446744073709551615,"photo":"AAEC"},{"usd":1,"usd":2,"photo":"AAEC","photo":"AQID"},)"
        R"("not an item",[],null,{"usd":1,"photo":"AAEC","removed":"true"}])",
        R"("items":{"id":"i1"},"messages":"none")",
        R"("items":[{"usd":1,"photo":"AAEC"}],"items":[{"usd":2,"photo":"AQID"}])",
        R"("messages":[{"id":"m1","placeId":"front","text":"សួស្ដី \u00e9\n","asBusiness":true,)"
        R"("at":"2026-01-05T02:03:07.045Z","kind":"text","name":"Dara","who":"cb6446ca7500edcc",)"
        R"("seq":3,"prev":"aa","proof":"bb","stamp":"2026-01-05T02:03:07.045Z"}])",
        R"("messages":[{"at":"2026-01-05"},{"at":"bad"},{"id":5,"at":"2026-01-05T02:03:07+07:00",)"
        R"("seq":3.0},{"at":"2026-01-05T02:03:07.045Z","seq":-4,"kind":null,"name":12.5,)"
        R"("pending":true},{"at":"2026-01-05T02:03:07.045Z","seq":18446744073709551615,)"
        R"("pending":true,"proof":"p"},{"at":1},{"at":"2026-01-05T02:03:07.045Z","at":"x"},)"
        R"({"at":"x","at":"2026-01-05T02:03:07.045Z","text":{"a":[1,2]}},7,null])",
    };
    for (const std::string& body : bodies) {
        // Every body is wrapped with the same version, locale and fixed seed, so the two stores
        // can differ only through how the body is read.
        const std::string text = "{\"v\":1,\"locale\":\"en\"," + seed + "," + body + "}";
        MivoState fast(PrefsVault(QStringLiteral("mivo.state"), QStringLiteral("/dev/null")));
        fast.applySnapshotText(QString::fromStdString(text));
        MivoState tree(PrefsVault(QStringLiteral("mivo.state"), QStringLiteral("/dev/null")));
        // parseJson may give no value, and applySnapshot takes that optional as it comes.
        applySnapshot(tree, parseJson(QByteArray::fromStdString(text)));
        // The whole snapshot is compared as text, and items and messages are also compared as
        // records.
        EXPECT_EQ(dumpJson(fast.toJson()), dumpJson(tree.toJson())) << body.substr(0, 120);
        EXPECT_EQ(fast.items, tree.items) << body.substr(0, 120);
        EXPECT_EQ(fast.messages, tree.messages) << body.substr(0, 120);
    }
}

} // namespace

namespace {

// The table decoder answers as QByteArray's strict decoder on every text,
// odd ones included, and on every length of real photo bytes.
TEST(DecodePhotoBase64, DecodesExactlyAsQByteArray) {
    // The texts include misplaced padding, non-zero leftover bits ("AB==", "AAF="), the URL-safe
    // alphabet, blanks and line feeds, and non-ASCII bytes. The last entry is split into two
    // literals so that the hex escape \x80 does not swallow the following A.
    std::vector<QByteArray> texts = {
        "AAEC",
        "AAE",
        "AAE=",
        "AA==",
        "AA=",
        "A",
        "AA==AA==",
        "AA EC",
        "AAEC\n",
        "====",
        "AB==",
        "AAF=",
        "",
        "AAECAA",
        "AAEC=",
        "AAEC==",
        "A===",
        "-_AA",
        "+/AA",
        "=AAA",
        "AA=A",
        "AAAA====",
        "AAA=AAAA",
        "AA\xff=",
        "AAAAAA\x80"
        "A",
    };
    QByteArray bytes;
    // Adds the encoding of every length from 0 to 69 bytes, so each remainder modulo 3 appears
    // many times. The text is taken before each append, so the first one added is empty.
    for (int n = 0; n < 70; ++n) {
        texts.push_back(bytes.toBase64());
        bytes.append(char((n * 7919) & 0xff));
    }
    for (const QByteArray& text : texts) {
        const auto qt =
            QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        const auto fast = decodePhotoBase64(std::string_view(text.constData(), text.size()));
        // Only the Ok status counts as success; any other status must make the fast decoder
        // refuse.
        const bool ok = qt.decodingStatus == QByteArray::Base64DecodingStatus::Ok;
        ASSERT_EQ(fast.has_value(), ok) << text.toStdString();
        if (ok) {
            EXPECT_EQ(*fast, qt.decoded) << text.toStdString();
        }
    }
}

} // namespace
