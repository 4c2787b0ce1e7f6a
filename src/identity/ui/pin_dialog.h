#pragma once

#include "identity/passkey_pin_prompt.h"

#include <QDialog>
#include <QPointer>

class MivoState;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the security key's PIN, in the app's language. The field is
// emptied as soon as the PIN has been read.
class PinDialog : public QDialog {
    Q_OBJECT

public:
    PinDialog(const MivoState& state, bool retry, QWidget* parent = nullptr);

    // The typed PIN, taken out of the field.
    QString takePin();

private:
    QLineEdit* pin_;
};

// The passkey client's PIN prompt: one PinDialog over the window per question.
class DialogPinPrompt final : public PasskeyPinPrompt {
public:
    DialogPinPrompt(const MivoState& state, QWidget* window);

    QCoro::Task<std::optional<QString>> askPin(bool retry) override;

private:
    const MivoState& state_;
    QPointer<QWidget> window_;
};
