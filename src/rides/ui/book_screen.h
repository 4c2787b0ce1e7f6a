#pragma once

#include "model/records.h"

#include <QWidget>

class AutoTrip;
class MivoState;
class QLabel;
class QPushButton;
class ScreenBar;

// Booking a ride, a rental, a parcel or goods: what the service is, then its
// offers. A ride can be narrowed to one vehicle kind ("motorcycle"); that
// screen offers the way back to every ride.
class BookScreen : public QWidget {
    Q_OBJECT

public:
    BookScreen(MivoState& state, BookKind kind, const QString& vehicle = {},
               QWidget* parent = nullptr);

    BookKind kind() const { return kind_; }
    const QString& vehicle() const { return vehicle_; }
    // The ride or parcel offers; none for rentals and goods.
    AutoTrip* trip() const { return trip_; }

private:
    void refresh();
    void book(const Booking& booking);

    MivoState& state_;
    BookKind kind_;
    QString vehicle_;
    ScreenBar* bar_;
    QLabel* radius_;
    QLabel* body_;
    QLabel* empty_ = nullptr;
    QPushButton* otherRides_ = nullptr;
    AutoTrip* trip_ = nullptr;
};
