#pragma once

#include "home/mivo_scene.h"

#include <QSizeF>

class QPainter;

// Paints one scene into a box of `size` whose top-left corner is the origin.
// The characters follow the box's shorter side, so a wide box does not
// stretch them.
void paintScene(QPainter& p, MivoScene scene, QSizeF size);
