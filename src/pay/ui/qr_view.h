#pragma once

#include "pay/qr_symbol.h"

#include <QWidget>
#include <optional>

// A payment code drawn as a QR symbol: square black modules on white with the
// symbol's quiet zone, in a box with a 2-wide border and rounded corners.
class QrView : public QWidget {
    Q_OBJECT

public:
    explicit QrView(QWidget* parent = nullptr);

    // Draws the text's symbol; nothing when the text fits no QR version.
    void setText(const QString& text);
    const QString& text() const { return text_; }
    bool hasSymbol() const { return symbol_.has_value(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    std::optional<QrSymbol> symbol_;
};
