/*
 * Holds the ledger's Ed25519 signing key, read from a seed file or created there on first use. A
 * head file beside it records the latest signed hash. sign and verify both work on a message built
 * from a fixed prefix plus the head hash.
 */
#include "ledger_signer.h"

#include "identity/device_key.h"

#include <QFile>
#include <QSaveFile>
#include <fcntl.h>
#include <sodium.h>
#include <stdexcept>
#include <unistd.h>

namespace {

QByteArray headMessage(const QString& head) {
    return QByteArrayLiteral("mivo-ledger-head\n") + head.toLatin1();
}

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Writes `bytes` to a new owner-only file; false when the file exists.
bool createOwnerOnly(const QString& path, const QByteArray& bytes) {
    // O_EXCL makes creation fail when the file exists, so only one start ever writes a fresh key;
    // mode 0600 applies from creation.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A short or failed write throws; false means only that the file already existed.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    if (!written)
        fail(QStringLiteral("cannot write the ledger key %1").arg(path));
    return true;
}

} // namespace

LedgerSigner::LedgerSigner(const QString& keyFile)
    : keyFile_(keyFile) {
    // A fresh seed is drawn each time but kept only when the file was just created; otherwise the
    // stored seed replaces it.
    QByteArray seed(crypto_sign_SEEDBYTES, Qt::Uninitialized);
    randombytes_buf(seed.data(), size_t(seed.size()));
    if (!createOwnerOnly(keyFile_, encodeKey(seed).toLatin1() + '\n')) {
        QFile in(keyFile_);
        if (!in.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read the ledger key %1").arg(keyFile_));
        // Trimming drops the newline written at creation; the text must decode to exactly
        // crypto_sign_SEEDBYTES bytes.
        const auto stored = decodeKey(QString::fromLatin1(in.readAll()).trimmed());
        if (!stored || stored->size() != crypto_sign_SEEDBYTES)
            fail(QStringLiteral("%1 holds no ledger key").arg(keyFile_));
        seed = *stored;
    }
    secret_.resize(crypto_sign_SECRETKEYBYTES);
    publicKey_.resize(crypto_sign_PUBLICKEYBYTES);
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(publicKey_.data()),
                             reinterpret_cast<unsigned char*>(secret_.data()),
                             reinterpret_cast<const unsigned char*>(seed.constData()));
    // The seed is wiped once the keypair is derived; only the secret key stays in memory.
    sodium_memzero(seed.data(), size_t(seed.size()));
}

QString LedgerSigner::sign(const QString& head) const {
    const QByteArray message = headMessage(head);
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         quint64(message.size()),
                         reinterpret_cast<const unsigned char*>(secret_.constData()));
    return encodeKey(signature);
}

bool LedgerSigner::verify(const QString& head, const QString& signature) const {
    const auto bytes = decodeKey(signature);
    const QByteArray message = headMessage(head);
    return bytes && bytes->size() == crypto_sign_BYTES &&
           crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(bytes->constData()),
               reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()),
               reinterpret_cast<const unsigned char*>(publicKey_.constData())) == 0;
}

void LedgerSigner::recordHead(const QString& head) {
    // QSaveFile writes to a temporary file and replaces the head only on commit, so a crash leaves
    // either the old head or the new one.
    QSaveFile out(keyFile_ + QStringLiteral(".head"));
    if (!out.open(QIODevice::WriteOnly) || out.write(head.toLatin1() + '\n') < 0 ||
        !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || !out.commit())
        fail(QStringLiteral("cannot record the ledger head beside %1").arg(keyFile_));
}

std::optional<QString> LedgerSigner::recordedHead() const {
    QFile in(keyFile_ + QStringLiteral(".head"));
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A missing or unreadable file gives no head; an empty file gives an empty string instead.
    return QString::fromLatin1(in.readAll()).trimmed();
}
