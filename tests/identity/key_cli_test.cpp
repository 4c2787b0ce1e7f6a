/*
 * Runs the built command-line program end to end in a temporary home directory passed through
 * MIVO_HOME. "key show" must create a device key once, keep it, and print its identifiers as JSON.
 * "key sign" must print a signature over the proof message that libsodium verifies against the
 * shown key.
 */
#include "identity/device_key.h"
#include "model/json_text.h"
#include "phone/z_base32.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sodium.h>

namespace {

// Pointing MIVO_HOME at the given directory gives each test its own key store. Only trimmed
// standard output is returned; stderr and the exit code are ignored. waitForFinished blocks for at
// most Qt's default 30 seconds.
QString runCli(const QString& home, const QStringList& args) {
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIVO_HOME"), home);
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(MIVO_BIN_DIR "/mivo-cli"), args);
    cli.waitForFinished();
    return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(KeyCli, ShowCreatesTheKeyOnceAndSignSignsWithIt) {
    QTemporaryDir home;
    const QString first = runCli(home.path(), {QStringLiteral("key"), QStringLiteral("show")});
    const auto shown = parseJson(first);
    ASSERT_TRUE(shown && shown->is_object()) << first.toStdString();
    // A second "show" must print identical output, which shows the key from the first run was
    // saved and reused.
    EXPECT_EQ(runCli(home.path(), {QStringLiteral("key"), QStringLiteral("show")}), first);

    const QByteArray publicKey = *decodeKey(toQ((*shown)["publicKey"].get<std::string>()));
    ASSERT_EQ(publicKey.size(), 32);
    EXPECT_EQ(toQ((*shown)["accountId"].get<std::string>()), keyAccountId(publicKey));
    EXPECT_EQ(toQ((*shown)["handle"].get<std::string>()), keyHandle(publicKey));
    // The endpoint field is the z-base32 form of the same raw public key.
    EXPECT_EQ(toQ((*shown)["endpoint"].get<std::string>()), z32Encode(publicKey));

    const QString signature = runCli(home.path(), {QStringLiteral("key"), QStringLiteral("sign"),
                                                   QStringLiteral("ch-9"), QStringLiteral("PC")});
    // The proof message is rebuilt here independently, so the signed bytes must match this layout
    // exactly.
    const QByteArray message = ("mivo-key/1\nch-9\n" + encodeKey(publicKey) + "\nPC\n").toUtf8();
    // value_or turns a decode failure into an empty array. The size assertion then reports the bad
    // output instead of dereferencing an empty optional.
    const QByteArray raw = decodeKey(signature).value_or(QByteArray());
    ASSERT_EQ(raw.size(), 64) << signature.toStdString();
    EXPECT_EQ(
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(raw.constData()),
                                    reinterpret_cast<const unsigned char*>(message.constData()),
                                    size_t(message.size()),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData())),
        0);
}
