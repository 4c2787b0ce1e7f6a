/*
 * Turns the three legs of a Gap into display text, and into the plain message copied for the other
 * person, in the km locale or English.
 */
#include "rides/map_text.h"

#include "reach/reach_clock.h"

#include <QStringList>

QString gapFigure(LocaleCode lang, const GapLeg& leg) {
    // The straight leg has no time; walking and driving append the minutes formatted for the
    // locale.
    if (leg.way == GapWay::crow)
        return gapDistance(leg.meters);
    return gapDistance(leg.meters) + QStringLiteral(" · ") + clock(lang, int(leg.minutes));
}

QString mapShareText(LocaleCode lang, const QString& myName, const QString& myCity,
                     const QString& theirCity, const Gap& gap) {
    const QString colon = QStringLiteral(": ");
    return QStringList{
        QStringLiteral("Mivo map"),
        myName + QStringLiteral(" · ") + myCity + QStringLiteral(" → ") + theirCity,
        pick(lang, QStringLiteral("ចម្ងាយត្រង់"), QStringLiteral("As the crow flies")) + colon +
            gapFigure(lang, gap.crow),
        pick(lang, QStringLiteral("ដើរ"), QStringLiteral("Walking")) + colon +
            gapFigure(lang, gap.walk),
        pick(lang, QStringLiteral("បើក"), QStringLiteral("Driving")) + colon +
            gapFigure(lang, gap.drive),
    }
        .join(QLatin1Char('\n'));
}
