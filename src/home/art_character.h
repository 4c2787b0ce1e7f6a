#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

// The small bust that peoples the scenes, drawn around `anchor` in units of `s`.
void paintCharacter(QPainter& p, QPointF anchor, double s, const QColor& shirt,
                    bool mirrored = false);
// A filled green heart centred near (x, y).
void paintHeart(QPainter& p, double x, double y);
