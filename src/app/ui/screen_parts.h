#pragma once

#include <QString>

class QFrame;
class QIcon;
class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class ScreenBar;

// The small pieces every form and list screen is made of, styled by the theme.
namespace ScreenParts {
// A line of text that wraps.
QLabel* line(QWidget* parent, const QString& id = {});
QLabel* bold(QWidget* parent, const QString& id = {}, double scale = 1.0);
// A wrapping line in the error colour.
QLabel* errorLine(QWidget* parent, const QString& id);
// A button of a theme role: "main", "tonal", "outlined" or "text".
QPushButton* button(QWidget* parent, const QString& id, const char* role);
// A choice chip: checked while selected. Without `checkable` an action chip.
QPushButton* chip(QWidget* parent, const QString& id, bool checkable = true);
// Sets a button's text as written (a button reads "&" as a shortcut mark).
void setPlainText(QPushButton* button, const QString& text);
QToolButton* iconButton(QWidget* parent, const QString& id, const QIcon& icon);
QFrame* card(QWidget* parent, const QString& id = {});
// An endless thin bar for a running step.
QProgressBar* busyBar(QWidget* parent, const QString& id);
// Deletes every widget of the layout, and the items.
void clear(QLayout* layout);
// Lays a route out as a title bar over one scrolling column at most `maxWidth`
// wide; gives the column, whose parent widget hosts the elements.
QVBoxLayout* routeColumn(QWidget* route, ScreenBar* bar, int maxWidth);
// Closes `route` when it is the route shown.
void closeRoute(QWidget* route);
} // namespace ScreenParts
