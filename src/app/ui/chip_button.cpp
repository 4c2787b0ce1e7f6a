/*
 * Gives ChipButton its own accessibility interface through a factory that the first chip's
 * constructor installs. Qt asks the factory for each accessible object by class name, and chips
 * get ChipAccessible. It reads the name, the checked state and the actions live from the button,
 * so it stays in step without notifications of its own.
 */
#include "app/ui/chip_button.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// A chip as a screen reader sees it: a button named by its text, with its
// checked state, whose press and toggle actions both click it.
class ChipAccessible : public QAccessibleWidget {
public:
    explicit ChipAccessible(ChipButton* chip)
        : QAccessibleWidget(chip, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && chip()->accessibleName().isEmpty()) {
            // "&&" shows one "&"; a lone "&" marks a shortcut and is not read.
            QString shown = chip()->text();
            // Example: "Salt && Pepper" is read "Salt & Pepper" while "&Salt" is read "Salt"; the
            // control-character placeholder hides escaped pairs from the removal.
            shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
            shown.remove(QLatin1Char('&'));
            return shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = chip()->isCheckable();
        s.checked = chip()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (chip()->isEnabled())
            names << (chip()->isCheckable() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == toggleAction() || action == pressAction()) {
            if (chip()->isEnabled())
                chip()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    ChipButton* chip() const { return static_cast<ChipButton*>(widget()); }
};

QAccessibleInterface* chipFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("ChipButton"))
        if (auto* chip = qobject_cast<ChipButton*>(object))
            return new ChipAccessible(chip);
    return nullptr;
}

} // namespace

ChipButton::ChipButton(QWidget* parent)
    : QPushButton(parent) {
    // The first chip built installs the factory; the static keeps later chips from installing it
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(chipFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setProperty("chip", true);
    setCursor(Qt::PointingHandCursor);
}
