/*
 * A borderless, read-only QTextEdit used as a label whose fixed height follows its laid-out
 * document.
 */
#include "phone/ui/card_text.h"

#include <QAbstractTextDocumentLayout>

CardText::CardText(QWidget* parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Text can be selected and copied by mouse or keyboard, but not edited.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    // Refits whenever the layout changes size, such as after new text or a rewrap at a new width.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { _fit(); });
    _fit();
}

void CardText::_fit() {
    const int height = qCeil(document()->size().height());
    // At least one font line high even when empty, plus the frame width above and below.
    setFixedHeight(std::max(height, fontMetrics().height()) + 2 * frameWidth());
}
