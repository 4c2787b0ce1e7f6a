/*
 * Builds a page as a screen bar over a scroll column capped at 720 wide, and keeps a trailing
 * stretch at the column's end so elements gather at the top.
 */
#include "app/ui/page.h"

#include "app/ui/screen_bar.h"
#include "app/ui/scroll_column.h"

#include <QVBoxLayout>

Page::Page(const QString& title, const QList<QWidget*>& elements, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    bar_ = new ScreenBar(this);
    bar_->setTitle(title);
    layout->addWidget(bar_);

    column_ = addScrollColumn(this, layout, 720);
    column_->setSpacing(12);
    column_->addStretch();

    for (QWidget* e : elements)
        addElement(e);
}

void Page::setTitle(const QString& title) {
    bar_->setTitle(title);
}

QString Page::title() const {
    return bar_->title();
}

void Page::addElement(QWidget* element) {
    // Inserted before the stretch, which stays last.
    column_->insertWidget(column_->count() - 1, element);
}
