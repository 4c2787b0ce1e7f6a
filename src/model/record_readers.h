#pragma once

#include "model/iso_time.h"
#include "model/records.h"

#include <optional>

// The readers of the records a large snapshot holds many of, written once for
// any field source: JsonFields (a parsed tree) or DocFields (the parser's
// document, which restore reads without building a tree).

template <typename Fields> std::optional<ChatMessage> readChatMessage(const Fields& f) {
    if (!f.isObject())
        return std::nullopt;
    auto at = parseIso(f.text("at"));
    if (!at)
        return std::nullopt;
    ChatMessage m;
    m.id = f.text("id");
    m.placeId = f.text("placeId");
    m.text = f.text("text");
    m.asBusiness = f.exactlyTrue("asBusiness");
    m.at = at->toLocalTime();
    m.kind = f.textOr("kind", QStringLiteral("text"));
    m.name = f.textOr("name", QString());
    m.who = f.textOr("who", QString());
    m.seq = f.integer("seq").value_or(0);
    m.prev = f.textOr("prev", QString());
    m.proof = f.textOr("proof", QString());
    m.stamp = f.textOr("stamp", QString());
    // Only a line off the chain can wait to be sent.
    m.pending = f.exactlyTrue("pending") && m.proof.isEmpty();
    return m;
}

// A listing's published state: "live" or "removed", else nothing yet.
inline QString publishedWord(const QString& word) {
    return word == QLatin1String("live") || word == QLatin1String("removed") ? word : QString();
}

template <typename Fields> std::optional<ShopItem> readShopItem(const Fields& f) {
    auto usd = f.amount("usd");
    if (!usd)
        return std::nullopt;
    auto photo = f.photo("photo", QStringLiteral("null"));
    if (!photo)
        return std::nullopt;
    return ShopItem{f.text("id"),
                    f.text("businessId"),
                    f.text("description"),
                    *usd,
                    std::move(*photo),
                    f.exactlyTrue("removed"),
                    f.textOr("serviceId", QString()),
                    publishedWord(f.textOr("published", QString()))};
}
