#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A photo a seller uploads: checked to be a picture within the market's bounds
// before anything of it is decoded in full, and a small JPEG preview made
// beside it for lists.
struct CheckedPhoto {
    // The SHA-256 of the bytes in lowercase hexadecimal: the same picture has
    // the same id whoever uploads it, so it is stored once.
    QString id;
    int width = 0;
    int height = 0;
    QByteArray preview;
};

// A code ("photo_invalid" or "photo_too_large") or the checked photo.
struct PhotoCheck {
    std::optional<CheckedPhoto> photo;
    QString error;
};

PhotoCheck checkPhoto(const QByteArray& bytes);
