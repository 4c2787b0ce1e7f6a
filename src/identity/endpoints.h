#pragma once

#include <QString>
#include <QUrl>

// Every path of the backend service, in one place. A request URL is the base
// URL followed directly by one of these.
namespace Endpoint {

inline constexpr char emailLogin[] = "/v1/auth/email/login";
inline constexpr char emailRegister[] = "/v1/auth/email/register";
inline constexpr char whatsappStart[] = "/v1/auth/whatsapp/start";
inline constexpr char whatsappVerify[] = "/v1/auth/whatsapp/verify";
inline constexpr char keyChallenge[] = "/v1/auth/key/challenge";
inline constexpr char keyFinish[] = "/v1/auth/key/finish";
inline constexpr char passkeyLoginStart[] = "/v1/auth/passkey/login/start";
inline constexpr char passkeyLoginFinish[] = "/v1/auth/passkey/login/finish";
inline constexpr char passkeyRegisterStart[] = "/v1/auth/passkey/register/start";
inline constexpr char passkeyRegisterFinish[] = "/v1/auth/passkey/register/finish";
inline constexpr char providerStart[] = "/v1/auth/provider/start";
inline constexpr char pending[] = "/v1/auth/pending/";
inline constexpr char logout[] = "/v1/auth/logout";
inline constexpr char card[] = "/v1/card";
inline constexpr char route[] = "/v1/route";
inline constexpr char ledger[] = "/v1/ledger";
inline constexpr char phoneFind[] = "/v1/phone/find?q=";
inline constexpr char phoneHere[] = "/v1/phone/here";
inline constexpr char careCrew[] = "/v1/care/crew?site=";
inline constexpr char report[] = "/v1/report";
inline constexpr char suspended[] = "/v1/suspended";
inline constexpr char driverStatus[] = "/v1/driver/status";
inline constexpr char room[] = "/v1/room";

// The path of one pending provider sign-in. The id comes from the service and
// is sent as one encoded path segment, so it cannot reach another path.
QString pendingPath(const QString& pendingId);
// The directory search for a query, query-encoded.
QString phoneFindPath(const QString& query);
// The room relay: the base URL's host and port, "wss" under https, else "ws".
QUrl roomRelayUrl(const QString& baseUrl);

} // namespace Endpoint
