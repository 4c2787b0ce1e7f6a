/*
 * Builds the cart card and keeps it in step with the store. Every store change reruns refresh,
 * which rewrites all texts in the current language and decides which delivery rows show. The
 * fare-bargaining panel is recreated only when the cart's delivery fare key changes, so its state
 * survives unrelated updates. The Order button passes the store to the pay screen route.
 */
#include "pay/ui/checkout_summary.h"

#include "app/ui/mivo_scope.h"
#include "home/ui/routes.h"
#include "model/state.h"
#include "pay/money.h"
#include "rides/ui/fare_negotiate.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Creates a word-wrapped label named by `id`; it is parented but not yet placed in any layout.
QLabel* line(QWidget* parent, const char* id) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(id));
    label->setWordWrap(true);
    return label;
}

} // namespace

CheckoutSummary::CheckoutSummary(MivoState& state, QWidget* parent)
    : QFrame(parent)
    , state_(state) {
    setObjectName(QStringLiteral("checkout_summary"));
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);
    title_ = line(this, "cart_title");
    QFont bold = title_->font();
    bold.setBold(true);
    QFont heading = bold;
    // The title is 1.3 times the bold base size, so 10 pt becomes 13 pt.
    heading.setPointSizeF(bold.pointSizeF() * 1.3);
    title_->setFont(heading);
    layout->addWidget(title_);
    layout->addStretch(1);
    food_ = line(this, "cart_food");
    delivery_ = line(this, "cart_delivery");
    proof_ = line(this, "fare_proof");
    for (QLabel* l : {food_, delivery_, proof_})
        layout->addWidget(l);
    // An empty nested layout holds the panel's spot between the proof line and the fee, wherever
    // the panel is added later.
    panelSlot_ = new QVBoxLayout;
    panelSlot_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(panelSlot_);
    fee_ = line(this, "cart_fee");
    total_ = line(this, "cart_total");
    total_->setFont(bold);
    layout->addWidget(fee_);
    layout->addWidget(total_);
    order_ = new QPushButton(this);
    order_->setObjectName(QStringLiteral("cart_order"));
    order_->setProperty("role", QStringLiteral("main"));
    connect(order_, &QPushButton::clicked, this, [this] { Routes::openPay(this, state_); });
    layout->addWidget(order_);

    // Reruns refresh on every store change; the direct call after it fills the labels before the
    // first change.
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void CheckoutSummary::refresh() {
    const QString gap = QStringLiteral("  ");
    title_->setText(state_.pick(QStringLiteral("រទេះ"), QStringLiteral("Cart")));
    food_->setText(state_.pick(QStringLiteral("ម្ហូប"), QStringLiteral("Food")) + gap +
                   moneyUsd(state_.subtotalUsd()));
    const Kitchen* kitchen = state_.cartKitchen();
    QString key;
    if (kitchen) {
        const TripQuote quote = state_.deliveryQuoteOf(*kitchen);
        // Quotes are in cents, so 350 cents shows as $3.50.
        const double appUsd = double(quote.cents) / 100;
        delivery_->setText(state_.pick(QStringLiteral("ថ្លៃដឹក"), QStringLiteral("Delivery")) + gap +
                           moneyUsd(appUsd));
        const bool proven = quote.checksOut();
        proof_->setVisible(proven);
        if (proven)
            proof_->setText(state_.pick(QStringLiteral("ភស្តុតាង "), QStringLiteral("Proof ")) +
                            quote.proof.left(12));
        key = state_.deliveryFareKey(*kitchen);
        // A new key means another fare, so the old panel is hidden at once and deleteLater defers
        // its deletion until control returns to the event loop.
        if (!panel_ || panelKey_ != key) {
            if (panel_) {
                panel_->hide();
                panel_->deleteLater();
            }
            panel_ = new FareNegotiate(state_, key, appUsd, this);
            panelKey_ = key;
            panelSlot_->addWidget(panel_);
        }
    } else {
        // With no cart kitchen the proof and panel go, and the cleared key forces a fresh panel
        // when a kitchen comes back.
        proof_->hide();
        if (panel_) {
            panel_->hide();
            panel_->deleteLater();
            panel_ = nullptr;
            panelKey_.clear();
        }
    }
    delivery_->setVisible(kitchen != nullptr);
    fee_->setText(state_.pick(QStringLiteral("ថ្លៃសេវា"), QStringLiteral("Service fee")) + gap +
                  moneyUsd(state_.feeUsd()));
    const double total = state_.totalUsd();
    total_->setText(state_.pick(QStringLiteral("សរុប"), QStringLiteral("Total")) + gap +
                    moneyUsd(total) + QStringLiteral(" · ") + moneyKhr(total));
    order_->setText(state_.pick(QStringLiteral("បញ្ជាទិញ"), QStringLiteral("Order")));
}
