#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The command line: serving options, or an operator command (admin ...).
struct ServiceOptions {
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 8787;
    QString db = QStringLiteral("mivo-service.db");
    bool dev = false;
    QUrl osrm;
    QString card;
    QString rpId;
    // The words after "admin", when the command is an operator command.
    QStringList admin;

    // None after printing the problem to stderr.
    static std::optional<ServiceOptions> parse(const QStringList& arguments);
};
