#pragma once

#include <QWidget>
#include <optional>

class MivoState;
class QLabel;
class QPushButton;
class QrView;

// The payment pane once the code is ready: the code to scan with its hint, or
// the cash line; the red line when the payment could not be recorded; and
// "I have paid".
class QrPane : public QWidget {
    Q_OBJECT

public:
    explicit QrPane(MivoState& state, QWidget* parent = nullptr);

    // `payload` is drawn unless the rail is cash.
    void present(const QString& payload, bool ledgerFailed);
    void setBusy(bool busy);
    QrView* code() const { return code_; }

signals:
    void paid();

private:
    MivoState& state_;
    QLabel* heading_;
    QrView* code_;
    QLabel* hint_;
    QLabel* ledgerFailed_;
    QPushButton* paid_;
};
