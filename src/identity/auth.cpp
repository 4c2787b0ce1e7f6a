/*
 * Implements MivoState's sign-in flows as coroutines. signIn marks the store busy, dispatches on
 * the method word to one flow, and when the flow ends records its error code or clears it. Each
 * flow posts JSON bodies built by the helpers here through a copy of api, and after every
 * suspension checks that the store still exists. The final answer goes to _takeSession, which
 * installs the session and resets the WhatsApp code state. Face sign-in gates the key flow, and
 * passkey sign-in falls back to registering a passkey when none exists.
 */
#include "identity/endpoints.h"
#include "identity/relying_party.h"
#include "l10n/typed_number.h"
#include "model/json_read.h"
#include "model/state.h"

#include <QPointer>

using jread::member;
using jread::textForm;

namespace {

// The store ended while a flow was waiting; the flow stops without touching it.
struct StoreGone {};

// Called after each co_await. The QPointer turns null once the store is destroyed, and the throw
// unwinds the whole flow to signIn, which then returns without touching any member.
void stillThere(const QPointer<MivoState>& self) {
    if (!self)
        throw StoreGone{};
}

QString path(const char* endpoint) {
    return QString::fromLatin1(endpoint);
}

QString failed() {
    return QStringLiteral("failed");
}

// The text form of an answer's member, "" when absent.
QString memberText(const Json& answer, const char* key) {
    return textForm(member(answer, key));
}

Json emailBody(const QString& email, const QString& password, const QString& name) {
    return Json{{"email", toStd(email)}, {"password", toStd(password)}, {"name", toStd(name)}};
}

Json phoneBody(const QString& phone) {
    return Json{{"phone", toStd(phone)}};
}

Json verifyBody(const QString& phone, const QString& code) {
    return Json{{"phone", toStd(phone)}, {"code", toStd(code)}};
}

Json keyChallengeBody(const QString& publicKey) {
    return Json{{"publicKey", toStd(publicKey)}};
}

Json keyFinishBody(const QString& publicKey, const QString& challenge, const QString& signature,
                   const QString& name) {
    return Json{{"publicKey", toStd(publicKey)},
                {"challenge", toStd(challenge)},
                {"signature", toStd(signature)},
                {"name", toStd(name)}};
}

Json passkeyLoginBody(const PasskeySigned& signed_, const QString& challenge) {
    return Json{{"id", toStd(signed_.id)},
                {"challenge", toStd(challenge)},
                {"clientDataJSON", toStd(signed_.clientDataJSON)},
                {"authenticatorData", toStd(signed_.authenticatorData)},
                {"signature", toStd(signed_.signature)}};
}

Json nameBody(const QString& name) {
    return Json{{"name", toStd(name)}};
}

Json passkeyRegisterBody(const QString& challenge, const PasskeyCreated& created) {
    return Json{{"challenge", toStd(challenge)},
                {"clientDataJSON", toStd(created.clientDataJSON)},
                {"attestationObject", toStd(created.attestationObject)}};
}

// The service may only ask for passkeys of its own site.
QString checkedRpId(const Json& start, const AuthApi& service) {
    const QString rpId = memberText(start, "rpId");
    if (!relyingPartyFits(rpId, QUrl(service.baseUrl())))
        throw AuthException(QString::fromLatin1("passkey_rp_invalid"));
    return rpId;
}

bool is(const QString& method, const char* word) {
    return method == QLatin1String(word);
}

} // namespace

QCoro::Task<> MivoState::signIn(QString handle, QString method, std::optional<QString> code,
                                std::optional<QString> name, std::optional<QString> password,
                                bool registering) {
    // self is taken before the first suspension so the end of the attempt can tell whether the
    // store survived.
    QPointer<MivoState> self(this);
    signInError.reset();
    signingIn = true;
    // Listeners see signingIn set and the old error cleared before any request goes out.
    notifyListeners();
    std::optional<QString> error;
    // Both coded exception types pass their own code through. Anything else, including
    // NetworkError and ResponseParseError, becomes "failed".
    try {
        co_await _liveSignIn(handle, method, code, name, password, registering);
    } catch (const StoreGone&) {
        co_return;
    } catch (const AuthException& e) {
        error = e.code();
    } catch (const AuthApiException& e) {
        error = e.code();
    } catch (...) {
        error = failed();
    }
    // This catches a store that was destroyed while a request was failing: the exception skipped
    // every stillThere call, so StoreGone was never thrown.
    if (!self)
        co_return;
    signInError = error;
    signingIn = false;
    notifyListeners();
}

QCoro::Task<> MivoState::_liveSignIn(QString handle, QString method, std::optional<QString> code,
                                     std::optional<QString> name, std::optional<QString> password,
                                     bool registering) {
    // A missing name becomes an empty string. Method words are compared exactly, so any word not
    // listed is passed on as a provider name.
    const QString given = name.value_or(QString());
    if (is(method, "face"))
        co_await _faceThen(given);
    else if (is(method, "passkey"))
        co_await _passkeySignIn(given);
    else if (is(method, "key"))
        co_await _keySignIn(given);
    else if (is(method, "email"))
        co_await _emailSignIn(handle, password.value_or(QString()), given, registering);
    else if (is(method, "whatsapp") || is(method, "phone"))
        co_await _whatsappSignIn(handle, code.value_or(QString()));
    else
        co_await _providerSignIn(method);
}

QCoro::Task<> MivoState::_emailSignIn(QString email, QString password, QString name,
                                      bool registering) {
    QPointer<MivoState> self(this);
    // The client is copied before suspending, so the request runs with the settings api had when
    // it started.
    const AuthApi service = api;
    const Json answer =
        co_await service.post(path(registering ? Endpoint::emailRegister : Endpoint::emailLogin),
                              emailBody(email, password, name));
    stillThere(self);
    _takeSession(answer);
}

QCoro::Task<> MivoState::_whatsappSignIn(QString phone, QString code) {
    QPointer<MivoState> self(this);
    // This check runs on both steps, so the phone sent for verification meets the same rule as the
    // one that requested the code.
    if (digitCount(phone) < 8)
        throw AuthException(QString::fromLatin1("phone_invalid"));
    const AuthApi service = api;
    // The flow has two calls keyed on codeSent. The first only asks the service to send a code and
    // returns with nobody signed in; the next call verifies the code. A successful _takeSession
    // clears codeSent again.
    if (!codeSent) {
        const Json answer = co_await service.post(path(Endpoint::whatsappStart), phoneBody(phone));
        stillThere(self);
        codeSent = true;
        // devCode is kept only when the answer carries it as a string. An absent or null member
        // clears it, and any other type fails the attempt with codeSent already true.
        const Json* dev = member(answer, "devCode");
        if (dev && dev->is_string())
            devCode = toQ(dev->get<std::string>());
        else if (!dev || dev->is_null())
            devCode.reset();
        else
            throw AuthException(failed());
        co_return;
    }
    const QString trimmed = code.trimmed();
    // Example: "  12 " trims to "12", which is under four characters, so no verify request is
    // sent.
    if (trimmed.size() < 4)
        throw AuthException(QString::fromLatin1("code_invalid"));
    const Json answer =
        co_await service.post(path(Endpoint::whatsappVerify), verifyBody(phone, trimmed));
    stillThere(self);
    _takeSession(answer);
}

QCoro::Task<> MivoState::_keySignIn(QString name) {
    QPointer<MivoState> self(this);
    const DeviceKey key = _deviceKey();
    const QString keyText = key.publicKeyEncoded();
    // The name is normalized once, and that same text is both signed and sent, so the proof
    // message can be rebuilt from the request.
    const QString proofName = normalizeKeyName(name);
    const AuthApi service = api;
    const Json challengeAnswer =
        co_await service.post(path(Endpoint::keyChallenge), keyChallengeBody(keyText));
    stillThere(self);
    const QString challenge = memberText(challengeAnswer, "challenge");
    // An empty or missing challenge stops the flow here instead of signing an empty string.
    if (challenge.isEmpty())
        throw AuthException(failed());
    const QString signature = key.signProof(challenge, proofName);
    const Json answer = co_await service.post(
        path(Endpoint::keyFinish), keyFinishBody(keyText, challenge, signature, proofName));
    stillThere(self);
    _takeSession(answer);
    // keyName prefers the name the user gave. Otherwise it takes the session's display name,
    // unless that name only equals the key's short handle.
    if (!proofName.isEmpty())
        keyName = proofName;
    else if (!session->displayName.isEmpty() && session->displayName != key.handle())
        keyName = normalizeKeyName(session->displayName);
}

QCoro::Task<> MivoState::_faceThen(QString name) {
    QPointer<MivoState> self(this);
    // confirm gives none when the device cannot check a face and false when the user refuses, so
    // each case gets its own error code.
    const std::optional<bool> confirmed = co_await faceGate->confirm();
    stillThere(self);
    if (!confirmed)
        throw AuthException(QString::fromLatin1("face_unavailable"));
    if (!*confirmed)
        throw AuthException(QString::fromLatin1("face_denied"));
    // After the key flow succeeds, the session's method is overwritten with "face", even though
    // the service received a key proof.
    co_await _keySignIn(name);
    stillThere(self);
    if (session)
        session->method = QString::fromLatin1("face");
}

QCoro::Task<> MivoState::_passkeySignIn(QString name) {
    QPointer<MivoState> self(this);
    const AuthApi service = api;
    // Only the three passkey exceptions are caught. Service and network errors from the posts pass
    // up to signIn unchanged.
    try {
        const Json start = co_await service.post(path(Endpoint::passkeyLoginStart), Json::object());
        stillThere(self);
        const QString challenge = memberText(start, "challenge");
        const PasskeySigned signed_ =
            co_await passkeys->sign(challenge, checkedRpId(start, service));
        stillThere(self);
        const Json answer = co_await service.post(path(Endpoint::passkeyLoginFinish),
                                                  passkeyLoginBody(signed_, challenge));
        stillThere(self);
        _takeSession(answer);
        co_return;
    } catch (const PasskeyNone&) {
        // No passkey for this service yet: register one below, in the same attempt.
    } catch (const PasskeyUnavailable&) {
        throw AuthException(QString::fromLatin1("passkey_unavailable"));
    } catch (const PasskeyCancelled&) {
        throw AuthException(QString::fromLatin1("passkey_cancelled"));
    }
    // Only the PasskeyNone case reaches this point: the login attempt is dropped and registration
    // runs within the same signIn call.
    stillThere(self);
    co_await _passkeyRegister(name);
}

QCoro::Task<> MivoState::_passkeyRegister(QString name) {
    QPointer<MivoState> self(this);
    const AuthApi service = api;
    // The start answer supplies the challenge, the rpId and the userId. The name is sent unchanged
    // to the service but clipped by normalizeKeyName for the platform.
    const Json start = co_await service.post(path(Endpoint::passkeyRegisterStart), nameBody(name));
    stillThere(self);
    const QString challenge = memberText(start, "challenge");
    const QString rpId = checkedRpId(start, service);
    const PasskeyCreated created = co_await passkeys->create(challenge, normalizeKeyName(name),
                                                             rpId, memberText(start, "userId"));
    stillThere(self);
    const Json answer = co_await service.post(path(Endpoint::passkeyRegisterFinish),
                                              passkeyRegisterBody(challenge, created));
    stillThere(self);
    _takeSession(answer);
}

QCoro::Task<> MivoState::_providerSignIn(QString provider) {
    QPointer<MivoState> self(this);
    // finishProvider opens the browser and polls; its final answer is taken like any other session
    // answer.
    const Json answer = co_await api.finishProvider(provider);
    stillThere(self);
    _takeSession(answer);
}

void MivoState::_takeSession(const Json& answer) {
    // All validation happens before any member changes, so a malformed answer leaves the previous
    // session, codeSent and devCode as they were.
    const Json* user = member(answer, "user");
    if (!user || !user->is_object())
        throw AuthException(failed());
    // Without an account id and a token the answer signs nobody in.
    const Json* id = member(*user, "id");
    const Json* token = member(answer, "token");
    if (!id || !id->is_string() || id->get_ref<const std::string&>().empty() || !token ||
        !token->is_string() || token->get_ref<const std::string&>().empty())
        throw AuthException(failed());
    // Only id and token are required; method, displayName and handle are read as given.
    Session taken;
    taken.id = jread::text(*user, "id");
    taken.method = jread::text(*user, "method");
    taken.displayName = jread::text(*user, "displayName");
    taken.handle = jread::text(*user, "handle");
    taken.token = memberText(answer, "token");
    // Resetting codeSent and devCode makes the next WhatsApp attempt start with a fresh code
    // request.
    session = std::move(taken);
    codeSent = false;
    devCode.reset();
}
