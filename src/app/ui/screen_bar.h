#pragma once

#include <QWidget>

class MivoState;
class QHBoxLayout;
class QLabel;
class QToolButton;

// A route's title bar: a back button when the route is not the first one, the
// title, and room for the route's own buttons at the right.
class ScreenBar : public QWidget {
    Q_OBJECT

public:
    explicit ScreenBar(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // Appends a button at the right end of the bar.
    void addAction(QWidget* button);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The back button's name, in the store's language.
    void nameBack();

    MivoState* state_ = nullptr;
    QLabel* title_;
    QToolButton* back_;
    QHBoxLayout* row_;
};
