#pragma once

#include "l10n/app_localizations.h"

#include <QString>

// What the market's screens say of an order: its status, and why the market
// refused to take one.
namespace OrderWords {

QString status(LocaleCode lang, const QString& status);
QString refusal(LocaleCode lang, const QString& code);

} // namespace OrderWords
