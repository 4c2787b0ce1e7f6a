/*
 * Builds every part of the service over one database and one HTTP server, then binds a listener to
 * it. The constructor hands the same database, accounts, tokens, limiter and client-address reader
 * to each sign-in group through an AuthContext, and has the route groups register on one router.
 * listen then attaches the HTTP gate, opens the UDP probes on the same port number, and gives the
 * provider routes their public base URL.
 */
#include "mivo_service.h"

#include "market/market_limits.h"

#include <cstdio>

// Members are built in their declared order, so db_, accounts_, tokens_, limiter_ and hasher_
// exist before the route groups that take them. Reordering the header would hand those groups
// unbuilt members. The photo upload path alone gets the larger body limit kMostPhotoBytes.
MivoService::MivoService(const ServiceOptions& options, RateCard card)
    : db_(options.db)
    , accounts_(db_)
    , tokens_(db_)
    , client_(options.trustedProxies)
    , limits_{.largeBodies = {{QByteArray(MarketRoutes::kPhotoPath), kMostPhotoBytes}},
              .headTime = options.headTimeout,
              .bodyTime = options.bodyTimeout,
              .perClient = options.maxConnections}
    , router_(server_, tokens_, client_)
    , email_(AuthContext{db_, accounts_, tokens_, limiter_, options.dev}, hasher_)
    , whatsapp_(AuthContext{db_, accounts_, tokens_, limiter_, options.dev})
    , key_(AuthContext{db_, accounts_, tokens_, limiter_, options.dev})
    , auth_(AuthContext{db_, accounts_, tokens_, limiter_, options.dev})
    , passkeys_(AuthContext{db_, accounts_, tokens_, limiter_, options.dev}, options.rpId,
                options.origin)
    , providers_(AuthContext{db_, accounts_, tokens_, limiter_, options.dev}, options.oidc)
    , publicUrl_(options.publicUrl)
    , card_(std::move(card))
    , roads_(options.osrm)
    , ledgerKey_(options.ledgerKey)
    , ledger_(db_, ledgerKey_)
    , trust_(db_, accounts_)
    , market_(db_)
    , marketRoutes_(market_)
    , marketOrders_(market_, accounts_, card_.card())
    , phones_(db_)
    , rooms_(db_)
    , doors_(server_)
    , relay_(doors_, tokens_, accounts_, rooms_, options.roomPing)
    , peers_(doors_, client_, options.roomPing) {
    // Runs before any ledger route is installed.
    ledger_.adoptUnsigned();
    // Each group adds its routes to the shared router. peers_ is absent here because it opens its
    // WebSocket path through doors_ in its own constructor.
    email_.install(router_);
    whatsapp_.install(router_);
    key_.install(router_);
    auth_.install(router_);
    passkeys_.install(router_);
    providers_.install(router_);
    card_.install(router_);
    roads_.install(router_);
    ledger_.install(router_);
    trust_.install(router_);
    marketRoutes_.install(router_);
    marketOrders_.install(router_);
    phones_.install(router_);
}

quint16 MivoService::listen(const QHostAddress& host, quint16 port, const ServiceTls* tls) {
    // A listener that fails to bind is destroyed with the unique_ptr, and 0 is returned. On
    // success, release hands the pointer to server_.bind.
    auto listener = std::make_unique<HttpGate>(
        limits_, client_,
        tls ? std::optional<QSslConfiguration>(tls->configuration()) : std::nullopt);
    if (!listener->listen(host, port))
        return 0;
    // serverPort gives the port actually bound, which differs from port when port is 0 and the
    // system picks one.
    const quint16 bound = listener->serverPort();
    server_.bind(listener.release());
    // A taken UDP port is only reported. The HTTP listener stays bound and its port is still
    // returned.
    if (!peers_.listenProbes(host, bound))
        std::fprintf(stderr,
                     "mivo-service: UDP port %u is taken; the peer relay reports no "
                     "public addresses\n",
                     unsigned(bound));
    QUrl base = publicUrl_;
    if (base.isEmpty()) {
        base.setScheme(tls ? QStringLiteral("https") : QStringLiteral("http"));
        base.setHost(host.toString());
        base.setPort(bound);
    }
    providers_.setPublicUrl(base);
    return bound;
}
