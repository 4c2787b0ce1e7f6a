#pragma once

#include <cstdint>

// Bounds the shared market holds every listing and order to, on both sides.

// The highest price of one item or vehicle: $1,000,000. With the largest
// quantity an order line still counts exactly in 64-bit cents.
inline constexpr std::int64_t kMostListingCents = 100'000'000;
// The largest quantity of one order line (the buy box's maximum).
inline constexpr std::int64_t kMostOrderQty = 1'000'000;

// A published photo: at most this many bytes, this many pixels on its longer
// side and this many pixels in all.
inline constexpr std::int64_t kMostPhotoBytes = 2 * 1024 * 1024;
inline constexpr int kMostPhotoSide = 2048;
inline constexpr std::int64_t kMostPhotoPixels = 4'000'000;
// The service's preview beside each photo: its shorter side, enough to fill a
// 72-point card on a screen of twice the density, and its longest side.
inline constexpr int kPreviewSide = 160;
inline constexpr int kMostPreviewSide = 480;

// Texts of a listing, in UTF-16 code units.
inline constexpr int kMostNameUnits = 80;
inline constexpr int kMostNoteUnits = 500;
inline constexpr int kMostDescriptionUnits = 300;
// Items one publish request may carry.
inline constexpr int kMostItemsPerRequest = 100;
