/*
 * Nests a frameless, resizable scroll area, an inner widget and a column widget, with vertical
 * scrolling only. Two equal stretches centre the column, whose width is capped at maxWidth. The
 * returned layout belongs to the column, and the scroll area is added to outer with stretch 1 so
 * it fills the remaining space.
 */
#include "app/ui/scroll_column.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

QVBoxLayout* addScrollColumn(QWidget* owner, QBoxLayout* outer, int maxWidth) {
    auto* scroll = new QScrollArea(owner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(inner);
    auto* column = new QWidget(inner);
    column->setMaximumWidth(maxWidth);
    row->addStretch();
    row->addWidget(column, 100);
    row->addStretch();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);
    return layout;
}
