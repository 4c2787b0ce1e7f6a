/*
 * Formats a trip time in the chosen language as whole hours and the minutes left over. Example:
 * 125 gives "2 h 5 m", 120 gives "2 h", 45 gives "45 min".
 */
#include "reach/reach_clock.h"

QString clock(LocaleCode lang, int minutes) {
    if (minutes < 60)
        return QString::number(minutes) +
               pick(lang, QStringLiteral(" នាទី"), QStringLiteral(" min"));
    const QString h = QString::number(minutes / 60);
    const int m = minutes % 60;
    if (m == 0)
        return h + pick(lang, QStringLiteral(" ម៉ោង"), QStringLiteral(" h"));
    return h + pick(lang, QStringLiteral(" ម៉ោង "), QStringLiteral(" h ")) + QString::number(m) +
           pick(lang, QStringLiteral(" នាទី"), QStringLiteral(" m"));
}
