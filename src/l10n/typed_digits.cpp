#include "l10n/typed_digits.h"

QString westernDigits(QString text) {
    for (QChar& c : text)
        if (c.unicode() >= 0x17E0 && c.unicode() <= 0x17E9)
            c = QChar(u'0' + (c.unicode() - 0x17E0));
    return text;
}

std::optional<double> typedAmount(const QString& text) {
    bool ok = false;
    const double value = westernDigits(text.trimmed()).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}
