#pragma once

#include <QPainterPath>
#include <QString>
#include <stdexcept>

// Raised when path data holds more argument groups than a logo needs, or numbers
// that no command takes.
class SvgPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds a path from SVG path data, for the commands M L H V C S A Z (either
// case). At most 200 argument groups; more raise SvgPathError.
QPainterPath _svgPath(const QString& data);

// Appends the SVG elliptical arc from the path's current point to `to`, as
// cubic parts of at most a quarter turn each.
void _svgArc(QPainterPath& path, double rx, double ry, double rotationDeg, bool largeArc,
             bool sweep, QPointF to);
