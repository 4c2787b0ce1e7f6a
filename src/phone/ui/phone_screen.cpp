/*
 * Builds the phone screen: a scrolling column with the user's own number to copy, the live-call
 * panel, a dial field, and tile lists for lookup results, contacts and recent calls. A call is
 * placed through _place, a coroutine that either takes a given address or resolves the typed text.
 * It dials a single match or lists several, and afterwards asks the directory for a fresher
 * address, kept as a retry in case the first dial proves unreachable. Handset changes redraw only
 * the call part and try that retry. App-state changes redraw all text and rebuild the contact and
 * recent lists only when the language or the records changed; looking_ blocks new placements while
 * a lookup runs.
 */
#include "phone/ui/phone_screen.h"

#include "app/phone_port.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/screen_bar.h"
#include "app/ui/scroll_column.h"
#include "app/ui/theme.h"
#include "home/ui/hero.h"
#include "l10n/typed_digits.h"
#include "model/state.h"
#include "pay/money.h"
#include "phone/phone_directory.h"
#include "phone/phone_resolve.h"
#include "phone/phone_text.h"
#include "phone/phone_words.h"
#include "phone/ui/card_text.h"
#include "phone/ui/live_call.h"
#include "phone/ui/phone_scope.h"
#include "phone/ui/phone_tile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* wrapped(QWidget* parent, const char* id = nullptr) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // Plain text format shows names and numbers literally, never as rich text.
    label->setTextFormat(Qt::PlainText);
    if (id)
        label->setObjectName(QString::fromLatin1(id));
    return label;
}

// scale multiplies the label's default point size; headings here use 1.15.
QLabel* bold(QWidget* parent, const char* id = nullptr, double scale = 1.0) {
    QLabel* label = wrapped(parent, id);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    return label;
}

// Empties a list; its tiles go at once from the screen, and are deleted
// later, since the click being handled may be one of theirs.
void clear(QVBoxLayout* list) {
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Taking the parent away detaches the widget from the host at once, while deleteLater
            // frees it only after control returns to the event loop.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

QString titleOf(const QString& name, const QString& endpoint) {
    // An entry without a name falls back to the short form of its endpoint.
    return name.isEmpty() ? phoneShort(endpoint) : name;
}

} // namespace

PhoneScreen::PhoneScreen(MivoState& state, PhonePort& handset, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , handset_(&handset) {
    setObjectName(QStringLiteral("phone_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    bar_ = new ScreenBar(this);
    outer->addWidget(bar_);
    QVBoxLayout* column = addScrollColumn(this, outer, 640);
    // Every child below is created on the widget that holds the scroll column's layout.
    QWidget* host = column->parentWidget();

    intro_ = wrapped(host, "phone_intro");
    auto* hero = new Hero(MivoScene::call, QString(), host);
    price_ = bold(host, "phone_free");
    hint_ = wrapped(host, "phone_headset");
    hint_->setStyleSheet(QStringLiteral("color: rgba(26,20,16,150);"));
    lineDown_ = wrapped(host, "phone_line_down");
    lineDown_->setStyleSheet(QStringLiteral("color: %1;").arg(MivoTheme::error.name()));
    numberHeading_ = bold(host, nullptr, 1.15);
    number_ = new CardText(host);
    number_->setObjectName(QStringLiteral("phone_number"));
    copy_ = new QPushButton(host);
    copy_->setObjectName(QStringLiteral("phone_copy"));
    copy_->setProperty("role", QStringLiteral("outlined"));
    copied_ = wrapped(host, "phone_copied");
    copied_->hide();
    live_ = new LiveCall(state_, handset, host);
    fault_ = wrapped(host, "phone_fault");
    fault_->setStyleSheet(QStringLiteral("color: %1;").arg(MivoTheme::error.name()));
    placing_ = wrapped(host, "phone_placing");
    dial_ = new QLineEdit(host);
    dial_->setObjectName(QStringLiteral("phone_dial"));
    dial_->setClearButtonEnabled(true);
    call_ = new QPushButton(host);
    call_->setObjectName(QStringLiteral("phone_call"));
    call_->setProperty("role", QStringLiteral("main"));
    // These three layouts stay empty until fillResults, fillContacts and fillRecent add tiles.
    results_ = new QVBoxLayout;
    results_->setSpacing(6);
    contactsHeading_ = bold(host, nullptr, 1.15);
    contacts_ = new QVBoxLayout;
    contacts_->setSpacing(6);
    recentHeading_ = bold(host, nullptr, 1.15);
    recent_ = new QVBoxLayout;
    recent_->setSpacing(6);

    column->addWidget(intro_);
    column->addWidget(hero);
    column->addWidget(price_);
    column->addWidget(hint_);
    column->addWidget(lineDown_);
    column->addSpacing(6);
    column->addWidget(numberHeading_);
    column->addWidget(number_);
    auto* copyRow = new QHBoxLayout;
    copyRow->addWidget(copy_);
    copyRow->addWidget(copied_);
    copyRow->addStretch();
    column->addLayout(copyRow);
    column->addSpacing(6);
    column->addWidget(live_);
    column->addWidget(fault_);
    column->addWidget(placing_);
    auto* dialRow = new QHBoxLayout;
    dialRow->addWidget(dial_, 1);
    dialRow->addWidget(call_);
    column->addLayout(dialRow);
    column->addLayout(results_);
    column->addSpacing(6);
    column->addWidget(contactsHeading_);
    column->addLayout(contacts_);
    column->addSpacing(6);
    column->addWidget(recentHeading_);
    column->addLayout(recent_);
    column->addStretch();

    copiedTimer_.setSingleShot(true);
    // The "Number copied" note hides itself when the single-shot timer fires.
    connect(&copiedTimer_, &QTimer::timeout, copied_, &QWidget::hide);
    connect(copy_, &QPushButton::clicked, this, [this] { copyCard(); });
    connect(call_, &QPushButton::clicked, this, [this] { _place(std::nullopt); });
    // Enter places a call only while Call is enabled, so it cannot start a second lookup or dial
    // during a call.
    connect(dial_, &QLineEdit::returnPressed, this, [this] {
        if (call_->isEnabled())
            _place(std::nullopt);
    });
    // Handset changes touch only the call part, and give a pending retry its chance once the first
    // dial has settled.
    PhoneScope::watch(this, handset, [this] {
        redrawCall();
        retryIfUnreached();
    });
    MivoScope::watch(this, state_, [this] { redraw(); });
    redraw();
}

void PhoneScreen::redraw() {
    bar_->setTitle(state_.pick(QStringLiteral("ទូរស័ព្ទ"), QStringLiteral("Phone")));
    intro_->setText(state_.pick(
        QStringLiteral("ការហៅឥតគិតថ្លៃ។ តំណផ្ទាល់រវាងឧបករណ៍ក្នុង Mivo ដឹកសំឡេង "
                       "ដូច្នេះគ្មានថ្លៃបណ្តាញ។"),
        QStringLiteral("Calls are free. The direct peer-to-peer link inside Mivo carries the "
                       "voice, so a carrier does not charge.")));
    const QString dot = QStringLiteral(" · ");
    price_->setText(state_.pick(QStringLiteral("ឥតគិតថ្លៃ"), QStringLiteral("Free")) + dot +
                    moneyUsd(0) + dot +
                    state_.pick(QStringLiteral("តំណផ្ទាល់រវាងឧបករណ៍"),
                                QStringLiteral("the direct peer-to-peer link")));
    hint_->setText(state_.pick(QStringLiteral("កាសធ្វើឱ្យសំឡេងទាំងពីរដាច់ពីគ្នា។"),
                               QStringLiteral("A headset keeps the two voices apart.")));
    numberHeading_->setText(
        state_.pick(QStringLiteral("លេខរបស់អ្នក"), QStringLiteral("Your number")));
    number_->setAccessibleName(numberHeading_->text());
    copy_->setText(state_.pick(QStringLiteral("ចម្លង"), QStringLiteral("Copy")));
    copied_->setText(state_.pick(QStringLiteral("បានចម្លងលេខ"), QStringLiteral("Number copied")));
    dial_->setPlaceholderText(state_.pick(QStringLiteral("បិទភ្ជាប់លេខ Mivo ឬឈ្មោះ"),
                                          QStringLiteral("Paste a Mivo number, or a name")));
    dial_->setAccessibleName(dial_->placeholderText());
    call_->setText(state_.pick(QStringLiteral("ហៅ"), QStringLiteral("Call")));
    contactsHeading_->setText(state_.pick(QStringLiteral("ទំនាក់ទំនង"), QStringLiteral("Contacts")));
    recentHeading_->setText(state_.pick(QStringLiteral("ថ្មីៗ"), QStringLiteral("Recent")));
    // differs receives the language and the records as JSON; a list is rebuilt only when it
    // reports a change, so unrelated state changes do not recreate tiles.
    if (contactsFrom_.differs({state_.lang(), recordsJson(state_.phoneContacts)}))
        fillContacts();
    if (recentFrom_.differs({state_.lang(), recordsJson(state_.phoneLog)}))
        fillRecent();
    redrawCall();
}

void PhoneScreen::redrawCall() {
    if (!handset_)
        return;
    lineDown_->setText(
        state_.pick(QStringLiteral("ខ្សែទិន្នន័យមិនទាន់រួច"), QStringLiteral("The data line is not up")));
    lineDown_->setVisible(handset_->wire() == Wire::absent);
    const QString card = handset_->card();
    // Until the handset has a card, the number shows an ellipsis and Copy stays disabled.
    const QString shown = card.isEmpty() ? QStringLiteral("…") : card;
    // Frequent handset redraws leave the text alone while the card is unchanged.
    if (number_->toPlainText() != shown)
        number_->setPlainText(shown);
    copy_->setEnabled(!card.isEmpty());
    const QString fault = _lookupText();
    fault_->setText(fault);
    // The line-down note already says what the offline fault would.
    fault_->setVisible(!fault.isEmpty() &&
                       !(handset_->fault() == PhoneFault::offline && lineDown_->isVisibleTo(this)));
    placing_->setText(state_.pick(QStringLiteral("កំពុងហៅ…"), QStringLiteral("Calling…")));
    placing_->setVisible(looking_);
    // Call is enabled only while idle and while no lookup is running.
    call_->setEnabled(handset_->phase() == CallPhase::idle && !looking_);
}

QString PhoneScreen::_lookupText() const {
    // A handset fault wins over the screen's own unreachable flag, which covers lookups that found
    // no usable address.
    if (handset_ && handset_->fault() != PhoneFault::none)
        return faultText(handset_->fault(), state_.lang());
    if (unreachable_)
        return faultText(PhoneFault::unreachable, state_.lang());
    return QString();
}

void PhoneScreen::copyCard() {
    // Without a handset or a card there is nothing to copy and no note is shown.
    if (!handset_ || handset_->card().isEmpty())
        return;
    QGuiApplication::clipboard()->setText(handset_->card());
    copied_->show();
    copiedTimer_.start(copiedTime);
}

// With an address this dials it directly; with none it resolves the dial field against the
// contacts and the directory. self, a QPointer, is checked after each co_await, since the screen
// may be destroyed while waiting.
QCoro::Task<> PhoneScreen::_place(std::optional<PhoneAddress> address) {
    if (!handset_ || looking_ || handset_->phase() != CallPhase::idle)
        co_return;
    QPointer<PhoneScreen> self(this);
    const auto& session = state_.session;
    // An absent session or token gives an empty string.
    const QString token = session && session->token ? *session->token : QString();
    const AuthApi api = state_.api;
    // Khmer digits are digits in a number.
    const QString query = westernDigits(dial_->text());
    // A new attempt drops any pending retry and the earlier unreachable note.
    retry_.reset();
    unreachable_ = false;
    std::vector<PhoneAddress> candidates;
    if (address) {
        candidates.push_back(*address);
    } else {
        // looking_ is set before the wait, which disables Call and shows the "Calling…" note.
        looking_ = true;
        redrawCall();
        PhoneLookup lookup = [token, api](QString q) {
            return lookupPhones(std::move(q), token, api);
        };
        // The coroutine gets its own copy, so the resolve works on the contacts as they were when
        // the call was placed.
        std::vector<PhoneContact> contacts = state_.phoneContacts;
        candidates = co_await resolvePhone(std::move(contacts), std::move(lookup), query);
        // If the screen was destroyed during the lookup, nothing of it is touched.
        if (!self)
            co_return;
        self->looking_ = false;
    }
    if (!self->handset_)
        co_return;
    // Several matches become result tiles; clicking one comes back here with that address, which
    // skips this branch.
    if (!address && candidates.size() > 1) {
        self->found_ = std::move(candidates);
        self->fillResults();
        self->redrawCall();
        co_return;
    }
    // No match, or a match without an address, shows the unreachable note instead of dialing.
    if (candidates.empty() || candidates.front().addr.isEmpty()) {
        self->unreachable_ = true;
        self->redrawCall();
        co_return;
    }
    const PhoneAddress chosen = candidates.front();
    self->dial(chosen);
    // A remembered address goes stale once the other device moves or starts
    // again; the directory has its current one. A pasted card is dialed as given.
    const std::optional<PhoneAddress> typed = PhoneAddress::parse(query);
    // For example, text that parses to an address with a non-empty addr is dialed without a
    // directory check.
    if (!address && typed && !typed->addr.isEmpty())
        co_return;
    // The directory is asked for the chosen endpoint's current entries after the dial has started.
    const std::vector<PhoneAddress> current = co_await lookupPhones(chosen.endpoint, token, api);
    if (!self)
        co_return;
    // Only an entry for the same endpoint with a different, non-empty address becomes the retry.
    // retryIfUnreached uses it at once if the first dial has already failed; otherwise a later
    // handset change does.
    for (const PhoneAddress& found : current)
        if (found.endpoint == chosen.endpoint && !found.addr.isEmpty() &&
            found.addr != chosen.addr) {
            PhoneAddress fresher = chosen;
            fresher.addr = found.addr;
            self->retry_ = fresher;
            self->retryIfUnreached();
            break;
        }
}

// Puts the hospital into the dial field and asks for the crew of siteId, then calls the first crew
// entry under its own title. With no crew, the hospital text is resolved as if typed.
QCoro::Task<> PhoneScreen::callCrew(QString siteId, QString hospital) {
    if (!handset_ || looking_ || handset_->phase() != CallPhase::idle)
        co_return;
    QPointer<PhoneScreen> self(this);
    const auto& session = state_.session;
    const QString token = session && session->token ? *session->token : QString();
    dial_->setText(hospital);
    looking_ = true;
    redrawCall();
    const std::vector<PhoneAddress> crew = co_await lookupCareCrew(siteId, token, state_.api);
    if (!self)
        co_return;
    // looking_ has to be cleared first, because _place returns at once while it is set.
    self->looking_ = false;
    if (crew.empty()) {
        co_await self->_place(std::nullopt);
        co_return;
    }
    self->dial_->setText(titleOf(crew.front().name, crew.front().endpoint));
    co_await self->_place(crew.front());
}

// Clears the result tiles and the unreachable note before dialing, and sends the caller's display
// name, which is empty without a session. Callers check handset_ beforehand.
void PhoneScreen::dial(const PhoneAddress& address) {
    found_.clear();
    unreachable_ = false;
    fillResults();
    const auto& caller = state_.session;
    handset_->dialPeer(address, caller ? caller->displayName : QString());
    redrawCall();
}

void PhoneScreen::retryIfUnreached() {
    // While the call is still dialing, the retry is kept for a later change.
    if (!retry_ || !handset_ || handset_->phase() == CallPhase::dialing)
        return;
    const PhoneAddress fresher = *retry_;
    // Otherwise the retry is spent once: it is dialed only if the phone went idle with the
    // unreachable fault, and dropped in any other outcome, such as an answered call.
    retry_.reset();
    if (handset_->phase() == CallPhase::idle && handset_->fault() == PhoneFault::unreachable)
        dial(fresher);
}

void PhoneScreen::fillResults() {
    clear(results_);
    QWidget* host = contactsHeading_->parentWidget();
    int n = 0;
    for (const PhoneAddress& found : found_) {
        auto* tile =
            new PhoneTile(titleOf(found.name, found.endpoint), phoneShort(found.endpoint), host);
        tile->setObjectName(QStringLiteral("phone_result_%1").arg(n++));
        // Each tile captures its address by value, so the click places that exact entry even after
        // found_ is cleared.
        connect(tile, &QAbstractButton::clicked, this, [this, found] { _place(found); });
        results_->addWidget(tile);
    }
}

void PhoneScreen::fillContacts() {
    const KeptPlace place(contactsHeading_->parentWidget());
    clear(contacts_);
    QWidget* host = contactsHeading_->parentWidget();
    // An empty contact list shows an explanatory note instead of tiles.
    if (state_.phoneContacts.empty()) {
        QLabel* none = wrapped(host, "phone_no_contacts");
        none->setText(state_.pick(
            QStringLiteral("មិនទាន់មានទំនាក់ទំនង។ លេខនេះជាអាសយដ្ឋាននៃតំណផ្ទាល់រវាងឧបករណ៍។"),
            QStringLiteral("No contacts yet. A number is an address on the direct peer-to-peer "
                           "link.")));
        contacts_->addWidget(none);
        return;
    }
    int n = 0;
    for (const PhoneContact& contact : state_.phoneContacts) {
        auto* tile = new PhoneTile(titleOf(contact.name, contact.endpoint),
                                   phoneShort(contact.endpoint), host);
        tile->setObjectName(QStringLiteral("phone_contact_%1").arg(n++));
        // A contact without an address is listed but cannot be clicked.
        tile->setEnabled(!contact.addr.isEmpty());
        const PhoneAddress address{contact.endpoint, contact.addr, contact.name};
        connect(tile, &QAbstractButton::clicked, this, [this, address] { _place(address); });
        contacts_->addWidget(tile);
    }
}

void PhoneScreen::fillRecent() {
    const KeptPlace place(recentHeading_->parentWidget());
    clear(recent_);
    QWidget* host = recentHeading_->parentWidget();
    int n = 0;
    for (const CallRecord& record : state_.phoneLog) {
        QString way;
        // The tile's subtitle joins this direction word with phoneClock of the record's seconds.
        switch (record.way) {
        case CallWay::incoming:
            way = state_.pick(QStringLiteral("ចូល"), QStringLiteral("In"));
            break;
        case CallWay::outgoing:
            way = state_.pick(QStringLiteral("ចេញ"), QStringLiteral("Out"));
            break;
        case CallWay::missed:
            way = state_.pick(QStringLiteral("ខកខាន"), QStringLiteral("Missed"));
            break;
        }
        auto* tile = new PhoneTile(titleOf(record.name, record.endpoint),
                                   way + QStringLiteral(" · ") + phoneClock(record.seconds), host);
        tile->setObjectName(QStringLiteral("phone_recent_%1").arg(n++));
        // A record without an address is listed but cannot be called back.
        tile->setEnabled(!record.addr.isEmpty());
        const PhoneAddress address{record.endpoint, record.addr, record.name};
        connect(tile, &QAbstractButton::clicked, this, [this, address] { _place(address); });
        recent_->addWidget(tile);
    }
}
