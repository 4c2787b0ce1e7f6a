#include "app/prefs_format.h"
#include "app/prefs_setting.h"
#include "app/prefs_vault.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::optional<QString> findIn(const QByteArray& bytes, const char* key) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return PrefsFormat::find(buffer, QString::fromLatin1(key));
}

TEST(PrefsFind, ReadsOneKeyAndRefusesDamagedLines) {
    const QByteArray good = "mivo-prefs 1\napi\t17\nhttps://a.mivo.kh\nmivo.state\t2\n{}\n";
    struct Case {
        QByteArray bytes;
        const char* key;
        std::optional<QString> found;
    };
    const std::vector<Case> cases = {
        {good, "api", QStringLiteral("https://a.mivo.kh")},
        {good, "mivo.state", QStringLiteral("{}")},
        {good, "other", std::nullopt},
        {"mivo-prefs 2\napi\t1\nx\n", "api", std::nullopt},
        {"mivo-prefs 1\napi\t99\nshort\n", "api", std::nullopt},
        {"mivo-prefs 1\nbig\t-1\n\napi\t1\nx\n", "api", std::nullopt},
        {"mivo-prefs 1\nbig\tlots\nxx\napi\t1\nx\n", "api", std::nullopt},
        {"mivo-prefs 1\nno tab here\napi\t1\nx\n", "api", std::nullopt},
        {"", "api", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findIn(c.bytes, c.key), c.found) << c.bytes.toStdString();
}

TEST(PrefsSetting, FollowsChangesOfTheFile) {
    QTemporaryDir home;
    qputenv("MIVO_HOME", home.path().toUtf8());
    const PrefsVault state(QStringLiteral("mivo.state"));
    PrefsSetting api(QStringLiteral("api"));
    EXPECT_EQ(api.value(), std::nullopt);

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
    const QDateTime later = QFileInfo(file).lastModified().addSecs(5);
    {
        QSettings settings(state.file(), PrefsFormat::format());
        settings.setValue(QStringLiteral("api"), QStringLiteral("https://thirds.mivo.kh"));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(later, QFileDevice::FileModificationTime);
    file.close();
    EXPECT_EQ(api.value(), QStringLiteral("https://thirds.mivo.kh"));
    qunsetenv("MIVO_HOME");
}

} // namespace
