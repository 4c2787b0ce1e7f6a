#pragma once

class QString;
class QWidget;

// A short notice at the foot of the window that shows `from`, gone after a few
// seconds; a new notice replaces the one showing.
void showSnack(QWidget* from, const QString& text);
