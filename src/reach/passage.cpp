/*
 * Lists the intercity bus and air trips operators run, in both directions. builtIn states each
 * trip once, from the first city to the second. passages then expands every entry into itself
 * followed by a return copy with the cities swapped and "_back" on its id. The return copy keeps
 * the same price and minutes. passagesBetween filters that expanded list by exact city ids, so a
 * query in either direction finds a trip stated the other way round.
 */
#include "reach/passage.h"

namespace {

Passage row(const char* id, Way way, const char* operatorEn, const char* operatorKm,
            const char* from, const char* to, double usd, int minutes) {
    // A null Khmer name falls back to the English one here, so operatorKm is filled for every row
    // and operatorFor can pick it directly.
    return Passage{QString::fromUtf8(id),
                   way,
                   QString::fromUtf8(operatorEn),
                   QString::fromUtf8(operatorKm ? operatorKm : operatorEn),
                   QString::fromUtf8(from),
                   QString::fromUtf8(to),
                   usd,
                   minutes};
}

// Stated from the first city to the second; a null Khmer name means the
// operator goes by its English name in Khmer too.
std::vector<Passage> builtIn() {
    // These local aliases only shorten the rows below.
    const auto bus = Way::bus;
    const auto air = Way::air;
    return {
        row("ibis_pp_sr", bus, "Giant Ibis", nullptr, "phnom_penh", "siem_reap", 16, 360),
        row("ibis_pp_shv", bus, "Giant Ibis", nullptr, "phnom_penh", "preah_sihanouk", 14, 240),
        row("ibis_pp_kampot", bus, "Giant Ibis", nullptr, "phnom_penh", "kampot", 11, 180),
        row("ibis_pp_btb", bus, "Giant Ibis", nullptr, "phnom_penh", "battambang", 13, 330),
        row("mekong_pp_sr", bus, "Mekong Express", nullptr, "phnom_penh", "siem_reap", 11, 390),
        row("vb_pp_mdk", bus, "Virak Buntham", "វីរៈ ប៊ុនថាំ", "phnom_penh", "mondulkiri", 13, 480),
        row("vb_pp_rtk", bus, "Virak Buntham", "វីរៈ ប៊ុនថាំ", "phnom_penh", "ratanakiri", 15, 540),
        row("vb_pp_kk", bus, "Virak Buntham", "វីរៈ ប៊ុនថាំ", "phnom_penh", "koh_kong", 12, 360),
        row("vb_pp_kratie", bus, "Virak Buntham", "វីរៈ ប៊ុនថាំ", "phnom_penh", "kratie", 9, 300),
        row("larryta_pp_sr", bus, "Larryta", "ឡារីតា", "phnom_penh", "siem_reap", 10, 400),
        row("larryta_pp_shv", bus, "Larryta", "ឡារីតា", "phnom_penh", "preah_sihanouk", 9, 270),
        row("saly_pp_btb", bus, "Saly VIP", "សាលី VIP", "phnom_penh", "battambang", 11, 340),
        row("vet_pp_sr", bus, "VET Air Bus", nullptr, "phnom_penh", "siem_reap", 12, 370),
        row("olong_pp_kc", bus, "Olongpich", "ឱឡុងពេជ្រ", "phnom_penh", "kampong_cham", 5, 150),
        row("ekareach_pp_shv", bus, "Ekareach Express", "ឯករាជ្យ", "phnom_penh", "preah_sihanouk", 8,
            250),
        row("kimseng_pp_sr", bus, "Kim Seng Express", "គីម សេង", "phnom_penh", "siem_reap", 9, 380),
        row("k6_pp_sr", air, "Air Cambodia", nullptr, "phnom_penh", "siem_reap", 68, 55),
        row("k6_pp_shv", air, "Air Cambodia", nullptr, "phnom_penh", "preah_sihanouk", 62, 50),
        row("kr_pp_sr", air, "Cambodia Airways", nullptr, "phnom_penh", "siem_reap", 64, 55),
        row("kr_pp_shv", air, "Cambodia Airways", nullptr, "phnom_penh", "preah_sihanouk", 60, 50),
        row("kr_sr_shv", air, "Cambodia Airways", nullptr, "siem_reap", "preah_sihanouk", 72, 60),
    };
}

} // namespace

std::vector<Passage> passages() {
    std::vector<Passage> all;
    // builtIn is rebuilt on each call, and each trip is followed directly by its return, so list
    // order keeps them in pairs.
    for (const Passage& p : builtIn()) {
        all.push_back(p);
        Passage back = p;
        back.id = p.id + QLatin1String("_back");
        // Only the city ids are swapped. Example: "kr_sr_shv" yields "kr_sr_shv_back" from
        // preah_sihanouk to siem_reap, still 72 USD and 60 minutes.
        std::swap(back.fromCityId, back.toCityId);
        all.push_back(back);
    }
    return all;
}

std::vector<Passage> passagesBetween(const QString& fromCityId, const QString& toCityId) {
    std::vector<Passage> found;
    // The full expanded list is rebuilt for each query, and city ids must match exactly, case
    // included.
    for (const Passage& p : passages())
        if (p.fromCityId == fromCityId && p.toCityId == toCityId)
            found.push_back(p);
    return found;
}
