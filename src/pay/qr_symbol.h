#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include <qrencode.h>

// One QR symbol made by libqrencode at error correction level M. Owns the
// encoder's result; move-only.
class QrSymbol {
public:
    // None when the text does not fit in any QR version.
    static std::optional<QrSymbol> encode(const QString& text);

    // Modules per side, without the quiet zone.
    int width() const;
    bool dark(int x, int y) const;
    // Black modules on white, `modulePixels` square pixels per module, inside a
    // quiet zone of 4 modules.
    QImage image(int modulePixels) const;

    static constexpr int kQuietZone = 4;

private:
    struct Free {
        void operator()(QRcode* code) const;
    };
    explicit QrSymbol(QRcode* code);

    std::unique_ptr<QRcode, Free> code_;
};
