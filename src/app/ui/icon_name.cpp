/*
 * Sets one name as both the tooltip and the accessible name of a widget.
 */
#include "app/ui/icon_name.h"

#include <QString>
#include <QWidget>

void nameIconButton(QWidget* button, const QString& name) {
    button->setToolTip(name);
    button->setAccessibleName(name);
}
