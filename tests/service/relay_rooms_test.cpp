/*
 * Runs the service as a child process and connects two app installs through it: a customer signed
 * in with a new account and a driver known only by a guest id. Each install has its own
 * prefs-backed state, peer hub and talk room on the same room name. The test waits until each side
 * lists the other as near, trades two text lines, then bargains the fare. Each proposal is written
 * to the sender's own state before the room is told, and the wait is on the other side's pending
 * ask. After the customer allows the driver's price, both stores must hold the same five-line
 * chain. relayRoomsUntil is the only wait: it re-checks the step's condition on every change
 * signal of either install.
 */
#include "service/service_fixture.h"

#include "model/state.h"
#include "net/peer_hub_io.h"
#include "net/peer_seat_io.h"
#include "talk/talk.h"
#include "talk/talk_room.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Both installs open this one room name, which is how they meet on the service.
const QString kRoom = QStringLiteral("ride_pp_kandal");
// The same fare key is used for setFare, proposeFare, allowFare, askFor and payable, so all
// bargain state lands on one ask.
const QString kFare = QStringLiteral("ride:phnom_penh:kandal:tuk");
// The app's own price; the bargain must end with payable returning 4.0 instead of this 4.5.
constexpr double kAppUsd = 4.5;

// One install: its own store, peer hub and room on the running service.
struct RelayInstall {
    // Each install gets its own prefs file, so the two states never share stored threads or asks.
    explicit RelayInstall(const QString& baseUrl, const QString& prefs)
        : state(PrefsVault(QStringLiteral("mivo.state"), prefs)) {
        state.api = AuthApi(baseUrl);
    }

    void open() {
        // The room is built in open() rather than in the constructor, so the test can fill in
        // session or guestId on state first, as it does before calling open().
        room = std::make_unique<TalkRoom>(state, kRoom, std::make_unique<NativePeerSeat>(hub));
        room->setFare(kFare, kAppUsd);
        // waitFor runs an event loop until the _open task finishes, so live() can be asserted
        // right after open() returns.
        QCoro::waitFor(room->_open());
    }

    std::vector<QString> texts() const {
        std::vector<QString> out;
        for (const ChatMessage& m : state.thread(kRoom))
            out.push_back(m.text);
        return out;
    }

    // Gives a price only when the pending ask comes from the named side, so a wait for the
    // driver's 4.0 cannot be met by this install's own pending customer ask.
    std::optional<double> pendingUsd(const char* side) const {
        const auto ask = state.askFor(kFare);
        if (!ask || !ask->pending || ask->pending->side != QLatin1String(side))
            return std::nullopt;
        return ask->pending->usd;
    }

    // Members are destroyed in reverse order, so room goes before the hub and state it was built
    // from.
    MivoState state;
    PeerHub hub;
    std::unique_ptr<TalkRoom> room;
};

// Runs the event loop until `done` holds after a change in either install, or
// a generous guard runs out.
bool relayRoomsUntil(RelayInstall& a, RelayInstall& b, const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    // The single-shot guard ends the loop after 30 seconds, so a step that never completes fails
    // its ASSERT instead of hanging the test.
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    for (RelayInstall* install : {&a, &b}) {
        // The loop is the context object of each connection, so all of them are dropped when the
        // loop is destroyed at return and later calls start with fresh connections.
        QObject::connect(&install->state, &MivoState::changed, &loop, check);
        QObject::connect(install->room.get(), &TalkRoom::changed, &loop, check);
    }
    guard.start(30000);
    // The condition may already hold with no further change coming; entering exec then would only
    // wait out the guard.
    if (!done())
        loop.exec();
    // done() is read again so that a timeout returns false.
    return done();
}

} // namespace

TEST(RelayRooms, TwoInstallsTalkAndBargainThroughTheService) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const Json account = service.signInWithNewKey(QStringLiteral("Dara"));
    QTemporaryDir dir;
    RelayInstall customer(service.baseUrl(), dir.filePath(QStringLiteral("customer.prefs")));
    customer.state.session = Session{
        toQ(account["id"].get<std::string>()), QStringLiteral("key"), QStringLiteral("Dara"),
        toQ(account["handle"].get<std::string>()), toQ(account["token"].get<std::string>())};
    RelayInstall driver(service.baseUrl(), dir.filePath(QStringLiteral("driver.prefs")));
    // The driver has no session, only a guest id, so its lines are later named "Guest".
    driver.state.guestId = QStringLiteral("g18c2f3a4b5d6e7");
    customer.open();
    driver.open();
    ASSERT_TRUE(customer.room->live());
    ASSERT_TRUE(driver.room->live());
    ASSERT_TRUE(relayRoomsUntil(customer, driver, [&] {
        return customer.room->nearPeople().size() == 1 && driver.room->nearPeople().size() == 1;
    }));
    EXPECT_EQ(customer.room->nearPeople()[0].who, driver.state.who());
    EXPECT_EQ(driver.room->nearPeople()[0].who, customer.state.who());

    customer.room->_emit(false, QStringLiteral("text"), QStringLiteral("To Kandal, please"));
    ASSERT_TRUE(relayRoomsUntil(customer, driver, [&] { return driver.texts().size() == 1; }));
    driver.room->_emit(false, QStringLiteral("text"), QStringLiteral("Ready in five minutes"));
    ASSERT_TRUE(relayRoomsUntil(customer, driver, [&] { return customer.texts().size() == 2; }));

    // The bargain: each side proposes in its own store and tells the room.
    customer.state.proposeFare(kFare, QStringLiteral("customer"), kAppUsd, 3);
    // The proposal is written to the customer's own store first; _price then tells the room, and
    // the driver must see the customer's 3 as pending.
    customer.room->_price(QStringLiteral("ask"), QStringLiteral("customer"), 3);
    ASSERT_TRUE(
        relayRoomsUntil(customer, driver, [&] { return driver.pendingUsd("customer") == 3.0; }));
    driver.state.proposeFare(kFare, QStringLiteral("driver"), kAppUsd, 4);
    driver.room->_price(QStringLiteral("ask"), QStringLiteral("driver"), 4);
    ASSERT_TRUE(
        relayRoomsUntil(customer, driver, [&] { return customer.pendingUsd("driver") == 4.0; }));
    customer.state.allowFare(kFare);
    customer.room->_price(QStringLiteral("allow"), QStringLiteral("customer"), 4);
    // Five lines on both sides means the two texts plus the ask, ask and allow price lines.
    ASSERT_TRUE(relayRoomsUntil(customer, driver, [&] {
        const auto ask = driver.state.askFor(kFare);
        return ask && ask->agreedUsd == 4.0 && driver.texts().size() == 5 &&
               customer.texts().size() == 5;
    }));
    EXPECT_EQ(customer.state.payable(kFare, kAppUsd), 4.0);
    EXPECT_EQ(driver.state.payable(kFare, kAppUsd), 4.0);

    // Both stores hold the same proven chain, each line tagged by its sender.
    const std::vector<TalkLine> chain = customer.state._chain(kRoom);
    ASSERT_EQ(chain.size(), 5u);
    EXPECT_TRUE(talkChecks(chain));
    EXPECT_TRUE(driver.state.talkOk(kRoom));
    const std::vector<TalkLine> driverChain = driver.state._chain(kRoom);
    // Proofs are compared index by index, so both stores must hold the chain in the same order.
    for (size_t i = 0; i < chain.size(); ++i)
        EXPECT_EQ(driverChain[i].proof, chain[i].proof) << i;
    const QString c = customer.state.who();
    const QString d = driver.state.who();
    std::vector<QString> whos;
    for (const TalkLine& line : chain)
        whos.push_back(line.who);
    // The senders alternate: customer text, driver text, customer ask, driver ask, customer allow.
    EXPECT_EQ(whos, (std::vector<QString>{c, d, c, d, c}));
    EXPECT_EQ(chain[0].name, QStringLiteral("Dara"));
    EXPECT_EQ(chain[1].name, QStringLiteral("Guest"));
    // Price lines are stored as text in the form kind, price with two decimals, side; for example
    // the customer's ask of 3 is "ask 3.00 customer".
    EXPECT_EQ(customer.texts(), (std::vector<QString>{QStringLiteral("To Kandal, please"),
                                                      QStringLiteral("Ready in five minutes"),
                                                      QStringLiteral("ask 3.00 customer"),
                                                      QStringLiteral("ask 4.00 driver"),
                                                      QStringLiteral("allow 4.00 customer")}));
}
