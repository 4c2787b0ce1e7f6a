#pragma once

#include <QSslConfiguration>
#include <QString>
#include <optional>

// The service's own TLS: a certificate chain and its private key from PEM
// files, so that it serves https and wss without a proxy in front.
class ServiceTls {
public:
    // None, with the problem in `problem`, when the files do not hold a
    // certificate and a matching private key.
    static std::optional<ServiceTls> load(const QString& certFile, const QString& keyFile,
                                          QString& problem);

    // What every connection speaks TLS with.
    const QSslConfiguration& configuration() const { return config_; }

private:
    QSslConfiguration config_;
};
