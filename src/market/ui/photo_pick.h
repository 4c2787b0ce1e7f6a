#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

class QWidget;

// Picks a shop photo with the platform's file-open dialog.
class PhotoPick {
public:
    // Cancelled: neither is set. Picked: the photo as it will be stored.
    // Refused (the file is not a readable picture): error "item_invalid".
    struct Outcome {
        std::optional<QByteArray> photo;
        std::optional<QString> error;
    };

    // The dialog has no parent, so closing the screen that asked cannot destroy
    // it under the waiting step; the caller checks it is still there afterwards.
    static QCoro::Task<Outcome> image(QString title = QString());
};
