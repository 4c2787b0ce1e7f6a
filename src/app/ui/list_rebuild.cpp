#include "app/ui/list_rebuild.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

KeptPlace::KeptPlace(QWidget* host)
    : host_(host) {
    for (QWidget* w = host_; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            scroll_ = area;
            scrolled_ = area->verticalScrollBar()->value();
            break;
        }
    QWidget* focused = QApplication::focusWidget();
    if (focused && host_->isAncestorOf(focused) && !focused->objectName().isEmpty()) {
        focusedKey_ = focused->objectName();
        // Parked on the host while the tiles go: a focused tile that hides
        // hands the focus on, and its scroll area scrolls to the next one.
        host_->setFocus(Qt::OtherFocusReason);
    }
}

KeptPlace::~KeptPlace() {
    if (!focusedKey_.isEmpty())
        for (QWidget* tile : host_->findChildren<QWidget*>(focusedKey_))
            if (tile->isEnabled() &&
                !(tile->isHidden() && tile->testAttribute(Qt::WA_WState_ExplicitShowHide))) {
                // A new tile shows once its layout gets to it; it takes the
                // focus only when shown.
                tile->show();
                tile->setFocus(Qt::OtherFocusReason);
                break;
            }
    if (!scroll_)
        return;
    scroll_->verticalScrollBar()->setValue(scrolled_);
    // The list's new size is laid out later; the position is set again then.
    QPointer<QScrollBar> bar = scroll_->verticalScrollBar();
    const int at = scrolled_;
    QTimer::singleShot(0, bar, [bar, at] {
        if (bar)
            bar->setValue(at);
    });
}
