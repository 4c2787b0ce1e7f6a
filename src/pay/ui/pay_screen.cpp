/*
 * Lays out the pay screen and drives its one PayCode, started on first show and rebuilt when the
 * tip, note, rail or totals change. A details pane (partner, prices, proof, delivery minutes, fee,
 * tips, note, rail chips) and a payment pane (status or QR) sit side by side in two scroll areas
 * when the window is wide, and stacked in one list otherwise. Store changes rerun refresh, which
 * rewrites the details and either rebuilds a stale code or redraws the payment pane from the
 * code's phase. Confirming payment may prompt for a tip, then records the order in a coroutine.
 */
#include "pay/ui/pay_screen.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "app/ui/screen_bar.h"
#include "app/ui/screen_parts.h"
#include "app/ui/snack.h"
#include "market/market_config.h"
#include "market/market_link.h"
#include "market/ui/market_scope.h"
#include "market/ui/order_refusal.h"
#include "model/state.h"
#include "pay/booking_quote.h"
#include "pay/money.h"
#include "pay/pay_code.h"
#include "pay/ui/qr_pane.h"
#include "pay/ui/status_pane.h"
#include "pay/ui/tip_choices.h"
#include "pay/ui/tip_prompt.h"
#include "rides/partner_trust.h"
#include "rides/ui/partner_card.h"
#include "rides/ui/traffic_minutes.h"
#include "talk/ui/chat_screen.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Adds a word-wrapped label to `column`, optionally bold, with `id` as its object name.
QLabel* line(QWidget* parent, QVBoxLayout* column, const char* id, bool bold = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(id));
    label->setWordWrap(true);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    column->addWidget(label);
    return label;
}

// The content follows the scroll area's width and never scrolls sideways, so wrapped labels fit
// the column.
QScrollArea* scroller(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// Unparented at first; arrange later reparents it into a scroll area or the narrow list.
QWidget* pane(const char* id) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(id));
    w->setAutoFillBackground(false);
    return w;
}

} // namespace

PayScreen::PayScreen(MivoState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , after_(state, state.api) {
    setObjectName(QStringLiteral("pay_screen"));
    // The code exists before any widget, so the callbacks wired below can rebuild it.
    code_ = new PayCode(state_, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    bar_ = new ScreenBar(this);
    outer->addWidget(bar_);

    body_ = new QWidget(this);
    auto* bodyRow = new QHBoxLayout(body_);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    auto* wideRow = new QWidget(body_);
    // Wide mode caps the two columns at 980 pixels; the stretches on both sides centre the row.
    wideRow->setMaximumWidth(980);
    auto* wideLayout = new QHBoxLayout(wideRow);
    wideLayout->setContentsMargins(0, 0, 0, 0);
    wideLayout->setSpacing(0);
    detailsScroll_ = scroller(wideRow);
    paymentScroll_ = scroller(wideRow);
    wideLayout->addWidget(detailsScroll_, 1);
    wideLayout->addWidget(paymentScroll_, 1);
    listScroll_ = scroller(body_);
    auto* list = new QWidget(listScroll_);
    listColumn_ = new QVBoxLayout(list);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    // The trailing stretch keeps stacked panes at the top; arrange inserts them at indexes 0 and
    // 1, ahead of it.
    listColumn_->addStretch();
    listScroll_->setWidget(list);
    bodyRow->addStretch();
    bodyRow->addWidget(wideRow, 100);
    bodyRow->addWidget(listScroll_, 100);
    bodyRow->addStretch();
    outer->addWidget(body_, 1);

    // Details, top to bottom.
    details_ = pane("pay_details");
    auto* d = new QVBoxLayout(details_);
    d->setContentsMargins(16, 16, 16, 16);
    d->setSpacing(8);
    partner_ = new PartnerCard(
        state_,
        [this](const QString& recipient) {
            // The share runs as a coroutine that outlives this call; the QPointer becomes null if
            // the screen is deleted while shareTrip is awaited, and the check after the await then
            // stops it.
            return [](QPointer<PayScreen> self, MivoState& store, QString whom,
                      int limitMs) -> QCoro::Task<> {
                const QString text = co_await PartnerTrust::shareTrip(store, whom, limitMs);
                if (!self)
                    co_return;
                QGuiApplication::clipboard()->setText(text);
                showSnack(self, store.pick(QStringLiteral("បានចម្លង។ ផ្ញើទៅអ្នកទទួល។"),
                                           QStringLiteral("Copied. Send it to the recipient.")));
                emit self->shared();
            }(QPointer<PayScreen>(this), state_, recipient, locationLimitMs);
        },
        details_);
    d->addWidget(partner_);
    amountLabel_ = line(details_, d, "pay_amount_label");
    amount_ = line(details_, d, "pay_amount", true);
    QFont big = amount_->font();
    // The amount is 1.6 times the bold base size.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    amount_->setFont(big);
    bookingTitle_ = line(details_, d, "pay_booking_title", true);
    food_ = line(details_, d, "pay_food");
    delivery_ = line(details_, d, "pay_delivery");
    appPrice_ = line(details_, d, "pay_app_price");
    agreedPrice_ = line(details_, d, "pay_agreed_price");
    proof_ = line(details_, d, "fare_proof");
    talk_ = new QPushButton(details_);
    talk_->setObjectName(QStringLiteral("talk_with"));
    talk_->setProperty("role", QStringLiteral("outlined"));
    connect(talk_, &QPushButton::clicked, this, [this] { talk(); });
    d->addWidget(talk_, 0, Qt::AlignLeft);
    minutesSlot_ = new QVBoxLayout;
    d->addLayout(minutesSlot_);
    fee_ = line(details_, d, "pay_fee");
    // Each tip change rebuilds the code, since the total it asks for moves with the tip.
    tips_ = new TipChoices(
        state_, [this] { code_->rebuild(); }, details_);
    d->addWidget(tips_);
    settles_ = line(details_, d, "pay_settles");
    noteLabel_ = line(details_, d, "pay_note_label", true);
    note_ = new QPlainTextEdit(details_);
    note_->setObjectName(QStringLiteral("pay_note"));
    note_->setTabChangesFocus(true);
    const int lineHeight = note_->fontMetrics().lineSpacing();
    // Sized for two to three lines of text, plus 16 pixels.
    note_->setMinimumHeight(lineHeight * 2 + 16);
    note_->setMaximumHeight(lineHeight * 3 + 16);
    d->addWidget(note_);
    // Each keystroke restarts this one-shot timer, so a burst of typing leads to one rebuild after
    // noteDelayMs, followed by PayCode's own delay.
    noteTimer_.setSingleShot(true);
    connect(&noteTimer_, &QTimer::timeout, this, [this] { code_->rebuild(); });
    connect(note_, &QPlainTextEdit::textChanged, this, [this] {
        // Edits are ignored until the code starts, and when the text already equals the store's
        // note, which covers showEvent copying the note in with setPlainText.
        if (!code_->started() || note_->toPlainText() == state_.note)
            return;
        state_.setNote(note_->toPlainText());
        noteTimer_.start(noteDelayMs);
    });
    code_->noteText = [this] { return note_->toPlainText(); };
    railsLabel_ = line(details_, d, "pay_rails_label", true);
    auto* chips = new QWidget(details_);
    auto* chipFlow = new QGridLayout(chips);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    chipFlow->setSpacing(6);
    int index = 0;
    for (const PaymentRail& rail : MarketConfig::cambodia().rails) {
        QPushButton* chip = ScreenParts::chip(chips, QStringLiteral("rail_") + rail.id);
        const QString id = rail.id;
        connect(chip, &QPushButton::clicked, this, [this, id] {
            state_.setRail(id);
            code_->rebuild();
        });
        // Chips flow three per row: index 4 lands at row 1, column 1.
        chipFlow->addWidget(chip, index / 3, index % 3);
        // Chips stay paired with their rail ids so refreshDetails can relabel and check them.
        rails_.emplace_back(chip, id);
        ++index;
    }
    d->addWidget(chips);
    d->addStretch();

    // The payment pane.
    payment_ = pane("pay_payment");
    auto* p = new QVBoxLayout(payment_);
    p->setContentsMargins(16, 16, 16, 16);
    status_ = new StatusPane(payment_);
    qr_ = new QrPane(state_, payment_);
    connect(qr_, &QrPane::paid, this, [this] { paid(); });
    p->addWidget(status_);
    p->addWidget(qr_);
    p->addStretch();

    setStyleSheet(QStringLiteral(
        "QPushButton[chip=\"true\"] { background: #FFFFFF; color: #1A1410; border-radius: 14px;"
        " border: 1px solid rgba(26,20,16,40); padding: 6px 12px; font-weight: bold; }"
        "QPushButton[chip=\"true\"]:checked { background: #B42318; color: #FFFFFF; border: none; "
        "}"));

    // Starts stacked with the body hidden; showEvent reveals the body and picks the real
    // arrangement once the code starts.
    arrange(false);
    body_->hide();
    // Each change the code reports redraws only the payment pane.
    connect(code_, &PayCode::changed, this, [this] { refreshPayment(); });
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void PayScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show sets things up; later shows keep the same order id and code.
    if (code_->started())
        return;
    // The note is copied in before start, while textChanged still ignores edits, so loading it
    // neither sets the note nor rebuilds.
    note_->setPlainText(state_.note);
    code_->start();
    body_->show();
    // At or above kWideFrom the panes sit side by side.
    arrange(width() >= kWideFrom);
    refresh();
}

void PayScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width() >= kWideFrom);
}

void PayScreen::arrange(bool wide) {
    // Repeated resizes within one mode do nothing; the panes are reparented only when the mode
    // flips.
    if (arranged_ && wide == wide_)
        return;
    arranged_ = true;
    wide_ = wide;
    if (wide) {
        // setWidget reparents each pane into its scroll area, which also takes it out of the list
        // column.
        detailsScroll_->setWidget(details_);
        paymentScroll_->setWidget(payment_);
    } else {
        // takeWidget hands the panes back without deleting them, so they can go into the list.
        detailsScroll_->takeWidget();
        paymentScroll_->takeWidget();
        listColumn_->insertWidget(0, details_);
        listColumn_->insertWidget(1, payment_);
    }
    detailsScroll_->parentWidget()->setVisible(wide);
    listScroll_->setVisible(!wide);
    // Reparenting hides a widget, so both panes are shown again.
    details_->show();
    payment_->show();
}

void PayScreen::refresh() {
    bar_->setTitle(state_.pick(QStringLiteral("បង់ប្រាក់"), QStringLiteral("Pay")));
    refreshDetails();
    // Only a stale code is rebuilt; otherwise the current code is redrawn as it stands, for
    // example after a language change.
    if (code_->stale())
        code_->rebuild();
    else
        refreshPayment();
}

void PayScreen::refreshDetails() {
    const QString gap = QStringLiteral("  ");
    const double total = state_.totalUsd();
    amountLabel_->setText(state_.pick(QStringLiteral("ចំនួនទឹកប្រាក់"), QStringLiteral("Amount")));
    amount_->setText(moneyUsd(total) + QStringLiteral(" · ") + moneyKhr(total));

    // A cart wins over a booking: the booking rows show only when the cart is empty.
    const bool cart = state_.itemCount() > 0;
    const std::optional<Booking>& booking = state_.booking;
    const bool forBooking = !cart && booking.has_value();
    const QString appWord = state_.pick(QStringLiteral("តម្លៃកម្មវិធី"), QStringLiteral("App price"));
    const QString proofWord = state_.pick(QStringLiteral("ភស្តុតាង "), QStringLiteral("Proof "));
    bool showApp = false;
    bool showAgreed = false;
    bool showProof = false;
    const Kitchen* kitchen = cart ? state_.cartKitchen() : nullptr;
    if (forBooking) {
        bookingTitle_->setText(booking->title);
        // A booking without an automatic quote shows only its title.
        if (const auto quote = _bookingQuote(*booking)) {
            // Quotes are in cents; the agreed price shows only when it differs from the app price
            // by at least 0.009, so $4.00 against $4.001 hides it.
            const double automatic = double(quote->cents) / 100;
            appPrice_->setText(appWord + gap + moneyUsd(automatic));
            agreedPrice_->setText(
                state_.pick(QStringLiteral("តម្លៃព្រមព្រៀង"), QStringLiteral("Agreed price")) + gap +
                moneyUsd(booking->amountUsd));
            proof_->setText(proofWord + booking->proof.left(12));
            showApp = true;
            showAgreed = std::fabs(booking->amountUsd - automatic) >= 0.009;
            showProof = true;
        }
    } else if (cart) {
        food_->setText(state_.pick(QStringLiteral("ម្ហូប"), QStringLiteral("Food")) + gap +
                       moneyUsd(state_.subtotalUsd()));
        if (kitchen) {
            const TripQuote quote = state_.deliveryQuoteOf(*kitchen);
            const double appUsd = double(quote.cents) / 100;
            const double deliveryUsd = state_.deliveryUsd();
            delivery_->setText(state_.pick(QStringLiteral("ថ្លៃដឹក"), QStringLiteral("Delivery")) +
                               gap + moneyUsd(deliveryUsd));
            appPrice_->setText(appWord + gap + moneyUsd(appUsd));
            // The app price shows only when the delivery charged differs from the quote, so $2.00
            // charged against a $1.50 quote shows both.
            showApp = std::fabs(deliveryUsd - appUsd) >= 0.009;
            showProof = quote.checksOut();
            proof_->setText(proofWord + quote.proof.left(12));
        }
    }
    bookingTitle_->setVisible(forBooking);
    food_->setVisible(cart);
    delivery_->setVisible(kitchen != nullptr);
    appPrice_->setVisible(showApp);
    agreedPrice_->setVisible(showAgreed);
    proof_->setVisible(showProof);
    talk_->setText(state_.pick(QStringLiteral("ជជែក"), QStringLiteral("Talk")));
    talk_->setVisible(forBooking || kitchen != nullptr);

    const QString kitchenId = kitchen ? kitchen->id : QString();
    // The traffic widget belongs to one kitchen: a new kitchen, or none, deletes the old one, and
    // a new one runs from the kitchen's position to the user's fix, or kDefaultFix when there is
    // none.
    if (kitchenId != minutesKitchen_) {
        delete minutes_;
        minutes_ = nullptr;
        minutesKitchen_ = kitchenId;
        if (kitchen) {
            minutes_ = new TrafficMinutes(
                state_, TripFix{kitchen->lat, kitchen->lng}, state_.fix.value_or(kDefaultFix),
                [this](std::int64_t minutes) {
                    const QString n = QString::number(minutes);
                    return state_.pick(QStringLiteral("ការដឹកនៅចម្ងាយ ") + n + QStringLiteral(" នាទី"),
                                       QStringLiteral("Delivery is ") + n +
                                           QStringLiteral(" minutes away"));
                },
                details_);
            minutesSlot_->addWidget(minutes_);
        }
    }

    fee_->setText(state_.pick(QStringLiteral("ថ្លៃសេវា"), QStringLiteral("Service fee")) + gap +
                  moneyUsd(state_.feeUsd()));
    tips_->setVisible(state_.acceptsTip());
    settles_->setText(state_.pick(
        QStringLiteral("ប្រាក់ចូលធនាគារ តាម Stripe សម្រាប់ Visa, Mastercard, Discover, UnionPay និង "
                       "Alipay ឬជាសាច់ប្រាក់។ Mivo មិនមានកាបូបប្រាក់ ឬ Bitcoin។"),
        QStringLiteral("Money settles in the bank app, with Stripe for Visa, Mastercard, Discover, "
                       "UnionPay, and Alipay, or in cash. Mivo has no wallet and does not take "
                       "Bitcoin.")));
    noteLabel_->setText(state_.pick(QStringLiteral("កំណត់ចំណាំការកម្មង់"), QStringLiteral("Order note")));
    note_->setPlaceholderText(state_.pick(QStringLiteral("ឧទាហរណ៍៖ មិនដាក់ទឹកស៊ីអ៊ីវ បន្ថែមម្ទេស"),
                                          QStringLiteral("e.g. no soy sauce, extra chilli")));
    note_->setAccessibleName(noteLabel_->text());
    railsLabel_->setText(state_.pick(QStringLiteral("បង់តាម"), QStringLiteral("Pay with")));
    // Any language other than Khmer picks the English rail labels.
    const QString code =
        state_.lang() == LocaleCode::km ? QStringLiteral("km") : QStringLiteral("en");
    const MarketConfig& market = MarketConfig::cambodia();
    for (const auto& [chip, id] : rails_) {
        chip->setText(market.railById(id).labelFor(code));
        // The chip of the store's current rail is checked, and every other chip is cleared.
        chip->setChecked(id == state_.rail().id);
    }
}

void PayScreen::refreshPayment() {
    // Before the first show the code has not started, so the status and QR panes stay untouched.
    if (!code_->started())
        return;
    // An empty checkout wins over the code's phase; its button goes back to the first screen.
    if (!state_.hasPayable()) {
        qr_->hide();
        status_->showState(
            StatusPane::Icon::bag,
            state_.pick(QStringLiteral("រទេះទទេ"), QStringLiteral("Cart is empty")),
            state_.pick(QStringLiteral("ជ្រើសម្ហូបសិន រួចត្រឡប់មកបង់ប្រាក់។"),
                        QStringLiteral("Add a dish first, then come back to pay.")),
            state_.pick(QStringLiteral("ត្រឡប់ទៅអាហារ"), QStringLiteral("Back to food")), [this] {
                if (Navigator* nav = Navigator::of(this))
                    nav->popToFirst();
            });
        return;
    }
    switch (code_->phase()) {
    case PayCode::Phase::loading:
        qr_->hide();
        status_->showState(StatusPane::Icon::qr, state_.pick(QStringLiteral("កំពុងបង្កើតកូដ QR…"),
                                                             QStringLiteral("Creating QR code…")));
        return;
    // Errors and a ready phase with no payload both fall through to the error state below.
    case PayCode::Phase::error:
        break;
    case PayCode::Phase::ready:
        if (code_->payload()) {
            status_->hide();
            // ledgerFailed_ and busy_ are passed on on every redraw, so a failed or running record
            // still shows after a redraw.
            qr_->present(code_->payload()->text, ledgerFailed_);
            qr_->setBusy(busy_);
            qr_->show();
            return;
        }
        break;
    }
    qr_->hide();
    // Only invalid_amount gets its own message; stripe_unconfigured and failed share the generic
    // one, and Try again rebuilds.
    status_->showState(StatusPane::Icon::error,
                       code_->errorCode() == QLatin1String("invalid_amount")
                           ? state_.pick(QStringLiteral("ចំនួនទឹកប្រាក់មិនត្រឹមត្រូវ។"),
                                         QStringLiteral("Enter a valid amount."))
                           : state_.pick(QStringLiteral("មិនអាចបង្កើតកូដ QR បានទេ។"),
                                         QStringLiteral("Could not create the QR code.")),
                       QString(),
                       state_.pick(QStringLiteral("ព្យាយាមម្ដងទៀត"), QStringLiteral("Try again")),
                       [this] { code_->rebuild(); });
}

void PayScreen::paid() {
    // Confirmations are ignored while a record is running.
    if (busy_)
        return;
    // A tip typed but not yet entered counts; the code then shows the new
    // total, which the payer pays before confirming.
    if (tips_->isVisible() && tips_->takeTyped()) {
        showSnack(this, state_.pick(QStringLiteral("បានបញ្ចូលលុយបន្ថែម។ បង់ចំនួនថ្មី រួចបញ្ជាក់ម្ដងទៀត។"),
                                    QStringLiteral("The tip was added. Pay the new amount, then "
                                                   "confirm again.")));
        return;
    }
    // after_ decides whether to prompt; with no prompt the order is recorded at once.
    if (!after_.asksForTip()) {
        record();
        return;
    }
    auto* prompt = new TipPrompt(state_, this);
    // The dialog deletes itself when closed; open shows it window-modal without blocking this
    // call.
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    // after_ maps the prompt's result to either a rebuild, so the code asks for the new total, or
    // a record.
    connect(prompt, &QDialog::finished, this, [this](int result) {
        if (after_.rebuildsAfterPrompt(result == QDialog::Accepted))
            code_->rebuild();
        else
            record();
    });
    prompt->open();
}

void PayScreen::record() {
    // busy_ is set before the coroutine starts, so paid ignores a second confirm during the
    // awaits.
    busy_ = true;
    qr_->setBusy(true);
    // The coroutine takes its own copies of after_ and the order id plus a QPointer, and checks
    // self after every await before touching the screen.
    [](QPointer<PayScreen> self, AfterPayment after, QString orderId) -> QCoro::Task<> {
        // An order from a seller on the market goes to the seller first; one
        // the market refuses stops here with nothing recorded.
        const std::optional<QString> refusal = co_await after.order(orderId);
        if (!self)
            co_return;
        if (refusal) {
            self->busy_ = false;
            self->refreshPayment();
            showOrderRefusal(self, self->state_, *refusal);
            emit self->recorded(false);
            co_return;
        }
        // The market's order list is refreshed as soon as the market accepts, before the ledger
        // record.
        if (MarketLink* market = MarketScope::find(self))
            market->orders().refresh();
        const PaidOutcome outcome = co_await after.record(orderId);
        if (!self)
            co_return;
        self->busy_ = false;
        // Any outcome other than received sets ledgerFailed_ for the QR pane; busy_ is already
        // cleared, so the payer can confirm again.
        if (outcome != PaidOutcome::received) {
            self->ledgerFailed_ = true;
            self->refreshPayment();
            emit self->recorded(false);
            co_return;
        }
        // On success the flag resets and a receipt opens; closing it finishes after_ and returns
        // to the first screen.
        self->ledgerFailed_ = false;
        self->refreshPayment();
        MivoState& store = self->state_;
        auto* receipt = new QMessageBox(self);
        receipt->setObjectName(QStringLiteral("order_received"));
        receipt->setAttribute(Qt::WA_DeleteOnClose);
        receipt->setIcon(QMessageBox::Information);
        receipt->setWindowTitle(
            store.pick(QStringLiteral("បានទទួលការកម្មង់"), QStringLiteral("Order received")));
        receipt->setText(receipt->windowTitle());
        receipt->setInformativeText(store.pick(
            QStringLiteral("រក្សាវិក្កយបត្រក្នុងកម្មវិធីធនាគារ។ Mivo មិនកាន់ប្រាក់នេះទេ។"),
            QStringLiteral("Keep the receipt in your bank app. Mivo does not hold this payment.")));
        QPushButton* close = receipt->addButton(
            store.pick(QStringLiteral("បិទ"), QStringLiteral("Close")), QMessageBox::AcceptRole);
        close->setObjectName(QStringLiteral("receipt_close"));
        // With self as the context object, the handler is disconnected if the screen is destroyed
        // before the receipt closes.
        QObject::connect(receipt, &QDialog::finished, self, [self] {
            self->after_.finish();
            if (Navigator* nav = Navigator::of(self))
                nav->popToFirst();
        });
        receipt->open();
        // recorded(true) is emitted while the receipt is still open.
        emit self->recorded(true);
    }(QPointer<PayScreen>(this), after_, code_->orderId());
}

void PayScreen::talk() {
    const QString title = state_.pick(QStringLiteral("ជជែក"), QStringLiteral("Talk"));
    // A cart chat goes to the kitchen's room with its delivery fare key and app price; a cart with
    // no kitchen opens nothing.
    if (state_.itemCount() > 0) {
        const Kitchen* kitchen = state_.cartKitchen();
        if (!kitchen)
            return;
        openChatScreen(this, kitchen->id, title, state_.deliveryFareKey(*kitchen),
                       double(state_.deliveryQuoteOf(*kitchen).cents) / 100);
        return;
    }
    if (!state_.booking)
        return;
    const Booking& b = *state_.booking;
    // Booking rooms are keyed by kind: rides and rents by vehicle, anything else by its detail,
    // such as "ride:" plus the vehicle id.
    QString room;
    if (b.kind == BookKind::ride)
        room = QStringLiteral("ride:") + b.vehicleId;
    else if (b.kind == BookKind::rent)
        room = QStringLiteral("rent:") + b.vehicleId;
    else
        room = QStringLiteral("send:") + b.detail;
    std::optional<QString> fareKey;
    double appUsd = 0;
    // Only a booking with an automatic price gets a fare key, built from room, meters and minutes,
    // such as "ride:v7:1200:9"; otherwise the chat has no key and an app price of 0.
    if (const auto automatic = _automaticUsd(b)) {
        fareKey = room + QLatin1Char(':') + QString::number(b.meters) + QLatin1Char(':') +
                  QString::number(b.minutes);
        appUsd = *automatic;
    }
    openChatScreen(this, room, title, fareKey, appUsd);
}
