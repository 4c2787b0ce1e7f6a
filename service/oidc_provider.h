#pragma once

#include "id_token_verifier.h"
#include "service_options.h"

#include <QCoroTask>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;

// One outside sign-in, spoken to by OpenID Connect: discovery of its
// endpoints, its authorization page for the code flow with PKCE, the code
// exchange and the ID token's checks against its published keys.
class OidcProvider {
public:
    OidcProvider(OidcSetting setting, QNetworkAccessManager& network);

    const QString& name() const { return setting_.name; }

    // The provider's page for one sign-in; none while the provider cannot be
    // reached.
    QCoro::Task<std::optional<QUrl>> authorizationUrl(QString state, QString nonce,
                                                      QString codeChallenge, QUrl redirect);
    // Trades the code for tokens and checks the ID token.
    QCoro::Task<IdTokenCheck> finish(QString code, QString codeVerifier, QString nonce,
                                     QUrl redirect);

    // Time limit of each call to the provider.
    int timeoutMs = 10000;

private:
    QCoro::Task<bool> _discover();
    QCoro::Task<bool> _fetchKeys();
    QCoro::Task<std::optional<Json>> _fetch(QUrl url, std::optional<QByteArray> form);

    OidcSetting setting_;
    QNetworkAccessManager& network_;
    IdTokenVerifier verifier_;
    bool discovered_ = false;
    QUrl authorize_;
    QUrl token_;
    QUrl keysUrl_;
    bool secretInBody_ = false;
    Json keys_;
};
