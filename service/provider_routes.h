#pragma once

#include "auth_context.h"
#include "oidc_provider.h"
#include "service_router.h"

#include <QDateTime>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>
#include <memory>
#include <vector>

// Sign-in through outside providers. The app starts a sign-in and polls its
// pending id while the user signs in with the provider in the browser; the
// provider sends the browser back to the callback, which trades the code for a
// checked ID token and turns the pending sign-in "ready" with a session.
// Pending sign-ins live in memory only: they hold a session token until the
// app fetches it, once.
class QTcpSocket;

class ProviderRoutes {
public:
    ProviderRoutes(AuthContext context, const QList<OidcSetting>& settings);

    void install(ServiceRouter& router);
    // Where the provider sends the browser back; known once the service listens.
    void setPublicUrl(const QUrl& base);

    qint64 pendingSeconds = 10 * 60;

private:
    struct Pending {
        OidcProvider* provider = nullptr;
        QString state;
        QString nonce;
        QString codeVerifier;
        // "waiting", "busy" (the callback is working), "ready" or "error".
        QString status = QStringLiteral("waiting");
        QString error;
        Json session;
        QDateTime expires;
    };

    void _start(const ServiceCall& call, QHttpServerResponder&& responder);
    QCoro::Task<> _startLate(QString id, std::shared_ptr<QHttpServerResponder> responder,
                             QPointer<QTcpSocket> socket);
    QHttpServerResponse _pending(const QString& id);
    void _callback(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    QCoro::Task<> _callbackLate(QString id, QString code,
                                std::shared_ptr<QHttpServerResponder> responder,
                                QPointer<QTcpSocket> socket);
    Json _signIn(const QString& provider, const Json& claims);
    void _forgetExpired();
    QUrl _redirect() const;

    AuthContext ctx_;
    QNetworkAccessManager network_;
    std::vector<std::unique_ptr<OidcProvider>> providers_;
    QHash<QString, Pending> pending_;
    QUrl publicUrl_;
};
