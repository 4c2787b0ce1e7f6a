#pragma once

#include "l10n/app_localizations.h"
#include "rides/gap.h"

#include <QString>

// The map's three figures as text: a leg's distance, and for the walk and the
// drive also its time.
QString gapFigure(LocaleCode lang, const GapLeg& leg);

// What "Copy for them" puts on the clipboard: five lines, no final line feed.
QString mapShareText(LocaleCode lang, const QString& myName, const QString& myCity,
                     const QString& theirCity, const Gap& gap);
