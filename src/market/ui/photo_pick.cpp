/*
 * Lets the user pick one existing image file in a parentless, application-modal file dialog, waits
 * for its `finished` signal inside a coroutine, then reads the chosen file and converts it with
 * shopPhoto into an Outcome.
 */
#include "market/ui/photo_pick.h"

#include "market/shop_photo.h"

#include <QCoroSignal>
#include <QFile>
#include <QFileDialog>
#include <QPointer>

namespace {

QFileDialog* imageDialog(const QString& title) {
    auto* dialog = new QFileDialog(nullptr, title, QString(),
                                   QStringLiteral("images (*.jpg *.jpeg *.png *.webp)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}

// No file gives the cancelled outcome; a file that will not open and one shopPhoto rejects both
// give error item_invalid.
PhotoPick::Outcome readPicked(const QStringList& files) {
    if (files.isEmpty())
        return {};
    QFile file(files.front());
    const auto photo = file.open(QIODevice::ReadOnly) ? shopPhoto(file.readAll()) : std::nullopt;
    if (!photo)
        return {std::nullopt, QStringLiteral("item_invalid")};
    return {photo, std::nullopt};
}

} // namespace

QCoro::Task<PhotoPick::Outcome> PhotoPick::image(QString title) {
    const QPointer<QFileDialog> dialog = imageDialog(title);
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The QPointer is null if the dialog was destroyed during the wait, which counts as a cancel.
    if (!dialog)
        co_return Outcome();
    const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    co_return readPicked(files);
}
