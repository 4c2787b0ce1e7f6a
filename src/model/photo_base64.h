#pragma once

#include <QByteArray>
#include <optional>
#include <string_view>

// Decodes a photo's standard Base64 text exactly as QByteArray's strict
// decoding (AbortOnBase64DecodingErrors) does. The text every save writes
// (whole groups of four, padded at the end) is decoded by table, several times
// faster than QByteArray's decoder, which a restore of many photos waits on;
// any other text goes to QByteArray's decoder. None when the text does not
// decode.
std::optional<QByteArray> decodePhotoBase64(std::string_view text);
