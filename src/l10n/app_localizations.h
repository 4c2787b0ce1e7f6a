#pragma once

#include <QString>
#include <memory>

enum class LocaleCode { en, km };

// Picks the Khmer form when the language is Khmer and the English form otherwise.
inline const QString& pick(LocaleCode lang, const QString& km, const QString& en) {
    return lang == LocaleCode::km ? km : en;
}

// The language table: the texts that carry a parameter. Every other text is a
// pair written where it is used (see pick).
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;
    virtual LocaleCode code() const = 0;
    virtual QString deliveryMinutes(int minutes) const = 0;

    // "en" and "km" only; any other code is a programming error.
    static const AppLocalizations& lookup(const QString& languageCode);
    static const AppLocalizations& of(LocaleCode code);
    static bool supports(const QString& languageCode);
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    LocaleCode code() const override { return LocaleCode::en; }
    QString deliveryMinutes(int minutes) const override;
};

class AppLocalizationsKm final : public AppLocalizations {
public:
    LocaleCode code() const override { return LocaleCode::km; }
    QString deliveryMinutes(int minutes) const override;
};
