#pragma once

#include <QByteArray>

// The install's device key seed, from the MIVO_HOME snapshot; a key made here
// for an install without one is saved, so the endpoint id stays the same.
QByteArray installSeed();
