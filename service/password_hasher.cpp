/*
 * Runs libsodium password hashing and checking either on the caller's thread or on a pool of
 * worker threads. _run counts the job, runs the work on the pool, and queues its result back to
 * this object's thread. There the count drops and the caller's callback runs.
 */
#include "password_hasher.h"

#include <sodium.h>

PasswordHasher::PasswordHasher() {
    pool_.setMaxThreadCount(kThreads);
}

PasswordHasher::~PasswordHasher() {
    // Waits for the hashes still running before the pool goes away.
    pool_.waitForDone();
}

std::optional<QString> PasswordHasher::hashNow(const QString& password) {
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return QString::fromLatin1(out);
}

bool PasswordHasher::verifyNow(const std::optional<QString>& stored, const QString& password) {
    // When no stored hash is given, a full verify still runs against this hash, and the result is
    // then forced to false by the check on stored.
    static const QString unknown =
        hashNow(QStringLiteral("no account has this password")).value_or(QString());
    // libsodium hash strings are ASCII, so the Latin-1 conversion leaves them unchanged.
    const QByteArray hash = stored.value_or(unknown).toLatin1();
    const QByteArray utf8 = password.toUtf8();
    const bool match =
        crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
    return stored && match;
}

bool PasswordHasher::_run(std::function<std::function<void()>()> work) {
    // jobs_ covers a job from its start to its queued finish, so a job counts while it waits,
    // while it runs, and until its answer is delivered.
    if (jobs_ >= kMaxJobs)
        return false;
    ++jobs_;
    pool_.start([this, work = std::move(work)]() {
        std::function<void()> finish = work();
        QMetaObject::invokeMethod(
            this,
            [this, finish = std::move(finish)]() {
                --jobs_;
                finish();
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool PasswordHasher::hash(const QString& password,
                          std::function<void(std::optional<QString>)> done) {
    return _run([password, done = std::move(done)]() -> std::function<void()> {
        // hashNow runs on the pool thread while the closure is built. Only the small closure that
        // delivers the result is queued back.
        return [hash = hashNow(password), done]() { done(hash); };
    });
}

bool PasswordHasher::verify(const std::optional<QString>& stored, const QString& password,
                            std::function<void(bool)> done) {
    return _run([stored, password, done = std::move(done)]() -> std::function<void()> {
        return [match = verifyNow(stored, password), done]() { done(match); };
    });
}
