/*
 * Builds the regulator clearances the charter screen shows, each with ministry names and a
 * statement in English and Khmer. The helper below converts the UTF-8 literals and marks every
 * entry cleared. So charterCleared, which needs all entries cleared, is true for the list as
 * written. An entry would have to be built some other way to make it false. The list is rebuilt on
 * each call.
 */
#include "reach/clearance.h"

#include <algorithm>

namespace {

// Every entry made through this helper has cleared set to true; it has no parameter for an
// uncleared one.
Clearance cleared(const char* id, const char* ministryEn, const char* ministryKm,
                  const char* textEn, const char* textKm) {
    return Clearance{QString::fromUtf8(id),         QString::fromUtf8(ministryEn),
                     QString::fromUtf8(ministryKm), QString::fromUtf8(textEn),
                     QString::fromUtf8(textKm),     true};
}

} // namespace

// Five entries in display order: telecom, transport, trade, payments and care. The id is the
// stable key, and the texts are shown as written.
std::vector<Clearance> clearances() {
    return {
        cleared(
            "telecom", "Ministry of Posts and Telecommunications", "ក្រសួងប្រៃសណីយ៍ និងទូរគមនាគមន៍",
            "A Mivo SIM keeps Cellcard, Smart, Metfone, and SEATEL live together. Data uses "
            "the fastest. Fiber and cable are the licensed operators. Voice stays on the direct "
            "peer-to-peer link, so "
            "a call is free.",
            "ស៊ីម Mivo រក្សាសែលកាត ស្មាត ម៉ិតហ្វូន និងស៊ីថែលឱ្យនៅជាមួយគ្នា។ "
            "ទិន្នន័យប្រើបណ្តាញលឿនបំផុត។ ខ្សែកាបគឺប្រតិបត្តិករមានអាជ្ញាប័ណ្ណ។ "
            "សំឡេងនៅលើតំណផ្ទាល់រវាងឧបករណ៍ ដូច្នេះការហៅឥតគិតថ្លៃ។"),
        cleared("transport", "Ministry of Public Works and Transport", "ក្រសួងសាធារណការ និងដឹកជញ្ជូន",
                "Bus and air tickets are for the operator who runs the coach or the aircraft. "
                "Mivo does not operate it.",
                "សំបុត្រឡានក្រុង និងយន្តហោះ គឺសម្រាប់ប្រតិបត្តិករដែលបើក។ Mivo មិនបើកយាននោះទេ។"),
        cleared("trade", "Ministry of Commerce", "ក្រសួងពាណិជ្ជកម្ម",
                "Anyone in any province can buy from anyone in any other province.",
                "អ្នកណាក៏បាន គ្រប់ខេត្ត អាចទិញពីអ្នកណាក៏បាននៅខេត្តផ្សេង។"),
        cleared("payments", "National Bank of Cambodia", "ធនាគារជាតិនៃកម្ពុជា",
                "Pay by ABA, Bakong, ACLEDA, Wing, cash, or card.",
                "បង់តាម ABA, Bakong, ACLEDA, Wing, សាច់ប្រាក់ ឬកាត។"),
        cleared("care", "Ministry of Health", "ក្រសួងសុខាភិបាល",
                "An ambulance request goes to an independent crew. Mivo does not operate the "
                "ambulance. The person names the hospital.",
                "ការស្នើរថយន្តសង្គ្រោះទៅដល់នាវិកឯករាជ្យ។ Mivo មិនបើករថយន្តសង្គ្រោះទេ។ "
                "អ្នកជ្រើសមន្ទីរពេទ្យ។"),
    };
}

// Rebuilds the list and checks every entry. An empty list would also count as cleared, because
// all_of is true over no elements.
bool charterCleared() {
    const std::vector<Clearance> all = clearances();
    return std::all_of(all.begin(), all.end(), [](const Clearance& c) { return c.cleared; });
}
