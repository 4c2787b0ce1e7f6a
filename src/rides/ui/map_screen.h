#pragma once

#include "rides/gap.h"
#include "rides/trip_fix.h"

#include <QWidget>
#include <optional>

class CityMenu;
class GapPainter;
class MivoState;
class QLabel;
class QPushButton;
class ScreenBar;
class Stat;

// How far apart two people in two cities are: straight across, on foot and by
// road, drawn on a small map and written as text to copy and send. The walk and
// the drive are estimates until the service's routes answer.
class MapScreen : public QWidget {
    Q_OBJECT

public:
    explicit MapScreen(MivoState& state, QWidget* parent = nullptr);

    const QString& myCity() const { return myCity_; }
    const QString& theirCity() const { return theirCity_; }
    const std::optional<Gap>& gap() const { return gap_; }
    void setMyCity(const QString& id);
    void setTheirCity(const QString& id);
    // The five lines "Copy for them" puts on the clipboard.
    QString shareText() const;

signals:
    // A refresh's route requests finished, whether their answers were used or not.
    void routesSettled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TripFix positionOf(const QString& cityId) const;
    QString myName() const;
    QString cityName(const QString& cityId) const;
    // The estimate for the two cities, then the routes that may replace it.
    void refreshGap();
    void estimate();
    void askRoutes();
    void refresh();

    MivoState& state_;
    bool started_ = false;
    int generation_ = 0;
    QString myCity_;
    QString theirCity_;
    std::optional<Gap> gap_;

    ScreenBar* bar_;
    QLabel* intro_;
    CityMenu* mine_;
    CityMenu* theirs_;
    GapPainter* drawing_;
    Stat* crow_;
    Stat* walk_;
    Stat* drive_;
    QLabel* note_;
    QPushButton* share_;
};
