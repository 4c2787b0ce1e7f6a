#include "model/json_read.h"
#include "model/state.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

// A process is killed outright at random instants while it saves a large store
// over and over; after every kill the slot must read back as one whole
// snapshot, the last one the process finished or the one it was writing.

namespace {

const char* kFileVar = "MIVO_SAVE_KILL_FILE";
const char* kFromVar = "MIVO_SAVE_KILL_FROM";
constexpr int kMessages = 4000;
constexpr int kRounds = 8;

// A store of some megabytes: a long chat log and listed items with photos.
void fill(MivoState& state) {
    for (int i = 0; i < kMessages; ++i) {
        ChatMessage m;
        m.id = QStringLiteral("m_%1").arg(i);
        m.placeId = QStringLiteral("front");
        m.text = QStringLiteral("line %1 ").arg(i).repeated(12);
        m.at = QDateTime(QDate(2026, 12, 14), QTime(13, 0), Qt::UTC);
        state.messages.push_back(std::move(m));
    }
    for (int i = 0; i < 8; ++i)
        state.items.push_back(ShopItem{QStringLiteral("i%1").arg(i), QStringLiteral("b1"),
                                       QStringLiteral("item"), 1.5, QByteArray(64 * 1024, char(i)),
                                       false});
}

QStringList childArgs() {
    return {QStringLiteral("--gtest_filter=SaveKill.ChildSavesUntilKilled")};
}

} // namespace

// Runs only as the child of the test below: numbers its saves from the given
// count and prints each number once that save is on disk.
TEST(SaveKill, ChildSavesUntilKilled) {
    const QString file = qEnvironmentVariable(kFileVar);
    if (file.isEmpty())
        GTEST_SKIP() << "runs as the child of SaveKill.SlotIsAlwaysOneWholeSnapshot";
    MivoState state(PrefsVault(QStringLiteral("mivo.state"), file));
    fill(state);
    for (qint64 n = qEnvironmentVariable(kFromVar).toLongLong();; ++n) {
        state.note = QString::number(n);
        state.save();
        state.waitForWrites();
        std::printf("saved %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

TEST(SaveKill, SlotIsAlwaysOneWholeSnapshot) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mivo.prefs"));
    QRandomGenerator random(20261216);
    qint64 next = 1;
    for (int round = 0; round < kRounds; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFileVar), file);
        env.insert(QString::fromLatin1(kFromVar), QString::number(next));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), childArgs());
        ASSERT_TRUE(child.waitForStarted());
        // Let it finish one save, then kill it at some instant of the ones after.
        // A kill between Qt creating the settings lock file and writing its
        // owner into it leaves a lock that Qt takes as stale only once it is
        // 30 s old, so the next child's first save may wait that long.
        QByteArray output;
        while (!output.contains("saved ")) {
            ASSERT_TRUE(child.waitForReadyRead(60000)) << "round " << round;
            output += child.readAllStandardOutput();
        }
        QDeadlineTimer killAt(random.bounded(1, 150));
        while (!killAt.hasExpired())
            child.waitForReadyRead(int(std::max<qint64>(killAt.remainingTime(), 1)));
        child.kill();
        child.waitForFinished();
        output += child.readAllStandardOutput();
        qint64 finished = -1;
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("saved "))
                finished = line.mid(6).toLongLong();
        ASSERT_GE(finished, next) << "round " << round;

        const std::optional<QString> text = PrefsVault(QStringLiteral("mivo.state"), file).read();
        ASSERT_TRUE(text) << "round " << round;
        const std::optional<Json> snapshot = parseJson(*text);
        ASSERT_TRUE(snapshot && snapshot->is_object()) << "round " << round;
        const qint64 note = jread::text(*snapshot, "note").toLongLong();
        EXPECT_TRUE(note == finished || note == finished + 1)
            << "round " << round << ": " << note << " after " << finished;
        ASSERT_EQ((*snapshot)["messages"].size(), size_t(kMessages)) << "round " << round;
        ASSERT_EQ((*snapshot)["items"].size(), 8u) << "round " << round;
        next = note + 1;
    }
}
