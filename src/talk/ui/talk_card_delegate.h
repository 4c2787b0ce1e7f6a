#pragma once

#include <QStyledItemDelegate>
#include <vector>

class QListView;

// Paints a message row as a card: a rounded bubble at most 480 pixels wide,
// on the right in the brand red for the user's own lines, on the left in white
// for the others', with the words wrapped inside. A row's height is worked out
// once per view width and kept: rows are only ever appended, and a reset or a
// new width starts the kept heights over.
class TalkCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TalkCardDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The card's rectangle inside a row of the given width, and the words' inside it.
    QRect cardRect(const QString& text, const QFont& font, int rowWidth, bool mine) const;
    int textWidth(int rowWidth) const;
    // A row spans the viewport, less the list's spacing on both sides.
    int rowWidth() const;

    QListView* view_;
    mutable std::vector<int> heights_;
    mutable int heightsWidth_ = -1;
};
