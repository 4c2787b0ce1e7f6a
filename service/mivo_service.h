#pragma once

#include "accounts.h"
#include "auth_routes.h"
#include "card_route.h"
#include "client_address.h"
#include "email_auth.h"
#include "http_gate.h"
#include "key_auth.h"
#include "ledger_book.h"
#include "market_orders.h"
#include "market_routes.h"
#include "market_store.h"
#include "passkey_routes.h"
#include "password_hasher.h"
#include "peer_relay.h"
#include "phone_directory.h"
#include "provider_routes.h"
#include "road_routes.h"
#include "room_log.h"
#include "room_relay.h"
#include "service_db.h"
#include "service_options.h"
#include "service_router.h"
#include "service_tls.h"
#include "session_tokens.h"
#include "sign_in_limiter.h"
#include "trust_desk.h"
#include "websocket_doors.h"
#include "whatsapp_auth.h"

#include <QHttpServer>

// The whole service on one HTTP server: every route group over one database.
class MivoService {
public:
    MivoService(const ServiceOptions& options, RateCard card);

    // The bound port, or 0 when the address could not be bound. With `tls`,
    // every connection speaks TLS. The peer relay's probes take the UDP port of
    // the same number when it is free.
    quint16 listen(const QHostAddress& host, quint16 port, const ServiceTls* tls = nullptr);

    QHttpServer& server() { return server_; }

private:
    ServiceDb db_;
    Accounts accounts_;
    SessionTokens tokens_;
    SignInLimiter limiter_;
    PasswordHasher hasher_;
    ClientAddress client_;
    HttpGate::Limits limits_;
    QHttpServer server_;
    ServiceRouter router_;
    EmailAuth email_;
    WhatsAppAuth whatsapp_;
    KeyAuth key_;
    AuthRoutes auth_;
    PasskeyRoutes passkeys_;
    ProviderRoutes providers_;
    QUrl publicUrl_;
    CardRoute card_;
    RoadRoutes roads_;
    LedgerSigner ledgerKey_;
    LedgerBook ledger_;
    TrustDesk trust_;
    MarketStore market_;
    MarketRoutes marketRoutes_;
    MarketOrders marketOrders_;
    PhoneDirectory phones_;
    RoomLog rooms_;
    WebSocketDoors doors_;
    RoomRelay relay_;
    PeerRelay peers_;
};
