#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The ledger's own Ed25519 key, in a file of its own (owner-only, outside the
// database), and the newest chain head it signed, in the file beside it with
// ".head" added. A chain rewritten in the database cannot be signed again
// without the key, and one cut short no longer ends at the recorded head.
class LedgerSigner {
public:
    // Loads the key, making one when the file does not exist yet. Throws
    // std::runtime_error when the file cannot be read or written.
    explicit LedgerSigner(const QString& keyFile);

    // The signature of a chain head, in key text form.
    QString sign(const QString& head) const;
    bool verify(const QString& head, const QString& signature) const;

    // The newest signed head, written before its entry is committed.
    void recordHead(const QString& head);
    // None when no head was recorded yet.
    std::optional<QString> recordedHead() const;

private:
    QString keyFile_;
    QByteArray secret_;    // 64 bytes: seed and public key, as libsodium keeps them
    QByteArray publicKey_; // 32 bytes
};
