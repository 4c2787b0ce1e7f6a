/*
 * Tests the MivoState store. A full snapshot round trip keeps every key in order, pasted items
 * share one photo, and the snapshot encoder must match dumpJson. Restore applies per-key rules and
 * guards the key seed, and damaged or truncated files fall back to defaults. Saves are scheduled
 * by delay, longest wait, flush and dispose, and sign-out and locale switching are covered.
 * StateTest gives each test its own temporary file and a 20 ms save delay. It also resets the
 * global RateCard registry on both sides, because fillEveryField adopts a card that would
 * otherwise carry into later tests.
 */
#include "identity/device_key.h"
#include "model/snapshot_encoder.h"
#include "model/state.h"
#include "rides/rate_card.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

const char* kEndpoint = "ybndrfg8ejkmcpqxot1uwisza345h769ybndrfg8ejkmcpqxot1u";

// The keys toJson writes, in the order it writes them; the round-trip test compares this order
// exactly.
const std::vector<std::string> kSnapshotKeys = {
    "v",        "rateCard",     "locale",    "cityId",        "railId",
    "radiusKm", "chatRadiusKm", "chatFace",  "guestId",       "note",
    "tipUsd",   "booking",      "qty",       "session",       "keySeed",
    "keyName",  "businesses",   "items",     "messages",      "replySamples",
    "vehicles", "sales",        "driver",    "fareAsks",      "suspendedPartnerIds",
    "reports",  "driving",      "driveNote", "phoneContacts", "phoneLog"};

class StateTest : public ::testing::Test {
protected:
    void SetUp() override { RateCard::resetRegistry(); }
    void TearDown() override { RateCard::resetRegistry(); }

    // Each call builds a new vault over the same file in this test's directory, so every store a
    // test makes reads and writes one file.
    PrefsVault vault() const { return PrefsVault("mivo.state", dir.filePath("mivo.prefs")); }
    std::unique_ptr<MivoState> store() const {
        auto s = std::make_unique<MivoState>(vault());
        // A short delay lets debounced saves land within the tests' waits.
        s->saveDelayMs = 20;
        return s;
    }
    // Applies a snapshot the way restore does.
    std::unique_ptr<MivoState> restored(const Json& snapshot) const {
        // Goes through the file rather than calling apply, so restore's read of the vault is
        // exercised too.
        vault().write(toQ(dumpJson(snapshot)));
        auto s = store();
        s->restore();
        return s;
    }

    QTemporaryDir dir;
};

// Sets a value other than the default for every snapshot key, so a key dropped on the way back
// cannot pass by matching its default. The adopted card "mivo-kh-2" with minCents 60 becomes the
// active rate card that toJson writes.
void fillEveryField(MivoState& s) {
    RateCard card = RateCard::builtIn();
    card.id = "mivo-kh-2";
    card.minCents = 60;
    RateCard::adopt(card);
    s.locale = "en";
    s.cityId = "kampot";
    s.railId = "cash";
    s.radiusKm = 42.5;
    s.chatRadiusKm = 3;
    s.chatFace = "name";
    s.guestId = "g5f0a1b2c3d4e";
    s.note = "gate 3";
    s.tipUsd = 1.25;
    s.booking =
        Booking{BookKind::send, "Parcel", 2.53, "to Kep", "", 6500, 20, 0, "abc", "mivo-kh-2"};
    s.qty.set("amok", 2);
    s.qty.set("orange", 1);
    s.session = Session{"key:00", "key", "Dara", "00112233", QString("tok")};
    s.keySeed = QByteArray(32, '\x07');
    s.keyName = "Dara's laptop";
    s.businesses = {BusinessListing{"b1", "kitchen", "Amok House", "kampot", "", 7, 22, "Dara",
                                    "012345678", "key:00", 10.6, 104.1}};
    s.items = {ShopItem{"i1", "b1", "អាម៉ុក", 4.25, QByteArray("\x89PNG", 4), false}};
    ChatMessage m;
    m.id = "m1";
    m.placeId = "front";
    m.text = "សួស្ដី";
    // Held as local time with 5 ms; stamp is the same instant as UTC text.
    m.at = QDateTime(QDate(2026, 12, 14), QTime(13, 35, 12, 5), Qt::UTC).toLocalTime();
    m.name = "Dara";
    m.who = "w1";
    m.seq = 1;
    m.prev = "";
    m.proof = "p";
    m.stamp = "2026-12-14T13:35:12.005Z";
    s.messages = {m};
    s.replySamples.set("b1", {30, 45});
    s.vehicles = {ListedVehicle{"v1", "car", true, false, "", true, 11.5, 104.9}};
    s.sales = {
        VehicleSale{"s1", "motorcycle", "Dream", "", 900, "Dara", "012", "key:00", 11.5, 104.9}};
    DriverProfile d;
    d.legalName = "Sok Dara";
    d.selfie = "self";
    d.idCard = "card";
    d.licencePhoto = QByteArray("lic");
    s.driver = d;
    s.fareAsks.set(
        "front",
        FareAsk{
            "front", 0, {FareBid{2.5, "customer"}}, FareBid{2.5, "customer"}, std::nullopt, false});
    s.suspendedPartnerIds.set("p_van", true);
    s.reports = {PlatformReport{"r1", "safety", "complaint", "p_moto", "recorded", "late", ""}};
    s.driving = true;
    s.driveNote = "night shift";
    s.phoneContacts = {PhoneContact{kEndpoint, "AAAA", "Dara"}};
    s.phoneLog = {CallRecord{kEndpoint, "AAAA", "Dara", CallWay::missed, 0,
                             QDateTime(QDate(2026, 12, 14), QTime(13, 0), Qt::UTC)}};
}

// Keys in the object's iteration order, so the comparison with kSnapshotKeys checks order as well
// as names.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

TEST_F(StateTest, SnapshotRoundTripsEveryKeyInOrder) {
    auto original = store();
    fillEveryField(*original);
    const Json snapshot = original->toJson();
    EXPECT_EQ(keysOf(snapshot), kSnapshotKeys);

    // The registry is cleared first, so the active card id checked after restore can only have
    // come from the snapshot.
    RateCard::resetRegistry();
    auto copy = restored(snapshot);
    EXPECT_EQ(copy->toJson(), snapshot);
    EXPECT_EQ(RateCard::active().id, "mivo-kh-2");
    EXPECT_EQ(copy->keySeed, QByteArray(32, '\x07'));
    EXPECT_EQ(copy->_deviceKey().seed, QByteArray(32, '\x07'));
}

TEST_F(StateTest, APastedSheetsPhotoIsWrittenOnce) {
    auto s = store();
    s->businesses = {BusinessListing{"b_1", "shop", "Silk", "phnom_penh"}};
    const QByteArray photo(200 * 1024, '\x5A');
    std::vector<BulkRow> rows;
    for (int i = 0; i < 50; ++i)
        rows.push_back(BulkRow{QStringLiteral("ស្បៃ %1").arg(i), 2.5});
    // The test expects each add to return an empty result here.
    ASSERT_FALSE(s->addItems("b_1", photo, rows));
    ASSERT_FALSE(s->addItem("b_1", "ភួយ", QByteArray(1000, '\x11'), 4.5));
    const Json snapshot = s->toJson();
    const std::string text = dumpJson(snapshot);
    // One copy of the sheet's photo (and the other item's own), not fifty.
    EXPECT_LT(text.size(), 300u * 1024);
    const Json& items = snapshot["items"];
    // Base64 length for n bytes is 4 × ceil(n / 3), written here as 4 × ((n + 2) / 3).
    EXPECT_EQ(items[0]["photo"].get<std::string>().size(), 4 * ((photo.size() + 2) / 3));
    for (int i = 1; i < 50; ++i) {
        EXPECT_EQ(items[i]["photo"], "");
        // Rows after the first carry an empty photo and name "item_1" in photoOf in place of their
        // own copy.
        EXPECT_EQ(items[i]["photoOf"], "item_1");
    }
    // The separately added item has its own photo and so has no photoOf.
    EXPECT_FALSE(items[50].contains("photoOf"));
    SnapshotEncoder encoder;
    // The encoder's text must be byte-for-byte the dumped tree.
    EXPECT_EQ(encoder.encode(s->view()), text);

    // Read back, the items share the one picture again.
    auto copy = restored(snapshot);
    ASSERT_EQ(copy->items.size(), 51u);
    EXPECT_EQ(copy->items[49].photo, photo);
    // Equal data pointers show the restored items share one buffer rather than holding equal
    // copies.
    EXPECT_EQ(copy->items[49].photo.constData(), copy->items[0].photo.constData());
    EXPECT_EQ(copy->items[50].photo, QByteArray(1000, '\x11'));
    // Written again, they keep the one copy (a restore also makes the device
    // key this store never had, so only the items are compared).
    EXPECT_EQ(copy->toJson()["items"], items);
}

TEST_F(StateTest, EncoderWritesTheSnapshotsBytesAcrossChanges) {
    auto s = store();
    fillEveryField(*s);
    for (int i = 0; i < 50; ++i) {
        // The copies add escaped characters, a line feed, a tab, an accented letter, an emoji, a
        // lone high surrogate and times spaced 1001 ms apart, so the encoder is checked on every
        // kind of text it must escape.
        ChatMessage m = s->messages.front();
        m.id = QString("m%1").arg(i + 2);
        m.text = QString("line \"%1\"\n\t\u00e9 \U0001F600 ").arg(i) + QChar(0xD800);
        m.seq = i + 2;
        m.at = m.at.addMSecs(i * 1001);
        s->messages.push_back(m);
    }
    // Changes apply one after another to the same store, each on top of the ones before. They
    // include edits in place, removal, a taken-down item, a photo byte changed in place, a huge
    // price, an invalid time, a cleared list, -0.0, a lone low surrogate and a reset seed.
    const std::vector<std::function<void(MivoState&)>> changes = {
        [](MivoState&) {},
        [](MivoState& st) { st.messages[3].text = "changed"; },
        [](MivoState& st) { st.messages.erase(st.messages.begin()); },
        [](MivoState& st) { st.items.push_back(st.items.front().takeDown()); },
        [](MivoState& st) { st.items.front().photo[0] = 'x'; },
        [](MivoState& st) { st.items.front().usd = 1e300; },
        [](MivoState& st) { st.messages.at(7).at = QDateTime(); },
        [](MivoState& st) { st.messages.clear(); },
        [](MivoState& st) {
            st.radiusKm = 0.1;
            st.tipUsd = -0.0;
            st.note = QString(QChar(0xDC00));
            st.keySeed.reset();
            st.items.clear();
        },
    };
    // One encoder is reused across all changes, so anything it keeps between calls must follow
    // each change.
    SnapshotEncoder encoder;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i](*s);
        EXPECT_EQ(encoder.encode(s->view()), dumpJson(s->toJson())) << "after change " << i;
    }
}

TEST_F(StateTest, RestoreChecksEachKey) {
    struct Case {
        const char* name;
        Json snapshot;
        std::function<void(const MivoState&)> check;
    };
    // Each case writes only its own keys and restores a fresh store from them, so every other key
    // keeps its default.
    const std::vector<Case> cases = {
        {"radius 0 reads as 1, 500 as 101",
         {{"radiusKm", 0}, {"chatRadiusKm", 500}},
         [](const MivoState& s) {
             // Radii are clamped: 0 reads as 1 and 500 as 101.
             EXPECT_EQ(s.radiusKm, 1);
             EXPECT_EQ(s.chatRadiusKm, 101);
         }},
        {"radius as text is ignored",
         {{"radiusKm", "5"}},
         [](const MivoState& s) { EXPECT_EQ(s.radiusKm, 10); }},
        {"tip rounds half away from zero",
         {{"tipUsd", 0.125}},
         [](const MivoState& s) { EXPECT_DOUBLE_EQ(s.tipUsd, 0.13); }},
        {"negative tip reads as 0",
         {{"tipUsd", -1}},
         [](const MivoState& s) { EXPECT_EQ(s.tipUsd, 0); }},
        {"tip as text reads as 0",
         {{"tipUsd", "2"}},
         [](const MivoState& s) { EXPECT_EQ(s.tipUsd, 0); }},
        {"tip too large to count in cents reads as 0",
         {{"tipUsd", 1e300}},
         [](const MivoState& s) { EXPECT_EQ(s.tipUsd, 0); }},
        {"cart keeps whole counts of at least one, integer part",
         {{"qty", {{"a", 2.7}, {"b", 0}, {"c", -1}, {"d", "3"}, {"e", 1}, {"f", 0.5}}}},
         [](const MivoState& s) {
             // 2.7 keeps 2 and 1 stays. 0, -1 and 0.5 (integer part 0) are dropped, and so is the
             // text "3".
             ASSERT_EQ(s.qty.size(), 2u);
             EXPECT_EQ(*s.qty.find("a"), 2);
             EXPECT_EQ(*s.qty.find("e"), 1);
         }},
        {"short guest id is ignored",
         {{"guestId", "g123"}},
         [](const MivoState& s) { EXPECT_NE(s.guestId, "g123"); }},
        {"guest id with a blank is ignored",
         {{"guestId", "g123 4567"}},
         [](const MivoState& s) { EXPECT_NE(s.guestId, "g123 4567"); }},
        {"guest id with a trailing line feed is ignored",
         {{"guestId", "g12345678\n"}},
         [](const MivoState& s) { EXPECT_NE(s.guestId, "g12345678\n"); }},
        {"good guest id is taken",
         {{"guestId", "g_abc-12345"}},
         [](const MivoState& s) { EXPECT_EQ(s.guestId, "g_abc-12345"); }},
        {"locale fr keeps Khmer",
         {{"locale", "fr"}},
         [](const MivoState& s) { EXPECT_EQ(s.locale, "km"); }},
        {"locale en is taken",
         {{"locale", "en"}},
         [](const MivoState& s) { EXPECT_EQ(s.locale, "en"); }},
        {"unknown city and rail are ignored",
         {{"cityId", "paris"}, {"railId", "paypal"}},
         [](const MivoState& s) {
             // Unknown ids leave the defaults phnom_penh and aba.
             EXPECT_EQ(s.cityId, "phnom_penh");
             EXPECT_EQ(s.railId, "aba");
         }},
        {"face outside the three is ignored",
         {{"chatFace", "Name"}},
         [](const MivoState& s) { EXPECT_EQ(s.chatFace, "anon"); }},
        {"driving only for exactly true",
         {{"driving", "true"}},
         [](const MivoState& s) { EXPECT_FALSE(s.driving); }},
        {"list that is not an array leaves the list",
         {{"messages", {{"a", 1}}}},
         [](const MivoState& s) { EXPECT_TRUE(s.messages.empty()); }},
        {"bad records are dropped, others kept",
         {{"phoneContacts", {{{"endpoint", kEndpoint}}, {{"endpoint", "short"}}, 5}}},
         [](const MivoState& s) { EXPECT_EQ(s.phoneContacts.size(), 1u); }},
        {"key name is normalised",
         {{"keyName", " a\r\nb "}},
         [](const MivoState& s) { EXPECT_EQ(s.keyName, "a  b"); }},
        {"reply samples keep integer parts of numbers",
         {{"replySamples", {{"b1", {1.9, "x", 3}}, {"b2", "no"}}}},
         [](const MivoState& s) {
             // b2 is dropped because its value is not an array. In b1, 1.9 gives 1, the text "x"
             // is dropped, and 3 stays.
             ASSERT_EQ(s.replySamples.size(), 1u);
             EXPECT_EQ(*s.replySamples.find("b1"), (std::vector<int>{1, 3}));
         }},
        {"without v it applies the same",
         {{"v", 7}, {"note", 12}},
         [](const MivoState& s) { EXPECT_EQ(s.note, "12"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored into a fresh store each time, since restored rewrites the one file before
        // building the store.
        auto s = restored(c.snapshot);
        EXPECT_TRUE(s->ready);
        c.check(*s);
    }
}

// Seeds of 31, 33 and 64 bytes are ignored. The store keeps the 32-byte key it already had, which
// is not the rejected seed's bytes.
TEST_F(StateTest, SeedOfWrongLengthKeepsTheKeyItHad) {
    const QByteArray seed(32, '\x01');
    for (int length : {31, 33, 64}) {
        auto s = restored(Json{{"keySeed", toStd(encodeKey(QByteArray(length, '\x02')))}});
        ASSERT_TRUE(s->keySeed);
        EXPECT_EQ(s->keySeed->size(), 32);
        EXPECT_NE(*s->keySeed, QByteArray(32, '\x02'));
    }
    auto s = restored(Json{{"keySeed", toStd(encodeKey(seed))}});
    EXPECT_EQ(s->keySeed, seed);
    // An undecodable seed given through apply also leaves the seed unchanged.
    s->apply(Json{{"keySeed", "***"}});
    EXPECT_EQ(s->keySeed, seed);
    // A 32-byte seed encodes to 43 characters.
    EXPECT_EQ(encodeKey(*s->keySeed).size(), 43);
}

TEST_F(StateTest, DamagedSnapshotsLeaveTheDefaults) {
    // Covers empty text, truncated objects, an array, a bare string, bytes that are not UTF-8, and
    // null.
    for (const char* text : {"", "{", "[1,2]", "\"text\"", "{\"locale\":", "\xff\xfe{}", "null"}) {
        QFile f(dir.filePath("mivo.prefs"));
        // Removing the file first makes each write start from nothing rather than from the
        // previous case.
        f.remove();
        vault().write(QString::fromLatin1(text));
        auto s = store();
        s->restore();
        EXPECT_TRUE(s->ready);
        EXPECT_EQ(s->locale, "km");
        EXPECT_EQ(s->radiusKm, 10);
        // Even from a damaged file the store is ready, keeps the defaults, and has a key seed.
        EXPECT_TRUE(s->keySeed);
    }
}

TEST_F(StateTest, TruncatedPreferencesFileIsReplacedByTheNextSave) {
    auto first = store();
    first->note = "kept";
    first->save();
    first->waitForWrites();
    QFile f(dir.filePath("mivo.prefs"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Halving the file leaves a truncated snapshot. Restore reads note as the default "", and the
    // next save must replace the file whole.
    f.resize(f.size() / 2);
    f.close();

    auto s = store();
    s->restore();
    EXPECT_EQ(s->note, "");
    s->note = "fresh";
    s->save();
    s->waitForWrites();
    auto copy = store();
    copy->restore();
    EXPECT_EQ(copy->note, "fresh");
}

TEST_F(StateTest, TenChangesGiveOneWriteAfterTheLast) {
    auto s = store();
    QSignalSpy saves(s.get(), &MivoState::saved);
    // Ten changes within the 20 ms delay are coalesced into one save.
    for (int i = 0; i < 10; ++i) {
        s->note = QString::number(i);
        s->notifyListeners();
    }
    // Nothing is saved synchronously; the save comes only after the delay.
    EXPECT_EQ(saves.count(), 0);
    EXPECT_TRUE(saves.wait(2000));
    // A second save within 100 ms would mean the debounce failed.
    EXPECT_FALSE(saves.wait(100));
    EXPECT_EQ(saves.count(), 1);
    s->waitForWrites();
    auto copy = store();
    copy->restore();
    EXPECT_EQ(copy->note, "9");
}

TEST_F(StateTest, SteadyChangesAreWrittenAfterTheLongestWait) {
    auto s = store();
    // The 60 s delay never ends during the test, so the only way a save can happen is the 50 ms
    // longest wait while changes keep coming about every 5 ms.
    s->saveDelayMs = 60000;
    s->saveLongestWaitMs = 50;
    QSignalSpy saves(s.get(), &MivoState::saved);
    for (int i = 0; i < 1000 && saves.isEmpty(); ++i) {
        s->note = QString::number(i);
        s->notifyListeners();
        saves.wait(5);
    }
    // The loop stops at the first save, and exactly one must have happened.
    ASSERT_EQ(saves.count(), 1);
    s->waitForWrites();
    auto copy = store();
    copy->restore();
    EXPECT_EQ(copy->note, s->note);
}

TEST_F(StateTest, FlushWritesAPendingSaveAtOnce) {
    auto s = store();
    s->saveDelayMs = 60000;
    s->flushSave();
    // Flushing with nothing pending writes nothing, so the file still does not exist.
    EXPECT_FALSE(vault().read());
    s->note = "pending";
    s->notifyListeners();
    s->flushSave();
    EXPECT_FALSE(s->savePending());
    s->waitForWrites();
    auto copy = store();
    copy->restore();
    EXPECT_EQ(copy->note, "pending");
}

TEST_F(StateTest, DisposeFlushesAndStopsSaving) {
    auto s = store();
    s->saveDelayMs = 60000;
    s->chatFace = "hide";
    s->notifyListeners();
    s->dispose();
    // Read straight after dispose with no waitForWrites, so dispose's write has finished by the
    // time it returns, despite the 60 s delay.
    EXPECT_NE(vault().read()->indexOf("\"chatFace\":\"hide\""), -1);
}

TEST_F(StateTest, SignOutWritesAtOnceAndKeepsWhatItMust) {
    auto s = store();
    s->saveDelayMs = 60000;
    fillEveryField(*s);
    // Sign-in state held only in memory is set here so the test can check that signOut clears it.
    s->session->token = QString();
    s->signInError = QString("failed");
    s->codeSent = true;
    s->devCode = QString("1234");
    s->partner = RidePartner{"p_moto", "", "", "", "", "", std::nullopt};
    const Json before = s->toJson();
    s->signOut();
    // With a 60 s delay, finding the data on disk here shows signOut started its own write.
    s->waitForWrites();

    auto copy = store();
    copy->restore();
    const Json after = copy->toJson();
    // Device, place and phone settings survive sign-out unchanged.
    for (const char* kept : {"rateCard", "locale", "cityId", "radiusKm", "chatRadiusKm", "chatFace",
                             "guestId", "keySeed", "keyName", "phoneContacts", "phoneLog"})
        EXPECT_EQ(after[kept], before[kept]) << kept;
    // The session, booking, driver and drive fields return to their defaults, and railId returns
    // to aba.
    EXPECT_EQ(after["session"], nullptr);
    EXPECT_EQ(after["railId"], "aba");
    EXPECT_EQ(after["note"], "");
    EXPECT_EQ(after["tipUsd"], 0.0);
    EXPECT_EQ(after["booking"], nullptr);
    EXPECT_EQ(after["driver"], nullptr);
    EXPECT_EQ(after["driving"], false);
    EXPECT_EQ(after["driveNote"], "");
    for (const char* cleared : {"qty", "fareAsks", "replySamples"})
        EXPECT_TRUE(after[cleared].empty()) << cleared;
    for (const char* cleared :
         {"businesses", "items", "messages", "vehicles", "sales", "suspendedPartnerIds", "reports"})
        EXPECT_TRUE(after[cleared].empty()) << cleared;
    EXPECT_FALSE(s->partner);
    EXPECT_FALSE(s->codeSent);
    EXPECT_FALSE(s->devCode);
    EXPECT_FALSE(s->signInError);
}

TEST_F(StateTest, LocaleToggleSwitchesAndSaves) {
    auto s = store();
    // The default locale is Khmer; pick returns the text for the current locale.
    EXPECT_EQ(s->lang(), LocaleCode::km);
    s->toggleLocale();
    EXPECT_EQ(s->locale, "en");
    EXPECT_EQ(s->pick("ខ្មែរ", "English"), "English");
    s->toggleLocale();
    EXPECT_EQ(s->locale, "km");
    // After two toggles the flushed save must hold km again.
    s->flushSave();
    s->waitForWrites();
    auto copy = store();
    copy->restore();
    EXPECT_EQ(copy->locale, "km");
}

TEST(StatePricing, PricedRoundsToWholeCents) {
    // Rounds to whole cents half away from zero, so 2.125 gives 2.13 and 0.005 gives 0.01. An
    // amount that rounds to zero (0.004), a negative amount, infinity and NaN give no price.
    EXPECT_EQ(MivoState::_priced(2.125), 2.13);
    EXPECT_EQ(MivoState::_priced(0.004), std::nullopt);
    EXPECT_EQ(MivoState::_priced(0.005), 0.01);
    EXPECT_EQ(MivoState::_priced(-3), std::nullopt);
    EXPECT_EQ(MivoState::_priced(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(MivoState::_priced(std::nan("")), std::nullopt);
}

TEST(StatePricing, FreshGuestIdIsHexMicroseconds) {
    // The id is 'g' followed by the current time in microseconds since the epoch, written in hex.
    // The check allows 5 s of drift.
    const QString id = MivoState::freshGuestId();
    EXPECT_TRUE(id.startsWith('g'));
    bool ok = false;
    const qulonglong micros = id.mid(1).toULongLong(&ok, 16);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(double(micros) / 1e6, double(QDateTime::currentSecsSinceEpoch()), 5);
}

} // namespace
