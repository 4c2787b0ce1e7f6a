/*
 * Shows an application-modal dialog with one text field and Close and Send buttons. It awaits the
 * dialog's finished signal instead of blocking. It returns the typed words only when Send was used
 * and the parent still exists. The dialog is scheduled for deletion once it finishes.
 */
#include "market/ui/complaint_dialog.h"

#include "app/ui/screen_parts.h"
#include "model/state.h"

#include <QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace SP = ScreenParts;

QCoro::Task<std::optional<QString>> askComplaint(QPointer<QWidget> parent, MivoState& state) {
    // A parent that is already gone gives none without showing anything.
    if (!parent)
        co_return std::nullopt;
    const auto pick = [&state](const char* km, const char* en) {
        return state.pick(QString::fromUtf8(km), QString::fromUtf8(en));
    };
    // The dialog belongs to the parent's window, so that window can destroy it while the coroutine
    // waits; hence the guarded pointers.
    const QPointer<QDialog> dialog = new QDialog(parent->window());
    dialog->setObjectName(QStringLiteral("complaint_dialog"));
    dialog->setWindowTitle(pick("តវ៉ា", "Complaint"));
    dialog->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(dialog);
    QLabel* title = SP::bold(dialog, QString(), 1.2);
    title->setText(dialog->windowTitle());
    layout->addWidget(title);
    const QPointer<QLineEdit> field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("complaint_text"));
    field->setPlaceholderText(
        pick("ឧទាហរណ៍៖ មិនដាក់ទឹកស៊ីអ៊ីវ បន្ថែមម្ទេស", "e.g. no soy sauce, extra chilli"));
    field->setAccessibleName(dialog->windowTitle());
    field->setMinimumWidth(360);
    layout->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* close = SP::button(dialog, QStringLiteral("complaint_close"), "text");
    close->setText(pick("បិទ", "Close"));
    QPushButton* send = SP::button(dialog, QStringLiteral("complaint_send"), "main");
    send->setText(pick("តវ៉ា", "Complaint"));
    buttons->addWidget(close);
    buttons->addWidget(send);
    layout->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(send, &QPushButton::clicked, dialog, &QDialog::accept);

    // open returns at once; the coroutine resumes when finished fires.
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The words are read before deletion is scheduled; a destroyed field gives an empty note.
    const QString note = field ? field->text() : QString();
    if (dialog)
        dialog->deleteLater();
    // Even after Send, a parent that disappeared meanwhile gives none.
    if (!parent || result != QDialog::Accepted)
        co_return std::nullopt;
    co_return note;
}
