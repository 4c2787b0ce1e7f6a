#pragma once

#include "accounts.h"
#include "service_db.h"
#include "session_tokens.h"
#include "sign_in_limiter.h"

// What every sign-in route shares.
struct AuthContext {
    ServiceDb& db;
    Accounts& accounts;
    SessionTokens& tokens;
    SignInLimiter& limiter;
    // Developer mode: WhatsApp codes are answered instead of sent.
    bool dev = false;
};
