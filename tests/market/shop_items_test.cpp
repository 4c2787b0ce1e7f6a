/*
 * Tests shop items in MivoState: adding one item or a batch with price, text and photo checks, how
 * item ids are numbered, and taking items down with a report. It also covers opening hours and
 * reply times. Every test starts from the empty store of the MarketStore fixture and counts its
 * change signals.
 */
#include "store_fixture.h"

namespace {

using ShopItems = MarketStore;

// Any non-empty bytes count as a photo here, and kKhmer is Khmer-script text that passes the
// language check.
const QByteArray kPhoto("jpeg bytes");
const QString kShop = QStringLiteral("b_1");
const QString kKhmer = QStringLiteral("ភួយ");

TEST_F(ShopItems, AddItemChecksPriceTextAndPhoto) {
    struct Case {
        QString description;
        QByteArray photo;
        double usd;
        std::optional<QString> error;
    };
    const QString invalid = QStringLiteral("item_invalid");
    // A price under half a cent, NaN, a blank description or a missing photo gives item_invalid,
    // and English-only text gives item_khmer. One Khmer letter next to English is enough, so only
    // the last case succeeds, hence one notification.
    const Case cases[] = {
        {kKhmer, kPhoto, 0.004, invalid},
        {kKhmer, kPhoto, std::nan(""), invalid},
        {QStringLiteral("   "), kPhoto, 2, invalid},
        {kKhmer, QByteArray(), 2, invalid},
        {QStringLiteral("Blanket"), kPhoto, 2, QStringLiteral("item_khmer")},
        {QStringLiteral("Blanket ភ"), kPhoto, 2, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(state.addItem(kShop, c.description, c.photo, c.usd), c.error)
            << c.description.toStdString();
    EXPECT_EQ(notified, 1);

    // The description is trimmed and 0.005 rounds to 0.01. The earlier success took item_1, so
    // this item becomes item_2.
    ASSERT_EQ(
        state.addItem(kShop, QStringLiteral("  ") + kKhmer + QStringLiteral(" "), kPhoto, 0.005),
        std::nullopt);
    const ShopItem& item = state.items.back();
    EXPECT_EQ(item.id, QStringLiteral("item_2"));
    EXPECT_EQ(item.description, kKhmer);
    EXPECT_DOUBLE_EQ(item.usd, 0.01);
    EXPECT_EQ(item.photo, kPhoto);
    EXPECT_FALSE(item.removed);
}

TEST_F(ShopItems, NewItemsTakeTheSmallestFreeNumberAndTakenDownOnesKeepTheirs) {
    // Erasing item_1 while item_2 stays as a taken-down row frees number 1. The next add reuses
    // item_1, and the one after skips the taken 2 and 3 to reach item_4.
    for (const char* id : {"item_1", "item_2", "item_3"}) {
        ShopItem i;
        i.id = QString::fromLatin1(id);
        i.businessId = kShop;
        state.items.push_back(i);
    }
    state.takeDownItem(QStringLiteral("item_2"));
    state.items.erase(state.items.begin());
    ASSERT_EQ(state.addItem(kShop, kKhmer, kPhoto, 1), std::nullopt);
    EXPECT_EQ(state.items.back().id, QStringLiteral("item_1"));
    ASSERT_EQ(state.addItem(kShop, kKhmer, kPhoto, 1), std::nullopt);
    EXPECT_EQ(state.items.back().id, QStringLiteral("item_4"));
}

TEST_F(ShopItems, TakeDownKeepsTheItemAndReportsOnce) {
    ASSERT_EQ(state.addItem(kShop, kKhmer, kPhoto, 1), std::nullopt);
    ASSERT_EQ(state.addItem(QStringLiteral("b_2"), kKhmer, kPhoto, 1), std::nullopt);
    PlatformReport earlier;
    earlier.id = QStringLiteral("r_1");
    state.reports.push_back(earlier);
    notified = 0;

    // Repeating the takedown and naming an unknown id add no signals. The row keeps its
    // description, is flagged removed and drops out of itemsFor.
    state.takeDownItem(QStringLiteral("item_1"));
    state.takeDownItem(QStringLiteral("item_1"));
    state.takeDownItem(QStringLiteral("item_9"));
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(state.items.front().removed);
    EXPECT_EQ(state.items.front().description, kKhmer);
    EXPECT_TRUE(state.itemsFor(kShop).empty());
    EXPECT_EQ(state.itemsFor(QStringLiteral("b_2")).size(), 1u);

    // The takedown appends one report, numbered after the existing r_1.
    ASSERT_EQ(state.reports.size(), 2u);
    const PlatformReport& r = state.reports.back();
    EXPECT_EQ(r.id, QStringLiteral("r_2"));
    EXPECT_EQ(r.kind, QStringLiteral("takedown"));
    EXPECT_EQ(r.category, QStringLiteral("listing"));
    EXPECT_EQ(r.subjectId, QStringLiteral("item_1"));
    EXPECT_EQ(r.status, QStringLiteral("removed"));
    EXPECT_EQ(r.note, QString());
    EXPECT_EQ(r.appeal, QString());
}

TEST_F(ShopItems, AddItemsChecksEveryRowFirst) {
    // Nothing is stored until every row passes. The first failing row decides the code, so the
    // English second row reports item_khmer before the third row's zero price. An empty batch or
    // missing photo gives item_invalid.
    const std::vector<BulkRow> badSecond = {
        {kKhmer, 1}, {QStringLiteral("Blanket"), 2}, {QStringLiteral("x"), 0}};
    EXPECT_EQ(state.addItems(kShop, kPhoto, badSecond), QStringLiteral("item_khmer"));
    EXPECT_EQ(state.addItems(kShop, kPhoto, {{kKhmer, 1}, {kKhmer, 0.004}}),
              QStringLiteral("item_invalid"));
    EXPECT_EQ(state.addItems(kShop, kPhoto, {{kKhmer, 1}, {kKhmer, INFINITY}}),
              QStringLiteral("item_invalid"));
    EXPECT_EQ(state.addItems(kShop, kPhoto, {}), QStringLiteral("item_invalid"));
    EXPECT_EQ(state.addItems(kShop, QByteArray(), {{kKhmer, 1}}), QStringLiteral("item_invalid"));
    EXPECT_TRUE(state.items.empty());
    EXPECT_EQ(notified, 0);

    // A placeholder item_2 makes the batch take item_1 and item_3. The text is trimmed, 1.005 is
    // stored as 1.0, and the whole batch emits a single signal.
    ShopItem second;
    second.id = QStringLiteral("item_2");
    state.items.push_back(second);
    ASSERT_EQ(state.addItems(kShop, kPhoto, {{QStringLiteral(" ក "), 1.005}, {kKhmer, 2}}),
              std::nullopt);
    EXPECT_EQ(notified, 1);
    ASSERT_EQ(state.items.size(), 3u);
    EXPECT_EQ(state.items[1].id, QStringLiteral("item_1"));
    EXPECT_EQ(state.items[1].description, QStringLiteral("ក"));
    EXPECT_DOUBLE_EQ(state.items[1].usd, 1.0);
    EXPECT_EQ(state.items[2].id, QStringLiteral("item_3"));
    EXPECT_EQ(state.items[2].photo, kPhoto);
}

TEST_F(ShopItems, HoursAndReplyTimes) {
    BusinessListing b;
    b.id = kShop;
    b.openHour = 6;
    b.closeHour = 23;
    state.businesses.push_back(b);
    EXPECT_TRUE(state.owns(kShop));
    EXPECT_FALSE(state.owns(QStringLiteral("kampot_grill")));

    using Hours = std::pair<std::int64_t, std::int64_t>;
    // An owned business reports its own hours, while any other id, a known kitchen or not, falls
    // back to 8 to 21.
    EXPECT_EQ(state.hoursFor(kShop), Hours(6, 23));
    EXPECT_EQ(state.hoursFor(QStringLiteral("kampot_grill")), Hours(8, 21));
    EXPECT_EQ(state.hoursFor(QStringLiteral("nothing")), Hours(8, 21));

    // pork_rice has 900 seconds before any samples and the shop has no value. Samples replace both
    // with their mean: 100 and 201 average 150.5, reported as 150.
    EXPECT_EQ(state.replySecondsFor(QStringLiteral("pork_rice")), 900);
    EXPECT_EQ(state.replySecondsFor(kShop), std::nullopt);
    state.replySamples.set(kShop, {100, 201});
    EXPECT_EQ(state.replySecondsFor(kShop), 150);
    state.replySamples.set(QStringLiteral("pork_rice"), {60});
    EXPECT_EQ(state.replySecondsFor(QStringLiteral("pork_rice")), 60);
}

} // namespace
