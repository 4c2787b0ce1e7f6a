/*
 * Builds the TLS setup for the service's listener from two PEM files. The whole certificate chain
 * is read from one file, and the private key is tried under each key algorithm in turn. Both are
 * then set on a copy of Qt's default configuration. On failure it returns nothing and puts the
 * command-line option and file name in the problem text.
 */
#include "service_tls.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

namespace {

std::optional<QSslKey> readKey(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray pem = in.readAll();
    // A PEM key is parsed here only under an algorithm given by the caller, so each one is tried
    // and the first that parses wins.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return std::nullopt;
}

} // namespace

std::optional<ServiceTls> ServiceTls::load(const QString& certFile, const QString& keyFile,
                                           QString& problem) {
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certFile, QSsl::Pem);
    if (chain.isEmpty()) {
        problem = QStringLiteral("--tls-cert: no PEM certificate in ") + certFile;
        return std::nullopt;
    }
    const auto key = readKey(keyFile);
    if (!key) {
        problem = QStringLiteral("--tls-key: no PEM private key in ") + keyFile;
        return std::nullopt;
    }
    ServiceTls tls;
    tls.config_ = QSslConfiguration::defaultConfiguration();
    tls.config_.setLocalCertificateChain(chain);
    tls.config_.setPrivateKey(*key);
    tls.config_.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.config_.setProtocol(QSsl::TlsV1_2OrLater);
    return tls;
}
