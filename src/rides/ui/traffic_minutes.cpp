/*
 * Shows the travel minutes that a TrafficMinutesModel fetches. The model hands each count to the
 * formatter given here, and the label keeps it. The label rewrites its text whenever the model's
 * text or the store changes. The model is told to show and hide along with the label.
 */
#include "rides/ui/traffic_minutes.h"

#include "app/ui/mivo_scope.h"
#include "model/state.h"

TrafficMinutes::TrafficMinutes(MivoState& state, TripFix from, TripFix to, Words words,
                               QWidget* parent)
    : QLabel(parent)
    , words_(std::move(words)) {
    setObjectName(QStringLiteral("traffic_minutes"));
    setWordWrap(true);
    const QString token = state.session && state.session->token ? *state.session->token : QString();
    model_ = new TrafficMinutesModel(
        from, to,
        [this](std::int64_t minutes) {
            // The model's formatter is where the count is caught, so a later store change can
            // reword the kept count.
            minutes_ = minutes;
            return words_(minutes);
        },
        token, this);
    model_->baseUrl = state.api.baseUrl();
    connect(model_, &TrafficMinutesModel::textChanged, this, [this] { refresh(); });
    MivoScope::watch(this, state, [this] { refresh(); });
    refresh();
}

void TrafficMinutes::refresh() {
    setText(minutes_ ? words_(*minutes_) : QString());
    // A zero maximum height collapses the label until a count has arrived.
    setMaximumHeight(minutes_ ? QWIDGETSIZE_MAX : 0);
}

void TrafficMinutes::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    model_->show();
}

void TrafficMinutes::hideEvent(QHideEvent* event) {
    QLabel::hideEvent(event);
    model_->hide();
}
