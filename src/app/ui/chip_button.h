#pragma once

#include <QPushButton>

// A choice chip: a push button that is checked while its choice holds. Its
// screen acts on `clicked` and sets which chip shows as chosen; a screen
// reader's "Toggle" action clicks it too (a plain checkable button's toggle
// action only flips the check, so the choice would never reach the screen).
class ChipButton : public QPushButton {
    Q_OBJECT

public:
    explicit ChipButton(QWidget* parent = nullptr);
};
