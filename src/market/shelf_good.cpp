/*
 * Holds a fixed table of goods sold by provincial shops, built once and looked up by id. Each
 * entry gives an id, the seller's name in English and Khmer, a city id, the title in English and
 * Khmer, and a price in US dollars. shelfGood scans the table for the first entry with a matching
 * id.
 */
#include "market/shelf_good.h"

namespace {

// Entries fill ShelfGood's fields by position (id, sellerEn, sellerKm, cityId, titleEn, titleKm,
// usd), so reordering the struct would silently mix values. The 25 entries each have their own
// cityId. Prices are whole dollars stored as doubles, so the last value of 3 becomes usd 3.0. Ids
// must stay unique, because lookup returns the first match.
std::vector<ShelfGood> build() {
    return {
        {"pp_case", "Sophea's Phone Shop, Toul Tom Poung", "ហាងទូរស័ព្ទសុភា ទួលទំពូង", "phnom_penh",
         "Phone case", "ស្រោមទូរស័ព្ទ", 3},
        {"sr_silk", "Dara's Silk Shop", "ហាងសូត្រដារា", "siem_reap", "Silk scarf", "ស្បៃសូត្រ", 18},
        {"bmc_snack", "Poipet Corner Shop", "ហាងជ្រុងប៉ោយប៉ែត", "banteay_meanchey", "Snack box",
         "ប្រអប់អាហារសម្រន់", 4},
        {"btb_prahok", "Meas Market Stall", "តូបផ្សារមាស", "battambang", "Prahok, 500 g",
         "ប្រហុក ៥០០ ក្រាម", 3},
        {"kc_banana", "Cham Banana Shop", "ហាងចេកចាម", "kampong_cham", "Dried banana", "ចេកស្ងួត", 2},
        {"kch_pot", "Chhnang Clay", "ដីឆ្នាំង", "kampong_chhnang", "Clay pot", "ផើងដី", 6},
        {"ksp_vinegar", "Speu Pantry", "ហាងស្ពឺ", "kampong_speu", "Palm vinegar", "ទឹកខ្មេះត្នោត", 2},
        {"kt_fish", "Thom Smokehouse", "ផ្ទះជក់ធំ", "kampong_thom", "Smoked fish", "ត្រីជក់", 5},
        {"kpt_pepper", "Kampot Pepper House", "ផ្ទះម្រេចកំពត", "kampot", "Kampot pepper, 100 g",
         "ម្រេចកំពត ១០០ ក្រាម", 7},
        {"kdl_greens", "Kandal Kitchen", "ផ្ទះបាយកណ្ដាល", "kandal", "Pickled greens", "បន្លែជ្រក់", 2},
        {"kep_crab", "Kep Crab Stand", "តូបក្តាមកែប", "kep", "Cooked crab", "ក្តាមឆា", 9},
        {"kk_sauce", "Chantha's Store, Khemarak Phoumin", "ហាងចន្ថា ខេមរភូមិន្ទ", "koh_kong",
         "Fish sauce, 1 L", "ទឹកត្រី ១ លីត្រ", 2},
        {"krt_krolan", "Kratie Riverside", "មាត់ទន្លេក្រចេះ", "kratie", "Krolan, 4 pieces",
         "ក្រូលាន ៤ ដុំ", 2},
        {"mdk_coffee", "Bopha's Coffee Shop, Sen Monorom", "ហាងកាហ្វេបុប្ផា សែនមនោរម្យ", "mondulkiri",
         "Roasted coffee, 1 kg", "កាហ្វេអាំង ១ គីឡូ", 8},
        {"omc_cookie", "Samraong Bake", "នំសំរោង", "oddar_meanchey", "Cashew cookies", "នំស្វាយចន្ទី", 4},
        {"pln_gem", "Pailin Stone Shop", "ហាងត្បូងប៉ៃលិន", "pailin", "Cut gem", "ត្បូងកាត់", 40},
        {"shv_squid", "Sihanouk Dry Dock", "ផ្សារស្ងួតសីហនុ", "preah_sihanouk", "Dried squid", "មឹកស្ងួត",
         6},
        {"pvh_honey", "Vihear Jars", "ក្រឡវិហារ", "preah_vihear", "Wild honey", "ទឹកឃ្មុំព្រៃ", 9},
        {"prv_rice", "Prey Veng Rice Shop", "ហាងអង្ករព្រៃវែង", "prey_veng", "Rice, 5 kg", "អង្ករ ៥ គីឡូ",
         5},
        {"pur_orange", "Pursat Fruit", "ផ្លែឈើពោធិ៍សាត់", "pursat", "Pursat oranges, 1 kg",
         "ក្រូចពោធិ៍សាត់ ១ គីឡូ", 2},
        {"rtk_cashew", "Banlung Nuts", "គ្រាប់បានលុង", "ratanakiri", "Cashews, 1 kg", "ស្វាយចន្ទី ១ គីឡូ",
         10},
        {"stg_fish", "Stung Treng Landing", "ចំណតត្រីស្ទឹងត្រែង", "stung_treng", "Dried river fish",
         "ត្រីទន្លេស្ងួត", 6},
        {"svr_noodle", "Svay Rieng Noodles", "គុយទាវស្វាយរៀង", "svay_rieng", "Rice noodles, 1 kg",
         "គុយទាវ ១ គីឡូ", 2},
        {"tko_sugar", "Takeo Palm", "ត្នោតតាកែវ", "takeo", "Palm sugar", "ស្ករត្នោត", 3},
        {"tbk_banana", "Tboung Khmum Dry", "ស្ងួតត្បូងឃ្មុំ", "tboung_khmum", "Banana chips", "ចេកឆាប", 2},
    };
}

} // namespace

const std::vector<ShelfGood>& shelfGoods() {
    // The function-local static is built on the first call, and its initialization is thread-safe.
    // The table never changes afterwards, so pointers from shelfGood stay valid for the life of
    // the program.
    static const std::vector<ShelfGood> table = build();
    return table;
}

// An unknown id gives nullptr, which callers must check for before use.
const ShelfGood* shelfGood(const QString& id) {
    for (const ShelfGood& g : shelfGoods())
        if (g.id == id)
            return &g;
    return nullptr;
}
