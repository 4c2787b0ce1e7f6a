#pragma once

#include <QString>
#include <optional>

// The longest address text a card, the directory or a signal may carry.
inline constexpr qsizetype kPhoneAddrLimit = 4000;

// A dialable peer: its endpoint id, its address text (empty: not dialable) and
// a name to show.
struct PhoneAddress {
    QString endpoint;
    QString addr;
    QString name;

    // A card ("mivo1 <endpoint> [addr]"), or the same without "mivo1"; the
    // name is empty. None when the endpoint id is not one.
    static std::optional<PhoneAddress> parse(const QString& text);

    bool operator==(const PhoneAddress&) const = default;
};
