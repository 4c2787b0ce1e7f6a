#pragma once

#include <QDateTime>
#include <QString>
#include <mutex>
#include <optional>

// One small setting of the preferences file, kept in memory and read again
// only when the file on disk changed (its time or size), so callers on the UI
// thread pay a file status check rather than a read.
class PrefsSetting {
public:
    explicit PrefsSetting(QString key);

    std::optional<QString> value();

private:
    QString key_;
    std::mutex mutex_;
    QString file_;
    QDateTime modified_;
    qint64 size_ = -1;
    std::optional<QString> value_;
};
