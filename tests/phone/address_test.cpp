/*
 * Tests how phone endpoints and addresses are written, parsed, matched and looked up. An endpoint
 * is 32 bytes in z-base-32 and may be followed by an address token; card and short-name helpers
 * format them for display. `resolvePhone` tries, in order: a parsed card or endpoint, a known
 * contact, a contact name, and finally the injected directory lookup. `phoneMatches` filters
 * directory JSON with the same limits as parsing, and `lookupPhones` performs the HTTP query
 * against a loopback server. `MivoState` keeps contacts and the call log capped at 40 entries,
 * newest first.
 */
#include "model/state.h"
#include "phone/phone_address.h"
#include "phone/phone_directory.h"
#include "phone/phone_resolve.h"
#include "phone/phone_text.h"
#include "phone/z_base32.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString endpointOf(char fill) {
    return z32Encode(QByteArray(32, fill));
}

TEST(PhoneAddressing, ZBase32) {
    EXPECT_EQ(z32Encode(QByteArray()), QString());
    // A single byte (8 bits) needs two characters; the all-zero and all-one bytes give the
    // alphabet's first and last pairs.
    EXPECT_EQ(z32Encode(QByteArray(1, '\0')), QStringLiteral("yy"));
    EXPECT_EQ(z32Encode(QByteArray(1, char(255))), QStringLiteral("9h"));
    EXPECT_EQ(endpointOf('\x42').size(), 52);
}

TEST(PhoneAddressing, CardAndShortTexts) {
    const QString e = endpointOf('\1');
    // The card is `mivo1`, the endpoint and, when present, the address, joined by spaces. Without
    // an endpoint the card is empty.
    EXPECT_EQ(phoneCard(QStringLiteral("QUJD"), e), QStringLiteral("mivo1 ") + e + " QUJD");
    EXPECT_EQ(phoneCard(QString(), e), QStringLiteral("mivo1 ") + e);
    EXPECT_EQ(phoneCard(QStringLiteral("QUJD"), QString()), QString());
    // Minutes are not capped at 99, so 6000 seconds show as 100:00, and negative values clamp to
    // 00:00.
    EXPECT_EQ(phoneClock(75), QStringLiteral("01:15"));
    EXPECT_EQ(phoneClock(6000), QStringLiteral("100:00"));
    EXPECT_EQ(phoneClock(-5), QStringLiteral("00:00"));
    // Up to 11 characters pass through unchanged. A 52-character endpoint becomes 4 characters, an
    // ellipsis and 4 characters, 9 in total.
    EXPECT_EQ(phoneShort(QStringLiteral("abcdefghijk")), QStringLiteral("abcdefghijk"));
    EXPECT_EQ(phoneShort(e), e.left(4) + QChar(0x2026) + e.right(4));
    EXPECT_EQ(phoneShort(e).size(), 9);
    // The name is trimmed and each of CR and LF becomes its own space, giving two spaces here. The
    // result is cut to 24 characters.
    EXPECT_EQ(clipPhoneName(QStringLiteral(" Sok\r\nDara ")), QStringLiteral("Sok  Dara"));
    EXPECT_EQ(clipPhoneName(QString(30, QLatin1Char('x'))).size(), 24);
}

TEST(PhoneAddressing, Parse) {
    const QString e = endpointOf('\2');
    const PhoneAddress card{e, QStringLiteral("QUJD"), QString()};
    // Surrounding and repeated whitespace, tabs, the optional `mivo1` prefix and any tokens after
    // the address are all accepted; the extra tokens are dropped.
    EXPECT_EQ(PhoneAddress::parse(QStringLiteral("  mivo1 ") + e + "  QUJD extra"), card);
    EXPECT_EQ(PhoneAddress::parse(e + "\tQUJD"), card);
    EXPECT_EQ(PhoneAddress::parse(e), (PhoneAddress{e, QString(), QString()}));
    QString upper = e;
    // Endpoints are case-sensitive: one upper-cased character rejects the whole text.
    upper[3] = upper[3].toUpper();
    EXPECT_FALSE(PhoneAddress::parse(upper));
    EXPECT_FALSE(PhoneAddress::parse(QStringLiteral("mivo1")));
    EXPECT_FALSE(PhoneAddress::parse(e + "x"));
    // An address of 4000 characters is the longest accepted; 4001 fails.
    EXPECT_TRUE(PhoneAddress::parse(e + " " + QString(4000, QLatin1Char('A'))));
    EXPECT_FALSE(PhoneAddress::parse(e + " " + QString(4001, QLatin1Char('A'))));
}

TEST(PhoneAddressing, HitRules) {
    const PhoneContact c{endpointOf('\3'), QStringLiteral("QUJD"), QStringLiteral("Dara")};
    const PhoneContact d{endpointOf('\4'), QStringLiteral("QUJD"), QStringLiteral("d")};
    EXPECT_TRUE(phoneHit(c, c.endpoint));
    // Name matching ignores case and surrounding spaces, and any substring of two or more
    // characters matches.
    EXPECT_TRUE(phoneHit(c, QStringLiteral(" DARA ")));
    EXPECT_TRUE(phoneHit(c, QStringLiteral("ar")));
    // A single-character query does not match inside a longer name, but it does match a name that
    // is that one character.
    EXPECT_FALSE(phoneHit(c, QStringLiteral("a")));
    EXPECT_TRUE(phoneHit(d, QStringLiteral("D")));
    EXPECT_FALSE(phoneHit(c, QStringLiteral("  ")));
}

// Resolves with a lookup that records what it was asked.
struct Resolved {
    std::vector<PhoneAddress> result;
    QStringList asked;
};

Resolved resolve(const std::vector<PhoneContact>& contacts, const QString& query) {
    // The list is shared so the copy inside the `PhoneLookup` and this function record into the
    // same storage. Every query passed on to the directory appears in `asked`.
    auto asked = std::make_shared<QStringList>();
    const PhoneLookup lookup = [asked](QString q) -> QCoro::Task<std::vector<PhoneAddress>> {
        asked->append(q);
        co_return std::vector<PhoneAddress>();
    };
    Resolved r;
    r.result = QCoro::waitFor(resolvePhone(contacts, lookup, query));
    r.asked = *asked;
    return r;
}

TEST(PhoneAddressing, Resolve) {
    const QString e = endpointOf('\5');
    const QString f = endpointOf('\6');
    // Endpoint `f` appears twice, once with no address (`Sok`) and once with one (`Vann`). This
    // shows that a contact without an address is passed over.
    const std::vector<PhoneContact> contacts = {
        {f, QString(), QStringLiteral("Sok")},
        {e, QStringLiteral("QUJD"), QStringLiteral("Sokha")},
        {f, QStringLiteral("RUZH"), QStringLiteral("Vann")},
    };
    const PhoneAddress card{e, QStringLiteral("QUJD"), QString()};

    // A full card resolves from its own text, without consulting contacts or the directory.
    Resolved r = resolve(contacts, QStringLiteral("mivo1 ") + e + " QUJD");
    EXPECT_EQ(r.result, std::vector<PhoneAddress>{card});
    EXPECT_TRUE(r.asked.isEmpty());
    r = resolve(contacts, e + " QUJD");
    EXPECT_EQ(r.result, std::vector<PhoneAddress>{card});

    // A known bare id gives the contact; an unknown one goes to the directory.
    r = resolve(contacts, f);
    // The bare id `f` picks the contact that has an address, not the first entry with that
    // endpoint.
    EXPECT_EQ(r.result,
              (std::vector<PhoneAddress>{{f, QStringLiteral("RUZH"), QStringLiteral("Vann")}}));
    const QString g = endpointOf('\7');
    r = resolve(contacts, g);
    EXPECT_TRUE(r.result.empty());
    EXPECT_EQ(r.asked, QStringList{g});

    // Names: contacts without an address never match.
    r = resolve(contacts, QStringLiteral("sok"));
    EXPECT_EQ(r.result,
              (std::vector<PhoneAddress>{{e, QStringLiteral("QUJD"), QStringLiteral("Sokha")}}));
    r = resolve(contacts, QStringLiteral(" Nobody "));
    // An unmatched name is sent to the directory with its spaces trimmed.
    EXPECT_EQ(r.asked, QStringList{QStringLiteral("Nobody")});
    // A blank query returns nothing and never reaches the directory.
    r = resolve(contacts, QStringLiteral("   "));
    EXPECT_TRUE(r.result.empty());
    EXPECT_TRUE(r.asked.isEmpty());
}

TEST(PhoneAddressing, DirectoryMatches) {
    const QString e = endpointOf('\10');
    Json matches = Json::array();
    matches.push_back({{"endpoint", toStd(e + "y")}, {"addr", "QUJD"}, {"name", "a"}});
    matches.push_back({{"endpoint", toStd(e)}, {"addr", ""}, {"name", "b"}});
    matches.push_back({{"endpoint", toStd(e)}, {"name", "c"}});
    matches.push_back({{"endpoint", toStd(e)}, {"addr", std::string(4001, 'A')}});
    matches.push_back(7);
    matches.push_back(
        {{"endpoint", toStd(e)}, {"addr", "QUJD"}, {"name", " Sok\nDara " + std::string(30, 'x')}});
    matches.push_back({{"endpoint", toStd(e)}, {"addr", std::string(4000, 'A')}});
    // The entries are dropped in turn for a 53-character endpoint, an empty address, a missing
    // address, a 4001-character address, and not being an object. A missing name is allowed.
    const std::vector<PhoneAddress> found = phoneMatches(matches);
    ASSERT_EQ(found.size(), 2u);
    // The name is trimmed, its newline becomes a space, and it is cut to 24 characters: `Sok Dara
    // ` plus 15 `x`.
    EXPECT_EQ(found[0].name, QStringLiteral("Sok Dara xxxxxxxxxxxxxxx"));
    EXPECT_EQ(found[1].addr.size(), 4000);
    // A non-array value gives no matches.
    EXPECT_TRUE(phoneMatches(Json::object()).empty());
}

// A loopback server that answers one canned body and keeps the request line.
class DirectoryServer : public QTcpServer {
public:
    QByteArray body;
    QByteArray request;
    // Listens on any free loopback port. Bytes are gathered until the blank line that ends the
    // headers, so only headers are awaited, which is enough for a GET. A 200 response with an
    // exact `content-length` and `connection: close` is then written.
    DirectoryServer() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // `request` is shared by all connections, which is why the test clears it between
                // lookups.
                request += s->readAll();
                if (!request.contains("\r\n\r\n"))
                    return;
                s->write("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: " +
                         QByteArray::number(body.size()) + "\r\nconnection: close\r\n\r\n" + body);
                s->disconnectFromHost();
            });
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
};

TEST(PhoneAddressing, DirectoryLookup) {
    const QString e = endpointOf('\11');
    DirectoryServer server;
    server.body = QByteArray("{\"matches\":[{\"endpoint\":\"") + e.toLatin1() +
                  "\",\"addr\":\"QUJD\",\"name\":\"Dara\"}]}";
    const auto found = QCoro::waitFor(
        lookupPhones(QStringLiteral("Dara & Sok"), QStringLiteral("tok"), AuthApi(server.base())));
    EXPECT_EQ(found,
              (std::vector<PhoneAddress>{{e, QStringLiteral("QUJD"), QStringLiteral("Dara")}}));
    // The query is percent-encoded, with a space as `%20` and `&` as `%26`, so the ampersand
    // cannot split the parameter.
    EXPECT_TRUE(server.request.startsWith("GET /v1/phone/find?q=Dara%20%26%20Sok HTTP/1.1"));
    // Lower-casing the whole request makes the header check independent of how the client
    // capitalises the header name.
    EXPECT_TRUE(server.request.toLower().contains("authorization: bearer tok"));

    server.request.clear();
    // Without a token the lookup returns empty and sends no request at all.
    EXPECT_TRUE(
        QCoro::waitFor(lookupPhones(QStringLiteral("Dara"), QString(), AuthApi(server.base())))
            .empty());
    EXPECT_TRUE(server.request.isEmpty());

    server.body = "not json";
    // A body that is not JSON gives an empty result rather than a thrown error.
    EXPECT_TRUE(QCoro::waitFor(lookupPhones(QStringLiteral("Dara"), QStringLiteral("tok"),
                                            AuthApi(server.base())))
                    .empty());
    // Binding and then closing a port yields an address that refuses connections. A lookup there
    // also ends empty.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QString gone = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    EXPECT_TRUE(
        QCoro::waitFor(lookupPhones(QStringLiteral("Dara"), QStringLiteral("tok"), AuthApi(gone)))
            .empty());
}

TEST(PhoneAddressing, ContactsAndLog) {
    QTemporaryDir dir;
    MivoState s(PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("p"))));
    // 41 contacts go in and only the newest 40 stay, newest first: front is `40`, and `0` has been
    // dropped.
    for (int i = 0; i < 41; ++i)
        s.rememberPhone({endpointOf(char(i + 1)), QStringLiteral("A"), QString::number(i)});
    ASSERT_EQ(s.phoneContacts.size(), 40u);
    EXPECT_EQ(s.phoneContacts.front().name, QStringLiteral("40"));
    EXPECT_EQ(s.phoneContacts.back().name, QStringLiteral("1"));
    // Remembering a known endpoint (the one added with i = 9) replaces its entry and moves it to
    // the front without growing the list.
    s.rememberPhone({endpointOf(char(10)), QStringLiteral("NEW"), QStringLiteral("again")});
    EXPECT_EQ(s.phoneContacts.size(), 40u);
    EXPECT_EQ(s.phoneContacts.front().addr, QStringLiteral("NEW"));
    // An invalid endpoint, or a valid one with a trailing newline, is ignored, so the front is
    // still `again`.
    s.rememberPhone({QStringLiteral("bad"), QStringLiteral("A"), QString()});
    s.rememberPhone({endpointOf(char(1)) + "\n", QStringLiteral("A"), QString()});
    EXPECT_EQ(s.phoneContacts.front().name, QStringLiteral("again"));

    CallRecord r;
    r.endpoint = endpointOf(char(1));
    for (int i = 0; i < 41; ++i) {
        r.seconds = i;
        s.logPhone(r);
    }
    // The call log has the same cap of 40, newest first. A record with an invalid endpoint is not
    // logged.
    ASSERT_EQ(s.phoneLog.size(), 40u);
    EXPECT_EQ(s.phoneLog.front().seconds, 40);
    r.endpoint = QStringLiteral("bad");
    s.logPhone(r);
    EXPECT_EQ(s.phoneLog.front().seconds, 40);
}

} // namespace
