#include "rides/rate_card.h"

#include "model/json_read.h"

#include <map>
#include <memory>

namespace {

std::optional<std::int64_t> intMember(const Json& object, const char* key) {
    return jread::integer(jread::member(object, key));
}

struct Registry {
    std::map<QString, std::shared_ptr<const RateCard>> known;
    std::shared_ptr<const RateCard> active;

    Registry() { reset(); }
    void reset() {
        known.clear();
        active = std::make_shared<const RateCard>(RateCard::builtIn());
        known[active->id] = active;
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

Json RateKind::toJson() const {
    return Json{{"base", base},
                {"perKm", perKm},
                {"perMin", perMin},
                {"perHour", perHour},
                {"scaled", scaled}};
}

std::optional<RateKind> RateKind::fromJson(const Json& v) {
    if (!v.is_object())
        return std::nullopt;
    auto base = intMember(v, "base");
    auto perKm = intMember(v, "perKm");
    auto perMin = intMember(v, "perMin");
    if (!base || !perKm || !perMin)
        return std::nullopt;
    RateKind k;
    k.base = *base;
    k.perKm = *perKm;
    k.perMin = *perMin;
    k.perHour = intMember(v, "perHour").value_or(0);
    const Json* scaled = jread::member(v, "scaled");
    k.scaled = !(scaled && scaled->is_boolean() && !scaled->get<bool>());
    return k;
}

Json RateCard::toJson() const {
    Json k = Json::object();
    for (const auto& [name, kind] : kinds)
        k[toStd(name)] = kind.toJson();
    Json s = Json::object();
    for (const auto& [vehicle, scale] : scales)
        s[toStd(vehicle)] = scale;
    return Json{{"id", toStd(id)},
                {"kinds", k},
                {"scales", s},
                {"defaultScale", defaultScale},
                {"minCents", minCents},
                {"roadFactor", roadFactor},
                {"minMeters", minMeters},
                {"fallbackMinPerKm", fallbackMinPerKm},
                {"dayHours", dayHours}};
}

std::optional<RateCard> RateCard::fromJson(const Json& v) {
    const Json* id = jread::member(v, "id");
    const Json* kinds = jread::member(v, "kinds");
    const Json* scales = jread::member(v, "scales");
    if (!id || !id->is_string() || id->get_ref<const std::string&>().empty() || !kinds ||
        !kinds->is_object() || !scales || !scales->is_object())
        return std::nullopt;
    RateCard card;
    card.id = toQ(id->get_ref<const std::string&>());
    for (auto it = kinds->begin(); it != kinds->end(); ++it)
        if (auto kind = RateKind::fromJson(it.value()))
            card.kinds.emplace_back(toQ(it.key()), *kind);
    if (card.kinds.empty())
        return std::nullopt;
    for (auto it = scales->begin(); it != scales->end(); ++it)
        if (auto scale = jread::integer(&it.value()))
            card.scales.emplace_back(toQ(it.key()), *scale);
    auto positive = [&](const char* key, std::int64_t fallback) {
        auto value = intMember(v, key);
        return value && *value >= 1 ? *value : fallback;
    };
    card.defaultScale = positive("defaultScale", 130);
    card.minCents = positive("minCents", 50);
    card.roadFactor = positive("roadFactor", 1300);
    card.minMeters = positive("minMeters", 500);
    card.fallbackMinPerKm = positive("fallbackMinPerKm", 3);
    card.dayHours = positive("dayHours", 8);
    return card;
}

const RateCard& RateCard::builtIn() {
    static const RateCard card = [] {
        RateCard c;
        c.id = QStringLiteral("mivo-kh-1");
        c.kinds = {{QStringLiteral("delivery"), RateKind{40, 18, 2, 0, false}},
                   {QStringLiteral("ride"), RateKind{50, 22, 3, 0, true}},
                   {QStringLiteral("rent"), RateKind{100, 22, 3, 100, true}},
                   {QStringLiteral("rent-self"), RateKind{100, 22, 0, 100, true}}};
        c.scales = {{QStringLiteral("bicycle"), 70},   {QStringLiteral("motorcycle"), 100},
                    {QStringLiteral("tuktuk"), 130},   {QStringLiteral("remorque"), 140},
                    {QStringLiteral("car"), 180},      {QStringLiteral("van6"), 220},
                    {QStringLiteral("ambulance"), 220}};
        return c;
    }();
    return card;
}

std::optional<RateCard> RateCard::known(const QString& id) {
    auto& r = registry();
    auto it = r.known.find(id);
    if (it == r.known.end())
        return std::nullopt;
    return *it->second;
}

RateCard RateCard::active() {
    return *registry().active;
}

void RateCard::adopt(const RateCard& card) {
    auto& r = registry();
    auto shared = std::make_shared<const RateCard>(card);
    r.known[card.id] = shared;
    r.active = shared;
}

void RateCard::resetRegistry() {
    registry().reset();
}

const RateKind* RateCard::kind(const QString& name) const {
    for (const auto& [n, k] : kinds)
        if (n == name)
            return &k;
    return nullptr;
}
