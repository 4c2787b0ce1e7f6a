#pragma once

#include <QIcon>
#include <QPainterPath>
#include <QWidget>

class QPainter;

// The Facebook "f" in its round blue mark, 16 by 16, for the provider's
// sign-in button. It is decoration: the button carries the words.
class FacebookMark : public QWidget {
    Q_OBJECT

public:
    explicit FacebookMark(QWidget* parent = nullptr);

    // The mark's outline in its 24-unit square, parsed once.
    static const QPainterPath& path();
    // The mark alone as an icon, for buttons that show it before their words.
    static QIcon icon();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static void paint(QPainter& p, qreal side);
};
