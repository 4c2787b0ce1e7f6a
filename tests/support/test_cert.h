#pragma once

#include <QString>
#include <QStringList>

// A self-signed certificate authority that is also the server certificate for
// the given IP addresses, written as PEM files: what a self-hosted service
// would serve and what MIVO_CA_FILE would name.
struct TestCert {
    QString certFile;
    QString keyFile;
};

// Writes cert.pem and key.pem into `folder`; empty paths when GnuTLS refuses.
TestCert writeTestCert(const QString& folder, const QStringList& ips);
