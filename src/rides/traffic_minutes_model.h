#pragma once

#include "identity/auth_api.h"
#include "rides/road_route.h"
#include "rides/trip_fix.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

// The travel-minutes line of a screen: asks for driving minutes once, when it
// first appears, and shows the formatted answer only if it is still on screen
// when the answer comes. Shows nothing without an answer.
class TrafficMinutesModel : public QObject {
    Q_OBJECT

public:
    using Formatter = std::function<QString(std::int64_t minutes)>;

    TrafficMinutesModel(TripFix from, TripFix to, Formatter format, QString token,
                        QObject* parent = nullptr);

    void show();
    void hide();
    bool shown() const { return shown_; }
    // Empty until an answer was shown.
    const QString& text() const { return text_; }

    // Where and how long to ask (tests point these at a local server).
    QString baseUrl = serviceBaseUrl();
    int limitMs = kRouteLimitMs;

signals:
    void textChanged(const QString& text);
    // The request finished, with or without minutes.
    void answered();

private:
    static QCoro::Task<> _ask(QPointer<TrafficMinutesModel> self, TripFix from, TripFix to,
                              QString token, QString baseUrl, int limitMs);
    void _take(std::optional<std::int64_t> minutes);

    TripFix from_;
    TripFix to_;
    Formatter format_;
    QString token_;
    QString text_;
    bool asked_ = false;
    bool shown_ = false;
};
