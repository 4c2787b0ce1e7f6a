#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// z-base-32: bits most significant first, 5 at a time, no padding.
QString z32Encode(const QByteArray& bytes);
// The bytes of z-base-32 text; none when a character is outside the alphabet
// or the text does not end on whole bytes with zero padding bits.
std::optional<QByteArray> z32Decode(const QString& text);
