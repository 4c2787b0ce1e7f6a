/*
 * Holds the fixed catalogues the link screen sells: mobile data plans, home 5G+ hotspots and
 * fixed-line operator plans. Each catalogue is a function-local static vector built once on first
 * use. The references and pointers handed out therefore stay valid for the life of the program.
 * mobilePlan looks a plan up by id with a linear scan. findFiber filters the fixed-line list by a
 * case-insensitive substring match on either name and returns copies.
 */
#include "reach/link_plans.h"

namespace {

// Every fixed-line plan built here gets 10 Gbit/s. Rows differ only in id, names, medium and
// monthly price.
FiberPlan row(const char* id, const char* en, const char* km, Medium medium, double usd) {
    return FiberPlan{
        QString::fromUtf8(id), QString::fromUtf8(en), QString::fromUtf8(km), medium, usd, 10};
}

} // namespace

const std::vector<MobilePlan>& mobilePlans() {
    // The unmetered plan stores 0 GB, so code reading gb must treat 0 as no cap, not as no data.
    static const std::vector<MobilePlan> plans{
        {QStringLiteral("m30"), QStringLiteral("30 GB"), QStringLiteral("៣០ GB"), 30, 6.0},
        {QStringLiteral("m100"), QStringLiteral("100 GB"), QStringLiteral("១០០ GB"), 100, 10.0},
        {QStringLiteral("munl"), QStringLiteral("Unmetered"), QStringLiteral("មិនកំណត់"), 0, 16.0},
    };
    return plans;
}

// Returns a pointer into the static list, or null for an unknown id; the ids in the list are
// distinct, so at most one matches.
const MobilePlan* mobilePlan(const QString& id) {
    for (const MobilePlan& p : mobilePlans())
        if (p.id == id)
            return &p;
    return nullptr;
}

const std::vector<HomeHotspot>& homeHotspots() {
    // The hotspots have no lookup by id; callers walk this list directly.
    static const std::vector<HomeHotspot> hotspots{
        {QStringLiteral("cpe_in"), QStringLiteral("Home 5G+ indoor"),
         QStringLiteral("ហតស្ប៉ត 5G+ ក្នុងផ្ទះ"), 69.0},
        {QStringLiteral("cpe_out"), QStringLiteral("Home 5G+ outdoor"),
         QStringLiteral("ហតស្ប៉ត 5G+ ក្រៅផ្ទះ"), 119.0},
        {QStringLiteral("cpe_desk"), QStringLiteral("Desk 5G+ router"),
         QStringLiteral("រ៉ោតទ័រ 5G+ លើតុ"), 89.0},
    };
    return hotspots;
}

const std::vector<FiberPlan>& fiberPlans() {
    // Rows are kept in menu order, not sorted by price or name, with cable and fiber mixed. The
    // Khmer names are searched as well as shown. Where a Khmer name repeats the English one, a
    // Latin query matches it through either field, which still adds the row only once.
    static const std::vector<FiberPlan> plans{
        row("cfocn", "CFOCN", "CFOCN", Medium::cable, 79),
        row("angkor_cable", "Angkor Cable", "អង្គរខេបល", Medium::cable, 35),
        row("mekongnet", "MekongNet", "មេគង្គណិត", Medium::fiber, 55),
        row("adi", "Angkor Data Infrastructure", "អង្គរដាតា", Medium::fiber, 60),
        row("bee", "Bee Union", "ប៊ីយូនីយ៉ន", Medium::fiber, 32),
        row("bighub", "BigHub", "ប៊ីកហាប់", Medium::fiber, 29),
        row("china_telecom", "China Telecom", "ចាយណា ថេលីខម", Medium::fiber, 70),
        row("ntt", "NTT", "NTT", Medium::fiber, 75),
        row("cambo_tech", "Cambo Technology", "ខេមបូ តិច", Medium::fiber, 34),
        row("cellcard", "Cellcard", "សែលកាត", Medium::fiber, 45),
        row("camintel", "Camintel", "កាំមីនថែល", Medium::fiber, 40),
        row("china_unicom", "China Unicom", "ចាយណា យូនីខម", Medium::fiber, 68),
        row("citylink", "Citylink", "ស៊ីធីលីង", Medium::fiber, 36),
        row("online", "Online", "អនឡាញ", Medium::fiber, 38),
        row("empire", "Empire Tech", "អ៊ែមភាយ", Medium::fiber, 30),
        row("ezecom", "Ezecom", "អ៊ីហ្ស៊ីខម", Medium::fiber, 85),
        row("fastone", "Fast One", "ហ្វាសវ៉ាន់", Medium::fiber, 28),
        row("fiber_nanotech", "Fiber Nanotech", "ហ្វាយប័រ ណាណូតិច", Medium::fiber, 33),
        row("maxbit", "MAXBIT", "ម៉ាក់ប៊ីត", Medium::fiber, 31),
        row("mega_truenet", "Mega Truenet", "មេហ្គា ធូណិត", Medium::fiber, 34),
        row("micromax", "Micromax", "មីក្រូម៉ាក់", Medium::cable, 27),
        row("monorom", "Monorom", "មនោរម្យ", Medium::fiber, 30),
        row("neocom", "NeocomISP", "ណេអូខម", Medium::fiber, 80),
        row("nsm", "NSM", "NSM", Medium::fiber, 29),
        row("ppctv", "PPCTV", "ភីភីស៊ីធីវី", Medium::cable, 32),
        row("sinet", "SINET", "ស៊ីណិត", Medium::fiber, 78),
        row("smart", "Smart", "ស្មាត", Medium::fiber, 42),
        row("seatel", "SEATEL", "ស៊ីថែល", Medium::fiber, 40),
        row("spidernet", "Spidernet", "ស្ពាយឌើណិត", Medium::fiber, 36),
        row("telcotech", "Telcotech", "តែលកូតិច", Medium::fiber, 72),
        row("telecom_cambodia", "Telecom Cambodia", "ទូរគមនាគមន៍កម្ពុជា", Medium::fiber, 38),
        row("telnet", "Telnet", "តែលណិត", Medium::fiber, 33),
        row("time", "TIME", "TIME", Medium::fiber, 48),
        row("today", "Today", "ធូដេ", Medium::fiber, 35),
        row("tonle", "Tonle", "ទន្លេ", Medium::fiber, 30),
        row("turbotech", "Turbotech", "ទួបូតិច", Medium::fiber, 34),
        row("metfone", "Metfone", "ម៉ិតហ្វូន", Medium::fiber, 39),
        row("vonet", "Vonet", "វីណិត", Medium::fiber, 28),
        row("wicam", "Wicam", "វីខេម", Medium::fiber, 37),
        row("wingel", "Wingel", "វីងហ្គែល", Medium::fiber, 29),
        row("camko", "Camko City", "កាំកូ", Medium::fiber, 44),
        row("xinwei", "Xinwei", "ស៊ីនវ៉េ", Medium::fiber, 31),
        row("ztnet", "Ztnet", "ហ្សេតណិត", Medium::fiber, 27),
        row("singmeng", "Singmeng", "ស៊ីងម៉េង", Medium::cable, 33),
        row("gbnet", "Gb Net", "ជីប៊ីណិត", Medium::fiber, 36),
        row("kingtel", "Kingtel", "ឃីងតែល", Medium::fiber, 32),
        row("sabay", "Sabay", "សប្បាយ", Medium::fiber, 30),
        row("metfone_net", "Metfone Network", "បណ្តាញម៉ិតហ្វូន", Medium::cable, 41),
    };
    return plans;
}

std::vector<FiberPlan> findFiber(const QString& query) {
    // Trimming and lower-casing once means "  NET " becomes "net" and matches every operator with
    // "net" in either name. Khmer script has no case, so Khmer queries match as typed.
    const QString q = query.trimmed().toLower();
    std::vector<FiberPlan> found;
    for (const FiberPlan& p : fiberPlans())
        if (q.isEmpty() || p.nameEn.toLower().contains(q) || p.nameKm.toLower().contains(q))
            found.push_back(p);
    return found;
}
