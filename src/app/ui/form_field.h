#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// A text field with its label above it; the label is also the field's name
// for a screen reader.
class FormField : public QWidget {
    Q_OBJECT

public:
    // The field itself carries the key `id`.
    explicit FormField(const QString& id, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QLineEdit* edit() const { return edit_; }
    QString text() const;
    void setText(const QString& text);

private:
    QLabel* label_;
    QLineEdit* edit_;
};
