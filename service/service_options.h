#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>

// One outside sign-in provider spoken to by OpenID Connect.
struct OidcSetting {
    QString name;
    QUrl issuer;
    QString clientId;
    // Read from the file named on the command line, never from the line itself.
    QString clientSecret;
};

// The command line: serving options, or an operator command (admin ...).
struct ServiceOptions {
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 8787;
    QString db = QStringLiteral("mivo-service.db");
    // The ledger's signing key; beside the database with ".ledger-key" added
    // when not given.
    QString ledgerKey;
    bool dev = false;
    QUrl osrm;
    QString card;
    QString rpId;
    // The origin passkey ceremonies must name; https://<rpId> when not given.
    QString origin;
    QList<OidcSetting> oidc;
    // Where browsers reach this service, for provider callbacks; the listening
    // address when not given.
    QUrl publicUrl;
    // How often the room relay pings its connections; one silent for two
    // pings in a row is dropped.
    std::chrono::milliseconds roomPing{30000};
    // PEM files of the service's own TLS certificate chain and private key;
    // with both, it serves https and wss itself.
    QString tlsCert;
    QString tlsKey;
    // Connections one client address may hold open at once.
    int maxConnections = 64;
    // How long a client may take to send a request's head, and then its body,
    // before it is dropped.
    std::chrono::milliseconds headTimeout{10000};
    std::chrono::milliseconds bodyTimeout{30000};
    // Reverse proxies whose X-Forwarded-For names the client.
    QList<QHostAddress> trustedProxies;
    // The words after "admin", when the command is an operator command.
    QStringList admin;

    // None after printing the problem to stderr.
    static std::optional<ServiceOptions> parse(const QStringList& arguments);
};
