#pragma once

#include <QIcon>

// Small line drawings for the talk screen's top bar.
namespace BarIcons {
QIcon storefront();
QIcon login();
QIcon person();
QIcon car();
} // namespace BarIcons
