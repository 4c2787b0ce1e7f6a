/*
 * Holds the parameterised texts of the English and Khmer tables, and the lookups that map a locale
 * to one of two static instances.
 */
#include "l10n/app_localizations.h"

#include <QtGlobal>

QString AppLocalizationsEn::deliveryMinutes(int minutes) const {
    return QStringLiteral("Delivery is ") + QString::number(minutes) +
           QStringLiteral(" minutes away");
}

QString AppLocalizationsKm::deliveryMinutes(int minutes) const {
    return QStringLiteral("ការដឹកនៅចម្ងាយ ") + QString::number(minutes) + QStringLiteral(" នាទី");
}

bool AppLocalizations::supports(const QString& languageCode) {
    return languageCode == QLatin1String("en") || languageCode == QLatin1String("km");
}

const AppLocalizations& AppLocalizations::of(LocaleCode code) {
    // Function-local statics are built on first use and live for the rest of the program, so the
    // returned references stay valid.
    static const AppLocalizationsEn en;
    static const AppLocalizationsKm km;
    if (code == LocaleCode::km)
        return km;
    return en;
}

const AppLocalizations& AppLocalizations::lookup(const QString& languageCode) {
    if (languageCode == QLatin1String("km"))
        return of(LocaleCode::km);
    if (languageCode == QLatin1String("en"))
        return of(LocaleCode::en);
    // qFatal aborts, so an unsupported code never returns a table.
    qFatal("AppLocalizations: unsupported locale \"%s\"", qPrintable(languageCode));
}
