/*
 * Builds the fixed table of kitchens and their dishes once, on first use, and hands it out by
 * reference, by id lookup, or as a copy after a timed pause. kitchenRow turns the UTF-8 literals
 * of one row into a Kitchen, build lists the rows in catalog order, and kitchens keeps the result
 * in a function-local static, so every later call sees the same vector. kitchen scans that vector,
 * and load waits on a QCoro timer before returning a copy of it.
 */
#include "market/catalog.h"

#include <QCoroTimer>

namespace {

// Only the fields passed in vary between rows; the dish list is moved into the kitchen rather than
// copied.
Kitchen kitchenRow(const char* id, const char* cityId, const char* nameKm, const char* nameEn,
                   const char* areaKm, const char* areaEn, double lat, double lng, int minutes,
                   double rating, int replySeconds, std::vector<Dish> dishes) {
    Kitchen k;
    k.id = QString::fromUtf8(id);
    k.cityId = QString::fromUtf8(cityId);
    k.nameKm = QString::fromUtf8(nameKm);
    k.nameEn = QString::fromUtf8(nameEn);
    k.areaKm = QString::fromUtf8(areaKm);
    k.areaEn = QString::fromUtf8(areaEn);
    k.lat = lat;
    k.lng = lng;
    k.minutes = minutes;
    k.rating = rating;
    k.dishes = std::move(dishes);
    // Opening hours are not a parameter, so every catalog kitchen opens at 8 and closes at 21.
    k.openHour = 8;
    k.closeHour = 21;
    k.replySeconds = replySeconds;
    return k;
}

// Each dish is brace-initialised in Dish's field order: id, Khmer name, English name, Khmer
// detail, English detail, dollar price. So the row beginning {"orange", ...} ends in a 1.0-dollar
// price. Row order here is the catalog order that callers see.
std::vector<Kitchen> build() {
    return {
        kitchenRow("nom_banh_chok", "phnom_penh", "នំបញ្ចុកព្រឹក", "Morning Nom Banh Chok", "ទួលទំពូង",
                   "Toul Tom Poung", 11.5454, 104.9108, 22, 4.8, 180,
                   {
                       {"nbc_khmer", "នំបញ្ចុកសម្លរខ្មែរ", "Nom banh chok, Khmer curry",
                        "ប្រហិតស្រស់ ត្រកួន ត្រសក់", "Fresh noodles, water spinach, cucumber", 2.5},
                       {"nbc_coco", "នំបញ្ចុកសម្លរកោះ", "Nom banh chok, coconut curry",
                        "សម្លរក្រអូប ស៊ុតព្រៃ", "Coconut gravy, quail egg", 3.0},
                       {"orange", "ទឹកក្រូចខ្មែរ", "Khmer orange juice", "ក្រូចខ្វិតច្របាច់ដៃ",
                        "Hand-squeezed", 1.0},
                   }),
        kitchenRow(
            "pork_rice", "phnom_penh", "បាយសាច់ជ្រូកចំការមន", "Chamkarmon pork rice", "ចំការមន",
            "Chamkarmon", 11.5458, 104.923, 18, 4.7, 900,
            {
                {"bai_sach", "បាយសាច់ជ្រូក", "Pork rice plate", "សាច់អាំង ស៊ុតចៀន ទឹកត្រីផ្អែម",
                 "Grilled pork, fried egg, sweet fish sauce", 2.25},
                {"pork_soup", "ស៊ុបសាច់ជ្រូក", "Clear pork soup", "ឆ្អឹងជំនីរ ល្ពៅ", "Ribs and gourd", 2.0},
            }),
        kitchenRow("kampot_grill", "phnom_penh", "កាពិក្រសាំងអាំង", "Kampot pepper grill", "បឹងកេងកង ១",
                   "BKK1", 11.5557, 104.9235, 28, 4.9, 180,
                   {
                       {"beef_pepper", "សាច់គោអាំងម្រេចកំពត", "Kampot-pepper beef", "ម្រេចចាស់ ២៥ក្រាម",
                        "Aged Kampot pepper, 25g", 5.5},
                       {"crab", "ក្តាមឆាម្រេចកំពត", "Kampot-pepper crab", "ក្តាមស្រស់ឆ្នេរខេត្តកំពត",
                        "Coastal crab, Kampot pepper", 7.0},
                   }),
        kitchenRow("angkor_khmer", "siem_reap", "ម្ហូបខ្មែរអង្គរ", "Angkor Khmer kitchen", "ផ្សារចាស់",
                   "Old Market", 13.354, 103.855, 20, 4.8, 180,
                   {
                       {"amok", "អាម៉ុកត្រី", "Fish amok", "ស្លឹកគ្រៃ ស្លឹកក្រូចសណ្ដាយ ចំហុយក្នុងស្លឹកចេក",
                        "Lemongrass, kaffir, steamed in banana leaf", 4.25},
                       {"sr_nbc", "នំបញ្ចុកសម្លរខ្មែរ", "Nom banh chok, Khmer curry",
                        "រូបមន្តសៀមរាប ប្រហិតស្រស់", "Siem Reap-style noodles", 2.75},
                       {"kari", "មាន់ខ្វៃអង្គរ", "Angkor roasted chicken", "ក្រអូបខ្ទិះ ម្ទេសដី",
                        "Coconut, ground chilli", 4.0},
                   }),
        kitchenRow("old_market_cafe", "siem_reap", "កាហ្វេផ្សារចាស់", "Old Market coffee", "ផ្សាររាត្រី",
                   "Night market", 13.3535, 103.8542, 15, 4.6, 720,
                   {
                       {"ice_coffee", "កាហ្វេទឹកកកទឹកដោះគោ", "Iced milk coffee", "គ្រាប់រតនគិរី",
                        "Ratanakiri beans", 1.5},
                       {"num_paen", "នំប៉័ងទួរគី", "Khmer baguette", "សាច់ក្រក ទឹកស៊ីអ៊ីវផ្អែម",
                        "Pâté, sweet soy", 1.75},
                   }),
    };
}

} // namespace

const std::vector<Kitchen>& Catalog::kitchens() {
    // Built on the first call (C++ makes this initialisation thread-safe) and never changed
    // afterwards, so the pointers that kitchen() returns stay valid for the rest of the program.
    static const std::vector<Kitchen> table = build();
    return table;
}

const Kitchen* Catalog::kitchen(const QString& id) {
    // Linear scan in catalog order: with duplicate ids the first match wins, and an unknown id
    // yields null.
    for (const Kitchen& k : kitchens())
        if (k.id == id)
            return &k;
    return nullptr;
}

QCoro::Task<std::vector<Kitchen>> Catalog::load(std::chrono::milliseconds delay) {
    // The pause comes first; the vector is then copied into the task's result, because kitchens()
    // returns a const reference.
    co_await QCoro::sleepFor(delay);
    co_return kitchens();
}
