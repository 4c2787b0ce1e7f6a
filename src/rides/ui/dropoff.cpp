/*
 * Shows the drop-off city combo box with a caption under it, and keeps cityId_ in step with both
 * the user's choice and setCity. A user's choice updates cityId_ before calling onChange. setCity
 * and store changes only redraw the widget. refresh rebuilds the names in the store's language
 * with the combo's signals blocked.
 */
#include "rides/ui/dropoff.h"

#include "app/ui/mivo_scope.h"
#include "market/market_config.h"
#include "model/state.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

Dropoff::Dropoff(MivoState& state, const QString& cityId,
                 std::function<void(const QString&)> onChange, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , cityId_(cityId)
    , onChange_(std::move(onChange)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("dropoff"));
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("dropoff_caption"));
    layout->addWidget(combo_);
    layout->addWidget(caption_);
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        const QString id = combo_->itemData(index).toString();
        // An empty id or the city already chosen is ignored, so onChange runs only for a real
        // change.
        if (id.isEmpty() || id == cityId_)
            return;
        // cityId_ is stored before onChange runs, so a callback that calls setCity with the same
        // id finds it already current.
        cityId_ = id;
        if (onChange_)
            onChange_(id);
    });
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void Dropoff::setCity(const QString& cityId) {
    cityId_ = cityId;
    refresh();
}

void Dropoff::refresh() {
    const QSignalBlocker quiet(combo_);
    const QString code =
        state_.lang() == LocaleCode::km ? QStringLiteral("km") : QStringLiteral("en");
    const auto& cities = MarketConfig::cambodia().cities;
    // Same rule as the city menu: rebuild only on a count mismatch, otherwise rename in place so
    // the selection survives.
    if (combo_->count() != int(cities.size())) {
        combo_->clear();
        for (const City& c : cities)
            combo_->addItem(c.nameFor(code), c.id);
    } else {
        for (int i = 0; i < combo_->count(); ++i)
            combo_->setItemText(i, cities[std::size_t(i)].nameFor(code));
    }
    combo_->setCurrentIndex(combo_->findData(cityId_));
    caption_->setText(state_.pick(QStringLiteral("ទម្លាក់"), QStringLiteral("Drop off")));
    // The accessible name follows the caption, so it switches language along with the caption.
    combo_->setAccessibleName(caption_->text());
}
