/*
 * A card for one priced offer. The constructor builds the labels, an optional driver switch, a
 * slot for the bargaining panel and the Order button, then prices everything through refresh().
 * Prices come from the quote for the current driver mode. The automatic price is cents/100 of the
 * quote, or the listed price when there is no quote. The fare key combines the offer key, the mode
 * and the quote, and the store's payable() maps key and automatic price to the amount in force.
 * Toggling the switch or any store change reprices the card.
 */
#include "rides/ui/offer_tile.h"

#include "app/ui/mivo_scope.h"
#include "model/state.h"
#include "pay/money.h"
#include "rides/fare_label.h"
#include "rides/offer_fare_key.h"
#include "rides/ui/fare_negotiate.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every text line wraps and carries an object name for lookup.
QLabel* line(QWidget* parent, const char* id) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(id));
    label->setWordWrap(true);
    return label;
}

} // namespace

OfferTile::OfferTile(MivoState& state, OfferSpec spec, OfferOrder order, QWidget* parent)
    : QFrame(parent)
    , state_(state)
    , spec_(std::move(spec))
    , order_(std::move(order))
    , withDriver_(spec_.withDriver) {
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);
    title_ = line(this, "offer_title");
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    subtitle_ = line(this, "offer_subtitle");
    mode_ = line(this, "offer_mode");
    amount_ = line(this, "offer_amount");
    QFont big = bold;
    // The amount is 1.3 times the bold title size, so a 10 pt title gives 13 pt.
    big.setPointSizeF(bold.pointSizeF() * 1.3);
    amount_->setFont(big);
    trip_ = line(this, "offer_trip");
    proof_ = line(this, "offer_proof");
    for (QLabel* l : {title_, subtitle_, mode_, amount_, trip_, proof_})
        layout->addWidget(l);
    // With fixedMode there is no switch, and the mode appears only in mode_'s text.
    if (!spec_.fixedMode) {
        driverSwitch_ = new QCheckBox(this);
        driverSwitch_->setObjectName(QStringLiteral("offer_driver"));
        driverSwitch_->setChecked(withDriver_);
        connect(driverSwitch_, &QCheckBox::toggled, this, [this](bool on) {
            withDriver_ = on;
            refresh();
        });
        layout->addWidget(driverSwitch_);
    }
    panelSlot_ = new QVBoxLayout;
    panelSlot_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(panelSlot_);
    orderButton_ = new QPushButton(this);
    orderButton_->setObjectName(QStringLiteral("offer_order"));
    orderButton_->setProperty("role", QStringLiteral("main"));
    connect(orderButton_, &QPushButton::clicked, this, [this] {
        // The quote is asked for again at click time, so the order uses the provider's current
        // answer. Without a callback the click does nothing.
        const auto q = quote();
        if (order_)
            order_(state_.payable(offerFareKey(spec_.offerKey, withDriver_, q), automaticUsd(q)),
                   withDriver_, q);
    });
    layout->addWidget(orderButton_, 0, Qt::AlignLeft);

    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

std::optional<TripQuote> OfferTile::quote() const {
    return spec_.quote ? spec_.quote(withDriver_) : std::nullopt;
}

QString OfferTile::fareKey() const {
    return offerFareKey(spec_.offerKey, withDriver_, quote());
}

double OfferTile::automaticUsd(const std::optional<TripQuote>& q) const {
    // For example, 1250 cents gives 12.5 dollars; with no quote the listed price is used.
    return q ? double(q->cents) / 100 : spec_.listedUsd;
}

void OfferTile::refresh() {
    const bool km = state_.lang() == LocaleCode::km;
    const auto q = quote();
    const QString key = offerFareKey(spec_.offerKey, withDriver_, q);
    const double automatic = automaticUsd(q);
    // The amount shown is whatever payable() returns for this key and automatic price, not the
    // automatic price itself.
    const double inForce = state_.payable(key, automatic);
    const QString dot = QStringLiteral(" · ");

    title_->setText(km ? spec_.titleKm : spec_.titleEn);
    const QString subtitle = km ? spec_.subtitleKm : spec_.subtitleEn;
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
    const QString mode =
        withDriver_ ? state_.pick(QStringLiteral("មានអ្នកបើក"), QStringLiteral("With a driver"))
                    : state_.pick(QStringLiteral("បើកផ្ទាល់"), QStringLiteral("Self-drive"));
    mode_->setText(mode + dot + fareLabel(AppLocalizations::of(state_.lang()), state_.askFor(key)));
    amount_->setText(moneyUsd(inForce) + dot + moneyKhr(inForce));
    // Meters become kilometres with one decimal, so 12340 becomes "12.3", followed by the minutes.
    // The line is hidden when there is no quote.
    if (q) {
        trip_->setText(QString::number(double(q->meters) / 1000, 'f', 1) +
                       state_.pick(QStringLiteral(" គ.ម · "), QStringLiteral(" km · ")) +
                       QString::number(q->minutes) +
                       state_.pick(QStringLiteral(" នាទី"), QStringLiteral(" min")));
    }
    trip_->setVisible(q.has_value());
    // The proof line appears only when the quote checks out, showing its first 12 characters. Its
    // object name follows the fare key.
    const bool proven = q && q->checksOut();
    proof_->setObjectName(QStringLiteral("fare_proof_") + key);
    if (proven)
        proof_->setText(state_.pick(QStringLiteral("ភស្តុតាង "), QStringLiteral("Proof ")) +
                        q->proof.left(12));
    proof_->setVisible(proven);
    if (driverSwitch_)
        driverSwitch_->setText(mode);
    orderButton_->setText(state_.pick(QStringLiteral("បញ្ជាទិញ"), QStringLiteral("Order")));

    // The panel is rebuilt only when the fare key changes, for example after a driver-mode toggle.
    // Under the same key, the existing panel keeps the automatic price it was created with.
    if (!panel_ || panelKey_ != key) {
        if (panel_) {
            // Hiding it first removes it from view at once; deleteLater waits until control
            // returns to the event loop.
            panel_->hide();
            panel_->deleteLater();
        }
        panel_ = new FareNegotiate(state_, key, automatic, this);
        panelKey_ = key;
        panelSlot_->addWidget(panel_);
    }
}
