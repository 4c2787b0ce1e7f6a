#pragma once

#include <QTextEdit>

// A read-only, selectable text that breaks anywhere (a phone card is one long
// word) and is always as tall as its lines.
class CardText : public QTextEdit {
    Q_OBJECT

public:
    explicit CardText(QWidget* parent = nullptr);

private:
    void _fit();
};
