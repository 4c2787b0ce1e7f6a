#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class MivoState;
class QLabel;
class QLineEdit;
class QPushButton;

// The driver's tip: five amounts to choose from and a field for any other.
// An amount typed in the field is the tip once the user moves on: Enter (which
// stays in the field rather than pressing a dialog's default button), leaving
// the field, or the caller's takeTyped before it acts on the tip.
class TipChoices : public QWidget {
    Q_OBJECT

public:
    TipChoices(MivoState& state, std::function<void()> onChange = {}, QWidget* parent = nullptr);

    // The amount in the field, when it reads as one.
    std::optional<double> typedTip() const;
    // Makes the typed amount the tip; true when that changed the tip.
    bool takeTyped();

signals:
    // The text in the field changed.
    void typing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void choose(double usd);
    void enterTyped();

    MivoState& state_;
    std::function<void()> onChange_;
    QLabel* title_;
    QLabel* text_;
    std::vector<std::pair<QPushButton*, double>> chips_;
    QLabel* otherLabel_;
    QLineEdit* other_;
};
