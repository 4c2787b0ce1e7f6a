/*
 * Reads MIVO_CA_FILE. When it names a file with PEM certificates, they are appended to Qt's
 * process-wide default TLS configuration, so connections set up afterwards trust them.
 */
#include "identity/service_trust.h"

#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QSslConfiguration>

QString trustServiceCertificates() {
    const QString file =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("MIVO_CA_FILE"));
    if (file.isEmpty())
        return QString();
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(file, QSsl::Pem);
    if (certificates.isEmpty())
        return QStringLiteral("MIVO_CA_FILE: no PEM certificate in ") + file;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(config);
    return QString();
}
