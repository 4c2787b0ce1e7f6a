#pragma once

#include <QByteArray>
#include <optional>

// Every photo is written into the snapshot on each save, so a picked picture is
// kept at most this many pixels on its longer side.
inline constexpr int kShopPhotoSide = 1280;

// The picture as a JPEG no larger than kShopPhotoSide on its longer side, upright
// and on white where it was transparent; none when the bytes are not an image.
std::optional<QByteArray> shopPhoto(const QByteArray& bytes);
