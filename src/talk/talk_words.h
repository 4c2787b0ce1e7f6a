#pragma once

#include "l10n/app_localizations.h"
#include "model/records.h"
#include "talk/chat_near.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class MivoState;

// What the talk screen writes for a room's messages. The module's helpers live
// in a namespace: names that begin with an underscore are reserved at global
// scope.
namespace talk {

// Whether the user wrote the message: never one sent as the business; else by
// equal tags when both exist; else by the session's display name.
bool _mine(const MivoState& state, const ChatMessage& message);
// "Under 1 km", or the distance in whole kilometres.
QString _away(LocaleCode lang, std::int64_t km);
// Who a message is from, as the room shows it; in "front" a near person's name
// or distance stands in for the name the line carries.
QString _speaker(const MivoState& state, const QString& room, const QList<ChatNear>& near,
                 const ChatMessage& message);
// The speaker, ": " and the message's words (price lines in words), marked
// when the line waits for the relay.
QString _bubble(const MivoState& state, const QString& room, const QList<ChatNear>& near,
                const ChatMessage& message);
// "<name> started voice|video" when the newest voice or video line opened a
// call; none when it closed one or there is none.
std::optional<QString> _callNotice(LocaleCode lang, const std::vector<const ChatMessage*>& shown);
// What the room relay's error code means to the user; any code it does not
// know reads as the message not being taken.
QString _relayErrorWords(LocaleCode lang, const QString& code);
// "All of Cambodia" from 101 km on, else the rounded radius in kilometres.
QString _radiusWords(LocaleCode lang, double km);

} // namespace talk
