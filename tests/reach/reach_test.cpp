/*
 * Tests the reach catalogs and the helpers built on them. The passage, care-site, clearance,
 * town-link and fiber-plan tables are checked for size, unique ids and Khmer text without Thai
 * characters. Further tests cover trip and shipping quotes, hauls and bulk prices, bulk-sheet
 * parsing, line issuing, clock text and ISP pace rotation. Ambulance and shipping quotes are
 * compared with priceTrip so both use one rate card, and place checks go through the Cambodia
 * market config.
 */
#include "market/market_config.h"
#include "reach/bulk_sheet.h"
#include "reach/care_site.h"
#include "reach/clearance.h"
#include "reach/host_net.h"
#include "reach/issued_lines.h"
#include "reach/link_plans.h"
#include "reach/passage.h"
#include "reach/reach_clock.h"
#include "reach/town_link.h"
#include "reach/trade.h"
#include "rides/price_trip.h"

#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Keeps list order, so comparisons also fix the order that passagesBetween returns.
QStringList idsOf(const std::vector<Passage>& list) {
    QStringList ids;
    for (const Passage& p : list)
        ids.append(p.id);
    return ids;
}

// True if any character lies in the Thai block U+0E00 to U+0E7F, which flags Thai letters in
// fields meant for Khmer.
bool hasThai(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0E00 && c.unicode() <= 0x0E7F; });
}

TEST(ReachCatalogs, PassagesComeWithTheirReturnTrips) {
    const auto all = passages();
    // 42 passages, each outbound followed by its _back return; the second entry starts from
    // siem_reap at 16 USD and 360 minutes.
    ASSERT_EQ(all.size(), 42u);
    EXPECT_EQ(all[0].id, QStringLiteral("ibis_pp_sr"));
    EXPECT_EQ(all[1].id, QStringLiteral("ibis_pp_sr_back"));
    EXPECT_EQ(all[1].fromCityId, QStringLiteral("siem_reap"));
    EXPECT_EQ(all[1].usd, 16);
    EXPECT_EQ(all[1].minutes, 360);
    QSet<QString> ids;
    for (const Passage& p : all) {
        ids.insert(p.id);
        EXPECT_TRUE(MarketConfig::cambodia().hasCity(p.fromCityId));
        EXPECT_TRUE(MarketConfig::cambodia().hasCity(p.toCityId));
        EXPECT_FALSE(hasThai(p.operatorKm));
    }
    EXPECT_EQ(ids.size(), 42);

    // passagesBetween takes the from and to city ids and keeps catalog order; here only return
    // trips match, and the same city at both ends gives none.
    EXPECT_EQ(
        idsOf(passagesBetween(QStringLiteral("siem_reap"), QStringLiteral("phnom_penh"))),
        QStringList({"ibis_pp_sr_back", "mekong_pp_sr_back", "larryta_pp_sr_back", "vet_pp_sr_back",
                     "kimseng_pp_sr_back", "k6_pp_sr_back", "kr_pp_sr_back"}));
    EXPECT_EQ(idsOf(passagesBetween(QStringLiteral("preah_sihanouk"), QStringLiteral("siem_reap"))),
              QStringList({"kr_sr_shv_back"}));
    EXPECT_TRUE(passagesBetween(QStringLiteral("kep"), QStringLiteral("kep")).empty());

    const Passage vb =
        passagesBetween(QStringLiteral("phnom_penh"), QStringLiteral("kratie")).front();
    // operatorFor picks the name by locale; the first passage gives its Latin-script name even for
    // km.
    EXPECT_EQ(vb.operatorFor(LocaleCode::km), QStringLiteral("វីរៈ ប៊ុនថាំ"));
    EXPECT_EQ(vb.operatorFor(LocaleCode::en), QStringLiteral("Virak Buntham"));
    EXPECT_EQ(passages()[0].operatorFor(LocaleCode::km), QStringLiteral("Giant Ibis"));
}

TEST(ReachCatalogs, CareSites) {
    const auto sites = careSites();
    // 31 sites with unique ids; neither ref_phnom_penh nor ref_siem_reap is among them.
    ASSERT_EQ(sites.size(), 31u);
    QSet<QString> ids;
    for (const CareSite& s : sites) {
        ids.insert(s.id);
        EXPECT_FALSE(hasThai(s.nameKm));
    }
    EXPECT_EQ(ids.size(), 31);
    EXPECT_FALSE(ids.contains(QStringLiteral("ref_phnom_penh")));
    EXPECT_FALSE(ids.contains(QStringLiteral("ref_siem_reap")));
    const auto kampot = std::find_if(sites.begin(), sites.end(), [](const CareSite& s) {
        return s.id == QLatin1String("ref_kampot");
    });
    ASSERT_NE(kampot, sites.end());
    EXPECT_EQ(kampot->nameEn, QStringLiteral("Kampot Referral Hospital"));
    EXPECT_EQ(kampot->nameKm, QStringLiteral("មន្ទីរពេទ្យបង្អែកកំពត"));
    EXPECT_EQ(kampot->lat, 10.6104);

    const City& sr = MarketConfig::cambodia().city(QStringLiteral("siem_reap"));
    // nearestCare returns the closest site to a coordinate: the Siem Reap city point resolves to
    // sr_provincial and a point near Kep to ref_kep.
    EXPECT_EQ(nearestCare(sr.lat, sr.lng).id, QStringLiteral("sr_provincial"));
    EXPECT_EQ(nearestCare(11.5634, 104.9305).id, QStringLiteral("calmette"));
    EXPECT_EQ(nearestCare(10.49, 104.32).id, QStringLiteral("ref_kep"));
}

TEST(ReachQuotes, AmbulanceAndShippingUseTheCard) {
    // The ambulance quote must equal, field for field, priceTrip for a ride with vehicle
    // ambulance, and its checksOut must hold.
    const TripQuote ambulance = ambulanceQuote(11.5564, 104.9282, 11.5634, 104.9305);
    PriceOptions options;
    options.vehicle = QStringLiteral("ambulance");
    EXPECT_EQ(ambulance,
              priceTrip(QStringLiteral("ride"), 11.5564, 104.9282, 11.5634, 104.9305, options));
    EXPECT_EQ(ambulance.vehicle, QStringLiteral("ambulance"));
    EXPECT_TRUE(ambulance.checksOut());

    const City& kep = MarketConfig::cambodia().city(QStringLiteral("kep"));
    const City& pp = MarketConfig::cambodia().city(QStringLiteral("phnom_penh"));
    const TripQuote ship = shipQuote(QStringLiteral("kep"), QStringLiteral("phnom_penh"));
    // shipQuote prices a delivery between the two cities' coordinates; shipBetween gives the same
    // when both ids are known and nullopt otherwise.
    EXPECT_EQ(ship, priceTrip(QStringLiteral("delivery"), kep.lat, kep.lng, pp.lat, pp.lng));
    EXPECT_EQ(shipBetween(QStringLiteral("kep"), QStringLiteral("phnom_penh")), ship);

    // tradeBlock gives nullopt when trade is allowed and a reason code otherwise; an unknown city
    // on either side gives unknown_place.
    EXPECT_EQ(tradeBlock(QStringLiteral("kep"), QStringLiteral("kep")), std::nullopt);
    EXPECT_EQ(tradeBlock(QStringLiteral("kep"), QStringLiteral("hanoi")),
              QStringLiteral("unknown_place"));
    EXPECT_EQ(tradeBlock(QStringLiteral("hanoi"), QStringLiteral("kep")),
              QStringLiteral("unknown_place"));
    EXPECT_EQ(shipBetween(QStringLiteral("kep"), QStringLiteral("hanoi")), std::nullopt);
}

TEST(ReachTrade, HaulsAndPrices) {
    // Pairs of quantity and hauls: 20 fits one haul and 21 needs two, so counts round up by 20;
    // 1,000,000 and 1,000,001 both give 50,000, so the count is capped; zero and negative
    // quantities still take one haul.
    const std::pair<std::int64_t, std::int64_t> hauls[] = {
        {0, 1}, {1, 1}, {20, 1}, {21, 2}, {1'000'000, 50'000}, {1'000'001, 50'000}, {-5, 1}};
    for (const auto& [q, n] : hauls)
        EXPECT_EQ(haulCount(q), n) << q;
    // Quantity times unit price, with 0 counted as 1, quantity capped at 1,000,000 and the result
    // rounded to cents, so 0.125 becomes 0.13.
    EXPECT_DOUBLE_EQ(bulkUsd(3, 1.25), 3.75);
    EXPECT_DOUBLE_EQ(bulkUsd(0, 2), 2.0);
    EXPECT_DOUBLE_EQ(bulkUsd(2'000'000, 1), 1'000'000);
    EXPECT_DOUBLE_EQ(bulkUsd(1, 0.125), 0.13);
    // Goods plus hauls: 21 × 2 = 42 plus two hauls at 5 gives 52; quantity 0 counts as one unit at
    // 2 plus one haul at 5, giving 7.
    EXPECT_DOUBLE_EQ(landedUsd(21, 5, 2), 52);
    EXPECT_DOUBLE_EQ(landedUsd(0, 5, 2), 7);

    // A 64-character proof is cut to its first 12 characters; shorter text comes back whole.
    const QString proof =
        QString(64, QLatin1Char('a')).replace(0, 12, QStringLiteral("0123456789ab"));
    EXPECT_EQ(proofTag(proof), QStringLiteral("0123456789ab"));
    EXPECT_EQ(proofTag(QStringLiteral("short")), QStringLiteral("short"));
}

TEST(ReachTrade, ReadBulk) {
    // A row is a Khmer name and a price after a comma or bar column; Khmer digits in the price are
    // read too.
    const BulkSheet hint = readBulk(QStringLiteral("ភួយ, 4.50"));
    ASSERT_EQ(hint.rows.size(), 1u);
    EXPECT_EQ(hint.rows[0].name, QStringLiteral("ភួយ"));
    EXPECT_DOUBLE_EQ(hint.rows[0].usd, 4.5);
    EXPECT_FALSE(hint.error);

    const BulkSheet khmerDigits = readBulk(QStringLiteral("ភួយ ២, ៤.៥០"));
    ASSERT_EQ(khmerDigits.rows.size(), 1u);
    EXPECT_EQ(khmerDigits.rows[0].name, QStringLiteral("ភួយ ២"));
    EXPECT_DOUBLE_EQ(khmerDigits.rows[0].usd, 4.5);

    // With no column, the text before the last comma becomes the name, so 4,50 gives a name ending
    // in 4 and a price of 50.
    const BulkSheet comma = readBulk(QStringLiteral("ភួយ 4,50"));
    ASSERT_EQ(comma.rows.size(), 1u);
    EXPECT_EQ(comma.rows[0].name, QStringLiteral("ភួយ 4"));
    EXPECT_DOUBLE_EQ(comma.rows[0].usd, 50);

    // Carriage returns, blank lines and outer spaces are skipped; a bar splits the row, so a comma
    // before it stays in the name.
    const BulkSheet many = readBulk(QStringLiteral("\r\n  ក, ខ | 2 \r\n\n គ|3\r\n"));
    ASSERT_EQ(many.rows.size(), 2u);
    EXPECT_EQ(many.rows[0].name, QStringLiteral("ក, ខ"));
    EXPECT_DOUBLE_EQ(many.rows[0].usd, 2);
    EXPECT_EQ(many.rows[1].name, QStringLiteral("គ"));

    // A refused sheet has no rows and one code: item_khmer for a name without Khmer, and
    // item_invalid for a missing name, column or price, or one that is zero, negative or not a
    // number. The first bad row decides the code.
    const std::pair<const char*, const char*> refused[] = {
        {"Blanket, 4.50", "item_khmer"},
        {"ភួយ 4.50", "item_invalid"},
        {"", "item_invalid"},
        {" \n \r\n", "item_invalid"},
        {", 4", "item_invalid"},
        {"ភួយ,", "item_invalid"},
        {"ភួយ, 0", "item_invalid"},
        {"ភួយ, -1", "item_invalid"},
        {"ភួយ, four", "item_invalid"},
        {"Blanket, 4\nភួយ", "item_khmer"},
        {"ភួយ\nBlanket, 4", "item_invalid"},
    };
    for (const auto& [text, code] : refused) {
        const BulkSheet sheet = readBulk(QString::fromUtf8(text));
        EXPECT_TRUE(sheet.rows.empty()) << text;
        EXPECT_EQ(sheet.error, QString::fromLatin1(code)) << text;
    }
}

TEST(ReachTrade, ADecimalCommaAfterAColumnIsRefusedWithItsRow) {
    // A row that has its column and a price written with a decimal comma
    // was listed as "ភួយ, 4" at $50: refused, naming the line as pasted.
    const std::tuple<const char*, bool, int> cases[] = {
        {"ភួយ, 4,50", true, 1},
        {"ក្រមា, 2\n\nភួយ, ៤,៥០\nអាវ, 3", true, 3},
        {"ភួយ | 4,5", true, 1},
        {"ភួយ,4,50", true, 1},
        // Not a decimal comma: the comma is the column before a whole price.
        {"ភួយ 4,50", false, 0},
        {"ភួយ, 42, 15", false, 0},
        {"ភួយ, 4,500", false, 0},
        {"ក, ខ | 2", false, 0},
    };
    // item_comma also sets row, the pasted line counting blank lines, so the second case gives 3;
    // three digits after the comma or a space after it is not treated as a decimal comma.
    for (const auto& [text, refused, row] : cases) {
        const BulkSheet sheet = readBulk(QString::fromUtf8(text));
        if (refused) {
            EXPECT_EQ(sheet.error, QStringLiteral("item_comma")) << text;
            EXPECT_EQ(sheet.row, row) << text;
            EXPECT_TRUE(sheet.rows.empty()) << text;
        } else {
            EXPECT_NE(sheet.error, QStringLiteral("item_comma")) << text;
        }
    }
}

TEST(ReachLines, IssueLines) {
    // Numbers run from 000001 up to the count, zero-padded to six digits, with the plan
    // upper-cased in the prefix; the price is count times unit, 1500 × 0.5 = 750.
    const IssuedLines block = issueLines(1500, QStringLiteral("smart"), 0.5);
    EXPECT_EQ(block.count, 1500);
    EXPECT_EQ(block.first, QStringLiteral("MIVO-SMART-000001"));
    EXPECT_EQ(block.last, QStringLiteral("MIVO-SMART-001500"));
    EXPECT_DOUBLE_EQ(block.usd, 750);

    // A count of 0 still issues one line, and 5,000,000 is capped at 1,000,000, which outgrows the
    // padding to seven digits.
    const IssuedLines one = issueLines(0, QStringLiteral("smart"), 0.5);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.last, QStringLiteral("MIVO-SMART-000001"));
    EXPECT_EQ(issueLines(5'000'000, QStringLiteral("x"), 1).last, QStringLiteral("MIVO-X-1000000"));
}

TEST(ReachText, Clock) {
    const std::tuple<int, const char*, const char*> cases[] = {
        {45, "45 min", "45 នាទី"},
        {60, "1 h", "1 ម៉ោង"},
        {125, "2 h 5 m", "2 ម៉ោង 5 នាទី"},
    };
    for (const auto& [minutes, en, km] : cases) {
        // Under an hour shows minutes only, whole hours drop the minutes, and 125 splits into 2 h
        // 5 m.
        EXPECT_EQ(clock(LocaleCode::en, minutes), QString::fromUtf8(en));
        EXPECT_EQ(clock(LocaleCode::km, minutes), QString::fromUtf8(km));
    }
}

TEST(ReachText, TownsAndCharter) {
    // 25 populated towns, starting with phnom_penh at 10 gbps; populatedSaturated holds for the
    // table, while a 1 gbps 4G link for kep on its own is not saturated.
    const auto towns = populatedTowns();
    ASSERT_EQ(towns.size(), 25u);
    EXPECT_EQ(towns.front().cityId, QStringLiteral("phnom_penh"));
    EXPECT_EQ(towns.front().gbps, 10);
    EXPECT_TRUE(populatedSaturated());
    EXPECT_FALSE((TownLink{QStringLiteral("kep"), 1, QStringLiteral("4G")}).saturated());

    const auto all = clearances();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front().id, QStringLiteral("telecom"));
    EXPECT_EQ(all.back().id, QStringLiteral("care"));
    for (const Clearance& c : all)
        EXPECT_FALSE(hasThai(c.ministryKm + c.textKm));
    EXPECT_TRUE(charterCleared());
}

TEST(ReachLink, PacesTurnWithEveryRead) {
    struct Case {
        int reads;
        std::vector<double> paces;
        const char* data;
    };
    // Against base paces 60, 83, 106 and 79, the entry at index reads gains 40, and dataNetId
    // names whichever entry is then fastest; the city makes no difference.
    for (const Case& c :
         {Case{0, {100, 83, 106, 79}, "metfone"}, Case{1, {60, 123, 106, 79}, "smart"},
          Case{2, {60, 83, 146, 79}, "metfone"}, Case{3, {60, 83, 106, 119}, "seatel"}}) {
        for (const char* city : {"phnom_penh", "nowhere"}) {
            const MultiNet net = multiNet(QString::fromLatin1(city), QString(), c.reads);
            std::vector<double> paces;
            for (const IspPace& p : net.paces)
                paces.push_back(p.pace);
            EXPECT_EQ(paces, c.paces) << c.reads << city;
            EXPECT_EQ(net.dataNetId, QString::fromLatin1(c.data)) << c.reads << city;
        }
    }
    // On a tie the current ISP is kept if it is among the fastest, otherwise the first listed
    // wins; with no paces the current id is kept, or a fixed default is used when it is empty.
    const std::vector<IspPace> tie{{QStringLiteral("cellcard"), 90}, {QStringLiteral("smart"), 90}};
    EXPECT_EQ(fastestIsp(QStringLiteral("smart"), tie), QStringLiteral("smart"));
    EXPECT_EQ(fastestIsp(QStringLiteral("seatel"), tie), QStringLiteral("cellcard"));
    EXPECT_EQ(fastestIsp(QString(), {}), QStringLiteral("cellcard"));
    EXPECT_EQ(fastestIsp(QStringLiteral("smart"), {}), QStringLiteral("smart"));
}

TEST(ReachLink, OperatorSearch) {
    // findFiber trims and ignores case: blank text returns all 48 plans, and ANG also matches adi,
    // so it searches more than the id, including Khmer names.
    EXPECT_EQ(fiberPlans().size(), 48u);
    EXPECT_EQ(findFiber(QStringLiteral("  ")).size(), 48u);
    QStringList ang;
    for (const FiberPlan& p : findFiber(QStringLiteral(" ANG ")))
        ang << p.id;
    EXPECT_EQ(ang, (QStringList{QStringLiteral("angkor_cable"), QStringLiteral("adi")}));
    const auto khmer = findFiber(QStringLiteral("ម៉ិតហ្វូន"));
    ASSERT_EQ(khmer.size(), 2u);
    EXPECT_EQ(khmer[0].id, QStringLiteral("metfone"));
    EXPECT_EQ(khmer[1].id, QStringLiteral("metfone_net"));
    EXPECT_EQ(mobilePlan(QStringLiteral("munl"))->gb, 0);
}

} // namespace
