#pragma once

#include <QColor>
#include <QIcon>

// Small line drawings for buttons.
namespace LineIcons {
QIcon back();
QIcon storefront();
QIcon login();
QIcon person();
QIcon car();
QIcon face(const QColor& colour);
QIcon key(const QColor& colour);
} // namespace LineIcons
