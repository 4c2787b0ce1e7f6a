#pragma once

#include "app/ui/list_rebuild.h"
#include "l10n/app_localizations.h"

#include <QWidget>
#include <tuple>
#include <utility>
#include <vector>

class MarketSaleList;
class MivoState;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ScreenBar;
struct VehicleSale;

// The vehicles for sale within the chosen radius, filtered by kind; each can
// be bought (to the pay screen) or taken off the list.
class VehicleSaleScreen : public QWidget {
    Q_OBJECT

public:
    explicit VehicleSaleScreen(MivoState& state, QWidget* parent = nullptr);

private:
    void refresh();
    QWidget* saleCard(const VehicleSale& sale, QWidget* host);
    void buy(const VehicleSale& sale);
    // Off the list, and off the shared market first when it is there.
    void remove(const QString& saleId);

    MivoState& state_;
    // Empty: every kind.
    QString filter_;
    ScreenBar* bar_;
    QLabel* radius_;
    QLabel* notice_;
    QPushButton* sell_;
    std::vector<std::pair<QPushButton*, QString>> filters_;
    QVBoxLayout* cards_;
    MarketSaleList* market_;
    BuiltFrom<std::tuple<LocaleCode, Json, bool>> cardsFrom_;
};
