/*
 * Turns SVG path data into a QPainterPath. tokens splits the string into command letters and
 * numbers. _svgPath walks them one argument group at a time, tracking the current point, the
 * subpath start and the last cubic control point. _svgArc turns elliptical arcs into cubic
 * Béziers. Malformed data stops parsing and returns the path built so far, but more than
 * kMaxGroups groups throws SvgPathError.
 */
#include "home/svg_path.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Caps the loop at 200 groups; longer data throws instead of returning a path.
constexpr int kMaxGroups = 200;

QStringList tokens(const QString& data) {
    // Numbers may carry a sign, a fraction with or without leading digits, and an exponent.
    // Commas, spaces and unlisted letters are skipped. So "1.5.5" yields 1.5 and .5, and "10-5"
    // yields 10 and -5.
    static const QRegularExpression pattern(
        QStringLiteral(R"([MmLlHhVvCcSsAaZz]|[-+]?(?:\d*\.\d+|\d+)(?:[eE][-+]?\d+)?)"));
    QStringList out;
    for (auto it = pattern.globalMatch(data); it.hasNext();)
        out << it.next().captured();
    return out;
}

bool isCommand(const QString& token) {
    // Every token is either a listed letter or a number, so a single letter always marks a
    // command.
    return token.size() == 1 && token.at(0).isLetter();
}

int argumentCount(QChar command) {
    // Case is ignored. Z, and any other letter, takes no arguments.
    switch (command.toUpper().unicode()) {
    case 'M':
    case 'L':
        return 2;
    case 'H':
    case 'V':
        return 1;
    case 'C':
        return 6;
    case 'S':
        return 4;
    case 'A':
        return 7;
    default:
        return 0;
    }
}

// The signed angle from u to v in radians: acos of the normalized dot product, negated when the
// cross product is negative. The clamp absorbs rounding just outside [-1, 1].
double vectorAngle(double ux, double uy, double vx, double vy) {
    const double dot = ux * vx + uy * vy;
    const double len = std::hypot(ux, uy) * std::hypot(vx, vy);
    const double a = std::acos(std::clamp(dot / len, -1.0, 1.0));
    return (ux * vy - uy * vx) < 0 ? -a : a;
}

} // namespace

// Converts an endpoint arc to centre form. The half-chord is rotated into the ellipse's frame,
// radii too small to span the chord are scaled up, and the centre is found and mapped back. The
// span is then cut into pieces of at most 90°, each drawn as one cubic.
void _svgArc(QPainterPath& path, double rx, double ry, double rotationDeg, bool largeArc,
             bool sweep, QPointF to) {
    const QPointF from = path.currentPosition();
    rx = std::abs(rx);
    ry = std::abs(ry);
    // Zero radii or no movement degrade to a straight line to the end point.
    if (rx == 0 || ry == 0 || from == to) {
        path.lineTo(to);
        return;
    }
    const double phi = rotationDeg * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // Half the chord, rotated by -phi, places the start point in a frame centred on the chord
    // midpoint with the ellipse's axes aligned.
    const double dx = (from.x() - to.x()) / 2;
    const double dy = (from.y() - to.y()) / 2;
    const double x1p = cosPhi * dx + sinPhi * dy;
    const double y1p = -sinPhi * dx + cosPhi * dy;

    // lambda > 1 means the ellipse cannot span the chord, so both radii are scaled by sqrt(lambda)
    // until it just fits. Example: rx = ry = 1 from (0,0) to (4,0) gives x1p = -2 and lambda = 4.
    // The radii become 2, num becomes 0, and the centre is the chord midpoint.
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // max with 0 absorbs slight negative rounding after the radii were scaled. The sign selects
    // which of the two possible centres the large-arc and sweep flags ask for.
    double coef = std::sqrt(std::max(0.0, num / den));
    if (largeArc == sweep)
        coef = -coef;
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -coef * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (from.y() + to.y()) / 2;

    const double ux = (x1p - cxp) / rx;
    const double uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx;
    const double vy = (-y1p - cyp) / ry;
    // theta1 is the start angle from the x-axis and delta the signed span. A full turn is added or
    // removed so that delta is negative for sweep 0 and positive for sweep 1.
    const double theta1 = vectorAngle(1, 0, ux, uy);
    double delta = vectorAngle(ux, uy, vx, vy);
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;

    // Radii or points far out of range leave no angle to sweep: a straight line then.
    if (!std::isfinite(delta) || !std::isfinite(theta1)) {
        path.lineTo(to);
        return;
    }
    // One segment per started quarter turn: a span of 3 rad gives ceil(3 / 1.5708) = 2 segments.
    const int n =
        std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2))));
    const double step = delta / n;
    // The control-arm length 4/3·tan(step/4) for a cubic that approximates an arc of angle step,
    // applied along the ellipse's tangent vectors.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    const auto point = [&](double t) {
        return QPointF(cx + rx * cosPhi * std::cos(t) - ry * sinPhi * std::sin(t),
                       cy + rx * sinPhi * std::cos(t) + ry * cosPhi * std::sin(t));
    };
    const auto tangent = [&](double t) {
        return QPointF(-rx * cosPhi * std::sin(t) - ry * sinPhi * std::cos(t),
                       -rx * sinPhi * std::sin(t) + ry * cosPhi * std::cos(t));
    };
    double t = theta1;
    QPointF start = from;
    for (int i = 0; i < n; ++i) {
        const double next = t + step;
        // The last segment ends exactly on `to` rather than on a computed point, so rounding
        // leaves no gap before the next command.
        const QPointF end = i == n - 1 ? to : point(next);
        path.cubicTo(start + k * tangent(t), end - k * tangent(next), end);
        start = end;
        t = next;
    }
}

// When numbers follow a finished group, the loop reuses the last command for each extra group.
QPainterPath _svgPath(const QString& data) {
    const QStringList tok = tokens(data);
    QPainterPath path;
    QPointF current(0, 0);
    QPointF subpathStart(0, 0);
    QPointF lastControl(0, 0);
    bool lastWasCubic = false;
    QChar command;
    int i = 0;
    int passes = 0;
    while (i < tok.size()) {
        // Every group counts, including one that then returns early; the 201st throws and names
        // the token index reached.
        if (++passes > kMaxGroups)
            throw SvgPathError("logo path did not finish at " + std::to_string(i));
        if (isCommand(tok.at(i)))
            command = tok.at(i++).at(0);
        // Data that begins with a number has no command to apply, so an empty path is returned.
        if (command.isNull())
            return path;
        const int needed = argumentCount(command);
        // A group cut short by the end of the data or by a command letter ends parsing. For
        // example, "M 0 0 L 5 Z" returns after the move, because L finds Z among its two
        // arguments.
        if (tok.size() - i < needed ||
            std::any_of(tok.begin() + i, tok.begin() + i + needed, isCommand))
            return path;
        // Seven slots hold the largest group, an arc's.
        double a[7] = {};
        for (int j = 0; j < needed; ++j)
            a[j] = tok.at(i + j).toDouble();
        i += needed;

        const bool relative = command.isLower();
        // Relative commands add their coordinates to the current point; H and V keep the other
        // coordinate of current in either case.
        const QPointF base = relative ? current : QPointF(0, 0);
        bool cubic = false;
        switch (command.toUpper().unicode()) {
        case 'M':
            current = base + QPointF(a[0], a[1]);
            path.moveTo(current);
            subpathStart = current;
            // Further pairs after a move are lines: "m 1 1 2 2" moves to (1,1) and then draws a
            // line to (3,3).
            command = relative ? QChar('l') : QChar('L');
            break;
        case 'L':
            current = base + QPointF(a[0], a[1]);
            path.lineTo(current);
            break;
        case 'H':
            current.setX(base.x() + a[0]);
            path.lineTo(current);
            break;
        case 'V':
            current.setY(base.y() + a[0]);
            path.lineTo(current);
            break;
        case 'C': {
            const QPointF c1 = base + QPointF(a[0], a[1]);
            lastControl = base + QPointF(a[2], a[3]);
            current = base + QPointF(a[4], a[5]);
            path.cubicTo(c1, lastControl, current);
            cubic = true;
            break;
        }
        case 'S': {
            // The first control point reflects the previous cubic's second control through the
            // current point, and is computed before current moves. After any other command it is
            // the current point itself.
            const QPointF c1 = lastWasCubic ? 2 * current - lastControl : current;
            lastControl = base + QPointF(a[0], a[1]);
            current = base + QPointF(a[2], a[3]);
            path.cubicTo(c1, lastControl, current);
            cubic = true;
            break;
        }
        case 'A':
            // current is set before the call, while _svgArc takes its start point from the path.
            current = base + QPointF(a[5], a[6]);
            _svgArc(path, a[0], a[1], a[2], a[3] != 0, a[4] != 0, current);
            break;
        case 'Z':
            // Closing returns the current point to the subpath start, so following relative
            // coordinates count from there.
            path.closeSubpath();
            current = subpathStart;
            break;
        default:
            break;
        }
        // Only C and S set this, and it decides whether the next S reflects a control point.
        lastWasCubic = cubic;
    }
    return path;
}
