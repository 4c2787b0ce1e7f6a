#pragma once

#include "l10n/app_localizations.h"

#include <QString>

// A trip time: "45 min", "2 h 5 m", "1 h" (Khmer: នាទី, ម៉ោង).
QString clock(LocaleCode lang, int minutes);
