/*
 * Checks the built-in Cambodian market tables: cities, payment rails, vehicle offers, catalog
 * kitchens with their dishes, and shelf goods. The tests require unique ids and fixed row counts.
 * Every named row must carry English text and Khmer text written in Khmer script, and every place
 * must lie in a box around Cambodia. The lookup helpers are exercised along with their fallbacks
 * for unknown ids, and the catalog's asynchronous load is run to completion with QCoro::waitFor.
 */
#include "market/catalog.h"
#include "market/market_config.h"
#include "market/shelf_good.h"

#include <QCoroTask>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

namespace {

const MarketConfig& market() {
    return MarketConfig::cambodia();
}

// True when any character lies in the Khmer block U+1780 to U+17FF, so one Khmer letter in mixed
// text is enough.
bool hasKhmer(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x1780 && c.unicode() <= 0x17FF; });
}

// The same test for the Thai block U+0E00 to U+0E7F, used to catch Thai script placed in a Khmer
// field.
bool hasThai(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0E00 && c.unicode() <= 0x0E7F; });
}

// Every (Khmer, English) pair of the built-in tables, named by where it is.
std::vector<std::tuple<QString, QString, QString>> bilingualTexts() {
    std::vector<std::tuple<QString, QString, QString>> texts;
    for (const City& c : market().cities)
        texts.emplace_back(c.id, c.nameKm, c.nameEn);
    for (const VehicleOffer& v : market().vehicles)
        texts.emplace_back(v.id, v.nameKm, v.nameEn);
    for (const Kitchen& k : Catalog::kitchens()) {
        texts.emplace_back(k.id, k.nameKm, k.nameEn);
        // The /area and /detail suffixes keep trace labels distinct when one row carries several
        // text pairs.
        texts.emplace_back(k.id + QStringLiteral("/area"), k.areaKm, k.areaEn);
        for (const Dish& d : k.dishes) {
            texts.emplace_back(d.id, d.nameKm, d.nameEn);
            texts.emplace_back(d.id + QStringLiteral("/detail"), d.detailKm, d.detailEn);
        }
    }
    for (const ShelfGood& g : shelfGoods()) {
        texts.emplace_back(g.id + QStringLiteral("/seller"), g.sellerKm, g.sellerEn);
        texts.emplace_back(g.id, g.titleKm, g.titleEn);
    }
    return texts;
}

// seen is shared across calls. Passing one set for every kitchen's dishes therefore makes dish ids
// unique across the whole catalog, not just within each kitchen.
template <typename Rows> void expectUniqueIds(const Rows& rows, QSet<QString>& seen) {
    for (const auto& row : rows) {
        EXPECT_FALSE(seen.contains(row.id)) << row.id.toStdString();
        seen.insert(row.id);
    }
}

TEST(MarketTables, IdsAreUnique) {
    QSet<QString> cities, rails, vehicles, kitchens, dishes, goods;
    expectUniqueIds(market().cities, cities);
    expectUniqueIds(market().rails, rails);
    expectUniqueIds(market().vehicles, vehicles);
    expectUniqueIds(Catalog::kitchens(), kitchens);
    for (const Kitchen& k : Catalog::kitchens())
        expectUniqueIds(k.dishes, dishes);
    expectUniqueIds(shelfGoods(), goods);
    // A duplicate fails above and also shrinks its set, so these counts check both the table sizes
    // and their uniqueness.
    EXPECT_EQ(cities.size(), 25);
    EXPECT_EQ(rails.size(), 10);
    EXPECT_EQ(vehicles.size(), 6);
    EXPECT_EQ(kitchens.size(), 5);
    EXPECT_EQ(dishes.size(), 12);
    EXPECT_EQ(goods.size(), 25);
}

TEST(MarketTables, EveryTextIsInBothLanguagesAndKhmerIsKhmer) {
    for (const auto& [where, km, en] : bilingualTexts()) {
        SCOPED_TRACE(where.toStdString());
        EXPECT_FALSE(en.trimmed().isEmpty());
        EXPECT_TRUE(hasKhmer(km));
        EXPECT_FALSE(hasThai(km));
    }
}

TEST(MarketTables, PlacesLieInCambodia) {
    // A rough bounding box, exclusive on every side: latitude 10.0 to 14.8 and longitude 102.3 to
    // 107.7.
    const auto inside = [](double lat, double lng) {
        return lat > 10.0 && lat < 14.8 && lng > 102.3 && lng < 107.7;
    };
    for (const City& c : market().cities)
        EXPECT_TRUE(inside(c.lat, c.lng)) << c.id.toStdString();
    for (const Kitchen& k : Catalog::kitchens()) {
        EXPECT_TRUE(inside(k.lat, k.lng)) << k.id.toStdString();
        // Each kitchen must also name a city present in the market table.
        EXPECT_TRUE(market().hasCity(k.cityId)) << k.id.toStdString();
    }
}

// Goods run in parallel with cities, so shelfGoods()[i] belongs to cities[i].
TEST(MarketTables, ShelfHasOneGoodPerCityInCityOrder) {
    ASSERT_EQ(shelfGoods().size(), market().cities.size());
    for (size_t i = 0; i < shelfGoods().size(); ++i)
        EXPECT_EQ(shelfGoods()[i].cityId, market().cities[i].id);
    // Seller and title lookups take a language code, and an unknown good id gives a null pointer.
    const ShelfGood* phoneCase = shelfGood(QStringLiteral("pp_case"));
    ASSERT_TRUE(phoneCase);
    EXPECT_TRUE(
        phoneCase->sellerFor(QStringLiteral("en")).contains(QStringLiteral("Toul Tom Poung")));
    EXPECT_TRUE(phoneCase->sellerFor(QStringLiteral("km")).contains(QStringLiteral("ទួលទំពូង")));
    EXPECT_EQ(phoneCase->titleFor(QStringLiteral("km")), QStringLiteral("ស្រោមទូរស័ព្ទ"));
    EXPECT_EQ(phoneCase->titleFor(QStringLiteral("en")), QStringLiteral("Phone case"));
    EXPECT_FALSE(shelfGood(QStringLiteral("nothing")));
}

TEST(MarketTables, LookUps) {
    // railById falls back to the aba rail for an unknown id. The cash rail carries no merchant
    // account and no bank name.
    EXPECT_EQ(market().railById(QStringLiteral("nothing")).id, QStringLiteral("aba"));
    const PaymentRail& cash = market().railById(QStringLiteral("cash"));
    EXPECT_EQ(cash.kind, RailKind::cash);
    EXPECT_FALSE(cash.merchantAccount);
    EXPECT_FALSE(cash.bankName);

    // regularVehicles returns all six offers, ordered from motorcycle to van6.
    const auto vehicles = market().regularVehicles();
    ASSERT_EQ(vehicles.size(), 6u);
    EXPECT_EQ(vehicles.front().id, QStringLiteral("motorcycle"));
    EXPECT_EQ(vehicles.back().id, QStringLiteral("van6"));

    const City& pp = market().city(QStringLiteral("phnom_penh"));
    EXPECT_EQ(pp.nameFor(QStringLiteral("en")), QStringLiteral("Phnom Penh"));
    EXPECT_EQ(pp.nameFor(QStringLiteral("km")), QStringLiteral("ភ្នំពេញ"));

    const Kitchen* pork = Catalog::kitchen(QStringLiteral("pork_rice"));
    ASSERT_TRUE(pork);
    EXPECT_EQ(pork->dishes.front().detailFor(QStringLiteral("km")),
              QStringLiteral("សាច់អាំង ស៊ុតចៀន ទឹកត្រីផ្អែម"));
    EXPECT_FALSE(Catalog::kitchen(QStringLiteral("nothing")));
}

TEST(MarketTables, CatalogLoadYieldsTheKitchensInOrder) {
    // The default delay is 420 ms, and the test passes 1 ms to load so that it runs quickly.
    EXPECT_EQ(Catalog::kLoadDelay, std::chrono::milliseconds(420));
    const std::vector<Kitchen> kitchens =
        QCoro::waitFor(Catalog::load(std::chrono::milliseconds(1)));
    ASSERT_EQ(kitchens.size(), 5u);
    EXPECT_EQ(kitchens.front().id, QStringLiteral("nom_banh_chok"));
    EXPECT_EQ(kitchens.back().id, QStringLiteral("old_market_cafe"));
}

} // namespace
