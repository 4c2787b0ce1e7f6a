/*
 * Small text helpers for the desk: a localized radius label and the first character of a name.
 */
#include "home/desk_text.h"

#include "model/state.h"

#include <cmath>

QString _radiusText(LocaleCode lang, const MivoState& state) {
    if (state.radiusKm >= 101)
        return pick(lang, QStringLiteral("ទូទាំងកម្ពុជា"), QStringLiteral("All of Cambodia"));
    // Below 101 km the radius is rounded to whole kilometres, so 12.5 shows as 13.
    return QString::number(std::llround(state.radiusKm)) +
           pick(lang, QStringLiteral(" គីឡូម៉ែត្រ"), QStringLiteral(" km"));
}

QString _initial(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("?");
    // A surrogate pair is kept whole, so a character outside the BMP, such as an emoji, is not cut
    // in half.
    const bool pair =
        text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate();
    return text.left(pair ? 2 : 1);
}
