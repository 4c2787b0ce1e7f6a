/*
 * Runs WebAuthn registration and sign-in on the first attached FIDO2 authenticator through
 * libfido2. create and sign wrap their arguments in a Work closure, and runCeremony runs it on a
 * fresh thread through onThread, first without a PIN. While the outcome calls for a PIN,
 * runCeremony asks the prompt and reruns the whole closure with it. Each run opens the
 * authenticator, fills one libfido2 request and maps the return code through endedWith, or returns
 * encodeKey texts that createdFrom and signedFrom read by position.
 */
#include "identity/fido2_passkey_client.h"

#include "identity/device_key.h"
#include "identity/fido2_handle.h"
#include "identity/webauthn_data.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// pinNeeded and pinInvalid keep runCeremony prompting; every other value ends the loop and decides
// the result or exception.
enum class Outcome { ok, unavailable, none, cancelled, pinNeeded, pinInvalid, failed };

// What a ceremony gave: its outcome, the libfido2 code of a failure, and the
// result's texts in the order of the result record.
struct Ceremony {
    Outcome outcome = Outcome::failed;
    int code = FIDO_OK;
    QStringList fields;
};

// Maps a libfido2 failure to an Outcome and keeps the code for the error text. For example,
// FIDO_ERR_ACTION_TIMEOUT gives cancelled, and any code not listed gives failed.
Ceremony endedWith(int code) {
    switch (code) {
    case FIDO_ERR_NO_CREDENTIALS:
        return {Outcome::none, code, {}};
    case FIDO_ERR_OPERATION_DENIED:
    case FIDO_ERR_KEEPALIVE_CANCEL:
    case FIDO_ERR_ACTION_TIMEOUT:
    case FIDO_ERR_USER_ACTION_TIMEOUT:
        return {Outcome::cancelled, code, {}};
    case FIDO_ERR_PIN_REQUIRED:
        return {Outcome::pinNeeded, code, {}};
    case FIDO_ERR_PIN_INVALID:
        return {Outcome::pinInvalid, code, {}};
    case FIDO_ERR_UNSUPPORTED_OPTION:
    case FIDO_ERR_UNSUPPORTED_ALGORITHM:
    case FIDO_ERR_PIN_NOT_SET:
        return {Outcome::unavailable, code, {}};
    default:
        return {Outcome::failed, code, {}};
    }
}

Ceremony succeeded(QStringList fields) {
    return {Outcome::ok, FIDO_OK, std::move(fields)};
}

// The elements of a braced list are evaluated left to right before the call, so every setter runs
// even after one fails. The first failure is returned: {FIDO_OK, a, b}, with a and b both
// failures, gives a.
int firstError(std::initializer_list<int> codes) {
    for (int code : codes)
        if (code != FIDO_OK)
            return code;
    return FIDO_OK;
}

// The first attached FIDO2 authenticator, opened; none when there is none.
std::optional<Fido2Device> openAuthenticator() {
    // fido_init runs once per process, even though each ceremony runs on a new thread.
    static std::once_flag once;
    std::call_once(once, [] { fido_init(0); });
    // Up to 16 authenticators are listed; any beyond that are not considered.
    Fido2DeviceList list(16);
    if (!list.scan())
        return std::nullopt;
    // A device that fails to open, or is not FIDO2, is destroyed at the end of its iteration,
    // which closes it if it opened. The first FIDO2 device is moved out to the caller.
    for (size_t i = 0; i < list.found(); ++i) {
        Fido2Device device;
        if (device.open(list.path(i)) == FIDO_OK && fido_dev_is_fido2(device.get()))
            return device;
    }
    return std::nullopt;
}

// How the authenticator verifies its user: its own sensor (or whatever it has
// when it has no PIN), or the PIN it was given; a PIN authenticator without
// one has to ask for it first.
enum class Verify { builtIn, pin, askPin };

// A given PIN always wins. Without one, a device with built-in verification, or with no PIN set,
// uses builtIn; only a device with a PIN but no built-in verification gives askPin.
Verify verification(fido_dev_t* device, const QByteArray& pin) {
    if (!pin.isEmpty())
        return Verify::pin;
    if (fido_dev_has_uv(device) || !fido_dev_has_pin(device))
        return Verify::builtIn;
    return Verify::askPin;
}

// askPin never arrives here, because both ceremonies return pinNeeded before building a request.
fido_opt_t uvOption(Verify how) {
    // A PIN token already verifies the user; asking again confuses CTAP 2.0 keys.
    return how == Verify::builtIn ? FIDO_OPT_TRUE : FIDO_OPT_OMIT;
}

// The pointer is valid only while `pin` lives, which covers the single libfido2 call it is passed
// to.
const char* pinOf(Verify how, const QByteArray& pin) {
    return how == Verify::pin ? pin.constData() : nullptr;
}

QByteArray bytesOf(const unsigned char* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

const unsigned char* unsignedOf(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// WebAuthn hands the user id over in key text form; an id that is not gives
// its own UTF-8 bytes.
QByteArray userIdBytes(const QString& userId) {
    // An id that decodes to no bytes also falls back to its UTF-8 form.
    const std::optional<QByteArray> decoded = decodeKey(userId);
    return decoded && !decoded->isEmpty() ? *decoded : userId.toUtf8();
}

Ceremony makeCredential(const QString& challenge, const QString& name, const QString& rpId,
                        const QString& userId, const QByteArray& pin) {
    // No authenticator counts as unavailable; the code stays FIDO_OK because no libfido2 call
    // failed.
    std::optional<Fido2Device> device = openAuthenticator();
    if (!device)
        return {Outcome::unavailable, FIDO_OK, {}};
    const Verify how = verification(device->get(), pin);
    // Returned before any request is sent, so runCeremony can ask for the PIN and rerun the
    // ceremony.
    if (how == Verify::askPin)
        return {Outcome::pinNeeded, FIDO_OK, {}};
    const QByteArray clientData =
        clientDataJson(QStringLiteral("webauthn.create"), challenge, rpId);
    const QByteArray rp = rpId.toUtf8();
    const QByteArray user = userIdBytes(userId);
    const QByteArray shown = (name.isEmpty() ? QStringLiteral("Mivo") : name).toUtf8();
    // The algorithms in the order of preference; libfido2 takes one per request.
    for (int algorithm : {COSE_ES256, COSE_EDDSA}) {
        // Each algorithm gets a fresh credential object, so nothing from a refused attempt carries
        // over.
        Fido2Cred cred(fido_cred_new());
        if (!cred)
            return {Outcome::failed, FIDO_ERR_INTERNAL, {}};
        const int set =
            firstError({fido_cred_set_type(cred.get(), algorithm),
                        fido_cred_set_clientdata(cred.get(), unsignedOf(clientData),
                                                 size_t(clientData.size())),
                        fido_cred_set_rp(cred.get(), rp.constData(), "Mivo"),
                        fido_cred_set_user(cred.get(), unsignedOf(user), size_t(user.size()),
                                           shown.constData(), shown.constData(), nullptr),
                        fido_cred_set_rk(cred.get(), FIDO_OPT_TRUE),
                        fido_cred_set_uv(cred.get(), uvOption(how))});
        // A setter's failure ends the ceremony without trying the next algorithm.
        if (set != FIDO_OK)
            return endedWith(set);
        const int made = fido_dev_make_cred(device->get(), cred.get(), pinOf(how, pin));
        // When the authenticator refuses this algorithm, the loop moves on to the next one. Once
        // both are refused, the ceremony ends below as unavailable.
        if (made == FIDO_ERR_UNSUPPORTED_ALGORITHM)
            continue;
        if (made != FIDO_OK)
            return endedWith(made);
        const QByteArray authData =
            bytesOf(fido_cred_authdata_raw_ptr(cred.get()), fido_cred_authdata_raw_len(cred.get()));
        // The field order, clientDataJSON and then the attestation object, is the order
        // createdFrom reads.
        return succeeded({encodeKey(clientData), encodeKey(noneAttestationObject(authData))});
    }
    return endedWith(FIDO_ERR_UNSUPPORTED_ALGORITHM);
}

Ceremony getAssertion(const QString& challenge, const QString& rpId, const QByteArray& pin) {
    std::optional<Fido2Device> device = openAuthenticator();
    if (!device)
        return {Outcome::unavailable, FIDO_OK, {}};
    const Verify how = verification(device->get(), pin);
    if (how == Verify::askPin)
        return {Outcome::pinNeeded, FIDO_OK, {}};
    const QByteArray clientData = clientDataJson(QStringLiteral("webauthn.get"), challenge, rpId);
    const QByteArray rp = rpId.toUtf8();
    // No credential id is set, so the authenticator chooses among its own credentials for rp.
    Fido2Assert assertion(fido_assert_new());
    if (!assertion)
        return {Outcome::failed, FIDO_ERR_INTERNAL, {}};
    const int set = firstError({fido_assert_set_clientdata(assertion.get(), unsignedOf(clientData),
                                                           size_t(clientData.size())),
                                fido_assert_set_rp(assertion.get(), rp.constData()),
                                fido_assert_set_uv(assertion.get(), uvOption(how))});
    if (set != FIDO_OK)
        return endedWith(set);
    const int got = fido_dev_get_assert(device->get(), assertion.get(), pinOf(how, pin));
    if (got != FIDO_OK)
        return endedWith(got);
    // A successful call that returns no assertions counts as no passkey.
    if (fido_assert_count(assertion.get()) == 0)
        return endedWith(FIDO_ERR_NO_CREDENTIALS);
    // libfido2 hands assertion authenticator data over CBOR-wrapped.
    const std::optional<QByteArray> authData =
        cborByteString(bytesOf(fido_assert_authdata_ptr(assertion.get(), 0),
                               fido_assert_authdata_len(assertion.get(), 0)));
    if (!authData)
        return endedWith(FIDO_ERR_INVALID_CBOR);
    // Only the first assertion is used. The order id, clientDataJSON, authenticator data,
    // signature is the order signedFrom reads.
    return succeeded({encodeKey(bytesOf(fido_assert_id_ptr(assertion.get(), 0),
                                        fido_assert_id_len(assertion.get(), 0))),
                      encodeKey(clientData), encodeKey(*authData),
                      encodeKey(bytesOf(fido_assert_sig_ptr(assertion.get(), 0),
                                        fido_assert_sig_len(assertion.get(), 0)))});
}

using Work = std::function<Ceremony(QByteArray pin)>;

// Runs one blocking ceremony on its own thread.
QCoro::Task<Ceremony> onThread(Work work, QByteArray pin) {
    // The promise is shared so the worker thread can fulfil it while the coroutine waits on the
    // future, which is taken before the thread starts.
    auto promise = std::make_shared<QPromise<Ceremony>>();
    QFuture<Ceremony> result = promise->future();
    promise->start();
    std::unique_ptr<QThread> thread(QThread::create([work = std::move(work), pin, promise] {
        promise->addResult(work(pin));
        promise->finish();
    }));
    thread->start();
    // The future completes at finish(), which can be before the thread's function returns. wait()
    // lets the thread end before unique_ptr deletes the QThread.
    Ceremony ceremony = co_await result;
    thread->wait();
    co_return ceremony;
}

// Runs a ceremony, asking for the PIN when the authenticator wants one (again
// after a wrong one), and raises its failure.
QCoro::Task<QStringList> runCeremony(Work work, std::shared_ptr<PasskeyPinPrompt> prompt) {
    // The first attempt carries no PIN, so verification() decides from the authenticator alone.
    Ceremony ceremony = co_await onThread(work, QByteArray());
    bool retry = false;
    while (ceremony.outcome == Outcome::pinNeeded || ceremony.outcome == Outcome::pinInvalid) {
        if (!prompt)
            throw PasskeyUnavailable();
        // retry is false on the first request and true after a refused PIN.
        std::optional<QString> pin = co_await prompt->askPin(retry);
        if (!pin)
            throw PasskeyCancelled();
        QByteArray bytes = pin->toUtf8();
        // The PIN text, and later its byte copy, are overwritten once the attempt no longer needs
        // them.
        pin->fill(QChar(0));
        ceremony = co_await onThread(work, bytes);
        bytes.fill(0);
        // A PIN given and still wanted: the authenticator cannot do this.
        if (ceremony.outcome == Outcome::pinNeeded)
            throw PasskeyUnavailable();
        retry = true;
    }
    // After the loop, only ok, unavailable, none, cancelled and failed can arrive here; failed
    // falls through to the generic error below.
    switch (ceremony.outcome) {
    case Outcome::ok:
        co_return ceremony.fields;
    case Outcome::unavailable:
        throw PasskeyUnavailable();
    case Outcome::none:
        throw PasskeyNone();
    case Outcome::cancelled:
        throw PasskeyCancelled();
    case Outcome::pinNeeded:
    case Outcome::pinInvalid:
    case Outcome::failed:
        break;
    }
    // For example, code FIDO_ERR_INTERNAL becomes "libfido2: " followed by fido_strerr's text for
    // that code.
    throw std::runtime_error(std::string("libfido2: ") + fido_strerr(ceremony.code));
}

// The arguments are copied into the closure, so each PIN retry reruns the whole ceremony with the
// same request and reopens the authenticator.
Work creation(QString challenge, QString name, QString rpId, QString userId) {
    return [=](QByteArray pin) { return makeCredential(challenge, name, rpId, userId, pin); };
}

Work assertion(QString challenge, QString rpId) {
    return [=](QByteArray pin) { return getAssertion(challenge, rpId, pin); };
}

// The positions follow the field order makeCredential returns.
PasskeyCreated createdFrom(const QStringList& fields) {
    return {fields.at(0), fields.at(1)};
}

PasskeySigned signedFrom(const QStringList& fields) {
    return {fields.at(0), fields.at(1), fields.at(2), fields.at(3)};
}

} // namespace

Fido2PasskeyClient::Fido2PasskeyClient(std::shared_ptr<PasskeyPinPrompt> pinPrompt)
    : pinPrompt_(std::move(pinPrompt)) {}

QCoro::Task<PasskeyCreated> Fido2PasskeyClient::create(QString challenge, QString name,
                                                       QString rpId, QString userId) {
    const QStringList fields =
        co_await runCeremony(creation(challenge, name, rpId, userId), pinPrompt_);
    co_return createdFrom(fields);
}

QCoro::Task<PasskeySigned> Fido2PasskeyClient::sign(QString challenge, QString rpId) {
    const QStringList fields = co_await runCeremony(assertion(challenge, rpId), pinPrompt_);
    co_return signedFrom(fields);
}
