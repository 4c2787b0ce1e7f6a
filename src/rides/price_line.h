#pragma once

#include <QString>
#include <optional>

// One bargaining message in a chat room: "ask 2.50 customer", "allow 2.50
// driver", "end 0.00 driver".
struct PriceLine {
    QString kind;
    double usd = 0;
    QString role;

    // None unless the text is exactly kind, amount and role separated by single
    // spaces, with a finite amount above 0 ("end" also takes 0).
    static std::optional<PriceLine> parse(const QString& text);
    // Any role but exactly "driver" is written "customer".
    QString encode() const;
};
