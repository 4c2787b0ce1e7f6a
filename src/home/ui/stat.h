#pragma once

#include <QFrame>

class QLabel;

// A card with a label on the left and its value, bold, on the right.
class Stat : public QFrame {
    Q_OBJECT

public:
    Stat(const QString& label, const QString& value, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);
    QString value() const;

private:
    QLabel* label_;
    QLabel* value_;
};
