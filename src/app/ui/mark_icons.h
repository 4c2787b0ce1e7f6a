#pragma once

#include <QColor>
#include <QIcon>

// Small signs drawn in code: counting buttons, ways of travel, a cleared mark.
namespace MarkIcons {
QIcon plus(const QColor& colour);
QIcon minus(const QColor& colour);
QIcon bus(const QColor& colour);
QIcon plane(const QColor& colour);
// A filled circle with a tick.
QIcon verified(const QColor& colour);
} // namespace MarkIcons
