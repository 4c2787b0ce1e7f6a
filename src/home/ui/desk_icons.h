#pragma once

#include <QColor>
#include <QIcon>

// The desk's small signs, drawn in code like the rest of the artwork.
enum class DeskIcon { hospital, chat, car, person, search, hourglass, offline, dish };

QIcon deskIcon(DeskIcon icon, const QColor& colour);
// The sign's name, kept on the widget that shows it as "iconName" ("car", "person", ...).
QString deskIconName(DeskIcon icon);
