/*
 * Serves the rate card it was built with as JSON, and reads one from a file. When load fails it
 * returns none and writes the reason into problem: either the file cannot be opened, or its
 * contents are not JSON or not a card.
 */
#include "card_route.h"

#include <QFile>

CardRoute::CardRoute(RateCard card)
    : card_(std::move(card)) {}

void CardRoute::install(ServiceRouter& router) {
    // The handler captures this, so the CardRoute must outlive the router's use of the route.
    router.get("/v1/card", [this](const ServiceCall&) { return jsonReply(card_.toJson()); });
}

std::optional<RateCard> CardRoute::load(const QString& path, QString& problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot read the card file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const auto json = parseJson(file.readAll());
    auto card = json ? RateCard::fromJson(*json) : std::nullopt;
    if (!card)
        problem = QStringLiteral("%1 is not a rate card (it needs an \"id\", \"kinds\" and "
                                 "\"scales\", with at least one readable kind)")
                      .arg(path);
    return card;
}
