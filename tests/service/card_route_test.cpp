/*
 * Runs the service binary through the fixture to check its rate-card and route endpoints. Card
 * tests compare GET /v1/card with the built-in card or with one loaded through --card, and they
 * start the binary directly to see it refuse a malformed card. Route tests point --osrm at a local
 * FakeOsrm, post bodies built by routeAsk, and check both the service's answer and the request
 * line FakeOsrm recorded.
 */
#include "service/service_fixture.h"

#include "rides/rate_card.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A tiny OSRM stand-in: answers every request with one fixed reply and keeps
// the request lines it saw.
class FakeOsrm {
public:
    // Port 0 lets the system choose a free loopback port, which url() reads back. The result of
    // listen is not checked, so a failed listen shows up only as failed requests.
    FakeOsrm(int status, QByteArray body)
        : status_(status)
        , body_(std::move(body)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // One newConnection signal can stand for several queued connections, so every pending
            // one is taken here.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // buffer_ is one buffer shared by every socket, and only the request head is
                    // awaited. Nothing after the blank line is read, which is enough for the GET
                    // requests checked below.
                    buffer_ += socket->readAll();
                    if (!buffer_.contains("\r\n\r\n"))
                        return;
                    // Only the request line, up to the first CRLF, is kept for the tests to
                    // compare.
                    lines_.append(QString::fromLatin1(buffer_.left(buffer_.indexOf("\r\n"))));
                    buffer_.clear();
                    // The reply carries the configured status and body with an exact
                    // content-length. connection: close and the disconnect below stop the service
                    // from reusing the connection for a second request.
                    socket->write("HTTP/1.1 " + QByteArray::number(status_) +
                                  " X\r\ncontent-type: application/json\r\ncontent-length: " +
                                  QByteArray::number(body_.size()) +
                                  "\r\nconnection: close\r\n\r\n" + body_);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    const QStringList& lines() const { return lines_; }

private:
    QTcpServer server_;
    int status_;
    QByteArray body_;
    QByteArray buffer_;
    QStringList lines_;
};

// Origin and destination are fixed. Only the mode text varies, and it is passed through verbatim
// so the service's own mode mapping is what gets tested.
Json routeAsk(const char* mode) {
    Json body = Json::object();
    body["originLat"] = 11.5564;
    body["originLng"] = 104.9282;
    body["destLat"] = 13.3633;
    body["destLng"] = 103.8564;
    body["mode"] = mode;
    return body;
}

} // namespace

TEST(ServiceCard, ServesTheBuiltInCard) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const HttpReply card = service.get(QStringLiteral("/v1/card"));
    EXPECT_EQ(card.status, 200);
    EXPECT_EQ(card.json, RateCard::builtIn().toJson());
}

TEST(ServiceCard, ServesTheOperatorsCardAndRefusesAFileThatIsNotOne) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("card.json"));
    const QString bad = dir.filePath(QStringLiteral("bad.json"));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::WriteOnly));
    // The bad card has a fractional base, no perKm or perMin, empty scales and no minCents, and
    // must be refused at startup.
    goodFile.write(R"({"id": "kh-2", "kinds": {"ride": {"base": 60, "perKm": 20, "perMin": 3}},
                     "scales": {"car": 200}, "minCents": 70})");
    goodFile.close();
    QFile badFile(bad);
    ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
    badFile.write(R"({"id": "kh-3", "kinds": {"ride": {"base": 1.5}}, "scales": {}})");
    badFile.close();

    ServiceProcess service({QStringLiteral("--card"), good});
    ASSERT_TRUE(service.started());
    const auto card = RateCard::fromJson(service.get(QStringLiteral("/v1/card")).json);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->id, QStringLiteral("kh-2"));
    EXPECT_EQ(card->minCents, 70);

    QProcess refused;
    // Started directly, not through ServiceProcess, because this process is expected to exit
    // instead of serving. Port 0 and its own database file keep it apart from the running service.
    refused.start(serviceBinary(), {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                    QStringLiteral("--db"), dir.filePath(QStringLiteral("x.db")),
                                    QStringLiteral("--card"), bad});
    ASSERT_TRUE(refused.waitForFinished(60000));
    EXPECT_NE(refused.exitCode(), 0);
    EXPECT_TRUE(refused.readAllStandardError().contains("is not a rate card"));
}

TEST(ServiceRoute, AnswersFromTheRoutingServer) {
    // Traces the rounding: 1201.5 seconds is 20.025 minutes and is answered as 21, so minutes
    // round up, while 5400.4 metres drops its fraction to 5400.
    FakeOsrm osrm(200, R"({"code": "Ok", "routes": [{"duration": 1201.5, "distance": 5400.4}]})");
    ServiceProcess service({QStringLiteral("--osrm"), osrm.url()});
    ASSERT_TRUE(service.started());
    const HttpReply walk = service.post(QStringLiteral("/v1/route"), routeAsk("WALK"));
    EXPECT_EQ(walk.status, 200);
    EXPECT_EQ(walk.json, Json::parse(R"({"minutes": 21, "distanceMeters": 5400})"));
    service.post(QStringLiteral("/v1/route"), routeAsk("DRIVE"));
    ASSERT_EQ(osrm.lines().size(), 2);
    // Coordinates go out longitude first, with six decimals, origin then destination, separated by
    // a semicolon, and WALK maps to the walking profile.
    EXPECT_EQ(osrm.lines()[0],
              QStringLiteral("GET /route/v1/walking/104.928200,11.556400;103.856400,13.363300"
                             "?overview=false HTTP/1.1"));
    EXPECT_TRUE(osrm.lines()[1].startsWith(QStringLiteral("GET /route/v1/driving/")));
}

TEST(ServiceRoute, Refusals) {
    // Three seconds over twenty metres must still answer one minute. A reply whose code is not Ok
    // and an HTTP 500 must both become 502, and the service started without --osrm must answer
    // 503.
    FakeOsrm shortTrip(200, R"({"code": "Ok", "routes": [{"duration": 3, "distance": 20}]})");
    FakeOsrm noRoute(200, R"({"code": "NoRoute", "routes": []})");
    FakeOsrm down(500, "{}");
    ServiceProcess unconfigured;
    ServiceProcess quick({QStringLiteral("--osrm"), shortTrip.url()});
    ServiceProcess lost({QStringLiteral("--osrm"), noRoute.url()});
    ServiceProcess failing({QStringLiteral("--osrm"), down.url()});
    Json outOfRange = routeAsk("DRIVE");
    // A latitude of 95 lies outside the ±90 range, and a longitude sent as numeric text must be
    // refused rather than converted.
    outOfRange["destLat"] = 95;
    Json textual = routeAsk("DRIVE");
    textual["originLng"] = "104.9";
    const struct {
        const ServiceProcess& service;
        Json body;
        int status;
        const char* answer;
    } cases[] = {
        {unconfigured, routeAsk("DRIVE"), 503, R"({"error": "route_unconfigured"})"},
        {quick, routeAsk("DRIVE"), 200, R"({"minutes": 1, "distanceMeters": 20})"},
        {lost, routeAsk("DRIVE"), 502, R"({"error": "route_failed"})"},
        {failing, routeAsk("DRIVE"), 502, R"({"error": "route_failed"})"},
        {quick, outOfRange, 400, R"({"error": "bad_request"})"},
        {quick, textual, 400, R"({"error": "bad_request"})"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.service.started());
        const HttpReply reply = c.service.post(QStringLiteral("/v1/route"), c.body);
        EXPECT_EQ(reply.status, c.status) << c.answer;
        EXPECT_EQ(reply.json, Json::parse(c.answer));
    }
}
