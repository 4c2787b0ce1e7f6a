/*
 * Tests the prefs file layout, a header line then records of key, tab, byte length, line feed,
 * that many bytes and a closing line feed. Each test builds raw bytes and runs them through the
 * single-key lookup, the full settings reader or the UTF-8 value helper, and checks that all three
 * agree and refuse damaged input. Other tests check that a watched setting notices rewrites of its
 * file, that a damaged file is moved aside before the next write, and that the command-line tool
 * prints what restore produces without touching the file.
 */
#include "app/prefs_format.h"
#include "app/prefs_setting.h"
#include "app/prefs_value.h"
#include "app/prefs_vault.h"
#include "model/snapshot_encoder.h"
#include "model/snapshot_read.h"
#include "model/state.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Wraps the bytes in a read-only QBuffer so the single-key lookup can run without a file or a
// settings map.
std::optional<QString> findIn(const QByteArray& bytes, const char* key) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return PrefsFormat::find(buffer, QString::fromLatin1(key));
}

// The version line every well-formed file starts with; a file that says version 2 is refused by
// the lookup.
const QByteArray kHeader = "mivo-prefs 1\n";

// Runs the full settings reader and returns whether it accepted the input. Callers that only need
// that answer pass no map, and the entries go into a local scratch map.
bool readsAs(QByteArray bytes, QSettings::SettingsMap* map = nullptr) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QSettings::SettingsMap scratch;
    return PrefsFormat::read(buffer, map ? *map : scratch);
}

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns only from this helper, so a failed open does not stop the calling test.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(PrefsFind, ReadsOneKeyAndRefusesDamagedLines) {
    const QByteArray good = "mivo-prefs 1\napi\t17\nhttps://a.mivo.kh\nmivo.state\t2\n{}\n";
    struct Case {
        QByteArray bytes;
        const char* key;
        std::optional<QString> found;
    };
    // The good input's api record says 17 because the URL after it is exactly 17 bytes long. In
    // each damaged case a bad record sits ahead of a sound api record, and the lookup must still
    // return nothing.
    const std::vector<Case> cases = {
        {good, "api", QStringLiteral("https://a.mivo.kh")},
        {good, "mivo.state", QStringLiteral("{}")},
        {good, "other", std::nullopt},
        {"mivo-prefs 2\napi\t1\nx\n", "api", std::nullopt},
        {"mivo-prefs 1\napi\t99\nshort\n", "api", std::nullopt},
        {"mivo-prefs 1\nbig\t-1\n\napi\t1\nx\n", "api", std::nullopt},
        {"mivo-prefs 1\nbig\tlots\nxx\napi\t1\nx\n", "api", std::nullopt},
        {"mivo-prefs 1\nbig\t9223372036854775807\nxx\napi\t1\nx\n", "api", std::nullopt},
        {"mivo-prefs 1\nno tab here\napi\t1\nx\n", "api", std::nullopt},
        {"", "api", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findIn(c.bytes, c.key), c.found) << c.bytes.toStdString();
}

TEST(PrefsSetting, FollowsChangesOfTheFile) {
    QTemporaryDir home;
    // A vault and a setting built without a path both use the file under MIVO_HOME, so here they
    // share one file.
    qputenv("MIVO_HOME", home.path().toUtf8());
    const PrefsVault state(QStringLiteral("mivo.state"));
    PrefsSetting api(QStringLiteral("api"));
    EXPECT_EQ(api.value(), std::nullopt);

    // Puts a 100000-character state record into the file the setting watches, so api has to be
    // found next to a large record.
    state.write(QString(100000, QLatin1Char('x')));
    {
        QSettings settings(state.file(), PrefsFormat::format());
        settings.setValue(QStringLiteral("api"), QStringLiteral("https://one.mivo.kh"));
    }
    EXPECT_EQ(api.value(), QStringLiteral("https://one.mivo.kh"));

    {
        QSettings settings(state.file(), PrefsFormat::format());
        settings.setValue(QStringLiteral("api"), QStringLiteral("https://second.mivo.kh"));
    }
    EXPECT_EQ(api.value(), QStringLiteral("https://second.mivo.kh"));

    // The same bytes written in place keep their size: a changed time is enough.
    QFile file(state.file());
    // The stamp is taken before the write and moved 5 seconds ahead. That way it differs from the
    // one seen at the previous read even if the write lands within the same second.
    const QDateTime later = QFileInfo(file).lastModified().addSecs(5);
    {
        QSettings settings(state.file(), PrefsFormat::format());
        // The value has the same length as the previous one, so the file size cannot show the
        // change.
        settings.setValue(QStringLiteral("api"), QStringLiteral("https://thirds.mivo.kh"));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(later, QFileDevice::FileModificationTime);
    file.close();
    EXPECT_EQ(api.value(), QStringLiteral("https://thirds.mivo.kh"));
    qunsetenv("MIVO_HOME");
}

TEST(PrefsFormat, DamagedLengthsAreRefusedWithoutReadingPastTheEnd) {
    const struct {
        const char* name;
        QByteArray body;
        bool ok;
    } cases[] = {
        {"sound", "k\t3\nabc\n", true},
        {"empty value", "k\t0\n\n", true},
        {"largest length", "k\t9223372036854775807\nabc\n", false},
        {"length that wraps past zero", "k\t9223372036854775806\nabc\n", false},
        {"length beyond the end", "k\t4\nabc\n", false},
        {"length one short", "k\t2\nabc\n", false},
        {"negative length", "k\t-1\nabc\n", false},
        {"length that is no number", "k\tx\nabc\n", false},
        {"no tab", "kabc\n", false},
        {"no line after the length", "k\t3", false},
        {"value without its closing line feed", "k\t3\nabc", false},
    };
    for (const auto& c : cases) {
        QSettings::SettingsMap map;
        EXPECT_EQ(readsAs(kHeader + c.body, &map), c.ok) << c.name;
        if (c.ok) {
            // A sound body holds one record, so it must give exactly one entry.
            EXPECT_EQ(map.size(), 1) << c.name;
        }
    }
    // Empty input is accepted as a file with no records, while text without the header is refused.
    EXPECT_TRUE(readsAs(""));
    EXPECT_FALSE(readsAs("not prefs"));
}

// Restore takes the snapshot's bytes this way; they must be what the settings
// reader gives, encoded.
TEST(PrefsValue, BytesAreTheSettingsValueInUtf8) {
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"plain", "api\t1\nx\nmivo.state\t2\n{}\n"},
        {"Khmer", "mivo.state\t9\n\xe1\x9e\x9f\xe1\x9e\xbd\xe1\x9e\x9f\n"},
        {"repeated key", "mivo.state\t1\na\nmivo.state\t1\nb\n"},
        {"bad sequences", "mivo.state\t6\n{\xff\xed\xa0\x80}\n"},
        {"byte order mark", "mivo.state\t5\n\xef\xbb\xbf{}\n"},
        {"empty", "mivo.state\t0\n\n"},
        {"other key only", "api\t1\nx\n"},
        {"damaged after the key", "mivo.state\t2\n{}\napi\t9\nx\n"},
    };
    for (const auto& c : cases) {
        QSettings::SettingsMap map;
        // The helper's bytes must equal the reader's value encoded as UTF-8, not the raw bytes.
        // This matters for the bad-sequence and byte-order-mark cases.
        const bool whole = readsAs(kHeader + c.body, &map);
        const auto bytes = prefsValueUtf8(kHeader + c.body, QStringLiteral("mivo.state"));
        // A sound mivo.state record is not enough: damage anywhere in the file, or a missing key,
        // must make the helper return nothing.
        if (!whole || !map.contains(QStringLiteral("mivo.state"))) {
            EXPECT_EQ(bytes, std::nullopt) << c.name;
            continue;
        }
        ASSERT_TRUE(bytes) << c.name;
        EXPECT_EQ(*bytes, map.value(QStringLiteral("mivo.state")).toString().toUtf8()) << c.name;
    }
}

TEST(PrefsFormat, HugeLengthDoesNotStopTheCommandLine) {
    QTemporaryDir home;
    // The length is the largest signed 64-bit value, far past the two bytes that follow.
    writeBytes(home.filePath("mivo.prefs"), kHeader + "mivo.state\t9223372036854775807\n{}\n");
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIVO_HOME"), home.path());
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(MIVO_BIN_DIR "/mivo-cli"),
              {QStringLiteral("state"), QStringLiteral("show")});
    // The 30-second cap turns a hung tool into a failure instead of a stalled test run.
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    // Exit code 1 with "no snapshot" on standard error is how the tool reports an unreadable
    // state; the normal exit status shows it did not crash.
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_TRUE(cli.readAllStandardError().contains("no snapshot"));
}

TEST(PrefsFormat, StateShowPrintsWhatTheAppRestoresAndWouldSave) {
    QTemporaryDir home;
    const QString file = home.filePath("mivo.prefs");
    // A snapshot with what restore reads its own way: an item whose photo is
    // not Base64 (dropped) and a tip of more than whole cents (rounded).
    PrefsVault(QStringLiteral("mivo.state"), file)
        .write(QStringLiteral(
            R"({"v":1,"locale":"en","guestId":"guest_fixed_0001","tipUsd":1.234,"keySeed":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8",)"
            R"("items":[{"id":"item_1","businessId":"b1","description":"Book","usd":2,"photo":"AAEC"},)"
            R"({"id":"item_2","businessId":"b1","description":"Bad","usd":2,"photo":"%%"}]})"));
    // Kept so the end of the test can prove that showing the state never writes the file.
    const QByteArray before = fileBytes(file);
    MivoState restored(PrefsVault(QStringLiteral("mivo.state"), file));
    ASSERT_TRUE(restoreSnapshot(restored));
    // The item whose photo is "%%" is dropped, which leaves one.
    ASSERT_EQ(restored.items.size(), 1u);
    // The tool's output must match a restore followed by a re-encode, plus a trailing line feed.
    const std::string expected = SnapshotEncoder().encode(restored.view()) + "\n";

    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIVO_HOME"), home.path());
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(MIVO_BIN_DIR "/mivo-cli"),
              {QStringLiteral("state"), QStringLiteral("show")});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(cli.readAllStandardOutput().toStdString(), expected);
    EXPECT_EQ(fileBytes(file), before);
}

TEST(PrefsVault, DamagedFileIsKeptAsideOwnerOnlyBeforeTheNextWrite) {
    QTemporaryDir dir;
    const QString file = dir.filePath("mivo.prefs");
    const PrefsVault vault(QStringLiteral("mivo.state"), file);
    vault.write(QStringLiteral("{\"note\":\"old\"}"));
    // Cutting the last 5 bytes leaves a file whose final record is short, so the read fails.
    QByteArray damaged = fileBytes(file);
    damaged.chop(5);
    writeBytes(file, damaged);
    EXPECT_FALSE(vault.read());

    // The write that follows a failed read moves the damaged file aside before writing the new
    // one.
    vault.write(QStringLiteral("{\"note\":\"new\"}"));
    EXPECT_EQ(vault.read(), QStringLiteral("{\"note\":\"new\"}"));
    const QStringList aside =
        QDir(dir.path()).entryList({QStringLiteral("mivo.prefs.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    const QString kept = dir.filePath(aside.front());
    EXPECT_EQ(fileBytes(kept), damaged);
    // The current user owns the file, so the user bits are masked off and only the owner read and
    // write bits may remain.
    EXPECT_EQ(QFile::permissions(kept) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);

    // A second damage in the same second keeps both copies.
    writeBytes(file, damaged);
    vault.write(QStringLiteral("{}"));
    EXPECT_EQ(
        QDir(dir.path()).entryList({QStringLiteral("mivo.prefs.damaged-*")}, QDir::Files).size(),
        2);
}
