#pragma once

#include <functional>

class QString;
class QWidget;

// Makes a clickable tile behave as a button: a click or Space/Enter presses it,
// it takes keyboard focus, and screen readers see a button named `name` whose
// press action runs `press`. Call again with a new name when the language
// changes.
void markTile(QWidget* tile, const QString& name, std::function<void()> press = {});
