/*
 * Tests the service clients against a local HttpFixture that records each request and replays
 * routed answers. AuthApi reports failure by throwing AuthApiException, ResponseParseError or
 * NetworkError, while plainGet and plainPost return a result that tests false. QCoro::waitFor or
 * awaitTask runs each coroutine to completion. Further tests check path escaping, the relay URL's
 * scheme, which base URLs are accepted, reading the base from the environment, and that redirects
 * stay on the base's origin.
 */
#include "identity/auth_api.h"
#include "identity/endpoints.h"
#include "identity/plain_request.h"
#include "support/await_task.h"
#include "support/http_fixture.h"

#include <QCoroTask>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The error an AuthApi call ended with: the service code, "parse", "network",
// or "" when it answered.
template <typename Call> QString outcomeOf(Call call) {
    // The "code:" prefix keeps a service error code from ever equalling "parse" or "network".
    try {
        awaitTask(call());
    } catch (const AuthApiException& e) {
        return QStringLiteral("code:") + e.code();
    } catch (const ResponseParseError&) {
        return QStringLiteral("parse");
    } catch (const NetworkError&) {
        return QStringLiteral("network");
    }
    return QString();
}

} // namespace

// A call with no body sends "{}" as application/json. An empty token sends no authorization
// header, and a Khmer value goes out as raw UTF-8 rather than an escape.
TEST(AuthApi, PostSendsJsonAndBearerOnlyForATokenThatIsNotEmpty) {
    HttpFixture http;
    http.route("POST", "/v1/x", HttpAnswer::json(200, "{}"));
    const AuthApi api(http.baseUrl());
    QCoro::waitFor(api.post(QStringLiteral("/v1/x")));
    QCoro::waitFor(api.post(QStringLiteral("/v1/x"), Json{{"a", "ក"}}, QString()));
    QCoro::waitFor(api.post(QStringLiteral("/v1/x"), Json::object(), QStringLiteral("tok")));
    ASSERT_EQ(http.requests().size(), 3);
    EXPECT_EQ(http.requests()[0].body, "{}");
    EXPECT_EQ(http.requests()[0].header("content-type"), "application/json");
    EXPECT_FALSE(http.requests()[0].has("authorization"));
    EXPECT_EQ(http.requests()[1].body, "{\"a\":\"ក\"}");
    EXPECT_FALSE(http.requests()[1].has("authorization"));
    EXPECT_EQ(http.requests()[2].header("authorization"), "Bearer tok");
}

// A GET sends no content type and no body, but still carries the bearer token.
TEST(AuthApi, GetCarriesNoContentTypeAndNoBody) {
    HttpFixture http;
    http.route("GET", "/v1/suspended", HttpAnswer::json(200, R"({"staffIds":["a"]})"));
    const AuthApi api(http.baseUrl());
    const Json answer =
        QCoro::waitFor(api.get(QStringLiteral("/v1/suspended"), QStringLiteral("t")));
    EXPECT_EQ(answer, Json::parse(R"({"staffIds":["a"]})"));
    ASSERT_EQ(http.requests().size(), 1);
    EXPECT_FALSE(http.requests()[0].has("content-type"));
    EXPECT_TRUE(http.requests()[0].body.isEmpty());
    EXPECT_EQ(http.requests()[0].header("authorization"), "Bearer t");
}

// A JSON object with a string error becomes that code. Other JSON, such as a null error, an array
// on 200 or a bare string, becomes "failed". A body that is not JSON is a parse error even on 404,
// and an empty body on 204 or 200 succeeds.
TEST(AuthApi, AnswersBecomeObjectsOrCodes) {
    const struct {
        int status;
        QByteArray contentType;
        QByteArray body;
        const char* outcome;
    } cases[] = {
        {400, "application/json", R"({"error":"email_taken"})", "code:email_taken"},
        {500, "application/json", "{}", "code:failed"},
        {401, "application/json", R"({"error":null})", "code:failed"},
        {200, "application/json", "[1,2]", "code:failed"},
        {400, "application/json", "\"text\"", "code:failed"},
        {404, "text/html", "<h1>Not here</h1>", "parse"},
        {200, "application/json", "{\"a\":", "parse"},
        {204, "", "", ""},
        {200, "", "", ""},
    };
    for (const auto& c : cases) {
        HttpFixture http;
        HttpAnswer answer;
        answer.status = c.status;
        if (!c.contentType.isEmpty())
            answer.headers = {{"Content-Type", c.contentType}};
        answer.body = c.body;
        http.route("POST", "/v1/x", answer);
        const AuthApi api(http.baseUrl());
        EXPECT_EQ(outcomeOf([&] { return api.post(QStringLiteral("/v1/x")); }),
                  QString::fromLatin1(c.outcome))
            << c.status << " " << c.body.constData();
    }
}

// An empty 204 answer becomes an empty object, so callers can index it without a null check.
TEST(AuthApi, EmptyAnswerIsAnEmptyObject) {
    HttpFixture http;
    HttpAnswer noContent;
    noContent.status = 204;
    http.route("POST", "/v1/auth/logout", noContent);
    const Json answer =
        QCoro::waitFor(AuthApi(http.baseUrl()).post(QStringLiteral("/v1/auth/logout")));
    EXPECT_EQ(answer, Json::object());
}

// Without a charset, application/json is decoded as UTF-8 and text/plain as Latin-1. A stated
// charset, even a quoted UTF-16LE one, takes precedence.
TEST(AuthApi, BodyIsDecodedByItsCharset) {
    const struct {
        QByteArray contentType;
        QByteArray body;
        QString name;
    } cases[] = {
        {"application/json; charset=utf-8", "{\"n\":\"\xe1\x9e\x8a\"}", QStringLiteral("ដ")},
        {"application/json", "{\"n\":\"\xe1\x9e\x8a\"}", QStringLiteral("ដ")},
        {"text/plain", "{\"n\":\"\xe9\"}", QStringLiteral("é")},
        {"text/plain; charset=ISO-8859-1", "{\"n\":\"\xe9\"}", QStringLiteral("é")},
        {"text/plain; charset=\"UTF-16LE\"", QByteArray("{\0\"\0n\0\"\0:\0\"\0\x8a\x17\"\0}\0", 18),
         QStringLiteral("ដ")},
    };
    for (const auto& c : cases) {
        HttpFixture http;
        HttpAnswer answer;
        answer.headers = {{"Content-Type", c.contentType}};
        answer.body = c.body;
        http.route("GET", "/v1/x", answer);
        const Json value = QCoro::waitFor(AuthApi(http.baseUrl()).get(QStringLiteral("/v1/x")));
        EXPECT_EQ(toQ(value.value("n", std::string())), c.name) << c.contentType.constData();
    }
}

TEST(AuthApi, RefusedConnectionIsANetworkError) {
    // Listening and then closing leaves a port nothing listens on, so the connection is refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    EXPECT_EQ(outcomeOf([&] { return AuthApi(base).get(QStringLiteral("/v1/x")); }), "network");
}

// plainGet returns a value only for a success status with a JSON object body. An array, non-JSON
// text, a 503 even with an object, an unrouted path, or an answer slower than the 50 ms limit all
// give nothing. requests()[0] is the card request, which has neither header.
TEST(PlainRequest, GetGivesTheObjectOrNothing) {
    HttpFixture http;
    http.route("GET", "/v1/card", HttpAnswer::json(200, R"({"id":"c2"})"));
    http.route("GET", "/v1/array", HttpAnswer::json(200, "[1]"));
    http.route("GET", "/v1/text", HttpAnswer::json(200, "nope"));
    http.route("GET", "/v1/down", HttpAnswer::json(503, R"({"id":"c3"})"));
    HttpAnswer slow = HttpAnswer::json(200, R"({"id":"late"})");
    slow.delay = 10s;
    http.route("GET", "/v1/slow", slow);

    auto fetch = [&](const char* path) {
        return QCoro::waitFor(plainGet(http.baseUrl(), QString::fromLatin1(path), 2s));
    };
    EXPECT_EQ(fetch("/v1/card"), Json::parse(R"({"id":"c2"})"));
    EXPECT_FALSE(fetch("/v1/array"));
    EXPECT_FALSE(fetch("/v1/text"));
    EXPECT_FALSE(fetch("/v1/down"));
    EXPECT_FALSE(fetch("/v1/missing"));
    EXPECT_FALSE(QCoro::waitFor(plainGet(http.baseUrl(), QStringLiteral("/v1/slow"), 50ms)));
    EXPECT_FALSE(http.requests()[0].has("content-type"));
    EXPECT_FALSE(http.requests()[0].has("authorization"));
}

// The posted body keeps its keys in the order they were written, and the bearer header is sent
// only when a token is given.
TEST(PlainRequest, PostCarriesJsonAndTheTokenWhenGiven) {
    HttpFixture http;
    http.route("POST", "/v1/route", HttpAnswer::json(200, R"({"minutes":7})"));
    const Json body{{"originLat", 11.5}, {"mode", "DRIVE"}};
    EXPECT_EQ(QCoro::waitFor(plainPost(http.baseUrl(), QStringLiteral("/v1/route"), body,
                                       QStringLiteral("tok"), kRouteTimeLimit)),
              Json::parse(R"({"minutes":7})"));
    QCoro::waitFor(
        plainPost(http.baseUrl(), QStringLiteral("/v1/route"), body, QString(), kRouteTimeLimit));
    ASSERT_EQ(http.requests().size(), 2);
    EXPECT_EQ(http.requests()[0].body, R"({"originLat":11.5,"mode":"DRIVE"})");
    EXPECT_EQ(http.requests()[0].header("content-type"), "application/json");
    EXPECT_EQ(http.requests()[0].header("authorization"), "Bearer tok");
    EXPECT_FALSE(http.requests()[1].has("authorization"));
}

TEST(PlainRequest, RefusedConnectionGivesNothing) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    EXPECT_FALSE(QCoro::waitFor(plainGet(base, QStringLiteral("/v1/card"), kCardTimeLimit)));
}

// A path segment escapes / and ? so an id stays inside one segment, and query text escapes spaces
// and &. The relay swaps https for wss and http for ws and appends /v1/room.
TEST(Endpoints, BuiltPathsAndRelay) {
    EXPECT_EQ(Endpoint::pendingPath(QStringLiteral("p7")), "/v1/auth/pending/p7");
    EXPECT_EQ(Endpoint::pendingPath(QStringLiteral("../card?x")), "/v1/auth/pending/..%2Fcard%3Fx");
    EXPECT_EQ(Endpoint::phoneFindPath(QStringLiteral("Dara & co")),
              "/v1/phone/find?q=Dara%20%26%20co");
    EXPECT_EQ(Endpoint::roomRelayUrl(QStringLiteral("https://api.mivo.kh")).toString(),
              "wss://api.mivo.kh/v1/room");
    EXPECT_EQ(Endpoint::roomRelayUrl(QStringLiteral("http://127.0.0.1:8787")).toString(),
              "ws://127.0.0.1:8787/v1/room");
}

// https is accepted for any host, but plain http only for loopback names and addresses. Other
// schemes and an https URL with no host are refused.
TEST(ServiceUrl, PlainHttpOnlyForLoopback) {
    const struct {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://api.mivo.kh", true},
        {"http://127.0.0.1:8787", true},
        {"http://localhost:9000", true},
        {"http://[::1]:8787", true},
        {"http://api.mivo.kh", false},
        {"http://10.0.0.2:8787", false},
        {"ftp://api.mivo.kh", false},
        {"javascript:alert(1)", false},
        {"https://", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(acceptableBaseUrl(QString::fromLatin1(c.url)), c.accepted) << c.url;
}

// A trailing slash is trimmed, and a refused value falls back to the loopback default. qunsetenv
// still runs after a failed EXPECT because EXPECT does not stop the test.
TEST(ServiceUrl, SettingFromTheEnvironment) {
    qputenv("MIVO_API", "https://api.mivo.kh/");
    EXPECT_EQ(serviceBaseUrl(), "https://api.mivo.kh");
    qputenv("MIVO_API", "http://api.mivo.kh");
    EXPECT_EQ(serviceBaseUrl(), "http://127.0.0.1:8787");
    qunsetenv("MIVO_API");
}

// A 307 keeps the POST method. A same-origin redirect is followed and still carries the token,
// while one to another origin is a network error for AuthApi and gives nothing for plainPost. The
// other server must receive no request at all.
TEST(AuthApi, RedirectsStayWithinTheServicesOrigin) {
    HttpFixture other;
    other.route("POST", "/v1/x", HttpAnswer::json(200, R"({"where":"other"})"));
    HttpFixture http;
    http.route("POST", "/v1/x", HttpAnswer::json(200, R"({"where":"here"})"));
    const auto moved = [](const QString& location) {
        HttpAnswer answer;
        answer.status = 307;
        answer.headers = {{"Location", location.toUtf8()}};
        return answer;
    };
    http.route("POST", "/v1/here", moved(QStringLiteral("/v1/x")));
    http.route("POST", "/v1/away", moved(other.baseUrl() + QStringLiteral("/v1/x")));
    const AuthApi api(http.baseUrl());
    const Json followed =
        QCoro::waitFor(api.post(QStringLiteral("/v1/here"), Json::object(), QStringLiteral("tok")));
    EXPECT_EQ(followed["where"], "here");
    EXPECT_EQ(http.requestsTo("POST", "/v1/x").at(0).header("authorization"), "Bearer tok");

    EXPECT_EQ(outcomeOf([&] {
                  return api.post(QStringLiteral("/v1/away"), Json::object(),
                                  QStringLiteral("tok"));
              }),
              "network");
    EXPECT_FALSE(QCoro::waitFor(plainPost(http.baseUrl(), QStringLiteral("/v1/away"),
                                          Json::object(), QStringLiteral("tok"), kRouteTimeLimit)));
    EXPECT_TRUE(other.requests().isEmpty());
}
