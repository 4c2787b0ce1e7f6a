/*
 * Builds a horizontally scrolling strip of service chips, one per table row. Each chip opens its
 * route through Routes with this widget as the origin. A row without an action becomes the
 * selected chip and does nothing on click. Both language texts are kept in chips_, and rebuild
 * relabels the chips and refits the height whenever the state signals.
 */
#include "home/ui/service_row.h"

#include "app/ui/mivo_scope.h"
#include "home/ui/routes.h"
#include "home/ui/service_chip.h"
#include "model/state.h"

#include <QHBoxLayout>

ServiceRow::ServiceRow(MivoState& state, QWidget* parent)
    : QScrollArea(parent)
    , state_(state) {
    setObjectName(QStringLiteral("service_row"));
    setFrameShape(QFrame::NoFrame);
    // The strip is resized to the viewport; with the vertical bar off, only horizontal scrolling
    // remains.
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* strip = new QWidget(this);
    strip->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);

    using Open = std::function<void()>;
    struct Row {
        const char* id;
        QString km;
        QString en;
        Open open;
    };
    // Raw pointers are enough here because the chips belong to the strip, which belongs to this
    // row.
    MivoState* s = &state_;
    QWidget* self = this;
    const std::vector<Row> rows = {
        {"service_phone", QStringLiteral("ទូរស័ព្ទ"), QStringLiteral("Phone"),
         [s, self] { Routes::openPhone(self, *s); }},
        {"service_food", QStringLiteral("អាហារ"), QStringLiteral("Food"), Open()},
        {"service_moto", QStringLiteral("ម៉ូតូ"), QStringLiteral("Motorcycle"),
         [s, self] {
             // "motorcycle" narrows the ride to one vehicle kind; the "Rides" chip passes none, so
             // it shows all.
             Routes::openBooking(self, *s, BookKind::ride, QStringLiteral("motorcycle"));
         }},
        {"service_rides", QStringLiteral("ជិះ"), QStringLiteral("Rides"),
         [s, self] { Routes::openBooking(self, *s, BookKind::ride); }},
        {"service_rent", QStringLiteral("ជួលយាន"), QStringLiteral("Rent"),
         [s, self] { Routes::openBooking(self, *s, BookKind::rent); }},
        {"service_sale", QStringLiteral("លក់យាន"), QStringLiteral("For sale"),
         [s, self] { Routes::openSale(self, *s); }},
        {"service_send", QStringLiteral("ផ្ញើអ្វីក៏បាន"), QStringLiteral("Send anything"),
         [s, self] { Routes::openBooking(self, *s, BookKind::send); }},
        {"service_link", QStringLiteral("ទូរស័ព្ទ និងបណ្តាញ"), QStringLiteral("Mobile & net"),
         [s, self] { Routes::openLink(self, *s); }},
        {"service_travel", QStringLiteral("ឡានក្រុង និងយន្តហោះ"), QStringLiteral("Bus & air"),
         [s, self] { Routes::openTravel(self, *s); }},
        {"service_trade", QStringLiteral("គ្រប់ទីកន្លែង"), QStringLiteral("Anywhere"),
         [s, self] { Routes::openTrade(self, *s); }},
        {"service_charter", QStringLiteral("កម្មវិធីខ្មែរ"), QStringLiteral("Khmer app"),
         [s, self] { Routes::openCharter(self, *s); }},
        {"service_map", QStringLiteral("ផែនទី"), QStringLiteral("Map"),
         [s, self] { Routes::openMap(self, *s); }},
    };
    for (const Row& r : rows) {
        // "Food" is the only row built with an empty Open, so it is the only selected chip.
        const bool selected = !r.open;
        // Chips start without labels; rebuild fills them in.
        auto* chip = new ServiceChip(QString(), r.open, selected, strip);
        chip->setObjectName(QString::fromLatin1(r.id));
        layout->addWidget(chip);
        chips_.push_back({chip, r.km, r.en});
    }
    layout->addStretch();
    setWidget(strip);
    MivoScope::watch(this, state_, [this] { rebuild(); });
    rebuild();
}

void ServiceRow::rebuild() {
    for (const Entry& e : chips_)
        e.chip->setLabel(state_.pick(e.km, e.en));
    // The height is fixed to the strip's hinted height plus 14. It is recomputed after each
    // relabel because the hint follows the new texts.
    setFixedHeight(widget()->sizeHint().height() + 14);
}
