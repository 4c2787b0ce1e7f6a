/*
 * Wraps libqrencode: encodes text as UTF-8 at level M in 8-bit mode, then paints the module grid
 * into a grayscale image.
 */
#include "pay/qr_symbol.h"

#include <cstring>

void QrSymbol::Free::operator()(QRcode* code) const {
    QRcode_free(code);
}

QrSymbol::QrSymbol(QRcode* code)
    : code_(code) {}

std::optional<QrSymbol> QrSymbol::encode(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest version that fits; the final 1 keeps the text
    // case-sensitive.
    QRcode* code = QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return std::nullopt;
    return QrSymbol(code);
}

int QrSymbol::width() const {
    return code_->width;
}

bool QrSymbol::dark(int x, int y) const {
    // Only the lowest bit of each byte marks a dark module; the other bits carry encoder flags.
    return code_->data[y * code_->width + x] & 1;
}

QImage QrSymbol::image(int modulePixels) const {
    // A 21-module symbol at 4 pixels per module gives (21 + 8) × 4 = 116 pixels a side.
    const int side = (width() + 2 * kQuietZone) * modulePixels;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < width(); ++y)
        for (int x = 0; x < width(); ++x) {
            if (!dark(x, y))
                continue;
            const int left = (x + kQuietZone) * modulePixels;
            const int top = (y + kQuietZone) * modulePixels;
            for (int row = top; row < top + modulePixels; ++row)
                std::memset(image.scanLine(row) + left, 0, size_t(modulePixels));
        }
    return image;
}
