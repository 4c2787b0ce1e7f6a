/*
 * Shows a timed notice label over a window's content. showSnack reuses one Snack per window, found
 * as the window's direct child named "snack". A new text therefore replaces the old one and
 * restarts the timer. The Snack filters its window's resize events so it stays centred at the
 * foot.
 */
#include "app/ui/snack.h"

#include "app/ui/theme.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace {

constexpr int kShowMs = 4000;

// Keeps the notice at the foot of its window as the window resizes.
class Snack : public QLabel {
public:
    explicit Snack(QWidget* window)
        : QLabel(window) {
        setObjectName(QStringLiteral("snack"));
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px;"
                                     " padding: 10px 16px;")
                          .arg(MivoTheme::ink.name(), MivoTheme::card.name()));
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
        window->installEventFilter(this);
    }

    void say(const QString& text) {
        setText(text);
        place();
        show();
        raise();
        // start() on a running timer restarts it, so each new text gets the full four seconds.
        timer_.start(kShowMs);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize && isVisible())
            place();
        // Returning false lets the window handle its own resize as usual.
        return false;
    }

private:
    void place() {
        const QWidget* window = parentWidget();
        // Leaves 32 px of margin and caps the width at 560. A 400 px wide window gives a 368 px
        // notice at x 16, placed 24 px above the bottom edge.
        const int width = qMin(window->width() - 32, 560);
        setFixedWidth(width);
        adjustSize();
        move((window->width() - width) / 2, window->height() - height() - 24);
    }

    QTimer timer_;
};

} // namespace

void showSnack(QWidget* from, const QString& text) {
    QWidget* window = from->window();
    auto* snack = window->findChild<QLabel*>(QStringLiteral("snack"), Qt::FindDirectChildrenOnly);
    if (!snack)
        snack = new Snack(window);
    // The cast relies on any direct child named "snack" being one that this file created.
    static_cast<Snack*>(snack)->say(text);
}
