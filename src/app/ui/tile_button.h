#pragma once

#include <QPushButton>

class QLabel;

// A clickable card: an optional sign, a bold title with a line under it, and a
// figure at the right. A screen reader names it by its title.
class TileButton : public QPushButton {
    Q_OBJECT

public:
    explicit TileButton(const QString& id, QWidget* parent = nullptr);

    void setSign(const QIcon& icon);
    void setTexts(const QString& title, const QString& subtitle, const QString& trailing);
    QString title() const;
    QString subtitle() const;
    QString trailing() const;

    // A push button measures its own text; a tile is as big as what it holds.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QLabel* sign_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* trailing_;
};
