#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <optional>

// Argon2id hashing and checking on a small pool of worker threads, so that a
// 64 MiB hash never holds up the routes and the relays. At most kMaxJobs
// hashes wait or run at once, since each takes 64 MiB; beyond that a job is
// refused. The answers come back on this object's thread.
class PasswordHasher : public QObject {
public:
    static constexpr int kThreads = 2;
    static constexpr int kMaxJobs = 8;

    PasswordHasher();
    ~PasswordHasher() override;

    // False, and `done` is never called, when kMaxJobs are under way. `done`
    // gets the hash, or none when hashing ran out of memory.
    bool hash(const QString& password, std::function<void(std::optional<QString>)> done);
    // `done` gets whether the password matches the stored hash. Without one a
    // fixed hash is checked, so an unknown account takes as long as a known one.
    bool verify(const std::optional<QString>& stored, const QString& password,
                std::function<void(bool)> done);

    static std::optional<QString> hashNow(const QString& password);
    static bool verifyNow(const std::optional<QString>& stored, const QString& password);

private:
    // Runs `work` on the pool, then what it returns here.
    bool _run(std::function<std::function<void()>()> work);

    QThreadPool pool_;
    int jobs_ = 0;
};
