#pragma once

#include <QString>

// MIVO_CA_FILE: a PEM file of certificates to trust for the service besides
// the system's, for a self-hosted service with its own certificate authority.
// Adds them to the default TLS configuration, which every request, room relay
// and peer relay connection then uses. Gives the problem when the setting names
// a file without a certificate; empty when it is unset or read.
QString trustServiceCertificates();
