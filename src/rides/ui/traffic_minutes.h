#pragma once

#include "rides/traffic_minutes_model.h"

#include <QLabel>
#include <cstdint>
#include <functional>
#include <optional>

class MivoState;

// The travel-minutes line: asks the service for the driving minutes from one
// point to another when it first shows, and writes the answer in the store's
// language; hidden until an answer came.
class TrafficMinutes : public QLabel {
    Q_OBJECT

public:
    using Words = std::function<QString(std::int64_t minutes)>;

    TrafficMinutes(MivoState& state, TripFix from, TripFix to, Words words,
                   QWidget* parent = nullptr);

    TrafficMinutesModel& model() { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    TrafficMinutesModel* model_;
    Words words_;
    std::optional<std::int64_t> minutes_;
};
