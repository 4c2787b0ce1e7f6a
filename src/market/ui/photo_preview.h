#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QSize>

// A stored photo as a card shows it: decoded straight at the card's size (a
// JPEG's scaled decode costs the card's pixels, not the photo's), cut to fill
// `box` (device pixels), and shared: every card showing the same bytes at the
// same size gets the one picture. Null when the bytes are not an image.
QPixmap photoPreview(const QByteArray& bytes, QSize box);

// Whether the bytes read as an image, from their header alone.
bool photoReadable(const QByteArray& bytes);
