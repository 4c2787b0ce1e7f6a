#pragma once

class QString;
class QWidget;

// Names a button that shows only an icon: the tooltip a sighted user reads is
// also the name a screen reader speaks.
void nameIconButton(QWidget* button, const QString& name);
