#pragma once

#include "pay/qr_factory.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class MivoState;

// The payment code of one visit to the pay screen: one order id for every code
// it builds, and the code for the checkout as it stands. Each rebuild waits a
// moment to absorb a burst of changes, and only the latest rebuild's result is
// kept.
class PayCode : public QObject {
    Q_OBJECT

public:
    enum class Phase { loading, ready, error };

    explicit PayCode(MivoState& store, QObject* parent = nullptr);

    // First use: makes the order id, matches the ride's partner, builds.
    void start();
    void rebuild();

    bool started() const { return started_; }
    const QString& orderId() const { return orderId_; }
    Phase phase() const { return phase_; }
    // The text behind the code; "CASH" for the cash rail; none while loading,
    // after an error, or for an empty checkout.
    const std::optional<PayPayload>& payload() const { return payload_; }
    // "invalid_amount", "stripe_unconfigured" or "failed" after an error.
    const std::optional<QString>& errorCode() const { return errorCode_; }
    int generation() const { return generation_; }
    // The checkout's total, rail or label moved since the code was built, so
    // the code shown would ask for the wrong payment.
    bool stale() const;

    // The order note as typed (the screen's editor); the store's note without one.
    std::function<QString()> noteText;
    // How long a rebuild waits before building (tests shorten it).
    int delayMs = 280;

signals:
    void changed();

private:
    void _build(int generation);
    QString _terms() const;

    MivoState& store_;
    QString orderId_;
    bool started_ = false;
    Phase phase_ = Phase::loading;
    std::optional<PayPayload> payload_;
    std::optional<QString> errorCode_;
    int generation_ = 0;
    QString builtFor_;
};
