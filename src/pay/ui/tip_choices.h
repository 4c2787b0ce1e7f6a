#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class MivoState;
class QLabel;
class QLineEdit;
class QPushButton;

// The driver's tip: five amounts to choose from and a field for any other.
class TipChoices : public QWidget {
    Q_OBJECT

public:
    TipChoices(MivoState& state, std::function<void()> onChange = {}, QWidget* parent = nullptr);

private:
    void refresh();
    void choose(double usd);

    MivoState& state_;
    std::function<void()> onChange_;
    QLabel* title_;
    QLabel* text_;
    std::vector<std::pair<QPushButton*, double>> chips_;
    QLabel* otherLabel_;
    QLineEdit* other_;
};
