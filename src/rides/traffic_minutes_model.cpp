/*
 * Shows the driving minutes of one trip on a screen. The first show starts the only request. _ask
 * waits for the minutes and hands them back only if the model still exists. _take shows them only
 * while the model is shown, and always signals answered.
 */
#include "rides/traffic_minutes_model.h"

TrafficMinutesModel::TrafficMinutesModel(TripFix from, TripFix to, Formatter format, QString token,
                                         QObject* parent)
    : QObject(parent)
    , from_(from)
    , to_(to)
    , format_(std::move(format))
    , token_(std::move(token)) {}

void TrafficMinutesModel::show() {
    shown_ = true;
    if (asked_)
        return;
    // Set before asking, so a later show never starts a second request, even while the first is
    // pending. A failed request is not retried.
    asked_ = true;
    _ask(QPointer<TrafficMinutesModel>(this), from_, to_, token_, baseUrl, limitMs);
}

void TrafficMinutesModel::hide() {
    shown_ = false;
}

// Static, and given a QPointer, so the coroutine can outlive the model without touching a deleted
// object.
QCoro::Task<> TrafficMinutesModel::_ask(QPointer<TrafficMinutesModel> self, TripFix from,
                                        TripFix to, QString token, QString baseUrl, int limitMs) {
    const auto minutes = co_await trafficMinutes(from, to, token, baseUrl, limitMs);
    if (self)
        self->_take(minutes);
}

void TrafficMinutesModel::_take(std::optional<std::int64_t> minutes) {
    // If the model was hidden when the answer came, the text is never set, even if it is shown
    // again later.
    if (minutes && shown_) {
        text_ = format_(*minutes);
        emit textChanged(text_);
    }
    emit answered();
}
