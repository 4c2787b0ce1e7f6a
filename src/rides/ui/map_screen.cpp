/*
 * Shows how far the user's city is from a second chosen city. On the first show it picks the pair
 * and computes a straight-line estimate at once. After the first frame it asks the route service
 * for a walking route and then a driving route. Changing either city re-estimates and asks again.
 * A generation counter, bumped by every estimate, lets a late route answer for an older pair be
 * dropped. refresh() rewrites the labels from the store's language on each store change, but fills
 * in the map and the figures only after the first show.
 */
#include "rides/ui/map_screen.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/screen_bar.h"
#include "app/ui/scroll_column.h"
#include "app/ui/snack.h"
#include "home/ui/stat.h"
#include "market/market_config.h"
#include "model/state.h"
#include "rides/map_text.h"
#include "rides/road_route.h"
#include "rides/ui/city_menu.h"
#include "rides/ui/gap_painter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// City ids used to choose the default second city on the first show.
const QString kPhnomPenh = QStringLiteral("phnom_penh");
const QString kSiemReap = QStringLiteral("siem_reap");

} // namespace

MapScreen::MapScreen(MivoState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setObjectName(QStringLiteral("map_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    bar_ = new ScreenBar(this);
    outer->addWidget(bar_);
    // Children are parented to the widget that owns the returned column layout, not to this
    // screen.
    QVBoxLayout* column = addScrollColumn(this, outer, 720);
    QWidget* host = column->parentWidget();
    column->setSpacing(12);
    intro_ = new QLabel(host);
    intro_->setObjectName(QStringLiteral("map_intro"));
    intro_->setWordWrap(true);
    column->addWidget(intro_);
    // Both menus start empty, and refresh() supplies their caption, selected city and language;
    // picking a city calls setMyCity or setTheirCity.
    mine_ = new CityMenu(
        QString(), QString(), state_.lang(), [this](const QString& id) { setMyCity(id); }, 92,
        host);
    mine_->setObjectName(QStringLiteral("map_mine"));
    theirs_ = new CityMenu(
        QString(), QString(), state_.lang(), [this](const QString& id) { setTheirCity(id); }, 92,
        host);
    theirs_->setObjectName(QStringLiteral("map_theirs"));
    column->addWidget(mine_);
    column->addWidget(theirs_);
    drawing_ = new GapPainter(host);
    column->addWidget(drawing_);
    crow_ = new Stat(QString(), QString(), host);
    crow_->setObjectName(QStringLiteral("map_crow"));
    walk_ = new Stat(QString(), QString(), host);
    walk_->setObjectName(QStringLiteral("map_walk"));
    drive_ = new Stat(QString(), QString(), host);
    drive_->setObjectName(QStringLiteral("map_drive"));
    for (Stat* s : {crow_, walk_, drive_})
        column->addWidget(s);
    note_ = new QLabel(host);
    note_->setObjectName(QStringLiteral("map_note"));
    note_->setWordWrap(true);
    column->addWidget(note_);
    share_ = new QPushButton(host);
    share_->setObjectName(QStringLiteral("map_share"));
    share_->setProperty("role", QStringLiteral("main"));
    // The text goes to the system clipboard first, then a snack confirms it in the current
    // language.
    connect(share_, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(shareText());
        showSnack(this,
                  state_.pick(QStringLiteral("បានចម្លងចម្ងាយ"), QStringLiteral("Distance copied")));
    });
    column->addWidget(share_, 0, Qt::AlignLeft);
    column->addStretch();

    // Every store change reruns refresh(), so all texts follow a language switch.
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void MapScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show picks the cities; later shows keep the user's choice and the current
    // gap.
    if (started_)
        return;
    // started_ has to be true before estimate(), because the refresh() inside it draws nothing
    // until then.
    started_ = true;
    myCity_ = state_.cityId;
    // The second city is Siem Reap, or Phnom Penh when the user is already in Siem Reap, so the
    // first pair is never one city twice.
    theirCity_ = myCity_ == kSiemReap ? kPhnomPenh : kSiemReap;
    estimate();
    // The routes are asked for once the first frame is on screen.
    QTimer::singleShot(0, this, [this] { askRoutes(); });
}

void MapScreen::setMyCity(const QString& id) {
    myCity_ = id;
    gap_.reset();
    refreshGap();
}

void MapScreen::setTheirCity(const QString& id) {
    theirCity_ = id;
    gap_.reset();
    refreshGap();
}

TripFix MapScreen::positionOf(const QString& cityId) const {
    // The user's own city uses the device fix, or kDefaultFix when there is none. Any other city
    // uses its configured centre. If both menus name the user's city, both points are the same
    // fix.
    if (cityId == state_.cityId)
        return state_.fix.value_or(kDefaultFix);
    return MarketConfig::cambodia().city(cityId).centre();
}

QString MapScreen::myName() const {
    // A non-empty signed-in display name wins; otherwise a localized "You" is used.
    if (state_.session && !state_.session->displayName.isEmpty())
        return state_.session->displayName;
    return state_.pick(QStringLiteral("អ្នក"), QStringLiteral("You"));
}

QString MapScreen::cityName(const QString& cityId) const {
    return MarketConfig::cambodia().city(cityId).nameFor(state_.locale);
}

void MapScreen::refreshGap() {
    estimate();
    askRoutes();
}

void MapScreen::estimate() {
    const TripFix a = positionOf(myCity_);
    const TripFix b = positionOf(theirCity_);
    gap_ = gapBetween(a.lat, a.lng, b.lat, b.lng);
    // Bumping the generation invalidates any route coroutine still running for the previous pair.
    ++generation_;
    refresh();
}

void MapScreen::askRoutes() {
    const TripFix a = positionOf(myCity_);
    const TripFix b = positionOf(theirCity_);
    // The generation is captured by value here and compared after each await.
    const int g = generation_;
    const QString token =
        state_.session && state_.session->token ? *state_.session->token : QString();
    // The coroutine takes every input by value because it outlives this call; the QPointer becomes
    // null if the screen is destroyed during an await.
    [](QPointer<MapScreen> self, int g, TripFix a, TripFix b, QString token,
       QString baseUrl) -> QCoro::Task<> {
        // The walk is awaited before the drive. A city change between the two calls drops both
        // answers.
        const auto walk = co_await roadRoute(a, b, token, QStringLiteral("WALK"), baseUrl);
        if (!self || self->generation_ != g)
            co_return;
        const auto drive = co_await roadRoute(a, b, token, QStringLiteral("DRIVE"), baseUrl);
        if (!self || self->generation_ != g)
            co_return;
        // Routes replace the estimate only while the screen is visible and a gap exists;
        // routesSettled is emitted either way.
        if (self->isVisible() && self->gap_) {
            self->gap_ = gapWithRoutes(*self->gap_, drive, walk);
            self->refresh();
        }
        // This is reached only when the generation still matches. A stale request returns earlier
        // and emits nothing.
        emit self->routesSettled();
    }(QPointer<MapScreen>(this), g, a, b, token, state_.api.baseUrl());
}

QString MapScreen::shareText() const {
    // Before the first estimate, the text is built from a default Gap.
    const Gap gap = gap_.value_or(Gap{});
    return mapShareText(state_.lang(), myName(), cityName(myCity_), cityName(theirCity_), gap);
}

void MapScreen::refresh() {
    const LocaleCode lang = state_.lang();
    bar_->setTitle(state_.pick(QStringLiteral("ផែនទី"), QStringLiteral("Map")));
    intro_->setText(state_.pick(QStringLiteral("មនុស្សពីរនាក់ លើផែនទីតែមួយ។ ចម្ងាយត្រង់ ដើរ និងបើក។"),
                                QStringLiteral("Two people, one map. Straight across, on foot, and "
                                               "by road.")));
    mine_->refresh(state_.pick(QStringLiteral("ខ្ញុំនៅ"), QStringLiteral("I am in")), myCity_, lang);
    theirs_->refresh(state_.pick(QStringLiteral("គេនៅ"), QStringLiteral("They are in")), theirCity_,
                     lang);
    crow_->setLabel(state_.pick(QStringLiteral("ចម្ងាយត្រង់"), QStringLiteral("As the crow flies")));
    walk_->setLabel(state_.pick(QStringLiteral("ដើរ"), QStringLiteral("Walking")));
    drive_->setLabel(state_.pick(QStringLiteral("បើក"), QStringLiteral("Driving")));
    share_->setText(state_.pick(QStringLiteral("ចម្លងឱ្យគេ"), QStringLiteral("Copy for them")));
    // Before the first show no cities are chosen, so only the texts are set.
    if (!started_)
        return;
    // The second pin is labelled with the city's name, not a person's name.
    drawing_->setScene(positionOf(myCity_), positionOf(theirCity_), myName(), cityName(theirCity_));
    const Gap gap = gap_.value_or(Gap{});
    crow_->setValue(gapFigure(lang, gap.crow));
    walk_->setValue(gapFigure(lang, gap.walk));
    drive_->setValue(gapFigure(lang, gap.drive));
    // The note depends only on whether the drive was routed.
    note_->setText(gap.drive.routed
                       ? state_.pick(QStringLiteral("ការដើរ និងការបើកមកពីផ្លូវផ្ទាល់។"),
                                     QStringLiteral("The walk and the drive are a live route."))
                       : state_.pick(QStringLiteral("ការដើរ និងការបើកជាការប៉ាន់។ ចម្ងាយត្រង់គឺចម្ងាយពិត។"),
                                     QStringLiteral("The walk and the drive are estimates. The "
                                                    "straight line is exact.")));
}
