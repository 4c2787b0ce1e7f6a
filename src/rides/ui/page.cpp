/*
 * A titled page with a back button and a scrolling column. The title bar's back arrow pops the
 * nearest Navigator. Elements go into a column at most 720 wide. A stretch is always the column's
 * last item, and addElement inserts before it, so elements stay at the top in the order they were
 * added.
 */
#include "rides/ui/page.h"

#include "app/ui/navigator.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An ink arrow pointing left, in the app's colours on every platform style.
QIcon backArrow() {
    // 48×48 pixels at device ratio 2 give a 24×24 logical icon, and the drawing coordinates below
    // are logical.
    QPixmap pixmap(48, 48);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(MivoTheme::ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
    p.drawPolyline(QPolygonF({{11, 6}, {5, 12}, {11, 18}}));
    p.end();
    return QIcon(pixmap);
}

} // namespace

Page::Page(const QString& title, const QList<QWidget*>& elements, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("title_bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 16, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("page_back"));
    back->setIcon(backArrow());
    back->setIconSize(QSize(22, 22));
    back->setAutoRaise(true);
    // The click does nothing when no Navigator is found for this page.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->pop();
    });
    title_ = new QLabel(title, bar);
    title_->setObjectName(QStringLiteral("title_text"));
    barLayout->addWidget(back);
    barLayout->addWidget(title_, 1);
    layout->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QWidget(scroll);
    auto* outerLayout = new QHBoxLayout(outer);
    auto* inner = new QWidget(outer);
    // Content is capped at 720 wide however wide the scroll area grows.
    inner->setMaximumWidth(720);
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(12);
    // This stretch is the column's last item and keeps the elements pushed to the top.
    column_->addStretch();
    outerLayout->addWidget(inner);
    scroll->setWidget(outer);
    layout->addWidget(scroll, 1);

    for (QWidget* e : elements)
        addElement(e);
}

void Page::setTitle(const QString& title) {
    title_->setText(title);
}

QString Page::title() const {
    return title_->text();
}

void Page::addElement(QWidget* element) {
    // count() - 1 is the stretch's index. With two elements the count is 3, so the new element
    // goes at index 2, just above the stretch.
    column_->insertWidget(column_->count() - 1, element);
}
