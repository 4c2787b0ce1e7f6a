/*
 * Checks the WebAuthn bytes the desktop passkey code builds: the client-data JSON, a "none"
 * attestation object and the unwrapping of a CBOR byte string. It also checks that the libfido2
 * client reports unavailability when no authenticator is attached. Finally it covers the rule for
 * which relying-party ids a service may ask for.
 */
#include "identity/fido2_passkey_client.h"
#include "identity/relying_party.h"
#include "identity/webauthn_data.h"
#include "support/await_task.h"

#include <QCoroTask>
#include <fido.h>
#include <gtest/gtest.h>

TEST(WebAuthnData, ClientDataForTheRelyingPartyOrigin) {
    EXPECT_EQ(
        clientDataJson(QStringLiteral("webauthn.get"), QStringLiteral("q-Z_1"),
                       QStringLiteral("mivo.kh")),
        R"({"type":"webauthn.get","challenge":"q-Z_1","origin":"https://mivo.kh","crossOrigin":false})");
}

TEST(WebAuthnData, NoneAttestationObject) {
    // This is the whole object for a two-byte authData. It is an exact expected encoding, so any
    // change in key order or header form fails here.
    EXPECT_EQ(noneAttestationObject(QByteArray::fromHex("0102")).toHex(), "a3"
                                                                          "63666d74"
                                                                          "646e6f6e65"
                                                                          "6761747453746d74"
                                                                          "a0"
                                                                          "686175746844617461"
                                                                          "420102");
    // In the expectation above, 28 bytes come before authData's own header. mid(28, 3) therefore
    // reads that header alone for a 300-byte payload, which needs a longer length form than the
    // two-byte case.
    const QByteArray tail = noneAttestationObject(QByteArray(300, 'x')).mid(28, 3);
    EXPECT_EQ(tail.toHex(), "59012c");
}

TEST(WebAuthnData, CborByteStringUnwrapsExactlyOneString) {
    // The sizes sit on both sides of the CBOR length-header limits (23/24 and 255/256), and one
    // size goes past 65535. That way each header width is round-tripped through
    // noneAttestationObject.
    for (const int size : {0, 23, 24, 255, 256, 70000}) {
        const QByteArray content(size, 'a');
        const QByteArray wrapped = noneAttestationObject(content).mid(28);
        EXPECT_EQ(cborByteString(wrapped), content) << size;
    }
    // No rejected input is exactly one complete byte string with nothing after it, and for each
    // the function returns nullopt rather than a partial result.
    const char* rejected[] = {"", "4201", "420102ff", "6161", "58", "5f"};
    for (const char* hex : rejected)
        EXPECT_FALSE(cborByteString(QByteArray::fromHex(hex))) << hex;
}

TEST(Fido2PasskeyClient, NoAuthenticatorIsUnavailable) {
    // Attached authenticators are counted through libfido2 first. The test only holds when none
    // are present, so it skips otherwise.
    fido_init(0);
    fido_dev_info_t* list = fido_dev_info_new(16);
    size_t found = 0;
    fido_dev_info_manifest(list, 16, &found);
    fido_dev_info_free(&list, 16);
    if (found > 0)
        GTEST_SKIP() << "an authenticator is attached";
    Fido2PasskeyClient client;
    // Both ceremonies must throw PasskeyUnavailable specifically, the type sign-in turns into its
    // own error code.
    EXPECT_THROW(awaitTask(client.sign(QStringLiteral("c"), QStringLiteral("mivo.kh"))),
                 PasskeyUnavailable);
    EXPECT_THROW(awaitTask(client.create(QStringLiteral("c"), QString(), QStringLiteral("mivo.kh"),
                                         QStringLiteral("dTE"))),
                 PasskeyUnavailable);
}

// An rp id fits when it is the service host or a parent domain of it, compared case-insensitively
// with the port ignored. A bare public suffix, a sibling, a partial label or a child of the host
// does not fit. IP addresses must match in full, and plain http is accepted for the loopback hosts
// listed.
TEST(RelyingParty, OnlyTheServicesOwnSite) {
    const struct {
        const char* rpId;
        const char* service;
        bool fits;
    } cases[] = {
        {"api.mivo.com.kh", "https://api.mivo.com.kh", true},
        {"mivo.com.kh", "https://api.mivo.com.kh", true},
        {"MIVO.com.kh", "https://api.mivo.com.kh:8443", true},
        {"com.kh", "https://api.mivo.com.kh", false},
        {"kh", "https://api.mivo.com.kh", false},
        {"co.uk", "https://mivo.co.uk", false},
        {"other.com.kh", "https://api.mivo.com.kh", false},
        {"vo.com.kh", "https://api.mivo.com.kh", false},
        {"api.mivo.com.kh", "https://mivo.com.kh", false},
        {"evil.example", "https://api.mivo.com.kh", false},
        {"", "https://api.mivo.com.kh", false},
        {"127.0.0.1", "http://127.0.0.1:8787", true},
        {"0.0.1", "http://127.0.0.1:8787", false},
        {"localhost", "http://localhost:8787", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            relyingPartyFits(QString::fromLatin1(c.rpId), QUrl(QString::fromLatin1(c.service))),
            c.fits)
            << c.rpId << " for " << c.service;
}
