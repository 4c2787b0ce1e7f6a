/*
 * Reads a card: splits on whitespace, drops a leading "mivo1", and takes the endpoint id and an
 * optional address word; words after the second are ignored.
 */
#include "phone/phone_address.h"

#include "model/json_read.h"

#include <QRegularExpression>

std::optional<PhoneAddress> PhoneAddress::parse(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList words = text.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.front() == QLatin1String("mivo1"))
        words.removeFirst();
    if (words.isEmpty() || !jread::isEndpoint(words.front()))
        return std::nullopt;
    const QString addr = words.size() > 1 ? words.at(1) : QString();
    // An address over the limit rejects the whole card.
    if (addr.size() > kPhoneAddrLimit)
        return std::nullopt;
    return PhoneAddress{words.front(), addr, QString()};
}
