#pragma once

#include "l10n/app_localizations.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;

// A labelled drop-down of the market's cities in table order, named in the
// given language; its values are the city ids.
class CityMenu : public QWidget {
    Q_OBJECT

public:
    CityMenu(const QString& label, const QString& cityId, LocaleCode lang,
             std::function<void(const QString&)> onChange, int labelWidth = 92,
             QWidget* parent = nullptr);

    // Shows new texts and the chosen city without calling the change action.
    void refresh(const QString& label, const QString& cityId, LocaleCode lang);
    QComboBox* combo() const { return combo_; }

private:
    QLabel* label_;
    QComboBox* combo_;
    std::function<void(const QString&)> onChange_;
};
