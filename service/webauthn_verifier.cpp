/*
 * Verifies WebAuthn registrations and sign-ins for one relying-party id and origin, using libcbor
 * to split the attestation object and libfido2 to check keys and signatures. Both checks first
 * test the client data JSON and the fixed head of the authenticator data, then hand the bytes to
 * libfido2. Registration yields the new credential id, algorithm, public key and counter. Sign-in
 * verifies against a stored passkey and requires the counter to move forward. Results carry an
 * error code that is empty on success.
 */
#include "webauthn_verifier.h"

#include "identity/fido2_handle.h"
#include "model/json_read.h"

#include <QCryptographicHash>
#include <cbor.h>
#include <fido/eddsa.h>
#include <fido/es256.h>
#include <fido/rs256.h>
#include <memory>
#include <optional>

namespace {

// Authenticator data: rpIdHash (32), flags (1), signCount (4), then the
// attested credential when the AT flag is set.
constexpr qsizetype kAuthDataHead = 37;
// Bit masks for the flags byte at offset 32 of the authenticator data.
constexpr unsigned char kUserPresent = 0x01;
constexpr unsigned char kAttested = 0x40;

// The algorithms whose keys libfido2 can rebuild from their stored form.
constexpr int kAlgorithms[] = {COSE_ES256, COSE_EDDSA, COSE_RS256};

struct CborFree {
    // cbor_decref lowers the reference count and frees the item when it reaches zero, so releasing
    // the root of a loaded tree frees the whole tree.
    void operator()(cbor_item_t* item) const { cbor_decref(&item); }
};
using CborItem = std::unique_ptr<cbor_item_t, CborFree>;

using Es256Key = Fido2Handle<es256_pk_t, es256_pk_free>;
using EddsaKey = Fido2Handle<eddsa_pk_t, eddsa_pk_free>;
using Rs256Key = Fido2Handle<rs256_pk_t, rs256_pk_free>;

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

QByteArray copied(const unsigned char* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QByteArray serialized(const cbor_item_t* item) {
    unsigned char* buffer = nullptr;
    size_t capacity = 0;
    // libcbor allocates the buffer, which is freed here once its bytes are copied.
    const size_t length = cbor_serialize_alloc(item, &buffer, &capacity);
    QByteArray out = copied(buffer, length);
    free(buffer);
    return out;
}

// Only definite-length text keys can match, and the bytes are compared exactly, with no case
// folding.
bool keyIs(const cbor_item_t* key, const char* name) {
    if (!cbor_isa_string(key) || !cbor_string_is_definite(key))
        return false;
    return copied(cbor_string_handle(key), cbor_string_length(key)) == QByteArray(name);
}

// The three members of an attestation object: "fmt" as text, "attStmt" and
// "authData" as the CBOR of their values.
struct Attestation {
    QString fmt;
    QByteArray statement;
    QByteArray authDataCbor;
    QByteArray authData;
};

std::optional<Attestation> readAttestation(const QByteArray& object) {
    cbor_load_result loaded;
    CborItem root(cbor_load(bytes(object), size_t(object.size()), &loaded));
    // The object must be one definite map that uses every input byte, so any bytes trailing the
    // map are refused.
    if (!root || loaded.error.code != CBOR_ERR_NONE || loaded.read != size_t(object.size()) ||
        !cbor_isa_map(root.get()) || !cbor_map_is_definite(root.get()))
        return std::nullopt;
    Attestation out;
    bool fmt = false, statement = false, authData = false;
    const cbor_pair* pairs = cbor_map_handle(root.get());
    // Unknown keys are skipped, and when a key repeats, the last matching value wins.
    for (size_t i = 0; i < cbor_map_size(root.get()); ++i) {
        const cbor_item_t* value = pairs[i].value;
        if (keyIs(pairs[i].key, "fmt") && cbor_isa_string(value) &&
            cbor_string_is_definite(value)) {
            out.fmt =
                QString::fromUtf8(copied(cbor_string_handle(value), cbor_string_length(value)));
            fmt = true;
        } else if (keyIs(pairs[i].key, "attStmt") && cbor_isa_map(value)) {
            out.statement = serialized(value);
            statement = true;
        } else if (keyIs(pairs[i].key, "authData") && cbor_isa_bytestring(value) &&
                   cbor_bytestring_is_definite(value)) {
            // authData is kept in two forms. One is its CBOR byte-string encoding, which
            // fido_cred_set_authdata expects. The other is the raw bytes used by the checks made
            // here.
            out.authDataCbor = serialized(value);
            out.authData = copied(cbor_bytestring_handle(value), cbor_bytestring_length(value));
            authData = true;
        }
    }
    if (!fmt || !statement || !authData)
        return std::nullopt;
    return out;
}

// The credential of the authenticator data, parsed by libfido2 under the one
// algorithm its COSE key names.
std::optional<Fido2Cred> credentialOf(const Attestation& attestation) {
    // A new credential object is made for each algorithm, so a failed attempt leaves nothing
    // behind for the next one.
    for (int algorithm : kAlgorithms) {
        Fido2Cred cred(fido_cred_new());
        if (cred && fido_cred_set_type(cred.get(), algorithm) == FIDO_OK &&
            fido_cred_set_authdata(cred.get(), bytes(attestation.authDataCbor),
                                   size_t(attestation.authDataCbor.size())) == FIDO_OK)
            return cred;
    }
    return std::nullopt;
}

bool verifySignature(const fido_assert_t* assertion, const StoredPasskey& passkey) {
    const void* raw = passkey.publicKey.constData();
    const size_t size = size_t(passkey.publicKey.size());
    // The stored algorithm picks the key type, and the stored bytes are loaded with the matching
    // libfido2 loader. Any other algorithm fails.
    switch (passkey.algorithm) {
    case COSE_ES256: {
        Es256Key key(es256_pk_new());
        return key && es256_pk_from_ptr(key.get(), raw, size) == FIDO_OK &&
               fido_assert_verify(assertion, 0, COSE_ES256, key.get()) == FIDO_OK;
    }
    case COSE_EDDSA: {
        EddsaKey key(eddsa_pk_new());
        return key && eddsa_pk_from_ptr(key.get(), raw, size) == FIDO_OK &&
               fido_assert_verify(assertion, 0, COSE_EDDSA, key.get()) == FIDO_OK;
    }
    case COSE_RS256: {
        Rs256Key key(rs256_pk_new());
        return key && rs256_pk_from_ptr(key.get(), raw, size) == FIDO_OK &&
               fido_assert_verify(assertion, 0, COSE_RS256, key.get()) == FIDO_OK;
    }
    default:
        return false;
    }
}

QString code(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

WebAuthnVerifier::WebAuthnVerifier(QString rpId, QString origin)
    : rpId_(std::move(rpId))
    , origin_(std::move(origin)) {}

QString WebAuthnVerifier::_clientDataError(const QByteArray& clientData, const char* type,
                                           const QString& challenge) const {
    const std::optional<Json> data = parseJson(clientData);
    // The checks run in the order type, challenge, origin, so the first one that fails names the
    // error.
    if (!data || !data->is_object() ||
        jread::textOr(*data, "type", QString()) != QLatin1String(type))
        return code("client_data_invalid");
    if (jread::textOr(*data, "challenge", QString()) != challenge)
        return code("challenge_invalid");
    // crossOrigin may be absent or false; only an exact true is refused.
    if (jread::textOr(*data, "origin", QString()) != origin_ ||
        jread::exactlyTrue(*data, "crossOrigin"))
        return code("origin_invalid");
    return QString();
}

QString WebAuthnVerifier::_authDataError(const QByteArray& authData) const {
    // The size check comes first because the next lines read bytes 0 through 32.
    if (authData.size() < kAuthDataHead)
        return code("authenticator_data_invalid");
    // Bytes 0 to 31 must be the SHA-256 of the relying-party id.
    if (authData.left(32) != QCryptographicHash::hash(rpId_.toUtf8(), QCryptographicHash::Sha256))
        return code("rp_invalid");
    if (!(static_cast<unsigned char>(authData.at(32)) & kUserPresent))
        return code("presence_missing");
    return QString();
}

RegistrationCheck WebAuthnVerifier::checkRegistration(const QString& challenge,
                                                      const QByteArray& clientData,
                                                      const QByteArray& attestationObject) const {
    RegistrationCheck out;
    out.error = _clientDataError(clientData, "webauthn.create", challenge);
    if (!out.error.isEmpty())
        return out;
    const std::optional<Attestation> attestation = readAttestation(attestationObject);
    if (!attestation) {
        out.error = code("attestation_invalid");
        return out;
    }
    out.error = _authDataError(attestation->authData);
    if (!out.error.isEmpty())
        return out;
    std::optional<Fido2Cred> cred;
    // Without the AT flag there is no credential to register, so cred stays empty and the object
    // is refused.
    if (static_cast<unsigned char>(attestation->authData.at(32)) & kAttested)
        cred = credentialOf(*attestation);
    // libfido2 hashes the client data itself. The client data and relying party set here are used
    // when fido_cred_verify or fido_cred_verify_self runs below.
    if (!cred ||
        fido_cred_set_clientdata(cred->get(), bytes(clientData), size_t(clientData.size())) !=
            FIDO_OK ||
        fido_cred_set_rp(cred->get(), rpId_.toUtf8().constData(), nullptr) != FIDO_OK) {
        out.error = code("attestation_invalid");
        return out;
    }
    if (attestation->fmt == QLatin1String("none")) {
        // Nothing is attested: the statement must be the empty map.
        if (attestation->statement != QByteArray("\xa0", 1)) {
            out.error = code("attestation_invalid");
            return out;
        }
    } else if (attestation->fmt == QLatin1String("packed")) {
        const bool set = fido_cred_set_fmt(cred->get(), "packed") == FIDO_OK &&
                         fido_cred_set_attstmt(cred->get(), bytes(attestation->statement),
                                               size_t(attestation->statement.size())) == FIDO_OK;
        // A certificate's key signed it, or else the new credential itself.
        const bool proven =
            set && (fido_cred_x5c_ptr(cred->get()) ? fido_cred_verify(cred->get())
                                                   : fido_cred_verify_self(cred->get())) == FIDO_OK;
        if (!proven) {
            out.error = code("attestation_invalid");
            return out;
        }
    } else {
        out.error = code("attestation_unsupported");
        return out;
    }
    out.credentialId = copied(fido_cred_id_ptr(cred->get()), fido_cred_id_len(cred->get()));
    out.passkey.algorithm = fido_cred_type(cred->get());
    out.passkey.publicKey =
        copied(fido_cred_pubkey_ptr(cred->get()), fido_cred_pubkey_len(cred->get()));
    out.passkey.signCount = fido_cred_sigcount(cred->get());
    // The fields are filled even when this error is set, so callers must test error before using
    // them.
    if (out.credentialId.isEmpty() || out.passkey.publicKey.isEmpty())
        out.error = code("attestation_invalid");
    return out;
}

AssertionCheck WebAuthnVerifier::checkAssertion(const QString& challenge,
                                                const QByteArray& clientData,
                                                const QByteArray& authData,
                                                const QByteArray& signature,
                                                const StoredPasskey& passkey) const {
    AssertionCheck out;
    out.error = _clientDataError(clientData, "webauthn.get", challenge);
    // Authenticator data is checked only when the client data passed, so the first error is the
    // one kept.
    if (out.error.isEmpty())
        out.error = _authDataError(authData);
    if (!out.error.isEmpty())
        return out;
    Fido2Assert assertion(fido_assert_new());
    // An empty signature stops the chain before fido_assert_set_sig, which lets the error below
    // tell it apart from other rejected inputs. FIDO_OPT_TRUE makes verification also require the
    // user-present flag.
    const bool set = assertion && fido_assert_set_count(assertion.get(), 1) == FIDO_OK &&
                     fido_assert_set_authdata_raw(assertion.get(), 0, bytes(authData),
                                                  size_t(authData.size())) == FIDO_OK &&
                     !signature.isEmpty() &&
                     fido_assert_set_sig(assertion.get(), 0, bytes(signature),
                                         size_t(signature.size())) == FIDO_OK &&
                     fido_assert_set_clientdata(assertion.get(), bytes(clientData),
                                                size_t(clientData.size())) == FIDO_OK &&
                     fido_assert_set_rp(assertion.get(), rpId_.toUtf8().constData()) == FIDO_OK &&
                     fido_assert_set_up(assertion.get(), FIDO_OPT_TRUE) == FIDO_OK;
    if (!set) {
        out.error = code(signature.isEmpty() ? "signature_invalid" : "authenticator_data_invalid");
        return out;
    }
    if (!verifySignature(assertion.get(), passkey)) {
        out.error = code("signature_invalid");
        return out;
    }
    // A counter that does not move forward betrays a cloned authenticator;
    // authenticators without one report 0 every time.
    out.signCount = fido_assert_sigcount(assertion.get(), 0);
    // Example: stored 5 with new 6 passes, and stored 5 with new 5 fails. Both at 0 passes. Stored
    // 7 with new 0 fails, because only both being 0 is exempt. out.signCount keeps the new value
    // even when this check fails.
    if ((out.signCount != 0 || passkey.signCount != 0) && out.signCount <= passkey.signCount)
        out.error = code("sign_count_invalid");
    return out;
}
