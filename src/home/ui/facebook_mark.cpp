/*
 * Draws a fixed brand mark from SVG path data and offers it as a 16-pixel widget, as a painter
 * routine and as a 64-pixel icon. path() parses the data only once, on the first call. paint()
 * scales the mark's 24-unit square to any side length and fills it in one colour.
 */
#include "home/ui/facebook_mark.h"

#include "home/svg_path.h"

#include <QPainter>
#include <QPixmap>

namespace {

// The brand's published mark, drawn in a 24-unit square.
const char* const kMarkData =
    "M9.101 23.691v-7.98H6.627v-3.667h2.474v-1.58c0-4.085 1.848-5.978 5.858-5.978.401 0 "
    ".955.042 1.468.103a8.68 8.68 0 0 1 1.141.195v3.325a8.623 8.623 0 0 0-.653-.036 26.805 "
    "26.805 0 0 0-.733-.009c-.707 0-1.259.096-1.675.309a1.686 1.686 0 0 0-.679.622c-.258.42"
    "-.374.995-.374 1.752v1.297h3.919l-.386 2.103-.287 1.564h-3.246v8.245C19.396 23.238 24 "
    "18.179 24 12.044c0-6.627-5.373-12-12-12s-12 5.373-12 12c0 5.628 3.874 10.35 9.101 11.647Z";

const QColor kFacebookBlue{0x08, 0x66, 0xFF};

} // namespace

FacebookMark::FacebookMark(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("facebook_mark"));
    setFixedSize(16, 16);
    // An empty accessible name and no focus keep the mark out of the way of keyboard and
    // screen-reader users; the button beside it carries the words.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

const QPainterPath& FacebookMark::path() {
    // A function-local static is built on the first call, and C++ guarantees that this happens
    // only once, even across threads. _svgPath throws SvgPathError on data it rejects.
    static const QPainterPath mark = _svgPath(QString::fromLatin1(kMarkData));
    return mark;
}

void FacebookMark::paint(QPainter& p, qreal side) {
    p.setRenderHint(QPainter::Antialiasing);
    // The scale maps the 24-unit square onto `side`: for example 64 / 24 ≈ 2.67 for the icon, and
    // 16 / 24 for the widget.
    p.scale(side / 24.0, side / 24.0);
    p.setPen(Qt::NoPen);
    p.setBrush(kFacebookBlue);
    p.drawPath(path());
}

QIcon FacebookMark::icon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paint(p, 64);
    p.end();
    return QIcon(pixmap);
}

void FacebookMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // width() is always 16 here, because of the fixed size set in the constructor.
    paint(p, width());
}
