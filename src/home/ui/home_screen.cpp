/*
 * Owns the search field and the kitchen catalog's load, and hands both to DeskHome to draw. reload
 * bumps a generation counter, redraws with an empty load and starts a coroutine. When the
 * coroutine finishes, finishLoad keeps its result only if no newer reload has started, then
 * redraws and emits loadFinished. Search changes redraw with the current load and do not reload.
 */
#include "home/ui/home_screen.h"

#include "home/ui/desk_home.h"

#include <QLineEdit>
#include <QVBoxLayout>

HomeScreen::HomeScreen(MivoState& state, std::chrono::milliseconds loadDelay, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , loadDelay_(loadDelay) {
    setObjectName(QStringLiteral("home_screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(this);
    desk_ = new DeskHome(
        state_, search_, [this](const QString&) { desk_->refresh(load_, query()); },
        [this] { reload(); }, this);
    layout->addWidget(desk_);
    reload();
}

QString HomeScreen::query() const {
    return search_->text().trimmed().toLower();
}

void HomeScreen::reload() {
    // The generation ties this load to its result; any later reload makes this result stale.
    const int generation = ++generation_;
    load_ = CatalogLoad{};
    desk_->refresh(load_, query());
    _load(QPointer<HomeScreen>(this), generation, loadDelay_);
}

// Static and holding only a QPointer, so the screen may be destroyed while the load is waiting.
// Any exception from Catalog::load becomes the failed phase.
QCoro::Task<> HomeScreen::_load(QPointer<HomeScreen> self, int generation,
                                std::chrono::milliseconds delay) {
    CatalogLoad done;
    try {
        done.kitchens = co_await Catalog::load(delay);
        done.phase = CatalogLoad::Phase::loaded;
    } catch (...) {
        done.phase = CatalogLoad::Phase::failed;
    }
    // A null pointer means the screen is gone, so the result is dropped.
    if (self)
        self->finishLoad(generation, std::move(done));
}

void HomeScreen::finishLoad(int generation, CatalogLoad load) {
    // A newer reload started after this load began, so this result is ignored.
    if (generation != generation_)
        return;
    load_ = std::move(load);
    desk_->refresh(load_, query());
    emit loadFinished();
}
