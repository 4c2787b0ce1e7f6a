/*
 * Builds payment and plain QR codes from the command line. The khqr command reads --name value
 * pairs, with defaults for bill (a new order id), city (the default city's English name), label
 * and time (now). It then prints the text QrFactory builds for the chosen rail and amount. The qr
 * command encodes any text as a QR symbol and writes it as a PNG.
 */
#include "cli/cli_command.h"

#include "market/market_config.h"
#include "model/state.h"
#include "pay/qr_factory.h"
#include "pay/qr_symbol.h"

#include <cmath>

namespace {

const QString kKhqrUsage =
    QStringLiteral("usage: mivo-cli khqr --rail ID --amount USD [--bill B] [--city C] "
                   "[--purpose P] [--label L] [--at MILLIS]");
// The text comes first, then --png and the output path. These are exactly three words.
const QString kQrUsage = QStringLiteral("usage: mivo-cli qr TEXT --png OUT.png");

// Pixels per module of a written symbol.
constexpr int kModulePixels = 8;

// --rail and --amount are required. Every other option has a default set below.
int khqr(const QStringList& args) {
    const MarketConfig& market = MarketConfig::cambodia();
    QString railId;
    std::optional<double> usd;
    QString bill = MivoState::newOrderId();
    QString city = market.city(market.defaultCityId).nameEn;
    QString purpose;
    QString label = QStringLiteral("Mivo");
    qint64 at = QDateTime::currentMSecsSinceEpoch();
    for (qsizetype i = 0; i < args.size(); i += 2) {
        // A name at the end with no value is a usage error.
        if (i + 1 >= args.size()) {
            err(kKhqrUsage);
            return 2;
        }
        const QString& name = args[i];
        const QString& value = args[i + 1];
        bool ok = true;
        if (name == QLatin1String("--rail")) {
            railId = value;
            // The rail id is kept even when unknown, but then ok is false and the command stops
            // with usage.
            ok = market.hasRail(value);
        } else if (name == QLatin1String("--amount")) {
            usd = value.toDouble(&ok);
        } else if (name == QLatin1String("--bill")) {
            bill = value;
        } else if (name == QLatin1String("--city")) {
            city = value;
        } else if (name == QLatin1String("--purpose")) {
            purpose = value;
        } else if (name == QLatin1String("--label")) {
            label = value;
        } else if (name == QLatin1String("--at")) {
            at = value.toLongLong(&ok);
            // --at is milliseconds since the epoch and must not be negative.
            ok = ok && at >= 0;
        } else {
            ok = false;
        }
        if (!ok) {
            err(kKhqrUsage);
            return 2;
        }
    }
    if (railId.isEmpty() || !usd) {
        err(kKhqrUsage);
        return 2;
    }
    try {
        // The rail object comes from the market configuration. Its id was already checked, so
        // railById sees only known ids.
        out(QrFactory::build(city, purpose, bill, market.railById(railId), label, *usd, at).text);
    } catch (const QrException& e) {
        // Refusals from the QR builder, such as an amount it rejects, are usage errors (exit 2),
        // not failures.
        err(e.code());
        return 2;
    }
    return 0;
}

int qr(const QStringList& args) {
    if (args.size() != 3 || args[1] != QLatin1String("--png")) {
        err(kQrUsage);
        return 2;
    }
    const auto symbol = QrSymbol::encode(args[0]);
    if (!symbol) {
        err(QStringLiteral("the text does not fit in a QR symbol"));
        return 1;
    }
    // Each module becomes kModulePixels square pixels. A failed save, for example to a path that
    // cannot be written, exits 1.
    if (!symbol->image(kModulePixels).save(args[2], "PNG")) {
        err(QStringLiteral("could not write ") + args[2]);
        return 1;
    }
    return 0;
}

const bool registered = registerCommand({{QStringLiteral("khqr")}, kKhqrUsage.mid(16), khqr}) &&
                        registerCommand({{QStringLiteral("qr")}, kQrUsage.mid(16), qr});

} // namespace
