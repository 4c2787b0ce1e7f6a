/*
 * Factory helpers that create labels, buttons, chips, cards and busy bars with an object name and
 * the properties the theme's style sheet selects on. Each factory parents the new widget to the
 * given parent and leaves adding it to a layout to the caller. routeColumn builds a route on top
 * of addScrollColumn, clear empties a layout of its widgets, and closeRoute pops a route only
 * under guard.
 */
#include "app/ui/screen_parts.h"

#include "app/ui/chip_button.h"
#include "app/ui/navigator.h"
#include "app/ui/screen_bar.h"
#include "app/ui/scroll_column.h"
#include "app/ui/theme.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ScreenParts {

QLabel* line(QWidget* parent, const QString& id) {
    auto* label = new QLabel(parent);
    label->setObjectName(id);
    label->setWordWrap(true);
    return label;
}

QLabel* bold(QWidget* parent, const QString& id, double scale) {
    QLabel* label = line(parent, id);
    QFont f = label->font();
    f.setBold(true);
    // A scale of 1.0 keeps the inherited size; 1.5 applied to a 10-point font gives 15 points.
    if (scale != 1.0)
        f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    return label;
}

QLabel* errorLine(QWidget* parent, const QString& id) {
    QLabel* label = line(parent, id);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, MivoTheme::error);
    label->setPalette(p);
    return label;
}

QPushButton* button(QWidget* parent, const QString& id, const char* role) {
    auto* b = new QPushButton(parent);
    b->setObjectName(id);
    // The style sheet matches on this property, so an unknown role gets only the shared disabled
    // rule.
    b->setProperty("role", QString::fromLatin1(role));
    b->setMinimumHeight(38);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton* chip(QWidget* parent, const QString& id, bool checkable) {
    auto* c = new ChipButton(parent);
    c->setObjectName(id);
    c->setCheckable(checkable);
    return c;
}

void setPlainText(QPushButton* button, const QString& text) {
    QString shown = text;
    // Doubling each ampersand makes it literal, so "Salt & Pepper" shows as written instead of
    // marking a shortcut. The copy leaves the caller's text untouched.
    button->setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

QToolButton* iconButton(QWidget* parent, const QString& id, const QIcon& icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(id);
    b->setIcon(icon);
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QFrame* card(QWidget* parent, const QString& id) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(id);
    frame->setProperty("card", true);
    return frame;
}

QProgressBar* busyBar(QWidget* parent, const QString& id) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(id);
    // A range of 0 to 0 makes Qt show an endless busy indicator instead of a fill level.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    return bar;
}

void clear(QLayout* layout) {
    // takeAt(0) returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Later, as its own click may be what runs now; off the screen at once.
            w->hide();
            // Detaching takes the widget out of its parent's children at once, while the deletion
            // itself waits for the event loop.
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        // A nested layout is emptied by the recursion first. The item, which for a nested layout
        // is that layout itself, is then deleted here.
        delete item;
    }
}

QVBoxLayout* routeColumn(QWidget* route, ScreenBar* bar, int maxWidth) {
    auto* outer = new QVBoxLayout(route);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(bar);
    // The scroll area goes in with stretch, so the bar keeps its own height and the column takes
    // the rest.
    QVBoxLayout* column = addScrollColumn(route, outer, maxWidth);
    column->setSpacing(12);
    return column;
}

void closeRoute(QWidget* route) {
    Navigator* nav = Navigator::of(route);
    // Pops only when this route is on top and is not the last one, so a covered route or the root
    // route is left alone.
    if (nav && nav->depth() > 1 && nav->top() == route)
        nav->pop();
}

} // namespace ScreenParts
