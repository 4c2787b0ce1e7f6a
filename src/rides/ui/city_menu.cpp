/*
 * Builds a row with a label and a combo box listing the market's cities, each item carrying its
 * city id as data. refresh rewrites the label and the city names while the combo's signals are
 * blocked, then selects cityId. Only a choice made by the user calls onChange, with the chosen id.
 */
#include "rides/ui/city_menu.h"

#include "market/market_config.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

CityMenu::CityMenu(const QString& label, const QString& cityId, LocaleCode lang,
                   std::function<void(const QString&)> onChange, int labelWidth, QWidget* parent)
    : QWidget(parent)
    , onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("city_menu"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(this);
    label_->setFixedWidth(labelWidth);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("city_menu_combo"));
    combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label_->setBuddy(combo_);
    layout->addWidget(label_);
    layout->addWidget(combo_, 1);
    refresh(label, cityId, lang);
    // activated fires only on a user's choice, so refresh's setCurrentIndex never calls the change
    // action.
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (onChange_)
            onChange_(combo_->itemData(index).toString());
    });
}

void CityMenu::refresh(const QString& label, const QString& cityId, LocaleCode lang) {
    label_->setText(label);
    const QSignalBlocker quiet(combo_);
    const QString code = lang == LocaleCode::km ? QStringLiteral("km") : QStringLiteral("en");
    const auto& cities = MarketConfig::cambodia().cities;
    // Items are rebuilt only when their count differs from the city table. Otherwise the names are
    // replaced in place, so a language change keeps the current selection.
    if (combo_->count() != static_cast<int>(cities.size())) {
        combo_->clear();
        for (const City& c : cities)
            combo_->addItem(c.nameFor(code), c.id);
    } else {
        for (int i = 0; i < combo_->count(); ++i)
            combo_->setItemText(i, cities[static_cast<std::size_t>(i)].nameFor(code));
    }
    // findData gives -1 for an id that is not in the list, and the combo then shows no city.
    combo_->setCurrentIndex(combo_->findData(cityId));
}
