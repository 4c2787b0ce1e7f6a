#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// A state of the payment pane: an icon 40 high, a centred title, a message
// under it when given, and a button when it has both a text and an action.
class StatusPane : public QWidget {
    Q_OBJECT

public:
    enum class Icon { bag, qr, error };

    explicit StatusPane(QWidget* parent = nullptr);

    void showState(Icon icon, const QString& title, const QString& message = QString(),
                   const QString& buttonText = QString(), std::function<void()> action = {});

private:
    QLabel* icon_;
    QLabel* title_;
    QLabel* message_;
    QPushButton* button_;
    std::function<void()> action_;
};
