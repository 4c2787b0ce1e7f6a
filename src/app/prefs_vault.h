#pragma once

#include <QString>
#include <optional>

// One persisted text slot in the user's preferences. Every error is swallowed:
// a failed read is none, a failed write is dropped.
class PrefsVault {
public:
    explicit PrefsVault(QString key, QString file = QString());

    std::optional<QString> read() const;
    void write(const QString& text) const;

    // Any other key of the same preferences file (the service address "api"),
    // read without loading the other values.
    std::optional<QString> readKey(const QString& key) const;

    const QString& key() const { return key_; }
    const QString& file() const { return file_; }

private:
    // Renames a damaged file to "<file>.damaged-<UTC time>", owner-only;
    // false when it could not be moved.
    bool moveAside() const;

    QString key_;
    QString file_;
};
