/*
 * Builds a screen with a title bar and a scrolling column that holds a radius line, a body text
 * and then content for the kind: an AutoTrip for rides or parcels, a TradeBoard for rentals, or an
 * empty-state label for goods. A ride narrowed to one vehicle also gets a button that replaces
 * this screen with the ride screen for all vehicles. Bookings from either offers widget go through
 * book, which stores the booking in the state and opens payment. refresh writes every text in the
 * store's language and runs again on each store change.
 */
#include "rides/ui/book_screen.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "app/ui/screen_bar.h"
#include "app/ui/scroll_column.h"
#include "home/desk_text.h"
#include "home/ui/routes.h"
#include "market/market_config.h"
#include "market/ui/trade_board.h"
#include "model/state.h"
#include "rides/ui/auto_trip.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Compared with vehicle_ to choose the motorcycle title and body.
const QString kMotorcycle = QStringLiteral("motorcycle");

// Each label is parented to the given widget, so Qt deletes it along with that widget.
QLabel* wrapped(QWidget* parent, const char* id) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(id));
    label->setWordWrap(true);
    return label;
}

} // namespace

BookScreen::BookScreen(MivoState& state, BookKind kind, const QString& vehicle, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , kind_(kind)
    , vehicle_(vehicle) {
    setObjectName(QStringLiteral("book_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    bar_ = new ScreenBar(this);
    outer->addWidget(bar_);
    // Content widgets are parented to the column's own widget, host, rather than to this screen
    // directly.
    QVBoxLayout* column = addScrollColumn(this, outer, 840);
    QWidget* host = column->parentWidget();
    column->setSpacing(12);
    radius_ = wrapped(host, "book_radius");
    body_ = wrapped(host, "book_body");
    column->addWidget(radius_);
    column->addWidget(body_);

    // Only a ride screen narrowed to a vehicle gets the button. Every other screen leaves
    // otherRides_ null, and refresh checks for that.
    if (kind_ == BookKind::ride && !vehicle_.isEmpty()) {
        otherRides_ = new QPushButton(host);
        otherRides_->setObjectName(QStringLiteral("other_rides"));
        otherRides_->setProperty("role", QStringLiteral("outlined"));
        // Nothing happens when the screen is not under a Navigator.
        connect(otherRides_, &QPushButton::clicked, this, [this] {
            if (Navigator* nav = Navigator::of(this))
                nav->replace(new BookScreen(state_, BookKind::ride));
        });
        column->addWidget(otherRides_, 0, Qt::AlignLeft);
    }

    const auto onBook = [this](const Booking& b) { book(b); };
    switch (kind_) {
    case BookKind::ride: {
        // Narrowing keeps only the vehicles whose id equals vehicle_. If none match, for example
        // with an unknown id, the full regular list stays.
        std::vector<VehicleOffer> vehicles = MarketConfig::cambodia().regularVehicles();
        if (!vehicle_.isEmpty()) {
            std::vector<VehicleOffer> matching;
            for (const VehicleOffer& v : vehicles)
                if (v.id == vehicle_)
                    matching.push_back(v);
            if (!matching.empty())
                vehicles = std::move(matching);
        }
        // The false argument marks these as ride offers, not a parcel.
        trip_ = new AutoTrip(state_, std::move(vehicles), false, onBook, host);
        column->addWidget(trip_);
        break;
    }
    case BookKind::send:
        // Parcels pass no vehicles, and AutoTrip makes its single send tile.
        trip_ = new AutoTrip(state_, {}, true, onBook, host);
        column->addWidget(trip_);
        break;
    // Goods has no offers widget. empty_ is created only here, and refresh writes to it only in
    // this case.
    case BookKind::goods:
        empty_ = wrapped(host, "book_empty");
        column->addWidget(empty_);
        break;
    case BookKind::rent:
        // Rentals book through the same book path as rides and parcels.
        column->addWidget(new TradeBoard(state_, onBook, host));
        break;
    }
    column->addStretch();

    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

// The booking is stored in the state first, then payment is opened with that same state.
void BookScreen::book(const Booking& booking) {
    state_.setBooking(booking);
    Routes::openPay(this, state_);
}

void BookScreen::refresh() {
    // moto holds only for a ride screen narrowed to the motorcycle. The title and body then
    // describe the motorcycle ride instead of rides in general.
    const bool moto = kind_ == BookKind::ride && vehicle_ == kMotorcycle;
    switch (kind_) {
    case BookKind::ride:
        bar_->setTitle(moto ? state_.pick(QStringLiteral("ម៉ូតូ"), QStringLiteral("Motorcycle"))
                            : state_.pick(QStringLiteral("ជិះ"), QStringLiteral("Rides")));
        body_->setText(
            moto ? state_.pick(
                       QStringLiteral(
                           "អ្នករួមដំណើរអង្គុយពីក្រោយអ្នកបើក លើម៉ូតូគ្មានរ៉ឺម៉ក។ នេះមិនមែនទូកទូក ឬរម៉កទេ។ "
                           "អាចជិះបានមនុស្សពេញវ័យពីរនាក់ និងកុមារម្នាក់។ អ្នកបើក អ្នករួមដំណើរ និងកុមារអាយុបីឆ្នាំឡើង "
                           "ពាក់មួកសុវត្ថិភាព។ ការជិះនេះមាននៅភ្នំពេញ និងគ្រប់ខេត្ត។ Mivo "
                           "មានមូលដ្ឋាននៅសៀមរាប ជាកន្លែងដែល Grab មិនមានម៉ូតូ។"),
                       QStringLiteral(
                           "A passenger sits behind the driver on a motorcycle with no trailer. "
                           "This is not a tuk-tuk or a remorque. Two adults and a child can ride, "
                           "and the driver, the passenger, and a child of three or older wear "
                           "helmets. The ride is available in Phnom Penh and across Cambodia. Mivo "
                           "is based in Siem Reap, where Grab does not offer a motorcycle."))
                 : state_.pick(
                       QStringLiteral("ការជិះផ្គូផ្គងជាមួយអ្នកបើកកម្ពុជាឯករាជ្យ។ Mivo មិនកាន់កាប់យានទេ។ "
                                      "តម្លៃបង្ហាញមុន ហើយមិនបញ្ចុះក្រោយពេលអ្នកជិះយល់ព្រម។"),
                       QStringLiteral("Rides match independent Cambodian partners. Mivo does not "
                                      "own the vehicles. The fare is shown up front and is not "
                                      "discounted after you accept it.")));
        break;
    case BookKind::rent:
        bar_->setTitle(state_.pick(QStringLiteral("ជួលយាន"), QStringLiteral("Rent")));
        body_->setText(state_.pick(
            QStringLiteral("ជួល ឬទិញយានដែលម្ចាស់ដាក់ឯង។ Mivo មិនដំណើរការកងយានទេ។"),
            QStringLiteral(
                "Rent or buy a vehicle the owner listed. Mivo does not operate a fleet.")));
        break;
    case BookKind::send:
        bar_->setTitle(state_.pick(QStringLiteral("ផ្ញើអ្វីក៏បាន"), QStringLiteral("Send anything")));
        body_->setText(state_.pick(
            QStringLiteral("ផ្ញើកញ្ចប់ ឯកសារ ម្ហូប ឬអ្វីដែលស្របច្បាប់។ អ្នកណាក៏អាចដឹកបាន។"),
            QStringLiteral(
                "Send a parcel, documents, food, or anything legal. Anyone can deliver.")));
        break;
    case BookKind::goods:
        bar_->setTitle(state_.pick(QStringLiteral("ហាង"), QStringLiteral("Shop")));
        body_->setText(state_.pick(
            QStringLiteral("ឡាន ម៉ូតូ កង់ ទូកទូក — ជួល ឬទិញ មានអ្នកបើក ឬអត់។"),
            QStringLiteral(
                "Car, motorcycle, bicycle, or tuktuk — rent or buy, with a driver or without.")));
        empty_->setText(
            state_.pick(QStringLiteral("មិនទាន់មានទំនិញ។"), QStringLiteral("No items yet.")));
        break;
    }
    // The radius line is rewritten for every kind. The button text is set only when the button
    // exists.
    radius_->setText(_radiusText(state_.lang(), state_));
    if (otherRides_)
        otherRides_->setText(state_.pick(QStringLiteral("ទូកទូក ឡាន និងការជិះផ្សេងទៀត"),
                                         QStringLiteral("Tuk-tuk, car, and the other rides")));
}
