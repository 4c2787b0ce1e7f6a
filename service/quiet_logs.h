#pragma once

// Keeps Qt's own debug and info lines off, whatever QT_LOGGING_RULES say:
// the HTTP server's request dumps carry the Authorization header, and other
// dumps carry bodies with passwords and sign-in codes.
void keepSecretsOutOfLogs();
