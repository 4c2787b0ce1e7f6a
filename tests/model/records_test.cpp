/*
 * Tests the fromJson reader of each record type, and toJson where shown. Readers refuse anything
 * that is not an object, and some also refuse a missing or malformed required field. Other fields
 * take defaults, and a non-string value takes its text form, such as "null" or "12". Numbers and
 * times are range-checked, and photos are decoded from base64. Some records are also checked for
 * round trip.
 */
#include "model/records.h"

#include "model/json_read.h"

#include <gtest/gtest.h>

namespace {

// 52 characters long; the contact test shows that the first 51 alone are refused.
const char* kEndpoint = "ybndrfg8ejkmcpqxot1uwisza345h769ybndrfg8ejkmcpqxot1u";

Json parse(const char* text) {
    return Json::parse(text);
}

// Works for any record type whose static fromJson returns an optional.
template <typename R> bool reads(const Json& value) {
    return R::fromJson(value).has_value();
}

// Each of the twelve readers must refuse null, an array, a string, a number and a boolean.
TEST(Records, EveryReaderRefusesNonObjects) {
    for (const char* text : {"null", "[]", "\"x\"", "3", "true"}) {
        const Json v = parse(text);
        EXPECT_FALSE(reads<ChatMessage>(v)) << text;
        EXPECT_FALSE(reads<PhoneContact>(v)) << text;
        EXPECT_FALSE(reads<CallRecord>(v)) << text;
        EXPECT_FALSE(reads<PlatformReport>(v)) << text;
        EXPECT_FALSE(reads<VehicleSale>(v)) << text;
        EXPECT_FALSE(reads<ListedVehicle>(v)) << text;
        EXPECT_FALSE(reads<ShopItem>(v)) << text;
        EXPECT_FALSE(reads<BusinessListing>(v)) << text;
        EXPECT_FALSE(reads<FareAsk>(v)) << text;
        EXPECT_FALSE(reads<DriverProfile>(v)) << text;
        EXPECT_FALSE(reads<Session>(v)) << text;
        EXPECT_FALSE(reads<Booking>(v)) << text;
    }
}

TEST(Records, ChatMessageReading) {
    // A time that does not parse refuses the whole message.
    EXPECT_FALSE(reads<ChatMessage>(parse(R"({"id":"a","at":"yesterday"})")));
    // seq written as 3.0 reads as 0, while 7 is taken, so a number with a fractional form is not
    // accepted as a sequence number. A missing id reads as the text "null", kind defaults to
    // "text", and who to empty.
    auto m = ChatMessage::fromJson(parse(R"({"at":"2026-12-14T13:35:12.000Z","seq":3.0})"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->seq, 0);
    EXPECT_EQ(m->id, "null");
    EXPECT_EQ(m->kind, "text");
    EXPECT_EQ(m->who, "");
    // A UTC time is held as local time for the same instant.
    EXPECT_EQ(m->at.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(m->at.toUTC(), QDateTime(QDate(2026, 12, 14), QTime(13, 35, 12), Qt::UTC));
    // 20:35:12 at +07:00 is 13:35:12 UTC, the same instant as m; the numeric id reads as its text
    // "12".
    auto n = ChatMessage::fromJson(parse(R"({"at":"2026-12-14T20:35:12+07:00","seq":7,"id":12})"));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->seq, 7);
    EXPECT_EQ(n->id, "12");
    EXPECT_EQ(n->at.toUTC(), m->at.toUTC());
}

TEST(Records, PhoneContactAndCallRecordChecks) {
    const QString good = QString::fromLatin1(kEndpoint);
    Json contact{
        {"endpoint", kEndpoint}, {"addr", "AAAA"}, {"name", "A very long name that goes on"}};
    auto c = PhoneContact::fromJson(contact);
    ASSERT_TRUE(c);
    // The name is cut to its first 24 characters.
    EXPECT_EQ(c->name, QString("A very long name that go"));

    Json shortEndpoint = contact;
    shortEndpoint["endpoint"] = std::string(kEndpoint).substr(0, 51);
    EXPECT_FALSE(reads<PhoneContact>(shortEndpoint));
    Json longAddr = contact;
    // An address of 4001 characters is refused.
    longAddr["addr"] = std::string(4001, 'A');
    EXPECT_FALSE(reads<PhoneContact>(longAddr));

    Json call{{"endpoint", kEndpoint}, {"addr", ""},   {"name", "x"},
              {"way", "missed"},       {"seconds", 0}, {"at", "2026-12-14T13:35:12.000Z"}};
    ASSERT_TRUE(reads<CallRecord>(call));
    struct Case {
        const char* key;
        Json value;
    };
    // Each case breaks one key of an otherwise good call: negative or fractional seconds, "Missed"
    // (the way is matched with case), a bad time, and a short endpoint.
    for (const Case& bad : {Case{"seconds", -1}, Case{"seconds", 12.5}, Case{"way", "Missed"},
                            Case{"at", "not a time"}, Case{"endpoint", "abc"}}) {
        Json broken = call;
        broken[bad.key] = bad.value;
        EXPECT_FALSE(reads<CallRecord>(broken)) << bad.key << " " << bad.value.dump();
    }
    // A good call writes back exactly the object it was read from.
    EXPECT_EQ(CallRecord::fromJson(call)->toJson(), call);
}

TEST(Records, BookingReading) {
    // Refused because the kind "taxi" is not one of the booking kinds; the next line is refused
    // because the amount is text rather than a number.
    EXPECT_FALSE(reads<Booking>(parse(R"({"kind":"taxi","amountUsd":2})")));
    EXPECT_FALSE(reads<Booking>(parse(R"({"kind":"ride","amountUsd":"2"})")));
    // The fractional meters keep their integer part, 1234.9 giving 1234. A missing card takes
    // "mivo-kh-1", and a missing title takes "null".
    auto b = Booking::fromJson(parse(R"({"kind":"rent","amountUsd":2,"meters":1234.9})"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->card, "mivo-kh-1");
    EXPECT_EQ(b->meters, 1234);
    EXPECT_EQ(b->title, "null");
    // toJson writes every key in a fixed order and writes the amount as a double, 2.0, even when
    // it was read from the integer 2.
    EXPECT_EQ(b->toJson().dump(),
              R"({"kind":"rent","title":"null","amountUsd":2.0,"detail":"","vehicleId":"",)"
              R"("meters":1234,"minutes":0,"hours":0,"proof":"","card":"mivo-kh-1"})");
}

TEST(Records, ListingsTakeTheirDefaults) {
    // Missing hours take 8 and 21; a null id refuses the listing.
    auto business = BusinessListing::fromJson(parse(R"({"id":"b1"})"));
    ASSERT_TRUE(business);
    EXPECT_EQ(business->openHour, 8);
    EXPECT_EQ(business->closeHour, 21);
    EXPECT_FALSE(reads<BusinessListing>(parse(R"({"id":null})")));

    // Without coordinates a sale takes the default place; without usd it is refused.
    auto sale = VehicleSale::fromJson(parse(R"({"id":"s1","usd":900})"));
    ASSERT_TRUE(sale);
    EXPECT_DOUBLE_EQ(sale->latitude, 11.5564);
    EXPECT_DOUBLE_EQ(sale->longitude, 104.9282);
    EXPECT_FALSE(reads<VehicleSale>(parse(R"({"id":"s1"})")));
    EXPECT_FALSE(reads<ListedVehicle>(parse(R"({"kind":"car"})")));

    // A shop item needs both a number for usd and a photo that decodes.
    EXPECT_TRUE(reads<ShopItem>(parse(R"({"usd":1.5,"photo":"aGk="})")));
    EXPECT_FALSE(reads<ShopItem>(parse(R"({"usd":1.5,"photo":"not base64!"})")));
    EXPECT_FALSE(reads<ShopItem>(parse(R"({"photo":"aGk="})")));
}

TEST(Records, DriverProfilePhotos) {
    // A licence photo that does not decode only leaves that optional unset. A selfie that does not
    // decode refuses the whole profile. review defaults to "local", and an unset licence is
    // written as null.
    Json p = parse(R"({"selfie":"aGk=","idCard":"","licencePhoto":"%%%"})");
    auto profile = DriverProfile::fromJson(p);
    ASSERT_TRUE(profile);
    EXPECT_FALSE(profile->licencePhoto);
    EXPECT_EQ(profile->selfie, QByteArray("hi"));
    EXPECT_EQ(profile->review, "local");
    EXPECT_EQ(profile->toJson()["licencePhoto"], nullptr);
    p["selfie"] = "%%%";
    EXPECT_FALSE(reads<DriverProfile>(p));
}

// Photos are decoded straight from the JSON bytes; they must read exactly as
// their text form reads.
TEST(Records, PhotosReadAsTheirTextForm) {
    // The values include non-strings, an accented letter, a fullwidth letter, an inner blank and
    // an escaped line feed. The expected result comes from decoding the text form, so the direct
    // byte path must accept and refuse exactly the same values.
    for (const char* value : {R"("aGk=")", R"("aGk")", R"("")", R"("é")", R"("aGké=")",
                              R"("a Gk=")", R"("ａGk=")", R"("aGk=\n")", "1234", "true", "null"}) {
        Json item = parse(R"({"usd":1})");
        item["photo"] = parse(value);
        const Json* photo = jread::member(item, "photo");
        const auto expected = photoBytes(jread::textForm(photo, QStringLiteral("null")));
        const auto read = ShopItem::fromJson(item);
        EXPECT_EQ(read.has_value(), expected.has_value()) << value;
        if (read && expected) {
            EXPECT_EQ(read->photo, *expected) << value;
        }
    }
    // A missing photo reads as the text "null" would.
    EXPECT_EQ(ShopItem::fromJson(parse(R"({"usd":1})"))->photo, photoBytes(QStringLiteral("null")));
}

TEST(Records, FareAskSkipsBadBidsAndRoundTrips) {
    // The string bid and the bid with text usd are skipped and the good one is kept. agreedUsd
    // null leaves it unset, and ended 1 does not set ended.
    auto ask = FareAsk::fromJson(
        parse(R"({"key":"front","appUsd":2.5,"bids":[{"usd":3,"side":"driver"},"x",{"usd":"4"}],)"
              R"("pending":{"usd":3,"side":"driver"},"agreedUsd":null,"ended":1})"));
    ASSERT_TRUE(ask);
    ASSERT_EQ(ask->bids.size(), 1u);
    EXPECT_TRUE(ask->pending);
    EXPECT_FALSE(ask->agreedUsd);
    EXPECT_FALSE(ask->ended);
    // Writing, reading and writing again gives the same object.
    EXPECT_EQ(FareAsk::fromJson(ask->toJson())->toJson(), ask->toJson());
    EXPECT_FALSE(reads<FareAsk>(parse(R"({"key":"k"})")));
}

TEST(Records, SessionTokenIsWrittenOnlyWhenPresent) {
    // A null token stays unset and is then left out of toJson; a missing displayName takes "null";
    // without an id the session is refused.
    auto s = Session::fromJson(parse(R"({"id":"u1","method":"email","token":null})"));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->token);
    EXPECT_EQ(s->displayName, "null");
    EXPECT_FALSE(s->toJson().contains("token"));
    EXPECT_FALSE(reads<Session>(parse(R"({"method":"email"})")));
    auto t = Session::fromJson(parse(R"({"id":"u1","token":"abc"})"));
    EXPECT_EQ(t->toJson()["token"], "abc");
}

} // namespace

TEST(Records, NumbersOutsideTheirRangeDoNotRead) {
    // Dollar amounts too large to count in cents drop the record; so does a
    // negative one.
    for (const double usd : {1e300, -1.0, 9.1e15}) {
        const Json amount(usd);
        EXPECT_FALSE(reads<VehicleSale>(Json{{"id", "s"}, {"usd", amount}})) << usd;
        EXPECT_FALSE(reads<ShopItem>(Json{{"usd", amount}, {"photo", ""}})) << usd;
        EXPECT_FALSE(reads<Booking>(Json{{"kind", "ride"}, {"amountUsd", amount}})) << usd;
        EXPECT_FALSE(reads<FareAsk>(Json{{"appUsd", amount}})) << usd;
        auto ask = FareAsk::fromJson(
            Json{{"appUsd", 2}, {"bids", {{{"usd", amount}}}}, {"agreedUsd", amount}});
        ASSERT_TRUE(ask);
        EXPECT_TRUE(ask->bids.empty());
        EXPECT_FALSE(ask->agreedUsd);
    }
    // Zero is an accepted amount.
    EXPECT_TRUE(reads<Booking>(Json{{"kind", "ride"}, {"amountUsd", 0}}));

    // Places off the globe take the default place; hours and lengths keep to
    // what a day and a road can hold.
    auto business = BusinessListing::fromJson(Json{{"id", "b"},
                                                   {"latitude", 91},
                                                   {"longitude", -1e300},
                                                   {"openHour", -5},
                                                   {"closeHour", 1e300}});
    ASSERT_TRUE(business);
    // Both coordinates are off range here, and both read as the default place.
    EXPECT_DOUBLE_EQ(business->latitude, 11.5564);
    EXPECT_DOUBLE_EQ(business->longitude, 104.9282);
    // Hours are clamped into 0 to 24: -5 gives 0 and 1e300 gives 24.
    EXPECT_EQ(business->openHour, 0);
    EXPECT_EQ(business->closeHour, 24);
    auto booking = Booking::fromJson(Json{
        {"kind", "ride"}, {"amountUsd", 1}, {"meters", -3}, {"minutes", -1e300}, {"hours", 2}});
    ASSERT_TRUE(booking);
    // Negative meters and minutes read as 0; an in-range hours value is kept.
    EXPECT_EQ(booking->meters, 0);
    EXPECT_EQ(booking->minutes, 0);
    EXPECT_EQ(booking->hours, 2);

    // A time followed by a line feed is no time.
    EXPECT_FALSE(reads<ChatMessage>(Json{{"at", "2026-12-14T13:35:12.000Z\n"}}));
}
