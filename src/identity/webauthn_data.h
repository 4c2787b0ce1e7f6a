#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The pieces of a WebAuthn ceremony that the app builds itself, since the
// authenticator (CTAP2) only ever sees hashes and raw authenticator data.

// The client data for "webauthn.create" or "webauthn.get", for the relying
// party's https origin.
QByteArray clientDataJson(const QString& type, const QString& challenge, const QString& rpId);

// An attestation object of format "none" around the authenticator data.
QByteArray noneAttestationObject(const QByteArray& authData);

// The content of one CBOR byte string that fills `encoded` exactly; none for
// anything else.
std::optional<QByteArray> cborByteString(const QByteArray& encoded);
