/*
 * Builds the one market table the app serves, Cambodia, on the first call to cambodia() and keeps
 * it for the rest of the run, then answers lookups on it. Bank rails take their merchant account
 * from merchantAccountPart() while the table is built, so the setting is read only once, at that
 * first call. The lookups scan the vectors in order and fall back to the first city or rail, so
 * the first rows of build() double as the defaults.
 */
#include "market/market_config.h"

#include <QProcessEnvironment>

namespace {

// A bank rail: the one label serves as both names, and the account is the account part, '@' and
// the bank code, so with no setting the code "x" gives "demo@x".
PaymentRail bankRail(const char* id, const char* label, const char* bankCode, const char* bank) {
    return PaymentRail{QString::fromUtf8(id),
                       QString::fromUtf8(label),
                       QString::fromUtf8(label),
                       RailKind::khqr,
                       merchantAccountPart() + QLatin1Char('@') + QString::fromUtf8(bankCode),
                       QString::fromUtf8(bank)};
}

// A card rail carries no account and no bank; as for bank rails, the one label is both names.
PaymentRail cardRail(const char* id, const char* label) {
    return PaymentRail{QString::fromUtf8(id),
                       QString::fromUtf8(label),
                       QString::fromUtf8(label),
                       RailKind::stripe,
                       std::nullopt,
                       std::nullopt};
}

// Rows are id, Khmer name and English name, then latitude and longitude for a city, or scale and
// an optional price in dollars for a vehicle; std::nullopt leaves an offer without a price.
MarketConfig build() {
    MarketConfig m;
    m.country = QStringLiteral("KH");
    m.locale = QStringLiteral("km");
    m.cities = {
        {"phnom_penh", "ភ្នំពេញ", "Phnom Penh", 11.5564, 104.9282},
        {"siem_reap", "សៀមរាប", "Siem Reap", 13.3633, 103.8564},
        {"banteay_meanchey", "បន្ទាយមានជ័យ", "Banteay Meanchey", 13.753, 102.9896},
        {"battambang", "បាត់ដំបង", "Battambang", 13.0957, 103.2022},
        {"kampong_cham", "កំពង់ចាម", "Kampong Cham", 11.9934, 105.4635},
        {"kampong_chhnang", "កំពង់ឆ្នាំង", "Kampong Chhnang", 12.25, 104.6667},
        {"kampong_speu", "កំពង់ស្ពឺ", "Kampong Speu", 11.4536, 104.5208},
        {"kampong_thom", "កំពង់ធំ", "Kampong Thom", 12.7111, 104.8887},
        {"kampot", "កំពត", "Kampot", 10.6104, 104.1815},
        {"kandal", "កណ្ដាល", "Kandal", 11.4833, 104.95},
        {"kep", "កែប", "Kep", 10.4829, 104.3167},
        {"koh_kong", "កោះកុង", "Koh Kong", 11.6153, 102.9839},
        {"kratie", "ក្រចេះ", "Kratie", 12.4889, 106.0189},
        {"mondulkiri", "មណ្ឌលគិរី", "Mondulkiri", 12.4558, 107.1881},
        {"oddar_meanchey", "ឧត្តរមានជ័យ", "Oddar Meanchey", 14.1818, 103.517},
        {"pailin", "ប៉ៃលិន", "Pailin", 12.8492, 102.6093},
        {"preah_sihanouk", "ព្រះសីហនុ", "Preah Sihanouk", 10.6278, 103.5224},
        {"preah_vihear", "ព្រះវិហារ", "Preah Vihear", 13.8073, 104.974},
        {"prey_veng", "ព្រៃវែង", "Prey Veng", 11.4868, 105.3253},
        {"pursat", "ពោធិ៍សាត់", "Pursat", 12.5388, 103.9192},
        {"ratanakiri", "រតនគិរី", "Ratanakiri", 13.7394, 106.9873},
        {"stung_treng", "ស្ទឹងត្រែង", "Stung Treng", 13.5259, 105.9683},
        {"svay_rieng", "ស្វាយរៀង", "Svay Rieng", 11.0878, 105.7993},
        {"takeo", "តាកែវ", "Takeo", 10.9908, 104.785},
        {"tboung_khmum", "ត្បូងឃ្មុំ", "Tboung Khmum", 11.9833, 105.65},
    };
    // Same id as the first city row, which city() returns for an unknown id; reordering the rows
    // splits these two defaults apart.
    m.defaultCityId = QStringLiteral("phnom_penh");
    m.currencyNumeric = 840;
    m.khrPerUsd = 4100;
    m.rielSign = QStringLiteral("៛");
    m.merchantName = QStringLiteral("MIVO");
    // Matches the first rail row, which railById() falls back to.
    m.defaultRailId = QStringLiteral("aba");
    m.rails = {
        bankRail("aba", "ABA Pay", "abaa", "ABA Bank"),
        bankRail("bakong", "Bakong KHQR", "bakong", "Bakong"),
        bankRail("acleda", "ACLEDA", "aclb", "ACLEDA Bank"),
        bankRail("wingbank", "Wing Bank", "wing", "Wing Bank"),
        PaymentRail{QStringLiteral("cash"), QStringLiteral("សាច់ប្រាក់"), QStringLiteral("Cash"),
                    RailKind::cash, std::nullopt, std::nullopt},
        cardRail("visa", "Visa"),
        cardRail("mastercard", "Mastercard"),
        cardRail("discover", "Discover"),
        cardRail("unionpay", "UnionPay"),
        cardRail("alipay", "Alipay"),
    };
    m.vehicles = {
        {"motorcycle", "ម៉ូតូ", "Motorcycle", 1.2, 900},
        {"tuktuk", "ទូកទូក", "Tuktuk", 1.8, 2500},
        {"bicycle", "កង់", "Bicycle", 0.8, 80},
        {"remorque", "រម៉ក", "Remorque", 1.8, std::nullopt},
        {"car", "ឡាន", "Car", 2.5, 12000},
        {"van6", "ឡាន ៦ នាក់", "6-person car", 3.0, std::nullopt},
    };
    return m;
}

} // namespace

// Read afresh on each call; an unset or empty setting gives "demo".
QString merchantAccountPart() {
    const QString fromEnv =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("MIVO_MERCHANT"));
    return fromEnv.isEmpty() ? QStringLiteral("demo") : fromEnv;
}

// A function-local static: built once on the first call, with thread-safe initialisation, and the
// reference stays valid until the program ends.
const MarketConfig& MarketConfig::cambodia() {
    static const MarketConfig config = build();
    return config;
}

// Needs a non-empty table (the built one has 25 cities); use hasCity() to tell a real match from
// the fallback.
const City& MarketConfig::city(const QString& id) const {
    for (const City& c : cities)
        if (c.id == id)
            return c;
    return cities.front();
}

bool MarketConfig::hasCity(const QString& id) const {
    for (const City& c : cities)
        if (c.id == id)
            return true;
    return false;
}

// A linear scan like city(); an unknown id quietly gives the first row, so check hasRail() when
// the id comes from outside.
const PaymentRail& MarketConfig::railById(const QString& id) const {
    for (const PaymentRail& r : rails)
        if (r.id == id)
            return r;
    return rails.front();
}

bool MarketConfig::hasRail(const QString& id) const {
    for (const PaymentRail& r : rails)
        if (r.id == id)
            return true;
    return false;
}
