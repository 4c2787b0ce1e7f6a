/*
 * Turns any widget into a pressable tile. markTile sets a boolean property, gives the widget focus
 * and a pointer cursor, and attaches a TileHandle child that filters its mouse and key events. A
 * global accessibility factory, installed on the first markTile call, gives widgets with that
 * property a button interface. Its press action finds the same handle by object name. The property
 * and the handle's object name share one string, and that string ties the two paths together.
 */
#include "app/ui/tile_access.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Serves both as the dynamic property name and as the handle's object name.
const char kTileHandle[] = "mivo_tile";

// Lives as the tile's child and carries its press action.
class TileHandle : public QObject {
public:
    TileHandle(QWidget* tile, std::function<void()> press)
        : QObject(tile)
        , press_(std::move(press)) {
        setObjectName(QString::fromLatin1(kTileHandle));
        tile->installEventFilter(this);
    }

    void press() const {
        if (press_)
            press_();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* tile = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A left-button release inside the tile presses it; a release outside does not. The
            // event is consumed, so the tile never sees that release.
            if (mouse->button() == Qt::LeftButton &&
                tile->rect().contains(mouse->position().toPoint())) {
                press();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Other keys reach the tile untouched.
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                press();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> press_;
};

TileHandle* handleOf(QObject* object) {
    return object->findChild<TileHandle*>(QString::fromLatin1(kTileHandle),
                                          Qt::FindDirectChildrenOnly);
}

// A tile as a screen reader sees it: a button with a press action.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(QWidget* tile)
        : QAccessibleWidget(tile, QAccessible::Button) {}

    QStringList actionNames() const override {
        // The press action is listed first, ahead of the widget's own actions.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            if (TileHandle* handle = handleOf(widget()))
                handle->press();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* tileFactory(const QString&, QObject* object) {
    // Returning null leaves every other object to Qt's other accessibility factories.
    if (object && object->isWidgetType() && object->property(kTileHandle).toBool())
        return new TileAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void markTile(QWidget* tile, const QString& name, std::function<void()> press) {
    // The static initialiser runs once per process, so the factory is installed a single time
    // however many tiles are marked.
    static const bool installed = [] {
        QAccessible::installFactory(tileFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // A second call only renames the tile. The first handle and its press callback stay, and any
    // press passed on a later call is not used.
    if (!tile->property(kTileHandle).toBool()) {
        tile->setProperty(kTileHandle, true);
        tile->setFocusPolicy(Qt::StrongFocus);
        tile->setCursor(Qt::PointingHandCursor);
        new TileHandle(tile, std::move(press));
    }
    tile->setAccessibleName(name);
}
