/*
 * Turns the typed country code and phone number into one handle of digits only, with Khmer digits
 * read as Western ones.
 */
#include "identity/ui/phone_handle.h"

#include "l10n/typed_digits.h"

namespace {

QString digitsOf(const QString& text) {
    QString out;
    for (const QChar c : westernDigits(text))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

} // namespace

QString _phoneHandle(const QString& country, const QString& number) {
    const QString countryDigits = digitsOf(country);
    QString numberDigits = digitsOf(number);
    if (countryDigits.isEmpty())
        return numberDigits;
    // Example: "+855" and "012 345 678" give "+85512345678"; only a single leading zero is
    // dropped.
    if (numberDigits.startsWith(QLatin1Char('0')))
        numberDigits.remove(0, 1);
    return QLatin1Char('+') + countryDigits + numberDigits;
}
