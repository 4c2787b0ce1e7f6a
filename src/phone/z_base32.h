#pragma once

#include <QByteArray>
#include <QString>

// z-base-32: bits most significant first, 5 at a time, no padding.
QString z32Encode(const QByteArray& bytes);
