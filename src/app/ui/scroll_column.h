#pragma once

class QBoxLayout;
class QVBoxLayout;
class QWidget;

// Adds to `outer` a scrolling area whose content is one column, centred and at
// most `maxWidth` wide; gives the column's layout.
QVBoxLayout* addScrollColumn(QWidget* owner, QBoxLayout* outer, int maxWidth);
