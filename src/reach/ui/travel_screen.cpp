/*
 * Sells bus and air tickets between two chosen provinces for a chosen number of seats. The two
 * city menus and the seat bar each store their value and call refresh, which also runs on
 * construction and on state notices. refresh relabels the menus every time but rebuilds the ticket
 * rows only when the language, a city or the seat count has changed. Each row books its passage
 * through book, which stores a goods booking and opens the pay screen.
 */
#include "reach/ui/travel_screen.h"

#include "app/ui/mark_icons.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/screen_parts.h"
#include "app/ui/theme.h"
#include "app/ui/tile_button.h"
#include "home/ui/mivo_art.h"
#include "home/ui/routes.h"
#include "market/ui/qty_bar.h"
#include "model/state.h"
#include "reach/passage.h"
#include "reach/reach_clock.h"
#include "reach/trade.h"
#include "rides/ui/city_menu.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace SP = ScreenParts;

namespace {

constexpr int kCityLabelWidth = 64;

// Two decimals after a dollar sign, so 12.5 gives "$12.50".
QString dollars(double usd) {
    return QStringLiteral("$") + QString::number(usd, 'f', 2);
}

} // namespace

TravelScreen::TravelScreen(MivoState& state, QWidget* parent)
    : Page(QString(), {}, parent)
    , state_(state) {
    setObjectName(QStringLiteral("travel_screen"));
    auto* pictures = new QWidget(this);
    auto* pair = new QHBoxLayout(pictures);
    pair->setContentsMargins(0, 0, 0, 0);
    for (const MivoScene scene : {MivoScene::bus, MivoScene::air}) {
        auto* art = new MivoArt(scene, 16, pictures);
        art->setFixedHeight(120);
        pair->addWidget(art);
    }
    addElement(pictures);
    notice_ = SP::line(this, QStringLiteral("travel_notice"));
    addElement(notice_);
    fromMenu_ = new CityMenu(
        QString(), from_, state_.lang(),
        [this](const QString& id) {
            from_ = id;
            refresh();
        },
        kCityLabelWidth, this);
    fromMenu_->combo()->setObjectName(QStringLiteral("travel_from"));
    addElement(fromMenu_);
    toMenu_ = new CityMenu(
        QString(), to_, state_.lang(),
        [this](const QString& id) {
            to_ = id;
            refresh();
        },
        kCityLabelWidth, this);
    toMenu_->combo()->setObjectName(QStringLiteral("travel_to"));
    addElement(toMenu_);
    // Gets the same limit as each shelf tile's bar; each new count is kept and the rows are
    // repriced.
    auto* seats = new QtyBar(
        state_, 1000000,
        [this](std::int64_t n) {
            seats_ = n;
            refresh();
        },
        this);
    seats->setObjectName(QStringLiteral("travel_seats"));
    addElement(seats);
    auto* rows = new QWidget(this);
    rows->setObjectName(QStringLiteral("travel_rows"));
    rows_ = new QVBoxLayout(rows);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(8);
    addElement(rows);

    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void TravelScreen::refresh() {
    const LocaleCode lang = state_.lang();
    setTitle(state_.pick(QStringLiteral("ឡានក្រុង និងយន្តហោះ"), QStringLiteral("Bus and air")));
    notice_->setText(state_.pick(
        QStringLiteral("សំបុត្ររបស់ប្រតិបត្តិករ។ Mivo មិនបើកឡានក្រុង ឬយន្តហោះទេ។ មួយកៅអី ឬទាំងក្រុម។"),
        QStringLiteral("Tickets for the operator. Mivo does not run the coach or the aircraft. One "
                       "seat, or a whole group.")));
    fromMenu_->refresh(state_.pick(QStringLiteral("ចេញ"), QStringLiteral("From")), from_, lang);
    toMenu_->refresh(state_.pick(QStringLiteral("ទៅ"), QStringLiteral("To")), to_, lang);

    // Rows are rebuilt only when differs reports a change in the language, either city or the seat
    // count; the title, notice and menus above are refreshed on every call.
    if (!rowsFrom_.differs({lang, from_, to_, seats_}))
        return;
    QWidget* host = rows_->parentWidget();
    const KeptPlace place(host);
    SP::clear(rows_);
    const std::vector<Passage> found = passagesBetween(from_, to_);
    for (const Passage& p : found) {
        auto* row = new TileButton(QStringLiteral("hop_") + p.id, host);
        row->setSign(p.way == Way::air ? MarkIcons::plane(MivoTheme::ink)
                                       : MarkIcons::bus(MivoTheme::ink));
        // The middle text gives the trip time and one seat's price; the right text is bulkUsd of
        // that price for all the seats.
        row->setTexts(p.operatorFor(lang),
                      clock(lang, p.minutes) + QStringLiteral(" · ") + dollars(p.usd),
                      dollars(bulkUsd(seats_, p.usd)));
        // The passage is captured by value, so the row books it as it stood when the row was
        // built.
        connect(row, &TileButton::clicked, this, [this, p] { book(p); });
        rows_->addWidget(row);
    }
    // When the route has no passage, a single line says so in place of the rows.
    if (found.empty()) {
        QLabel* none = SP::line(host, QStringLiteral("no_passage"));
        none->setText(state_.pick(QStringLiteral("មិនទាន់មានសំបុត្រផ្លូវនេះ។"),
                                  QStringLiteral("No ticket on this route yet.")));
        rows_->addWidget(none);
    }
}

void TravelScreen::book(const Passage& passage) {
    const QString seats = QString::number(seats_);
    Booking booking;
    booking.kind = BookKind::goods;
    booking.title = passage.operatorFor(state_.lang()) + QStringLiteral(" × ") + seats;
    booking.amountUsd = bulkUsd(seats_, passage.usd);
    // The detail is "bus:" or "air:", then the passage id, " x" and the seat count, so four seats
    // end in " x4".
    booking.detail = (passage.way == Way::air ? QStringLiteral("air") : QStringLiteral("bus")) +
                     QLatin1Char(':') + passage.id + QStringLiteral(" x") + seats;
    state_.setBooking(booking);
    Routes::openPay(this, state_);
}
