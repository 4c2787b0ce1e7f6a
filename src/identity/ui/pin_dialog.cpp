/*
 * Shows a dialog that asks for a security key's PIN and hands the typed PIN back to the passkey
 * client as an awaitable result. DialogPinPrompt::askPin builds one PinDialog per question over
 * the stored window, opens it and suspends until the dialog's finished signal arrives. The dialog
 * deletes itself on close, so the result is read through a guarded pointer. Every text is chosen
 * in Khmer or English through the state's pick.
 */
#include "identity/ui/pin_dialog.h"

#include "model/state.h"

#include <QCoroSignal>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PinDialog::PinDialog(const MivoState& state, bool retry, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("passkey_pin_dialog"));
    setMinimumWidth(360);
    setWindowTitle(
        state.pick(QStringLiteral("លេខ PIN របស់សោសុវត្ថិភាព"), QStringLiteral("Security key PIN")));
    auto* column = new QVBoxLayout(this);
    auto* prompt = new QLabel(state.pick(QStringLiteral("បញ្ចូលលេខ PIN របស់សោសុវត្ថិភាពរបស់អ្នក។"),
                                         QStringLiteral("Enter the PIN of your security key.")),
                              this);
    prompt->setWordWrap(true);
    column->addWidget(prompt);
    // The retry flag only adds a line saying the last PIN was wrong, above the field.
    if (retry) {
        auto* wrong = new QLabel(state.pick(QStringLiteral("លេខ PIN មិនត្រឹមត្រូវទេ។ សូមសាកម្ដងទៀត។"),
                                            QStringLiteral("That PIN is not right. Try again.")),
                                 this);
        wrong->setObjectName(QStringLiteral("passkey_pin_wrong"));
        wrong->setWordWrap(true);
        column->addWidget(wrong);
    }
    pin_ = new QLineEdit(this);
    pin_->setObjectName(QStringLiteral("passkey_pin"));
    pin_->setEchoMode(QLineEdit::Password);
    // The field has no label of its own, so it borrows the window title as its accessible name.
    pin_->setAccessibleName(windowTitle());
    column->addWidget(pin_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* go =
        buttons->addButton(state.pick(QStringLiteral("បន្ត"), QStringLiteral("Continue")),
                           QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("passkey_pin_continue"));
    go->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(state.pick(QStringLiteral("បោះបង់"), QStringLiteral("Cancel")),
                           QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("passkey_pin_cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

QString PinDialog::takePin() {
    // Clearing the field right after reading means the widget no longer holds the PIN once it has
    // been handed on.
    const QString pin = pin_->text();
    pin_->clear();
    return pin;
}

DialogPinPrompt::DialogPinPrompt(const MivoState& state, QWidget* window)
    : state_(state)
    , window_(window) {}

QCoro::Task<std::optional<QString>> DialogPinPrompt::askPin(bool retry) {
    // The QPointer becomes null if the dialog is deleted while the coroutine waits, so it is
    // checked again after the wait.
    const QPointer<PinDialog> dialog = new PinDialog(state_, retry, window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // Resumes on the first finished signal and carries its int result.
    const std::optional<int> result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    const QString pin = dialog->takePin();
    // An accepted dialog with an empty field counts the same as cancelling: no PIN.
    if (pin.isEmpty())
        co_return std::nullopt;
    co_return pin;
}
