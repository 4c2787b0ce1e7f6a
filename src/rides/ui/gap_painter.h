#pragma once

#include "rides/trip_fix.h"

#include <QWidget>

// The two-person map: water, a land panel with the Tonle Sap, a faint grid, the
// straight, walking and driving legs from my pin to theirs, the two named pins
// and a scale bar, all in the frame around both points.
class GapPainter : public QWidget {
    Q_OBJECT

public:
    explicit GapPainter(QWidget* parent = nullptr);

    // Redraws only when a position or a name changed.
    void setScene(TripFix mine, TripFix theirs, const QString& myName, const QString& theirName);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TripFix mine_;
    TripFix theirs_;
    QString myName_;
    QString theirName_;
    bool set_ = false;
};
