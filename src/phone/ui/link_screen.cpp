/*
 * Builds the mobile and internet page. Its widgets are created once in the constructor from the
 * static catalogues (host networks, mobile plans, home hotspots, fiber plans, populated towns),
 * and refresh() rewrites all their texts from the state and the current selections. Selections are
 * kept in members (plan_, lines_, hotspotCount_, fiberCount_, dataNet_, reads_) that chips,
 * quantity bars and the recheck button change before calling refresh. Booking actions put a
 * Booking into the shared state and open the pay route. refresh reaches catalogue entries by the
 * index order the constructor used, so widgets and entries stay paired only while the catalogues
 * keep that order.
 */
#include "phone/ui/link_screen.h"

#include "app/ui/flow_layout.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/screen_parts.h"
#include "app/ui/tile_button.h"
#include "home/ui/hero.h"
#include "home/ui/mivo_art.h"
#include "home/ui/routes.h"
#include "market/market_config.h"
#include "market/ui/qty_bar.h"
#include "model/state.h"
#include "pay/money.h"
#include "reach/host_net.h"
#include "reach/issued_lines.h"
#include "reach/link_plans.h"
#include "reach/town_link.h"
#include "reach/trade.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace SP = ScreenParts;

namespace {

// Upper bound on each quantity bar.
constexpr std::int64_t kMostUnits = 1000000;

// Two decimals and no grouping: 1234.5 gives "$1234.50".
QString dollars(double usd) {
    return QStringLiteral("$") + QString::number(usd, 'f', 2);
}

// The object name tells the three bars apart; onChange receives each new quantity.
QtyBar* quantityBar(MivoState& state, QWidget* parent, const char* id,
                    std::function<void(std::int64_t)> onChange) {
    auto* bar = new QtyBar(state, kMostUnits, std::move(onChange), parent);
    bar->setObjectName(QString::fromLatin1(id));
    return bar;
}

} // namespace

// The page title starts empty; refresh sets it in the current language.
LinkScreen::LinkScreen(MivoState& state, QWidget* parent)
    : Page(QString(), {}, parent)
    , state_(state) {
    setObjectName(QStringLiteral("link_screen"));
    hero_ = new Hero(MivoScene::fiber, QString(), this);
    addElement(hero_);
    auto* call = new MivoArt(MivoScene::call, 16, this);
    call->setFixedHeight(120);
    addElement(call);

    mobileHeading_ = SP::bold(this, QString(), 1.2);
    addElement(mobileHeading_);
    status_ = SP::bold(this, QStringLiteral("sim_on"));
    addElement(status_);
    // One card per host network in catalogue order; paces_ is filled in the same order, and
    // refresh fills it by index from net.paces.
    for (const HostNet& net : hostNets()) {
        QFrame* card = SP::card(this, QStringLiteral("pace_") + net.id);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 8, 14, 8);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        // The tile's three labels hold the network name, its measured pace and the data or live
        // mark.
        PaceTile tile{SP::bold(card), SP::line(card, QStringLiteral("pace_value")),
                      SP::bold(card, QStringLiteral("pace_mark"))};
        words->addWidget(tile.name);
        words->addWidget(tile.pace);
        row->addLayout(words, 1);
        tile.mark->setWordWrap(false);
        row->addWidget(tile.mark);
        paces_.push_back(tile);
        addElement(card);
    }
    recheck_ = SP::button(this, QStringLiteral("sim_recheck"), "outlined");
    connect(recheck_, &QPushButton::clicked, this, &LinkScreen::recheck);
    addElement(recheck_);
    auto* plans = new QWidget(this);
    auto* planFlow = new FlowLayout(plans, 6);
    for (const MobilePlan& p : mobilePlans()) {
        QPushButton* chip = SP::chip(plans, QStringLiteral("plan_") + p.id);
        // The id is copied so the lambda does not refer to the loop's element.
        const QString id = p.id;
        connect(chip, &QPushButton::clicked, this, [this, id] {
            plan_ = id;
            refresh();
        });
        planChips_.emplace_back(chip, id);
        planFlow->addWidget(chip);
    }
    addElement(plans);
    planLine_ = SP::line(this, QStringLiteral("plan_line"));
    addElement(planLine_);
    // Changing a quantity only stores the count and redraws; nothing is booked until a booking
    // button is pressed.
    addElement(quantityBar(state_, this, "sim_qty", [this](std::int64_t n) {
        lines_ = n;
        refresh();
    }));
    block_ = SP::line(this, QStringLiteral("sim_block"));
    addElement(block_);
    provision_ = SP::button(this, QStringLiteral("provision_line"), "main");
    connect(provision_, &QPushButton::clicked, this, &LinkScreen::provision);
    addElement(provision_);

    hotspotHeading_ = SP::bold(this, QString(), 1.2);
    addElement(hotspotHeading_);
    addElement(quantityBar(state_, this, "hotspot_qty", [this](std::int64_t n) {
        hotspotCount_ = n;
        refresh();
    }));
    // Each tile books its hotspot kind at the current hotspot count.
    for (const HomeHotspot& h : homeHotspots()) {
        auto* tile = new TileButton(QStringLiteral("hotspot_") + h.id, this);
        const QString id = h.id;
        connect(tile, &TileButton::clicked, this, [this, id] { bookHotspot(id); });
        hotspots_.push_back(tile);
        addElement(tile);
    }

    fiberHeading_ = SP::bold(this, QString(), 1.2);
    addElement(fiberHeading_);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("fiber_search"));
    search_->setClearButtonEnabled(true);
    // Each keystroke refilters the fiber tiles through refresh.
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    addElement(search_);
    addElement(quantityBar(state_, this, "fiber_qty", [this](std::int64_t n) {
        fiberCount_ = n;
        refresh();
    }));
    fiberCountText_ = SP::line(this, QStringLiteral("fiber_count"));
    addElement(fiberCountText_);
    for (const FiberPlan& f : fiberPlans()) {
        auto* tile = new TileButton(QStringLiteral("fiber_") + f.id, this);
        const QString id = f.id;
        connect(tile, &TileButton::clicked, this, [this, id] { bookFiber(id); });
        fibers_.push_back(tile);
        addElement(tile);
    }

    coverage_ = new QToolButton(this);
    coverage_->setObjectName(QStringLiteral("coverage"));
    coverage_->setCheckable(true);
    coverage_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    coverage_->setArrowType(Qt::RightArrow);
    coverage_->setAutoRaise(true);
    addElement(coverage_);
    towns_ = new QWidget(this);
    towns_->setObjectName(QStringLiteral("coverage_towns"));
    auto* grid = new QGridLayout(towns_);
    grid->setContentsMargins(24, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    grid->setColumnStretch(2, 1);
    int at = 0;
    // Only the number of towns matters here; refresh fills the labels by index from the same list.
    for (const TownLink& t : populatedTowns()) {
        Q_UNUSED(t);
        auto* name = new QLabel(towns_);
        auto* speed = new QLabel(towns_);
        grid->addWidget(name, at, 0);
        grid->addWidget(speed, at, 1);
        townTexts_.emplace_back(name, speed);
        ++at;
    }
    // The town list starts hidden and opens with the coverage toggle.
    towns_->hide();
    addElement(towns_);
    connect(coverage_, &QToolButton::toggled, this, [this](bool open) {
        coverage_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        towns_->setVisible(open);
    });

    // Any state change first re-follows the city, then redraws.
    MivoScope::watch(this, state_, [this] {
        follow();
        refresh();
    });
    // Called once here so every text exists before the first state change.
    follow();
    refresh();
}

void LinkScreen::follow() {
    // Nothing is recomputed while the city is unchanged and a data network is already chosen; a
    // new city chooses again, with the previous choice passed as a hint.
    if (state_.cityId == city_ && dataNet_)
        return;
    city_ = state_.cityId;
    dataNet_ = multiNet(city_, dataNet_.value_or(QString()), reads_).dataNetId;
}

void LinkScreen::recheck() {
    // Raising reads_ asks multiNet for another reading, with the current data network passed in.
    ++reads_;
    dataNet_ = multiNet(state_.cityId, dataNet_.value_or(QString()), reads_).dataNetId;
    refresh();
}

void LinkScreen::refresh() {
    const LocaleCode lang = state_.lang();
    const auto say = [lang](const char* km, const char* en) {
        return pick(lang, QString::fromUtf8(km), QString::fromUtf8(en));
    };
    const QString dot = QStringLiteral(" · ");
    setTitle(say("ទូរស័ព្ទ និងបណ្តាញ", "Mobile and internet"));
    hero_->setCaption(say("Mivo ផ្តល់ស៊ីម។ សំឡេងឥតគិតថ្លៃលើតំណផ្ទាល់រវាងឧបករណ៍។ "
                          "បណ្តាញទាំងបួននៅផ្ទាល់។ ទិន្នន័យប្រើបណ្តាញលឿនបំផុត។",
                          "Mivo provisions the SIM. Voice is free on the direct peer-to-peer link. "
                          "All four networks stay live. Data uses the fastest."));

    mobileHeading_->setText(say("ខ្សែទូរស័ព្ទ", "Mobile line"));
    // provision calls multiNet with these same arguments, so the network it books is the one shown
    // here.
    const MultiNet net = multiNet(state_.cityId, dataNet_.value_or(QString()), reads_);
    const HostNet* data = hostNet(net.dataNetId);
    const QString live = QString::number(hostNets().size());
    // An unknown data network falls back to its id; the Khmer branch ends with Khmer punctuation.
    status_->setText(lang == LocaleCode::km
                         ? live + QStringLiteral(" បណ្តាញផ្ទាល់។ ទិន្នន័យនៅលើ ") +
                               (data ? data->nameKm : net.dataNetId) + QStringLiteral("។")
                         : live + QStringLiteral(" networks live. Data is on ") +
                               (data ? data->nameEn : net.dataNetId) + QStringLiteral("."));
    // Bounded by both sizes, so if the pace list and the cards differ in length the extra cards
    // keep their old text.
    for (std::size_t i = 0; i < paces_.size() && i < net.paces.size(); ++i) {
        const HostNet* n = hostNet(net.paces[i].netId);
        paces_[i].name->setText(n ? pick(lang, n->nameKm, n->nameEn) : net.paces[i].netId);
        // The pace is rounded to whole Mbps.
        paces_[i].pace->setText(QString::number(std::llround(net.paces[i].pace)) +
                                QStringLiteral(" Mbps"));
        paces_[i].mark->setText(net.paces[i].netId == net.dataNetId ? say("ទិន្នន័យ", "Data")
                                                                    : say("ផ្ទាល់", "Live"));
    }
    recheck_->setText(say("វាស់ម្តងទៀត", "Read the networks again"));
    for (const auto& [chip, id] : planChips_) {
        const MobilePlan* p = mobilePlan(id);
        chip->setText(pick(lang, p->nameKm, p->nameEn) + dot + dollars(p->usd));
        chip->setChecked(id == plan_);
    }
    const MobilePlan* plan = mobilePlan(plan_);
    // A plan with gb of 0 is shown as unmetered, and voice always shows as zero dollars.
    planLine_->setText(say("សំឡេង ", "Voice ") + moneyUsd(0) + dot +
                       (plan->gb == 0 ? say("ទិន្នន័យមិនកំណត់", "unmetered data")
                                      : QString::number(plan->gb) + QStringLiteral(" GB")));
    // The block line shows the first and last issued line and their count; the provision button
    // shows the total price.
    const IssuedLines issued = issueLines(lines_, plan_, plan->usd);
    block_->setText(issued.first + QStringLiteral(" → ") + issued.last + dot +
                    QString::number(issued.count));
    provision_->setText(say("ផ្តល់ខ្សែ", "Provision") + dot + moneyUsd(issued.usd));

    hotspotHeading_->setText(say("ហតស្ប៉ត 5G+ សម្រាប់ផ្ទះ", "5G+ hotspots for home"));
    for (std::size_t i = 0; i < hotspots_.size(); ++i) {
        const HomeHotspot& h = homeHotspots()[i];
        hotspots_[i]->setTexts(pick(lang, h.nameKm, h.nameEn),
                               QStringLiteral("5G+") + dot + dollars(h.usd),
                               dollars(bulkUsd(hotspotCount_, h.usd)));
    }

    fiberHeading_->setText(
        say("ខ្សែកាប ១០ ជីកា គ្រប់ទីប្រជាជន", "10 Gbps fiber and cable, every populated center"));
    search_->setPlaceholderText(say("ស្វែងរកប្រតិបត្តិករ", "Search operators"));
    search_->setAccessibleName(search_->placeholderText());
    // The query is trimmed and lowercased and matched as a substring of either name; an empty
    // query shows every tile.
    const QString query = search_->text().trimmed().toLower();
    int shown = 0;
    for (std::size_t i = 0; i < fibers_.size(); ++i) {
        const FiberPlan& f = fiberPlans()[i];
        const bool match = query.isEmpty() || f.nameEn.toLower().contains(query) ||
                           f.nameKm.toLower().contains(query);
        fibers_[i]->setVisible(match);
        if (!match)
            continue;
        // Only visible tiles are counted and relabeled; hidden ones keep their previous texts.
        ++shown;
        fibers_[i]->setTexts(
            pick(lang, f.nameKm, f.nameEn),
            QString::number(f.gbps) + QStringLiteral(" Gbps · ") +
                (f.medium == Medium::cable ? say("ខ្សែកាប", "Cable") : say("អុបទិក", "Fiber")) + dot +
                dollars(f.usd),
            dollars(bulkUsd(fiberCount_, f.usd)));
    }
    fiberCountText_->setText(QString::number(shown) + say(" ប្រភេទ", " kinds"));

    const std::vector<TownLink> towns = populatedTowns();
    // The coverage heading gives the town count only when populatedSaturated() holds, and a plain
    // label otherwise.
    coverage_->setText(populatedSaturated() ? QString::number(towns.size()) +
                                                  say(" ទីប្រជាជន · 10 Gbps · 5G+",
                                                      " populated centers · 10 Gbps · 5G+")
                                            : say("គ្របដណ្តប់", "Coverage"));
    coverage_->setAccessibleName(coverage_->text());
    for (std::size_t i = 0; i < townTexts_.size() && i < towns.size(); ++i) {
        const City& c = MarketConfig::cambodia().city(towns[i].cityId);
        townTexts_[i].first->setText(pick(lang, c.nameKm, c.nameEn));
        townTexts_[i].second->setText(QString::number(towns[i].gbps) + QStringLiteral(" Gbps · ") +
                                      towns[i].mobile);
    }
}

void LinkScreen::provision() {
    // Recomputed from the same inputs as refresh, so the booked network and line block match what
    // the screen showed.
    const MultiNet net = multiNet(state_.cityId, dataNet_.value_or(QString()), reads_);
    const HostNet* data = hostNet(net.dataNetId);
    const MobilePlan* plan = mobilePlan(plan_);
    const IssuedLines issued = issueLines(lines_, plan_, plan->usd);
    // The detail reads "mvno:<plan>:multi:<network> <first>..<last> x<count>".
    book(state_.pick(plan->nameKm, plan->nameEn) + QStringLiteral(" · ") +
             (data ? state_.pick(data->nameKm, data->nameEn) : net.dataNetId),
         issued.usd,
         QStringLiteral("mvno:") + plan_ + QStringLiteral(":multi:") + net.dataNetId +
             QLatin1Char(' ') + issued.first + QStringLiteral("..") + issued.last +
             QStringLiteral(" x") + QString::number(issued.count));
}

void LinkScreen::bookHotspot(const QString& id) {
    // Books once for each catalogue entry carrying this id, at the current hotspot count and its
    // bulk price.
    for (const HomeHotspot& h : homeHotspots())
        if (h.id == id)
            book(state_.pick(h.nameKm, h.nameEn) + QStringLiteral(" × ") +
                     QString::number(hotspotCount_),
                 bulkUsd(hotspotCount_, h.usd),
                 QStringLiteral("hotspot:") + id + QStringLiteral(" x") +
                     QString::number(hotspotCount_));
}

void LinkScreen::bookFiber(const QString& id) {
    // Same as bookHotspot, for fiber plans at the current fiber count.
    for (const FiberPlan& f : fiberPlans())
        if (f.id == id)
            book(state_.pick(f.nameKm, f.nameEn) + QStringLiteral(" × ") +
                     QString::number(fiberCount_),
                 bulkUsd(fiberCount_, f.usd),
                 QStringLiteral("fiber:") + id + QStringLiteral(" x") +
                     QString::number(fiberCount_));
}

// Every booking from this screen is goods; it is stored in the shared state before the pay route
// opens, which is where the pay screen reads it.
void LinkScreen::book(const QString& title, double usd, const QString& detail) {
    Booking booking;
    booking.kind = BookKind::goods;
    booking.title = title;
    booking.amountUsd = usd;
    booking.detail = detail;
    state_.setBooking(booking);
    Routes::openPay(this, state_);
}
