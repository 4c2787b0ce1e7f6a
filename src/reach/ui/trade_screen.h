#pragma once

#include "app/ui/page.h"

#include <map>

class CityMenu;
class MivoState;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class ShelfTile;

// Goods from any province, shipped to the buyer's: the provincial shelf, found
// by a search, then the user's own shop items.
class TradeScreen : public Page {
    Q_OBJECT

public:
    explicit TradeScreen(MivoState& state, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    MivoState& state_;
    QString buyerCityId_ = QStringLiteral("phnom_penh");
    bool shownOnce_ = false;
    QLabel* notice_;
    CityMenu* buyerMenu_;
    QLineEdit* search_;
    QVBoxLayout* tiles_;
    // By offer key; a tile keeps its quantity while its offer is there.
    std::map<QString, ShelfTile*> tileByKey_;
};
