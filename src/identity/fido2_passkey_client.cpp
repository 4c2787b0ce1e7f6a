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

enum class Outcome { ok, unavailable, none, cancelled, failed };

// What a ceremony gave: its outcome, the libfido2 code of a failure, and the
// result's texts in the order of the result record.
struct Ceremony {
    Outcome outcome = Outcome::failed;
    int code = FIDO_OK;
    QStringList fields;
};

Ceremony endedWith(int code) {
    switch (code) {
    case FIDO_ERR_NO_CREDENTIALS:
        return {Outcome::none, code, {}};
    case FIDO_ERR_OPERATION_DENIED:
    case FIDO_ERR_KEEPALIVE_CANCEL:
    case FIDO_ERR_ACTION_TIMEOUT:
    case FIDO_ERR_USER_ACTION_TIMEOUT:
        return {Outcome::cancelled, code, {}};
    case FIDO_ERR_UNSUPPORTED_OPTION:
    case FIDO_ERR_UNSUPPORTED_ALGORITHM:
    case FIDO_ERR_PIN_NOT_SET:
    case FIDO_ERR_PIN_REQUIRED:
        return {Outcome::unavailable, code, {}};
    default:
        return {Outcome::failed, code, {}};
    }
}

Ceremony succeeded(QStringList fields) {
    return {Outcome::ok, FIDO_OK, std::move(fields)};
}

int firstError(std::initializer_list<int> codes) {
    for (int code : codes)
        if (code != FIDO_OK)
            return code;
    return FIDO_OK;
}

// The first attached FIDO2 authenticator, opened; none when there is none.
std::optional<Fido2Device> openAuthenticator() {
    static std::once_flag once;
    std::call_once(once, [] { fido_init(0); });
    Fido2DeviceList list(16);
    if (!list.scan())
        return std::nullopt;
    for (size_t i = 0; i < list.found(); ++i) {
        Fido2Device device;
        if (device.open(list.path(i)) == FIDO_OK && fido_dev_is_fido2(device.get()))
            return device;
    }
    return std::nullopt;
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
    const std::optional<QByteArray> decoded = decodeKey(userId);
    return decoded && !decoded->isEmpty() ? *decoded : userId.toUtf8();
}

Ceremony makeCredential(const QString& challenge, const QString& name, const QString& rpId,
                        const QString& userId) {
    std::optional<Fido2Device> device = openAuthenticator();
    if (!device)
        return {Outcome::unavailable, FIDO_OK, {}};
    const QByteArray clientData =
        clientDataJson(QStringLiteral("webauthn.create"), challenge, rpId);
    const QByteArray rp = rpId.toUtf8();
    const QByteArray user = userIdBytes(userId);
    const QByteArray shown = (name.isEmpty() ? QStringLiteral("Mivo") : name).toUtf8();
    // The algorithms in the order of preference; libfido2 takes one per request.
    for (int algorithm : {COSE_ES256, COSE_EDDSA}) {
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
                        fido_cred_set_uv(cred.get(), FIDO_OPT_TRUE)});
        if (set != FIDO_OK)
            return endedWith(set);
        const int made = fido_dev_make_cred(device->get(), cred.get(), nullptr);
        if (made == FIDO_ERR_UNSUPPORTED_ALGORITHM)
            continue;
        if (made != FIDO_OK)
            return endedWith(made);
        const QByteArray authData =
            bytesOf(fido_cred_authdata_raw_ptr(cred.get()), fido_cred_authdata_raw_len(cred.get()));
        return succeeded({encodeKey(clientData), encodeKey(noneAttestationObject(authData))});
    }
    return endedWith(FIDO_ERR_UNSUPPORTED_ALGORITHM);
}

Ceremony getAssertion(const QString& challenge, const QString& rpId) {
    std::optional<Fido2Device> device = openAuthenticator();
    if (!device)
        return {Outcome::unavailable, FIDO_OK, {}};
    const QByteArray clientData = clientDataJson(QStringLiteral("webauthn.get"), challenge, rpId);
    const QByteArray rp = rpId.toUtf8();
    Fido2Assert assertion(fido_assert_new());
    if (!assertion)
        return {Outcome::failed, FIDO_ERR_INTERNAL, {}};
    const int set = firstError({fido_assert_set_clientdata(assertion.get(), unsignedOf(clientData),
                                                           size_t(clientData.size())),
                                fido_assert_set_rp(assertion.get(), rp.constData()),
                                fido_assert_set_uv(assertion.get(), FIDO_OPT_TRUE)});
    if (set != FIDO_OK)
        return endedWith(set);
    const int got = fido_dev_get_assert(device->get(), assertion.get(), nullptr);
    if (got != FIDO_OK)
        return endedWith(got);
    if (fido_assert_count(assertion.get()) == 0)
        return endedWith(FIDO_ERR_NO_CREDENTIALS);
    // libfido2 hands assertion authenticator data over CBOR-wrapped.
    const std::optional<QByteArray> authData =
        cborByteString(bytesOf(fido_assert_authdata_ptr(assertion.get(), 0),
                               fido_assert_authdata_len(assertion.get(), 0)));
    if (!authData)
        return endedWith(FIDO_ERR_INVALID_CBOR);
    return succeeded({encodeKey(bytesOf(fido_assert_id_ptr(assertion.get(), 0),
                                        fido_assert_id_len(assertion.get(), 0))),
                      encodeKey(clientData), encodeKey(*authData),
                      encodeKey(bytesOf(fido_assert_sig_ptr(assertion.get(), 0),
                                        fido_assert_sig_len(assertion.get(), 0)))});
}

struct RunningCeremony {
    std::unique_ptr<QThread> thread;
    QFuture<Ceremony> result;
};

RunningCeremony startCeremony(std::function<Ceremony()> work) {
    auto promise = std::make_shared<QPromise<Ceremony>>();
    RunningCeremony running{nullptr, promise->future()};
    promise->start();
    running.thread.reset(QThread::create([work = std::move(work), promise] {
        promise->addResult(work());
        promise->finish();
    }));
    running.thread->start();
    return running;
}

// Runs a blocking ceremony on its own thread and raises its failure.
QCoro::Task<QStringList> runCeremony(std::function<Ceremony()> work) {
    RunningCeremony running = startCeremony(std::move(work));
    const Ceremony ceremony = co_await running.result;
    running.thread->wait();
    switch (ceremony.outcome) {
    case Outcome::ok:
        co_return ceremony.fields;
    case Outcome::unavailable:
        throw PasskeyUnavailable();
    case Outcome::none:
        throw PasskeyNone();
    case Outcome::cancelled:
        throw PasskeyCancelled();
    case Outcome::failed:
        break;
    }
    throw std::runtime_error(std::string("libfido2: ") + fido_strerr(ceremony.code));
}

std::function<Ceremony()> creation(QString challenge, QString name, QString rpId, QString userId) {
    return [=] { return makeCredential(challenge, name, rpId, userId); };
}

std::function<Ceremony()> assertion(QString challenge, QString rpId) {
    return [=] { return getAssertion(challenge, rpId); };
}

PasskeyCreated createdFrom(const QStringList& fields) {
    return {fields.at(0), fields.at(1)};
}

PasskeySigned signedFrom(const QStringList& fields) {
    return {fields.at(0), fields.at(1), fields.at(2), fields.at(3)};
}

} // namespace

QCoro::Task<PasskeyCreated> Fido2PasskeyClient::create(QString challenge, QString name,
                                                       QString rpId, QString userId) {
    const QStringList fields = co_await runCeremony(creation(challenge, name, rpId, userId));
    co_return createdFrom(fields);
}

QCoro::Task<PasskeySigned> Fido2PasskeyClient::sign(QString challenge, QString rpId) {
    const QStringList fields = co_await runCeremony(assertion(challenge, rpId));
    co_return signedFrom(fields);
}
