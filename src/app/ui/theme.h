#pragma once

#include <QColor>
#include <QString>

class QApplication;

// The app's one light scheme.
namespace MivoTheme {
inline const QColor primary{0xB4, 0x23, 0x18};
inline const QColor onPrimary{0xFF, 0xFF, 0xFF};
inline const QColor secondary{0x8A, 0x6A, 0x2F};
inline const QColor onSecondary{0xFF, 0xFF, 0xFF};
inline const QColor error{0x8B, 0x1E, 0x1E};
inline const QColor onError{0xFF, 0xFF, 0xFF};
inline const QColor surface{0xF6, 0xF0, 0xE6};
inline const QColor ink{0x1A, 0x14, 0x10};
inline const QColor card{0xFF, 0xFF, 0xFF};
inline constexpr int cardRadius = 16;
inline constexpr int cardOutlineAlpha = 0x1A;

// Registers the Kantumruy Pro face and returns the family to use: the face,
// with the system's Khmer face behind it for any glyph it lacks.
QString loadFonts();
// Palette, font and style sheet for the whole application.
void apply(QApplication& app);
QString styleSheet();
} // namespace MivoTheme
