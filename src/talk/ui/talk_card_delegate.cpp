/*
 * Draws each message row of the talk list as a card and tells the list each row's height. sizeHint
 * and paint both go through cardRect, which wraps the row's display text to textWidth, pads it,
 * and sets it left or right by the model's MineRole. sizeHint keeps each row's height by row index
 * for one row width. A model reset or any data change empties that store, so edited rows are
 * measured again.
 */
#include "talk/ui/talk_card_delegate.h"

#include "talk/ui/talk_message_model.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kCardMaxWidth = 480;
constexpr int kPadX = 12;
constexpr int kPadY = 8;
constexpr int kRadius = 14;
constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

} // namespace

// Hooks up to the model the view holds at this moment, so the view must have its model before the
// delegate is made.
TalkCardDelegate::TalkCardDelegate(QListView* view)
    : QStyledItemDelegate(view)
    , view_(view) {
    const auto forget = [this] { heights_.clear(); };
    connect(view->model(), &QAbstractItemModel::modelReset, this, forget);
    connect(view->model(), &QAbstractItemModel::dataChanged, this, forget);
}

int TalkCardDelegate::rowWidth() const {
    return std::max(1, view_->viewport()->width() - 2 * view_->spacing());
}

// For a 400-pixel row the card may take 320 pixels, which leaves 296 for the words. From a
// 600-pixel row upward the 480 cap holds, which leaves 456.
int TalkCardDelegate::textWidth(int rowWidth) const {
    // The card takes at most four fifths of the row, as the row's far side
    // stays free, and at most the card width.
    const int card = std::min(kCardMaxWidth, rowWidth * 4 / 5);
    return std::max(1, card - 2 * kPadX);
}

QRect TalkCardDelegate::cardRect(const QString& text, const QFont& font, int rowWidth,
                                 bool mine) const {
    // The 1 << 20 height only gives the wrapped words all the room they could need downward; the
    // width is what decides where lines break.
    const QRect words = QFontMetrics(font).boundingRect(QRect(0, 0, textWidth(rowWidth), 1 << 20),
                                                        kTextFlags, text);
    const int width = words.width() + 2 * kPadX;
    const int height = words.height() + 2 * kPadY;
    // Own cards are flush with the row's right edge; everyone else's are flush with the left.
    return QRect(mine ? rowWidth - width : 0, 0, width, height);
}

QSize TalkCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const int width = rowWidth();
    // A new width rewraps every row, so every kept height is thrown away.
    if (width != heightsWidth_) {
        heights_.clear();
        heightsWidth_ = width;
    }
    const auto row = std::size_t(index.row());
    // Rows seen for the first time get -1, which marks them as not yet measured.
    if (row >= heights_.size())
        heights_.resize(row + 1, -1);
    if (heights_[row] < 0)
        heights_[row] = cardRect(index.data().toString(), option.font, width,
                                 index.data(TalkMessageModel::MineRole).toBool())
                            .height();
    // The list stretches each row over the viewport; a narrow hint keeps it
    // from scrolling sideways.
    return QSize(1, heights_[row]);
}

void TalkCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QString text = index.data().toString();
    const bool mine = index.data(TalkMessageModel::MineRole).toBool();
    // The card is measured against the row rectangle the list passes in, then moved to the row's
    // top-left corner.
    const QRect card =
        cardRect(text, option.font, option.rect.width(), mine).translated(option.rect.topLeft());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    // The half-pixel inset keeps the 1-pixel outline inside the card's rectangle.
    bubble.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    if (mine) {
        painter->fillPath(bubble, QColor(0xB4, 0x23, 0x18));
    } else {
        painter->fillPath(bubble, Qt::white);
        painter->setPen(QColor(26, 20, 16, 26));
        painter->drawPath(bubble);
    }
    // The focus ring is drawn only when the row has focus and is selected at the same time.
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_Selected) {
        painter->setPen(QPen(option.palette.highlight(), 2));
        painter->drawPath(bubble);
    }
    painter->setFont(option.font);
    painter->setPen(mine ? QColor(Qt::white) : QColor(0x1A, 0x14, 0x10));
    // The words go inside the card's padding, with the same flags used to measure them, so they
    // wrap at the same points.
    painter->drawText(card.adjusted(kPadX, kPadY, -kPadX, -kPadY), kTextFlags, text);
    painter->restore();
}
