#include "service_db.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each entry brings the schema from its index to the next version.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE accounts (
    id TEXT PRIMARY KEY,
    method TEXT NOT NULL,
    display_name TEXT NOT NULL,
    handle TEXT NOT NULL,
    email TEXT UNIQUE,
    phone TEXT UNIQUE,
    password_hash TEXT,
    staff_id TEXT,
    review TEXT NOT NULL DEFAULT 'none',
    review_note TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);
CREATE INDEX accounts_handle ON accounts(handle);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id),
    method TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE whatsapp_codes (
    phone TEXT PRIMARY KEY,
    code_hash TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    tries_left INTEGER NOT NULL
);
CREATE TABLE key_challenges (
    challenge TEXT PRIMARY KEY,
    public_key TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE ledger (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    line_id TEXT NOT NULL UNIQUE,
    account_id TEXT NOT NULL,
    line TEXT NOT NULL,
    prev_hash TEXT NOT NULL,
    hash TEXT NOT NULL,
    at TEXT NOT NULL
);
CREATE TABLE reports (
    id TEXT PRIMARY KEY,
    reporter TEXT NOT NULL,
    kind TEXT NOT NULL,
    category TEXT NOT NULL,
    subject_id TEXT NOT NULL,
    status TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT '',
    appeal TEXT NOT NULL DEFAULT '',
    at TEXT NOT NULL
);
CREATE INDEX reports_subject ON reports(subject_id);
CREATE TABLE suspended (
    staff_id TEXT PRIMARY KEY,
    at TEXT NOT NULL
);
CREATE TABLE phone_here (
    endpoint TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id),
    addr TEXT NOT NULL,
    at INTEGER NOT NULL
);
CREATE INDEX phone_here_at ON phone_here(at);
)sql",
    R"sql(
CREATE TABLE room_lines (
    room TEXT NOT NULL,
    seq INTEGER NOT NULL,
    kind TEXT NOT NULL,
    name TEXT NOT NULL,
    who TEXT NOT NULL,
    at TEXT NOT NULL,
    text TEXT NOT NULL,
    prev TEXT NOT NULL,
    proof TEXT NOT NULL,
    PRIMARY KEY (room, seq)
);
)sql",
    R"sql(
CREATE TABLE passkeys (
    credential_id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id),
    algorithm INTEGER NOT NULL,
    public_key TEXT NOT NULL,
    sign_count INTEGER NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE passkey_challenges (
    challenge TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    name TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE provider_accounts (
    provider TEXT NOT NULL,
    subject TEXT NOT NULL,
    account_id TEXT NOT NULL REFERENCES accounts(id),
    PRIMARY KEY (provider, subject)
);
)sql",
    R"sql(
ALTER TABLE sessions ADD COLUMN used_at INTEGER NOT NULL DEFAULT 0;
UPDATE sessions SET used_at = CAST(strftime('%s', 'now') AS INTEGER);
ALTER TABLE phone_here ADD COLUMN proven_at INTEGER NOT NULL DEFAULT 0;
CREATE TABLE ledger_signed (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    line_id TEXT NOT NULL,
    account_id TEXT NOT NULL,
    line TEXT NOT NULL,
    prev_hash TEXT NOT NULL,
    hash TEXT NOT NULL,
    at TEXT NOT NULL,
    head_sig TEXT NOT NULL DEFAULT '',
    UNIQUE (account_id, line_id)
);
INSERT INTO ledger_signed (seq, line_id, account_id, line, prev_hash, hash, at)
    SELECT seq, line_id, account_id, line, prev_hash, hash, at FROM ledger ORDER BY seq;
DROP TABLE ledger;
ALTER TABLE ledger_signed RENAME TO ledger;
)sql",
    R"sql(
CREATE TABLE care_crews (
    site_id TEXT PRIMARY KEY,
    endpoint TEXT NOT NULL
);
)sql",
    R"sql(
CREATE TABLE market_counters (
    name TEXT PRIMARY KEY,
    value INTEGER NOT NULL
);
INSERT INTO market_counters (name, value) VALUES ('listings', 0), ('orders', 0);
CREATE TABLE market_shops (
    id TEXT PRIMARY KEY,
    owner_id TEXT NOT NULL REFERENCES accounts(id),
    kind TEXT NOT NULL,
    name TEXT NOT NULL,
    city_id TEXT NOT NULL,
    note TEXT NOT NULL,
    open_hour INTEGER NOT NULL,
    close_hour INTEGER NOT NULL,
    seller_name TEXT NOT NULL,
    seller_phone TEXT NOT NULL,
    seller_id_number TEXT NOT NULL,
    lat REAL NOT NULL,
    lng REAL NOT NULL,
    search TEXT NOT NULL,
    taken_down INTEGER NOT NULL DEFAULT 0,
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX market_shops_city ON market_shops(city_id, taken_down, seq);
CREATE INDEX market_shops_owner ON market_shops(owner_id);
CREATE TABLE market_photos (
    id TEXT PRIMARY KEY,
    owner_id TEXT NOT NULL REFERENCES accounts(id),
    width INTEGER NOT NULL,
    height INTEGER NOT NULL,
    full_bytes BLOB NOT NULL,
    preview BLOB NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE market_items (
    id TEXT PRIMARY KEY,
    shop_id TEXT NOT NULL REFERENCES market_shops(id),
    description TEXT NOT NULL,
    search TEXT NOT NULL,
    cents INTEGER NOT NULL,
    photo_id TEXT NOT NULL REFERENCES market_photos(id),
    removed INTEGER NOT NULL DEFAULT 0,
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX market_items_shop ON market_items(shop_id, removed, seq);
CREATE INDEX market_items_photo ON market_items(photo_id);
CREATE TABLE market_vehicles (
    id TEXT PRIMARY KEY,
    owner_id TEXT NOT NULL REFERENCES accounts(id),
    kind TEXT NOT NULL,
    with_driver INTEGER NOT NULL,
    note TEXT NOT NULL,
    city_id TEXT NOT NULL,
    lat REAL NOT NULL,
    lng REAL NOT NULL,
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX market_vehicles_place ON market_vehicles(lat, lng);
CREATE TABLE market_sales (
    id TEXT PRIMARY KEY,
    owner_id TEXT NOT NULL REFERENCES accounts(id),
    kind TEXT NOT NULL,
    title TEXT NOT NULL,
    note TEXT NOT NULL,
    cents INTEGER NOT NULL,
    seller_name TEXT NOT NULL,
    seller_phone TEXT NOT NULL,
    seller_id_number TEXT NOT NULL,
    city_id TEXT NOT NULL,
    lat REAL NOT NULL,
    lng REAL NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX market_sales_place ON market_sales(removed, lat, lng);
CREATE TABLE market_orders (
    id TEXT PRIMARY KEY,
    line_id TEXT NOT NULL,
    buyer_id TEXT NOT NULL REFERENCES accounts(id),
    buyer_name TEXT NOT NULL,
    seller_id TEXT NOT NULL REFERENCES accounts(id),
    listing_kind TEXT NOT NULL,
    listing_id TEXT NOT NULL,
    title TEXT NOT NULL,
    lines TEXT NOT NULL,
    cents INTEGER NOT NULL,
    rail TEXT NOT NULL,
    note TEXT NOT NULL,
    status TEXT NOT NULL,
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (buyer_id, line_id)
);
CREATE INDEX market_orders_seller ON market_orders(seller_id, seq);
CREATE INDEX market_orders_buyer ON market_orders(buyer_id, seq);
)sql",
};

// Ties the script count to the version constant: six scripts for version 6. A seventh script needs
// kSchemaVersion set to 7, or the build fails.
static_assert(std::size(kMigrations) == ServiceDb::kSchemaVersion);

// The database holds password hashes and session hashes: it and its
// write-ahead files are the owner's alone. SQLite gives the files it creates
// the mode of the database file.
const QString& ownerOnly(const QString& path) {
    // POSIX calls take the path in the local 8-bit filename encoding, not as UTF-16.
    const QByteArray name = QFile::encodeName(path);
    // Creating the file here with mode 0600, before SQLite touches it, gives SQLite an owner-only
    // file to copy modes from. The mode only applies when the file is new, which is why the loop
    // below also runs chmod.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw SqliteError("open " + path.toStdString() + ": cannot create the file");
    ::close(fd);
    // The empty suffix is the database itself; "-wal" and "-shm" are its write-ahead files. Files
    // already left from earlier runs may have wider modes, so each one present is narrowed, and
    // absent ones are skipped.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QByteArray file = name + suffix;
        if (::access(file.constData(), F_OK) == 0 && ::chmod(file.constData(), 0600) != 0)
            throw SqliteError("chmod " + file.toStdString() + " failed");
    }
    // The path is returned so this can run inside the member initializer, before db_ opens the
    // file.
    return path;
}

} // namespace

ServiceDb::ServiceDb(const QString& path)
    : db_(ownerOnly(path)) {
    // WAL mode is stored in the file itself, while foreign-key enforcement is a per-connection
    // setting. That is why it is set on every open, and set before the migrations run.
    db_.exec("PRAGMA journal_mode=WAL");
    db_.exec("PRAGMA foreign_keys=ON");
    _migrate();
}

int ServiceDb::schemaVersion() {
    SqliteStatement st = db_.prepare("PRAGMA user_version");
    // A database with no stored version reads 0, which makes the migration loop start from the
    // first script.
    return st.step() ? int(st.integer(0)) : 0;
}

void ServiceDb::_migrate() {
    const int from = schemaVersion();
    // A database from newer code may have tables or columns these scripts do not expect, so it is
    // refused before anything is written.
    if (from > kSchemaVersion)
        throw SqliteError("the database was written by a newer mivo-service (schema " +
                          std::to_string(from) + ")");
    // Script index v takes the schema from version v to v+1. For example, a file at version 3 runs
    // scripts 3, 4 and 5 and ends at 6. Script 3 rebuilds the ledger with its original seq values,
    // so the chain order survives the copy.
    for (int version = from; version < kSchemaVersion; ++version) {
        SqliteTransaction transaction(db_);
        db_.exec(kMigrations[version]);
        // PRAGMA takes no parameters; the value is our own constant.
        const std::string bump = "PRAGMA user_version=" + std::to_string(version + 1);
        db_.exec(bump.c_str());
        // The commit covers both the script and its version bump; the next iteration then starts a
        // new transaction from the version just stored.
        transaction.commit();
    }
}
