/*
 * Writes and checks the JSON signaling lines that links exchange. phoneLine builds the object.
 * phoneSignal reads one back and rejects anything outside the known ops, the call id shape or the
 * address bound. callIdOf squeezes arbitrary text into the call id shape that phoneSignal accepts.
 */
#include "phone/phone_signal.h"

#include "model/json_read.h"
#include "model/json_text.h"
#include "phone/phone_address.h"
#include "phone/phone_text.h"

#include <QStringList>
#include <algorithm>

namespace {

// Lowercase only, so phoneSignal rejects uppercase call ids and callIdOf drops uppercase letters.
bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

bool isCallId(const QString& call) {
    return call.size() == 8 && std::all_of(call.begin(), call.end(), isHexDigit);
}

bool isPhoneOp(const QString& op) {
    static const QStringList ops = {QStringLiteral("invite"), QStringLiteral("accept"),
                                    QStringLiteral("decline"), QStringLiteral("hangup"),
                                    QStringLiteral("busy")};
    return ops.contains(op);
}

} // namespace

// Empty name and address keys are left out, so a reply line holds just op and call.
QString phoneLine(const QString& call, const QString& op, const QString& name,
                  const QString& addr) {
    Json line = Json::object();
    line["op"] = toStd(op);
    line["call"] = toStd(call);
    if (!name.isEmpty())
        line["name"] = toStd(name);
    if (!addr.isEmpty())
        line["addr"] = toStd(addr);
    return dumpJsonText(line);
}

std::optional<PhoneSignal> phoneSignal(const QString& from, const QString& line) {
    const std::optional<Json> value = parseJson(line);
    if (!value || !value->is_object())
        return std::nullopt;
    const QString op = jread::textOr(*value, "op", QString());
    const QString call = jread::textOr(*value, "call", QString());
    // Missing or non-text fields read as empty, which fails the op and call checks. The address is
    // trimmed before its length test, and an overlong name is clipped rather than rejected.
    const QString addr = jread::textOr(*value, "addr", QString()).trimmed();
    if (!isPhoneOp(op) || !isCallId(call) || addr.size() > kPhoneAddrLimit)
        return std::nullopt;
    return PhoneSignal{from, op, call, clipPhoneName(jread::textOr(*value, "name", QString())),
                       addr};
}

// Example: "A1-b2" keeps '1', 'b' and '2' (the uppercase 'A' is not a digit here), giving "1b2",
// padded to "000001b2"; longer runs keep their first 8 hex digits.
QString callIdOf(const QString& text) {
    QString id;
    for (QChar c : text)
        if (isHexDigit(c))
            id.append(c);
    if (id.size() < 8)
        return id.rightJustified(8, QLatin1Char('0'));
    return id.left(8);
}
