#pragma once

#include "market/kitchen.h"

#include <QWidget>
#include <vector>

class CheckoutSummary;
class MivoState;
class QLabel;
class QPushButton;
class QToolButton;
class ScreenBar;

// A kitchen's menu: add dishes to the cart; the cart shows beside the menu on a
// wide window and as a bar at the foot of a narrow one, both leading to the pay
// screen.
class RestaurantScreen : public QWidget {
    Q_OBJECT

public:
    // Windows at least this wide show the cart beside the menu.
    static constexpr int kWideWidth = 840;

    RestaurantScreen(MivoState& state, Kitchen kitchen, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct DishRow {
        const Dish* dish;
        QLabel* name;
        QLabel* detail;
        QPushButton* add;
        QWidget* counter;
        QToolButton* minus;
        QLabel* count;
        QToolButton* plus;
    };

    QWidget* dishCard(const Dish& dish, QWidget* host);
    void refresh();

    MivoState& state_;
    Kitchen kitchen_;
    ScreenBar* bar_;
    QToolButton* chat_;
    QLabel* line_;
    std::vector<DishRow> rows_;
    CheckoutSummary* summary_;
    QPushButton* cartBar_;
    QLabel* cartCount_;
    QLabel* cartOrder_;
};
