#pragma once

#include "service_router.h"

#include "rides/rate_card.h"

// GET /v1/card: the card the operator chose at start, else the built-in one.
class CardRoute {
public:
    explicit CardRoute(RateCard card);

    void install(ServiceRouter& router);
    // What the service prices with (rentals of listed vehicles).
    const RateCard& card() const { return card_; }

    // Reads a card file; none when it does not read as a card.
    static std::optional<RateCard> load(const QString& path, QString& problem);

private:
    RateCard card_;
};
