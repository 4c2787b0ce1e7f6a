/*
 * Screen for sending ambulances to the user's location. The constructor builds the widgets once
 * and fills the hospital box with ids only. refresh runs at construction and on each state
 * notification from the watch below. It writes all text in the current language and picks the
 * site: the user's choice, else the one nearest the fix. It shows the price for one ambulance and
 * for the chosen count. send turns the same site and quote into a ride Booking and opens payment,
 * and callCrew opens the phone screen on a call to the crew.
 */
#include "reach/ui/care_screen.h"

#include "app/ui/form_field.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "app/ui/screen_parts.h"
#include "home/ui/hero.h"
#include "home/ui/routes.h"
#include "market/ui/qty_bar.h"
#include "model/state.h"
#include "pay/money.h"
#include "phone/ui/phone_scope.h"
#include "phone/ui/phone_screen.h"
#include "reach/reach_clock.h"
#include "reach/trade.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace SP = ScreenParts;

namespace {

// Upper bound handed to QtyBar for how many ambulances one request may ask for. The count text in
// refresh states the same 12, so change both together.
constexpr std::int64_t kMostAmbulances = 12;

} // namespace

CareScreen::CareScreen(MivoState& state, QWidget* parent)
    : Page(QString(), {}, parent)
    , state_(state) {
    setObjectName(QStringLiteral("care_screen"));
    addElement(new Hero(MivoScene::care, QString(), this));
    notice_ = SP::line(this, QStringLiteral("care_notice"));
    addElement(notice_);
    siteLine_ = SP::bold(this, QStringLiteral("care_site_line"));
    addElement(siteLine_);
    sites_ = new QComboBox(this);
    sites_->setObjectName(QStringLiteral("care_site"));
    // Items carry only the site id; refresh fills in their text and relies on the box keeping the
    // same order as careSites().
    for (const CareSite& s : careSites())
        sites_->addItem(QString(), s.id);
    // activated fires only on user action, not on setCurrentIndex, so the selection refresh makes
    // never records a choice.
    connect(sites_, &QComboBox::activated, this, [this](int index) {
        chosen_ = sites_->itemData(index).toString();
        refresh();
    });
    addElement(sites_);
    countLine_ = SP::line(this);
    addElement(countLine_);
    // The bar reports each new count through this callback, which stores it and redraws the texts.
    countBar_ = new QtyBar(
        state_, kMostAmbulances,
        [this](std::int64_t n) {
            count_ = n;
            refresh();
        },
        this);
    countBar_->setObjectName(QStringLiteral("care_count"));
    addElement(countBar_);
    note_ = new FormField(QStringLiteral("care_note"), this);
    addElement(note_);
    send_ = SP::button(this, QStringLiteral("send_ambulance"), "main");
    connect(send_, &QPushButton::clicked, this, &CareScreen::send);
    addElement(send_);
    call_ = SP::button(this, QStringLiteral("care_call"), "outlined");
    connect(call_, &QPushButton::clicked, this, &CareScreen::callCrew);
    addElement(call_);

    // Subscribes refresh to state changes; the call below fills the texts before any change
    // arrives.
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

CareSite CareScreen::site() const {
    // A chosen id that is not in the list falls through to the nearest site.
    if (chosen_)
        for (const CareSite& s : careSites())
            if (s.id == *chosen_)
                return s;
    // Without a location fix, kDefaultFix is used as the user's position here and in quote.
    const TripFix here = state_.fix.value_or(kDefaultFix);
    return nearestCare(here.lat, here.lng);
}

TripQuote CareScreen::quote(const CareSite& site) const {
    const TripFix here = state_.fix.value_or(kDefaultFix);
    return ambulanceQuote(here.lat, here.lng, site.lat, site.lng);
}

void CareScreen::refresh() {
    const LocaleCode lang = state_.lang();
    const auto pick = [lang](const char* km, const char* en) {
        return ::pick(lang, QString::fromUtf8(km), QString::fromUtf8(en));
    };
    setTitle(pick("សង្គ្រោះបន្ទាន់", "Emergency"));
    notice_->setText(pick("រថយន្តសង្គ្រោះមករកអ្នក។ នាវិកឯករាជ្យបើក។ Mivo មិនកាន់កាប់រថយន្តទេ។ "
                          "ការហៅទៅនាវិកឥតគិតថ្លៃ តាមតំណផ្ទាល់រវាងឧបករណ៍។",
                          "An ambulance comes to you. An independent crew drives it. Mivo does "
                          "not own the vehicle. The call to the crew is free, on the direct "
                          "peer-to-peer link."));
    const CareSite s = site();
    const TripQuote q = quote(s);
    // q.cents is a whole count of cents, turned into dollars for one ambulance. Example: 1250
    // cents gives 12.50, and three ambulances on the send button give 37.50.
    const double one = static_cast<double>(q.cents) / 100.0;
    const QString dot = QStringLiteral(" · ");
    siteLine_->setText(pick("ទៅ ", "To ") + ::pick(lang, s.nameKm, s.nameEn) + dot +
                       clock(lang, static_cast<int>(q.minutes)) + dot + moneyUsd(one));
    {
        // The blocker keeps the box from emitting signals while its texts and current index are
        // rewritten.
        const QSignalBlocker quiet(sites_);
        const std::vector<CareSite> all = careSites();
        // Bounded by both sizes in case the list and the box ever differ in length.
        for (int i = 0; i < sites_->count() && i < static_cast<int>(all.size()); ++i)
            sites_->setItemText(i, ::pick(lang, all[static_cast<std::size_t>(i)].nameKm,
                                          all[static_cast<std::size_t>(i)].nameEn));
        // Shows the site actually in use, whether chosen or nearest; findData returns -1 for a
        // missing id, which clears the selection.
        sites_->setCurrentIndex(sites_->findData(s.id));
        sites_->setAccessibleName(pick("មន្ទីរពេទ្យ", "Hospital"));
    }
    countLine_->setText(
        pick("ចំនួនរថយន្ត សម្រាប់ហេតុការណ៍តែមួយ រហូតដល់ 12។", "Ambulances for one incident, up to 12."));
    note_->setLabel(pick("អ្វីដែលនាវិកគួរដឹង", "What the crew should know"));
    send_->setText(pick("បញ្ជូនរថយន្តសង្គ្រោះ", "Send an ambulance") + dot +
                   moneyUsd(bulkUsd(count_, one)));
    call_->setText(pick("ហៅនាវិក", "Call the crew") + dot + moneyUsd(0) + dot +
                   pick("តំណផ្ទាល់រវាងឧបករណ៍", "the direct peer-to-peer link"));
}

void CareScreen::callCrew() {
    PhonePort* handset = PhoneScope::find(this);
    Navigator* nav = Navigator::of(this);
    // Without a handset or a navigator in reach, the phone area opens through Routes instead of
    // starting the call here.
    if (!handset || !nav) {
        Routes::openPhone(this, state_);
        return;
    }
    const CareSite s = site();
    auto* phone = new PhoneScreen(state_, *handset);
    nav->push(phone);
    // The crew is named by the site id, with the hospital name in the current language for
    // display.
    phone->callCrew(s.id, state_.pick(s.nameKm, s.nameEn));
}

void CareScreen::send() {
    const CareSite s = site();
    const TripQuote q = quote(s);
    // Same computation as the send button in refresh, so the booked amount matches the price
    // shown.
    const double total = bulkUsd(count_, static_cast<double>(q.cents) / 100.0);
    const QString name = state_.pick(s.nameKm, s.nameEn);
    const QString dot = QStringLiteral(" · ");
    // The note is saved to state before payment opens.
    state_.setNote(note_->text());
    Booking booking;
    booking.kind = BookKind::ride;
    // A count of 1 reads "Ambulance · name"; otherwise for example "3 ambulances · name".
    booking.title =
        count_ == 1
            ? state_.pick(QStringLiteral("រថយន្តសង្គ្រោះ"), QStringLiteral("Ambulance")) + dot + name
            : QString::number(count_) + QLatin1Char(' ') +
                  state_.pick(QStringLiteral("រថយន្តសង្គ្រោះ"), QStringLiteral("ambulances")) + dot +
                  name;
    booking.amountUsd = total;
    // Example: two ambulances to the site "calmette" give "ambulance:calmette x2".
    booking.detail =
        QStringLiteral("ambulance:") + s.id + QStringLiteral(" x") + QString::number(count_);
    booking.vehicleId = QStringLiteral("ambulance");
    booking.meters = q.meters;
    booking.minutes = q.minutes;
    booking.proof = q.proof;
    booking.card = q.card;
    state_.setBooking(booking);
    // Payment opens only after the booking has been stored in state.
    Routes::openPay(this, state_);
}
