#pragma once

#include "auth_context.h"
#include "service_router.h"

// Sign-in by a 6-digit code for a phone number. No WhatsApp gateway is wired
// in: in developer mode the code comes back in the answer as "devCode".
class WhatsAppAuth {
public:
    explicit WhatsAppAuth(AuthContext context);

    void install(ServiceRouter& router);

    qint64 codeSeconds = 10 * 60;
    int codeTries = 5;

    // "+" and the digits of a number with at least 8 digits, else empty.
    static QString normalPhone(const QString& text);

private:
    QHttpServerResponse _start(const ServiceCall& call);
    QHttpServerResponse _verify(const ServiceCall& call);
    // True when the code matches a live code for the phone; a wrong code uses up
    // one try, and the last try or a match removes the code.
    bool _takeCode(const QString& phone, const QString& code);

    AuthContext ctx_;
};
