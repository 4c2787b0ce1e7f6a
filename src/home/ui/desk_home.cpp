/*
 * The services desk page, built once as a scrolling column with a header, action buttons, a
 * business list, delivery controls, the search field and the child lists. rebuild() rewrites every
 * text in the current language, rebuilds the business cards and puts the slider back in step with
 * the store. It runs on each store notification and once at the end of construction. refresh()
 * stores the latest catalog load and query and pushes them to the kitchen and shop lists.
 * rebuild() reapplies the stored pair, so a change of language does not drop the search results.
 */
#include "home/ui/desk_home.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/theme.h"
#include "home/desk_text.h"
#include "home/ui/charter_banner.h"
#include "home/ui/desk_icons.h"
#include "home/ui/header.h"
#include "home/ui/kitchen_list.h"
#include "home/ui/market_shop_list.h"
#include "home/ui/routes.h"
#include "home/ui/service_row.h"
#include "home/ui/super_rail.h"
#include "model/state.h"
#include "rides/ui/city_menu.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Makes a bold section heading whose text is left empty; rebuild() fills it in.
QLabel* heading(QWidget* parent, const char* id) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(id));
    label->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
    return label;
}

} // namespace

DeskHome::DeskHome(MivoState& state, QLineEdit* field, std::function<void(const QString&)> onQuery,
                   std::function<void()> onReload, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , field_(field)
    , onQuery_(std::move(onQuery)) {
    setObjectName(QStringLiteral("desk_home"));
    auto* outerLayout = new QVBoxLayout(this);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("desk_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outerLayout->addWidget(scroll);
    // The page holds a horizontal layout with one column capped at 840 wide. With widgetResizable
    // set and horizontal scrolling off, a wide window stretches the page while the column stays
    // readable.
    auto* page = new QWidget(scroll);
    auto* pageLayout = new QHBoxLayout(page);
    auto* column = new QWidget(page);
    column->setMaximumWidth(840);
    pageLayout->addWidget(column);
    scroll->setWidget(page);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 24);
    layout->setSpacing(12);

    layout->addWidget(new Header(state_, column));

    intro_ = new QLabel(column);
    intro_->setObjectName(QStringLiteral("desk_intro"));
    intro_->setWordWrap(true);
    layout->addWidget(intro_);

    openBusiness_ = new QPushButton(column);
    openBusiness_->setObjectName(QStringLiteral("open_business"));
    openBusiness_->setProperty("role", QStringLiteral("main"));
    connect(openBusiness_, &QPushButton::clicked, this,
            [this] { Routes::openOpenBusiness(this, state_); });
    listVehicle_ = new QPushButton(column);
    listVehicle_->setObjectName(QStringLiteral("list_vehicle"));
    listVehicle_->setProperty("role", QStringLiteral("outlined"));
    connect(listVehicle_, &QPushButton::clicked, this,
            [this] { Routes::openListVehicle(this, state_); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(openBusiness_);
    buttons->addWidget(listVehicle_);
    buttons->addStretch();
    layout->addLayout(buttons);

    businessesHeading_ = heading(column, "businesses_heading");
    layout->addWidget(businessesHeading_);
    auto* businessBox = new QWidget(column);
    businessBox->setObjectName(QStringLiteral("my_businesses"));
    businesses_ = new QVBoxLayout(businessBox);
    businesses_->setContentsMargins(0, 0, 0, 0);
    businesses_->setSpacing(8);
    layout->addWidget(businessBox);

    deliveryHeading_ = heading(column, "delivery_heading");
    layout->addWidget(deliveryHeading_);
    deliverTo_ = new CityMenu(
        QString(), state_.cityId, state_.lang(),
        [this](const QString& id) { state_.deliverToCity(id); }, 92, column);
    deliverTo_->combo()->setObjectName(QStringLiteral("deliver_to"));
    layout->addWidget(deliverTo_);

    auto* radiusRow = new QHBoxLayout;
    radiusText_ = new QLabel(column);
    radiusText_->setObjectName(QStringLiteral("search_radius"));
    radiusText_->setMinimumWidth(92);
    radius_ = new QSlider(Qt::Horizontal, column);
    radius_->setObjectName(QStringLiteral("radius_slider"));
    // The slider's range is 1 to 101 with steps of 1. A value from the store outside that range is
    // clamped by QSlider when rebuild() sets it.
    radius_->setRange(1, 101);
    radius_->setSingleStep(1);
    radius_->setPageStep(1);
    // Each movement writes the new value to the store, which then notifies; rebuild() blocks
    // signals when it writes the value back, so that write does not call setRadius again.
    connect(radius_, &QSlider::valueChanged, this, [this](int km) { state_.setRadius(km); });
    radiusRow->addWidget(radiusText_);
    radiusRow->addWidget(radius_, 1);
    layout->addLayout(radiusRow);

    // The caller's line edit is reparented into the column, so from here on the column owns it and
    // lays it out.
    field_->setParent(column);
    field_->setObjectName(QStringLiteral("desk_search"));
    field_->setClearButtonEnabled(true);
    searchIcon_ =
        field_->addAction(deskIcon(DeskIcon::search, MivoTheme::ink), QLineEdit::LeadingPosition);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // onQuery may be empty; the text is then simply not forwarded.
        if (onQuery_)
            onQuery_(text);
    });
    layout->addWidget(field_);

    layout->addWidget(new ServiceRow(state_, column));
    layout->addWidget(new SuperRail(state_, column));
    layout->addWidget(new CharterBanner(state_, column));
    // onReload is handed on to the kitchen list, and DeskHome keeps no copy of it.
    kitchens_ = new KitchenList(state_, std::move(onReload), column);
    layout->addWidget(kitchens_);
    shops_ = new MarketShopList(state_, column);
    layout->addWidget(shops_);
    layout->addStretch();

    // The watch is set up only after every member widget exists, because rebuild() touches all of
    // them.
    MivoScope::watch(this, state_, [this] { rebuild(); });
    rebuild();
}

void DeskHome::refresh(const CatalogLoad& load, const QString& query) {
    // Keeping copies lets rebuild() re-send the same load and query after a notification.
    load_ = load;
    query_ = query;
    kitchens_->refresh(load_, query_);
    shops_->setQuery(query_);
}

void DeskHome::rebuild() {
    const LocaleCode lang = state_.lang();
    intro_->setText(state_.pick(
        QStringLiteral("គ្រប់គ្រងទំនិញ តម្លៃ និងហាង។ កុំព្យូទ័រនេះអាចទទួលការដឹកបាន។ វាមិនចេញទៅដឹកទេ។"),
        QStringLiteral("Manage products, prices, and shops. This computer can receive a delivery. "
                       "It does not go out and make one.")));
    openBusiness_->setText(
        state_.pick(QStringLiteral("បើកអាជីវកម្ម"), QStringLiteral("Open a business")));
    listVehicle_->setText(state_.pick(QStringLiteral("ដាក់យាន"), QStringLiteral("List a vehicle")));
    businessesHeading_->setText(
        state_.pick(QStringLiteral("អាជីវកម្មរបស់ខ្ញុំ"), QStringLiteral("My businesses")));
    showBusinesses();
    deliveryHeading_->setText(
        state_.pick(QStringLiteral("ទទួលការដឹក"), QStringLiteral("Get a delivery")));
    deliverTo_->refresh(state_.pick(QStringLiteral("ដឹកទៅ"), QStringLiteral("Deliver to")),
                        state_.cityId, lang);
    // The same radius text serves as both the visible label and the slider's tooltip.
    const QString radius = _radiusText(lang, state_);
    radiusText_->setText(radius);
    radius_->setToolTip(radius);
    radius_->setAccessibleName(
        state_.pick(QStringLiteral("កាំស្វែងរក"), QStringLiteral("Search radius")));
    // While the user is dragging, the handle is left where it is so a notification cannot pull it
    // away from the pointer. The value is rounded to whole kilometres: 4.5 becomes 5 under
    // llround, because it rounds halves away from zero.
    if (!radius_->isSliderDown()) {
        const QSignalBlocker quiet(radius_);
        radius_->setValue(static_cast<int>(std::llround(state_.radiusKm)));
    }
    field_->setPlaceholderText(state_.pick(QStringLiteral("ស្វែងរកម្ហូប ឬភោជនីយដ្ឋាន"),
                                           QStringLiteral("Search dishes or kitchens")));
    field_->setAccessibleName(field_->placeholderText());
    // The leading icon is a button of the field's own: it speaks as "Search".
    searchIcon_->setText(state_.pick(QStringLiteral("ស្វែងរក"), QStringLiteral("Search")));
    searchIcon_->setToolTip(searchIcon_->text());
    kitchens_->refresh(load_, query_);
    shops_->setQuery(query_);
}

// Clears the business box and fills it again from state_.businesses: a "no businesses" label when
// the list is empty, otherwise one card per listing with its name, kind and an "Add item" button.
void DeskHome::showBusinesses() {
    // takeAt(0) drains the layout until it returns null. Each widget is hidden and unparented at
    // once so it leaves the screen immediately. deleteLater then defers the actual destruction to
    // the event loop, so a card whose signal led here is not destroyed while still inside its
    // handler.
    while (QLayoutItem* item = businesses_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    QWidget* box = businesses_->parentWidget();
    if (state_.businesses.empty()) {
        auto* none = new QLabel(
            state_.pick(QStringLiteral("មិនទាន់មានអាជីវកម្ម។"), QStringLiteral("No businesses yet.")),
            box);
        none->setObjectName(QStringLiteral("no_businesses"));
        businesses_->addWidget(none);
        return;
    }
    for (const BusinessListing& b : state_.businesses) {
        auto* card = new QFrame(box);
        // Each card's object name carries the business id, such as "business_" followed by the id.
        card->setObjectName(QStringLiteral("business_") + b.id);
        card->setProperty("card", true);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 10, 12, 10);
        auto* words = new QVBoxLayout;
        auto* name = new QLabel(b.name, card);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        words->addWidget(name);
        words->addWidget(new QLabel(b.kind, card));
        row->addLayout(words, 1);
        auto* add = new QPushButton(
            state_.pick(QStringLiteral("បន្ថែមទំនិញ"), QStringLiteral("Add item")), card);
        add->setObjectName(QStringLiteral("add_item"));
        add->setFlat(true);
        add->setStyleSheet(QStringLiteral("color: %1;").arg(MivoTheme::primary.name()));
        // The id is copied so the click handler does not refer into state_.businesses, which the
        // next rebuild may replace.
        const QString id = b.id;
        connect(add, &QPushButton::clicked, this,
                [this, id] { Routes::openShop(this, state_, id); });
        row->addWidget(add);
        businesses_->addWidget(card);
    }
}
