#pragma once

#include "l10n/app_localizations.h"

#include <QString>

class MivoState;

// The radius line of the desk: "All of Cambodia" from 101 km on, else the
// whole kilometres.
QString _radiusText(LocaleCode lang, const MivoState& state);
// The first character (code point) of a name, "?" for an empty one.
QString _initial(const QString& text);
