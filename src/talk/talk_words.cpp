/*
 * Turns a room's stored messages and relay state into the words the talk screen shows. _bubble
 * builds a row's text from _speaker, which relies on _mine and _away, and from priceWords for
 * price lines that PriceLine::parse accepts. _callNotice, _relayErrorWords and _radiusWords feed
 * the screen's header. Each phrase has a Khmer and an English form, chosen from the language
 * passed in or read from the state. No function here keeps state between calls.
 */
#include "talk/talk_words.h"

#include "model/state.h"
#include "pay/money.h"
#include "rides/price_line.h"

#include <cmath>

namespace talk {

namespace {

// Any role other than "driver", an empty one included, reads as the customer.
QString sideWord(LocaleCode lang, const QString& role) {
    if (role == QLatin1String("driver"))
        return pick(lang, QStringLiteral("អ្នកបើក"), QStringLiteral("Driver"));
    return pick(lang, QStringLiteral("អតិថិជន"), QStringLiteral("Customer"));
}

// A price line has three outcomes. An "allow" line gives the amount allowed. An "end" line closes
// the bargaining and shows no amount. Any other kind, such as "ask", reads as a proposal by the
// line's side. For example, a driver's ask of 3.5 reads "Driver proposes " followed by
// moneyUsd(3.5) and the note that the app price holds.
QString priceWords(LocaleCode lang, const PriceLine& line) {
    const QString amount = moneyUsd(line.usd);
    const bool km = lang == LocaleCode::km;
    if (line.kind == QLatin1String("allow"))
        return km ? QStringLiteral("យល់ព្រម ") + amount : amount + QStringLiteral(" allowed");
    if (line.kind == QLatin1String("end"))
        return km ? QStringLiteral("បញ្ចប់ការតថ្លៃ") : QStringLiteral("End bargaining");
    return km ? sideWord(lang, line.role) + QStringLiteral(" ស្នើ ") + amount +
                    QStringLiteral("។ តម្លៃកម្មវិធីនៅអនុវត្តរហូតដល់ម្ខាងទៀតយល់ព្រម។")
              : sideWord(lang, line.role) + QStringLiteral(" proposes ") + amount +
                    QStringLiteral(". The app price applies until the other side allows it.");
}

// Empty when there is no session. _mine and _speaker treat that as no name to match or show.
QString displayName(const MivoState& state) {
    return state.session ? state.session->displayName : QString();
}

} // namespace

// A business reply never counts as the user's own, even when the user owns the place.
bool _mine(const MivoState& state, const ChatMessage& message) {
    if (message.asBusiness)
        return false;
    const QString own = state.who();
    // When both tags exist they decide alone. Different tags mean the line is not the user's, even
    // if the display names match.
    if (!message.who.isEmpty() && !own.isEmpty())
        return message.who == own;
    // Without tags, an empty session name matches nothing, so a line with an empty name is never
    // taken as the user's own.
    const QString name = displayName(state);
    return !name.isEmpty() && message.name == name;
}

// Zero and negative distances both read as under 1 km. A distance of 12 reads "12 km away" in
// English, with the number first; the Khmer form puts its word before the number.
QString _away(LocaleCode lang, std::int64_t km) {
    if (km < 1)
        return pick(lang, QStringLiteral("ក្រោម ១ គ.ម"), QStringLiteral("Under 1 km"));
    if (lang == LocaleCode::km)
        return QStringLiteral("ចម្ងាយ ") + QString::number(km) + QStringLiteral(" គ.ម");
    return QString::number(km) + QStringLiteral(" km away");
}

// Outside the "front" room the name the line carries is shown as it is.
QString _speaker(const MivoState& state, const QString& room, const QList<ChatNear>& near,
                 const ChatMessage& message) {
    if (room != QLatin1String("front"))
        return message.name;
    // The user's own lines show the session's name, and fall back to the line's name when no
    // session name is known.
    if (_mine(state, message)) {
        const QString name = displayName(state);
        return name.isEmpty() ? message.name : name;
    }
    // The first near person with the message's tag wins. Someone who shows no name is shown by
    // distance instead, so 0 km reads as under 1 km.
    for (const ChatNear& person : near)
        if (person.who == message.who)
            return person.name.isEmpty() ? _away(state.lang(), person.km) : person.name;
    return message.name;
}

// Text lines show as written. Price lines show in words when they parse and as their raw text when
// they don't. Any other kind shows the kind itself, such as "voice".
QString _bubble(const MivoState& state, const QString& room, const QList<ChatNear>& near,
                const ChatMessage& message) {
    QString words;
    if (message.kind == QLatin1String("text")) {
        words = message.text;
    } else if (message.kind == QLatin1String("price")) {
        const auto line = PriceLine::parse(message.text);
        words = line ? priceWords(state.lang(), *line) : message.text;
    } else {
        words = message.kind;
    }
    // A line that is still pending gets the not-sent mark after its words.
    if (message.pending)
        words +=
            pick(state.lang(), QStringLiteral(" (មិនទាន់ផ្ញើ)"), QStringLiteral(" (not sent yet)"));
    return _speaker(state, room, near, message) + QStringLiteral(": ") + words;
}

// Codes are matched exactly. Any other code, the empty one included, falls through to the generic
// message.
QString _relayErrorWords(LocaleCode lang, const QString& code) {
    if (code == QLatin1String("rate_limited"))
        return pick(lang, QStringLiteral("សារច្រើនពេកក្នុងពេលខ្លី។ សូមរង់ចាំបន្តិច រួចផ្ញើម្ដងទៀត។"),
                    QStringLiteral("Too many messages in a short time. Wait a moment, then send "
                                   "again."));
    if (code == QLatin1String("too_large"))
        return pick(lang, QStringLiteral("សារនេះវែងពេកសម្រាប់បន្ទប់។"),
                    QStringLiteral("That message is too long for the room."));
    if (code == QLatin1String("unauthorized"))
        return pick(lang, QStringLiteral("បន្ទប់មិនទទួលស្គាល់គណនីនេះទេ។ សូមចូលម្ដងទៀត។"),
                    QStringLiteral("The room did not accept this account. Sign in again."));
    if (code == QLatin1String("room_invalid"))
        return pick(lang, QStringLiteral("មិនអាចចូលបន្ទប់នេះបានទេ។"),
                    QStringLiteral("This room cannot be joined."));
    return pick(lang, QStringLiteral("បន្ទប់មិនអាចទទួលសារនោះបានទេ។"),
                QStringLiteral("The room could not take that message."));
}

// Walks from the newest line backward and stops at the first voice or video line, so only that
// line decides. An older "open" behind a newer "close" gives no notice. A text of exactly "open"
// gives the sender's name, the started word and the kind; any other text gives none.
std::optional<QString> _callNotice(LocaleCode lang, const std::vector<const ChatMessage*>& shown) {
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const ChatMessage& m = **it;
        if (m.kind != QLatin1String("voice") && m.kind != QLatin1String("video"))
            continue;
        if (m.text == QLatin1String("open"))
            return m.name +
                   pick(lang, QStringLiteral(" បានចាប់ផ្ដើម "), QStringLiteral(" started ")) + m.kind;
        return std::nullopt;
    }
    return std::nullopt;
}

// 101 is the top of the screen's slider. Below it the value is rounded: 4.6 reads "5 km", and
// 100.5 reads "101 km" because the 101 test runs before rounding.
QString _radiusWords(LocaleCode lang, double km) {
    if (km >= 101)
        return pick(lang, QStringLiteral("ទូទាំងកម្ពុជា"), QStringLiteral("All of Cambodia"));
    return QString::number(std::llround(km)) +
           pick(lang, QStringLiteral(" គីឡូម៉ែត្រ"), QStringLiteral(" km"));
}

} // namespace talk
