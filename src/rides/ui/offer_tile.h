#pragma once

#include "rides/trip_quote.h"

#include <QFrame>
#include <functional>
#include <optional>

class FareNegotiate;
class MivoState;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// What an offer tile shows and prices. Texts come in both languages; the tile
// shows the one of the store's language.
struct OfferSpec {
    QString titleKm;
    QString titleEn;
    // Empty: no subtitle.
    QString subtitleKm;
    QString subtitleEn;
    // The price without a quote.
    double listedUsd = 0;
    // Names the offer in its fare key ("ride:car", "send", a rental's key).
    QString offerKey;
    bool withDriver = true;
    // The driver mode is shown as text only, without a switch.
    bool fixedMode = false;
    // The trip's quote for a driver mode; none, or no provider, prices at the
    // listed price.
    std::function<std::optional<TripQuote>(bool withDriver)> quote;
};

// Called by "Order" with the amount in force, the driver mode and the quote.
using OfferOrder =
    std::function<void(double amountUsd, bool withDriver, const std::optional<TripQuote>& quote)>;

// One priced offer: title, driver mode, the amount in force in dollars and
// riel, the trip's distance and proof, the bargaining panel of its fare key,
// and "Order". The driver mode changes the quote and so the fare key: a bargain
// made in one mode does not apply in the other.
class OfferTile : public QFrame {
    Q_OBJECT

public:
    OfferTile(MivoState& state, OfferSpec spec, OfferOrder order, QWidget* parent = nullptr);

    // The fare key for the current driver mode and quote.
    QString fareKey() const;
    std::optional<TripQuote> quote() const;
    bool withDriver() const { return withDriver_; }
    // Prices again, e.g. after the quote provider learned a road route.
    void refresh();

private:
    double automaticUsd(const std::optional<TripQuote>& quote) const;

    MivoState& state_;
    OfferSpec spec_;
    OfferOrder order_;
    bool withDriver_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* mode_;
    QLabel* amount_;
    QLabel* trip_;
    QLabel* proof_;
    QCheckBox* driverSwitch_ = nullptr;
    QVBoxLayout* panelSlot_;
    FareNegotiate* panel_ = nullptr;
    QString panelKey_;
    QPushButton* orderButton_;
};
