/*
 * Prices trips and measures gaps between coordinates from the command line. The install's snapshot
 * is restored first, so the card it adopted is the one used. price reads --name value pairs into a
 * PriceOptions. price check reads a quote as JSON from standard input and prints whether it checks
 * out. gap prints straight-line, walking and driving legs between two points.
 */
#include "cli/cli_command.h"

#include "model/state.h"
#include "rides/gap.h"
#include "rides/price_trip.h"

#include <cmath>

namespace {

// Prices and gaps use the install's active card: the built-in one, or the card
// its snapshot adopted.
void adoptInstallCard() {
    // Applying the snapshot adopts its card as a side effect. The state object itself is then
    // thrown away.
    MivoState state;
    state.applySnapshotText(state.vault.read());
}

// Accepts "LAT,LNG". Spaces around each number are allowed, as in "11.5, 104.9". Latitude must be
// within ±90 and longitude within ±180.
std::optional<TripFix> fixArg(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool latOk = false;
    bool lngOk = false;
    const double lat = parts[0].trimmed().toDouble(&latOk);
    const double lng = parts[1].trimmed().toDouble(&lngOk);
    // The negated form also rejects NaN, because every comparison with NaN is false.
    if (!latOk || !lngOk || !(std::fabs(lat) <= 90) || !(std::fabs(lng) <= 180))
        return std::nullopt;
    return TripFix{lat, lng};
}

// Whole numbers only. Text such as "2.5" does not parse and gives nullopt.
std::optional<std::int64_t> wholeArg(const QString& text) {
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

const QString kPriceUsage = QStringLiteral(
    "usage: mivo-cli price --kind K --from LAT,LNG --to LAT,LNG [--vehicle V] [--hours H] "
    "[--route-meters M] [--traffic MIN]");

int price(const QStringList& args) {
    QString kind;
    std::optional<TripFix> from;
    std::optional<TripFix> to;
    PriceOptions options;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            err(kPriceUsage);
            return 2;
        }
        const QString& name = args[i];
        const QString& value = args[i + 1];
        bool ok = true;
        if (name == QLatin1String("--kind")) {
            kind = value;
        } else if (name == QLatin1String("--from")) {
            from = fixArg(value);
            ok = from.has_value();
        } else if (name == QLatin1String("--to")) {
            to = fixArg(value);
            ok = to.has_value();
        } else if (name == QLatin1String("--vehicle")) {
            options.vehicle = value;
        } else if (name == QLatin1String("--hours")) {
            // Hours must be a non-negative whole number. The default stays 0.
            const auto hours = wholeArg(value);
            ok = hours && *hours >= 0;
            options.hours = hours.value_or(0);
        } else if (name == QLatin1String("--route-meters")) {
            // Route meters and traffic minutes are taken as given, with no range check here.
            options.routeMeters = wholeArg(value);
            ok = options.routeMeters.has_value();
        } else if (name == QLatin1String("--traffic")) {
            options.traffic = wholeArg(value);
            ok = options.traffic.has_value();
        } else {
            ok = false;
        }
        if (!ok) {
            err(kPriceUsage);
            return 2;
        }
    }
    // --kind, --from and --to are all required. The rest keep PriceOptions' defaults.
    if (kind.isEmpty() || !from || !to) {
        err(kPriceUsage);
        return 2;
    }
    adoptInstallCard();
    out(toQ(dumpJson(priceTrip(kind, from->lat, from->lng, to->lat, to->lng, options).toJson())));
    return 0;
}

int priceCheck(const QStringList& args) {
    if (!args.isEmpty()) {
        err(QStringLiteral("usage: mivo-cli price check < QUOTE.json"));
        return 2;
    }
    adoptInstallCard();
    const auto value = parseJson(readStdin());
    // Text that is not JSON, or JSON that is not a quote, counts the same as a quote that fails
    // its check.
    const auto quote = value ? TripQuote::fromJson(*value) : std::nullopt;
    const bool good = quote && quote->checksOut();
    // Prints "true" or "false" and exits 0 or 1 to match, so scripts can use either.
    out(good ? QStringLiteral("true") : QStringLiteral("false"));
    return good ? 0 : 1;
}

Json legJson(const GapLeg& leg) {
    return Json{{"meters", leg.meters}, {"minutes", leg.minutes}, {"routed", leg.routed}};
}

// Needs exactly two points. Either one failing to parse is a usage error.
int gap(const QStringList& args) {
    const auto a = args.size() == 2 ? fixArg(args[0]) : std::nullopt;
    const auto b = args.size() == 2 ? fixArg(args[1]) : std::nullopt;
    if (!a || !b) {
        err(QStringLiteral("usage: mivo-cli gap LAT,LNG LAT,LNG"));
        return 2;
    }
    adoptInstallCard();
    const Gap g = gapBetween(a->lat, a->lng, b->lat, b->lng);
    out(toQ(dumpJson(
        Json{{"crow", legJson(g.crow)}, {"walk", legJson(g.walk)}, {"drive", legJson(g.drive)}})));
    return 0;
}

const bool registered =
    registerCommand({{QStringLiteral("price")}, kPriceUsage.mid(16), price}) &&
    registerCommand({{QStringLiteral("price"), QStringLiteral("check")},
                     QStringLiteral("price check < QUOTE.json"),
                     priceCheck}) &&
    registerCommand({{QStringLiteral("gap")}, QStringLiteral("gap LAT,LNG LAT,LNG"), gap});

} // namespace
