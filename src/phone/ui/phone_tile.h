#pragma once

#include <QAbstractButton>

class QLabel;

// A card-like list tile with a title and a subtitle, clicked like a button and
// named by its title for screen readers. A tile that cannot be tapped is
// shown disabled.
class PhoneTile : public QAbstractButton {
    Q_OBJECT

public:
    PhoneTile(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QLabel* subtitle_;
};
