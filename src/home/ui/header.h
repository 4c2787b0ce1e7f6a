#pragma once

#include <QWidget>

class MivoState;
class QPushButton;
class QToolButton;

// The desk's top row: the name, the emergency button, the language button, the
// chat and the account buttons.
class Header : public QWidget {
    Q_OBJECT

public:
    explicit Header(MivoState& state, QWidget* parent = nullptr);

private:
    void rebuild();

    MivoState& state_;
    QToolButton* care_;
    QPushButton* language_;
    QToolButton* chat_;
    QToolButton* account_;
};
