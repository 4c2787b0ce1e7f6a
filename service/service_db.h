#pragma once

#include "sqlite_db.h"

#include <QString>

// The service's one SQLite file: write-ahead log, schema versioned by
// PRAGMA user_version and brought up to date on open; the files are owner-only.
class ServiceDb {
public:
    static constexpr int kSchemaVersion = 6;

    explicit ServiceDb(const QString& path);

    SqliteDb& sql() { return db_; }
    int schemaVersion();

private:
    void _migrate();

    SqliteDb db_;
};
