#pragma once

#include "home/catalog_load.h"

#include <QWidget>
#include <functional>

class CityMenu;
class KitchenList;
class MarketShopList;
class MivoState;
class QLabel;
class QAction;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

// The services desk: businesses, delivery city and radius, kitchen search, the
// service row and rail, the charter banner and the kitchens, in one column at
// most 840 wide. It shows the store afresh on every notification.
class DeskHome : public QWidget {
    Q_OBJECT

public:
    DeskHome(MivoState& state, QLineEdit* field, std::function<void(const QString&)> onQuery,
             std::function<void()> onReload, QWidget* parent = nullptr);

    // `query` is the field's text trimmed and lowercased.
    void refresh(const CatalogLoad& load, const QString& query);

private:
    void rebuild();
    void showBusinesses();

    MivoState& state_;
    QLineEdit* field_;
    QAction* searchIcon_;
    std::function<void(const QString&)> onQuery_;
    CatalogLoad load_;
    QString query_;

    QLabel* intro_;
    QPushButton* openBusiness_;
    QPushButton* listVehicle_;
    QLabel* businessesHeading_;
    QVBoxLayout* businesses_;
    QLabel* deliveryHeading_;
    CityMenu* deliverTo_;
    QLabel* radiusText_;
    QSlider* radius_;
    KitchenList* kitchens_;
    MarketShopList* shops_;
};
