#pragma once

#include "pay/payment_rail.h"

#include <QDateTime>
#include <QString>
#include <stdexcept>

// The text behind the payment code the pay screen shows.
struct PayPayload {
    QString text;
};

// Why no payment code could be built: "invalid_amount", "stripe_unconfigured"
// or "failed".
class QrException : public std::runtime_error {
public:
    explicit QrException(QString code)
        : std::runtime_error(code.toStdString())
        , code_(std::move(code)) {}
    const QString& code() const { return code_; }

private:
    QString code_;
};

// Builds the payment text for a rail: KHQR for the bank rails, a short
// pipe-separated text for cash and generic scanners. Card rails have no
// on-device payload.
class QrFactory {
public:
    static PayPayload build(const QString& city, const QString& note, const QString& orderId,
                            const PaymentRail& rail, const QString& label, double usd,
                            qint64 createdMs = QDateTime::currentMSecsSinceEpoch());
};
