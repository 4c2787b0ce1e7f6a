/*
 * Turns the command line into ServiceOptions, checking each value and printing the first problem
 * to stderr. It returns nullopt on any problem, and also after printing help. The checks run in a
 * fixed order because some depend on earlier results: --dev is judged against the host read from
 * --listen (or the loopback default), the ledger key's default is built from the database path,
 * and --origin needs --rp-id. Any positional words must be "admin" followed by at least one
 * command word; the words after "admin" are passed on unchanged for the operator command runner.
 */
#include "service_options.h"

#include "identity/auth_api.h"

#include <QCommandLineParser>
#include <QFile>
#include <cstdio>

namespace {

void complain(const QString& text) {
    std::fprintf(stderr, "mivo-service: %s\n", qPrintable(text));
}

// Splits at the last colon so IPv6 works: "[::1]:8787" gives host "[::1]", stripped to "::1", and
// port 8787. Options are written only after every check passes.
bool readListen(const QString& text, ServiceOptions& options) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // No colon gives -1, and ":8787" gives 0, so both a missing separator and an empty host are
    // refused.
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    // toUInt fails on an empty or non-numeric port such as "80a"; otherwise any value up to 65535
    // is accepted.
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535)
        return false;
    // QHostAddress parses literal addresses only, so "localhost" is mapped by hand; any other name
    // leaves a null address and is refused.
    const QHostAddress address = host == QLatin1String("localhost")
                                     ? QHostAddress(QHostAddress::LocalHost)
                                     : QHostAddress(host);
    if (address.isNull())
        return false;
    options.host = address;
    options.port = quint16(port);
    return true;
}

// The provider names the app offers.
bool knownProvider(const QString& name) {
    // Names match exactly and are case-sensitive, so "Google" is refused.
    for (const char* known : {"google", "facebook", "telegram", "x", "wechat"})
        if (name == QLatin1String(known))
            return true;
    return false;
}

// NAME=ISSUER_URL,CLIENT_ID,SECRET_FILE
std::optional<OidcSetting> readOidc(const QString& text) {
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const QStringList parts = text.mid(equals + 1).split(QLatin1Char(','));
    // With no '=', indexOf gives -1 and mid(0) is the whole text; the equals <= 0 test refuses
    // that case and an empty name alike.
    if (equals <= 0 || parts.size() != 3) {
        complain(QStringLiteral("--oidc wants NAME=ISSUER_URL,CLIENT_ID,SECRET_FILE"));
        return std::nullopt;
    }
    OidcSetting setting;
    setting.name = text.left(equals);
    if (!knownProvider(setting.name)) {
        complain(QStringLiteral("--oidc: the provider is one of google, facebook, telegram, x, "
                                "wechat"));
        return std::nullopt;
    }
    // StrictMode makes a malformed issuer URL invalid instead of being quietly corrected, so
    // acceptableWebUrl judges exactly what was typed.
    setting.issuer = QUrl(parts[0], QUrl::StrictMode);
    if (!acceptableWebUrl(setting.issuer)) {
        complain(QStringLiteral("--oidc: the issuer is an https URL (http only on loopback)"));
        return std::nullopt;
    }
    setting.clientId = parts[1];
    QFile secret(parts[2]);
    if (setting.clientId.isEmpty() || !secret.open(QIODevice::ReadOnly)) {
        complain(QStringLiteral("--oidc: a client id and a readable secret file are needed"));
        return std::nullopt;
    }
    // Trimming drops the trailing newline a secret file usually ends with, so it does not become
    // part of the secret.
    setting.clientSecret = QString::fromUtf8(secret.readAll()).trimmed();
    if (setting.clientSecret.isEmpty()) {
        complain(QStringLiteral("--oidc: the secret file is empty"));
        return std::nullopt;
    }
    return setting;
}

// The origin's host must be the relying party's id or lie under it.
bool originFits(const QUrl& origin, const QString& rpId) {
    const QString host = origin.host();
    return acceptableWebUrl(origin) && origin.path().isEmpty() &&
           (host == rpId || host.endsWith(QLatin1Char('.') + rpId));
}

} // namespace

std::optional<ServiceOptions> ServiceOptions::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The Mivo reference service.\n"
                       "  mivo-service [options]                       serve\n"
                       "  mivo-service admin suspend|unsuspend STAFF_ID --db FILE\n"
                       "  mivo-service admin review ACCOUNT STATE NOTE --db FILE\n"
                       "  mivo-service admin driver ACCOUNT STAFF_ID --db FILE\n"
                       "  mivo-service admin revoke ACCOUNT --db FILE\n"
                       "  mivo-service admin crew CARE_SITE ENDPOINT|- --db FILE\n"
                       "  mivo-service admin verify-ledger --db FILE\n"
                       "  mivo-service admin takedown|reinstate SHOP_ID --db FILE\n"
                       "  mivo-service admin complaints --db FILE"));
    parser.addHelpOption();
    const QCommandLineOption listen(
        QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1:8787)."),
        QStringLiteral("HOST:PORT"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("The SQLite database file."),
                                QStringLiteral("FILE"));
    const QCommandLineOption dev(QStringLiteral("dev"),
                                 QStringLiteral("Developer mode: answer WhatsApp codes (only on a "
                                                "loopback --listen address)."));
    const QCommandLineOption osrm(QStringLiteral("osrm"),
                                  QStringLiteral("Base URL of an OSRM-compatible router."),
                                  QStringLiteral("URL"));
    const QCommandLineOption card(
        QStringLiteral("card"), QStringLiteral("Serve this rate card instead of the built-in one."),
        QStringLiteral("FILE"));
    const QCommandLineOption rpId(
        QStringLiteral("rp-id"), QStringLiteral("Passkey relying party id."), QStringLiteral("ID"));
    const QCommandLineOption origin(
        QStringLiteral("origin"),
        QStringLiteral("Origin passkey ceremonies must name (default https://<rp id>)."),
        QStringLiteral("URL"));
    const QCommandLineOption oidc(
        QStringLiteral("oidc"),
        QStringLiteral("An OpenID Connect sign-in provider (google, facebook, telegram, x or "
                       "wechat); repeat for each."),
        QStringLiteral("NAME=ISSUER_URL,CLIENT_ID,SECRET_FILE"));
    const QCommandLineOption publicUrl(
        QStringLiteral("public-url"),
        QStringLiteral("Where browsers reach this service (default: the listening address)."),
        QStringLiteral("URL"));
    const QCommandLineOption roomPing(
        QStringLiteral("room-ping"),
        QStringLiteral("Milliseconds between the room relay's pings (default 30000)."),
        QStringLiteral("MS"));
    const QCommandLineOption tlsCert(QStringLiteral("tls-cert"),
                                     QStringLiteral("Serve https and wss with this PEM "
                                                    "certificate chain (with --tls-key)."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption tlsKey(QStringLiteral("tls-key"),
                                    QStringLiteral("The PEM private key of --tls-cert."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption ledgerKey(
        QStringLiteral("ledger-key"),
        QStringLiteral("The ledger's signing key, made on first start; the newest signed head "
                       "goes beside it in FILE.head (default: the database file with "
                       "\".ledger-key\" added)."),
        QStringLiteral("FILE"));
    const QCommandLineOption trustedProxy(
        QStringLiteral("trusted-proxy"),
        QStringLiteral("A reverse proxy whose X-Forwarded-For header names the client; repeat "
                       "for each."),
        QStringLiteral("ADDR"));
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"),
        QStringLiteral("Connections one client address may hold open (default 64; trusted "
                       "proxies are not counted)."),
        QStringLiteral("N"));
    const QCommandLineOption headTimeout(
        QStringLiteral("head-timeout"),
        QStringLiteral("Milliseconds a client has to send a request's head (default 10000)."),
        QStringLiteral("MS"));
    const QCommandLineOption bodyTimeout(
        QStringLiteral("body-timeout"),
        QStringLiteral("Milliseconds a client has to send a request's body (default 30000)."),
        QStringLiteral("MS"));
    parser.addOptions({listen, db, dev, osrm, card, rpId, origin, oidc, publicUrl, roomPing,
                       tlsCert, tlsKey, ledgerKey, trustedProxy, maxConnections, headTimeout,
                       bodyTimeout});
    parser.addPositionalArgument(QStringLiteral("admin"), QStringLiteral("Operator command."));
    // parse() only reports errors such as unknown options; it does not act on --help, so help is
    // handled by hand below.
    if (!parser.parse(arguments)) {
        complain(parser.errorText());
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // Help goes to stdout and still yields nullopt, so the caller stops without serving.
        std::printf("%s", qPrintable(parser.helpText()));
        return std::nullopt;
    }
    ServiceOptions options;
    // Without --listen, the struct defaults stay in place: loopback on port 8787.
    if (parser.isSet(listen) && !readListen(parser.value(listen), options)) {
        complain(QStringLiteral("--listen wants HOST:PORT, such as 127.0.0.1:8787"));
        return std::nullopt;
    }
    if (parser.isSet(db))
        options.db = parser.value(db);
    // For example, --db data.db without --ledger-key gives data.db.ledger-key. This depends on
    // options.db being set first.
    options.ledgerKey = parser.isSet(ledgerKey) ? parser.value(ledgerKey)
                                                : options.db + QStringLiteral(".ledger-key");
    options.dev = parser.isSet(dev);
    // Developer mode answers sign-in codes to whoever asks.
    if (options.dev && !options.host.isLoopback()) {
        complain(QStringLiteral("--dev is only for a loopback --listen address"));
        return std::nullopt;
    }
    for (const QString& text : parser.values(trustedProxy)) {
        // Only literal addresses are accepted here; a hostname parses to a null address and ends
        // the parse.
        const QHostAddress proxy(text);
        if (proxy.isNull()) {
            complain(QStringLiteral("--trusted-proxy wants an IP address"));
            return std::nullopt;
        }
        options.trustedProxies.append(proxy);
    }
    if (parser.isSet(osrm)) {
        // Unlike --public-url, plain http is accepted here for any host, as long as the URL is
        // valid and names a host.
        options.osrm = QUrl(parser.value(osrm), QUrl::StrictMode);
        const QString scheme = options.osrm.scheme();
        if (!options.osrm.isValid() || options.osrm.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            complain(QStringLiteral("--osrm wants an http or https URL"));
            return std::nullopt;
        }
    }
    // Each entry binds an option to its field by reference, so the loop writes the struct
    // directly; unset options keep their defaults. A bad value such as "64k" or "0" ends the
    // parse, and the partly written options are discarded with it.
    const struct {
        const QCommandLineOption& option;
        int& value;
    } counts[] = {{maxConnections, options.maxConnections}};
    for (const auto& count : counts) {
        if (!parser.isSet(count.option))
            continue;
        bool ok = false;
        count.value = parser.value(count.option).toInt(&ok);
        if (!ok || count.value <= 0) {
            complain(QStringLiteral("--%1 wants a number above 0").arg(count.option.names()[0]));
            return std::nullopt;
        }
    }
    // Each value is in milliseconds; for example, --room-ping 15000 gives 15 s. The field is
    // written only after the check passes.
    const struct {
        const QCommandLineOption& option;
        std::chrono::milliseconds& value;
    } times[] = {{roomPing, options.roomPing},
                 {headTimeout, options.headTimeout},
                 {bodyTimeout, options.bodyTimeout}};
    for (const auto& time : times) {
        if (!parser.isSet(time.option))
            continue;
        bool ok = false;
        const int ms = parser.value(time.option).toInt(&ok);
        if (!ok || ms <= 0) {
            complain(QStringLiteral("--%1 wants a number of milliseconds above 0")
                         .arg(time.option.names()[0]));
            return std::nullopt;
        }
        time.value = std::chrono::milliseconds(ms);
    }
    options.tlsCert = parser.value(tlsCert);
    options.tlsKey = parser.value(tlsKey);
    // An unset option reads as empty, so this refuses exactly the case where one file is given
    // without the other.
    if (options.tlsCert.isEmpty() != options.tlsKey.isEmpty()) {
        complain(QStringLiteral("--tls-cert and --tls-key go together"));
        return std::nullopt;
    }
    options.card = parser.value(card);
    options.rpId = parser.value(rpId);
    // A given --origin needs --rp-id, and its host must be the rp id or lie under it.
    if (parser.isSet(origin)) {
        options.origin = parser.value(origin);
        if (options.rpId.isEmpty() ||
            !originFits(QUrl(options.origin, QUrl::StrictMode), options.rpId)) {
            complain(QStringLiteral("--origin wants --rp-id and an https origin on that host or "
                                    "under it"));
            return std::nullopt;
        }
    } else if (!options.rpId.isEmpty()) {
        options.origin = QStringLiteral("https://") + options.rpId;
    }
    // Each --oidc is read in the order given, and the first bad one ends the parse.
    for (const QString& text : parser.values(oidc)) {
        const std::optional<OidcSetting> setting = readOidc(text);
        if (!setting)
            return std::nullopt;
        options.oidc.append(*setting);
    }
    if (parser.isSet(publicUrl)) {
        options.publicUrl = QUrl(parser.value(publicUrl), QUrl::StrictMode);
        if (!acceptableWebUrl(options.publicUrl)) {
            complain(QStringLiteral("--public-url wants an https URL (http only on loopback)"));
            return std::nullopt;
        }
    }
    const QStringList words = parser.positionalArguments();
    if (!words.isEmpty()) {
        // "admin" alone is refused; "admin revoke a1" stores ["revoke", "a1"].
        if (words.front() != QLatin1String("admin") || words.size() < 2) {
            complain(QStringLiteral("unknown command; see --help"));
            return std::nullopt;
        }
        options.admin = words.mid(1);
    }
    return options;
}
