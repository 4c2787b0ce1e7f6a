/*
 * Tests the phone screen, the call banner and the care screen's crew call by driving widgets
 * through their object names and checking what the handset does and what the other device
 * receives. Each test builds a PhoneRig: a window holding the handset's scope and the phone shell,
 * with the handset and a second link joined on one party line. Every signal the second link
 * receives lands in `got`, so a test can tell whether a click sent an invite, accept, decline,
 * hangup or busy. Directory lookups go to a local HttpFixture, whose base URL is set into the
 * state's AuthApi along with a session.
 */
#include "phone_rig.h"
#include "screens/screen_rig.h"
#include "support/http_fixture.h"

#include "phone/phone_text.h"
#include "phone/ui/phone_banner.h"
#include "phone/ui/phone_scope.h"
#include "phone/ui/phone_screen.h"
#include "phone/ui/phone_shell.h"
#include "phone/ui/phone_tile.h"
#include "reach/care_site.h"
#include "reach/ui/care_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

// A window with the handset's scope and the phone shell around its routes;
// the handset is on a party line with a bare link as the other device.
struct PhoneRig : ScreenRig {
    // Declared before `peer` because `peer` is built from a reference to it, and members are
    // constructed in declaration order.
    PartyLine line;
    // Both endpoints come from 32 repeated bytes, so they differ only in the fill byte; `far`
    // belongs to `peer`.
    QString own = endpointOf('\1');
    QString far = endpointOf('\2');
    MemoryPhoneLink peer{line, far};
    // Signals the far device receives, in order of arrival; tests read `got.back().op` for the
    // latest one.
    std::vector<PhoneSignal> got;
    // Held by pointer so the destructor can end it after the shell, which keeps a reference to it.
    std::unique_ptr<Handset> handset;
    PhoneShell* shell = nullptr;

    // The two links join the line before the handset takes ownership of its own link. The hooks
    // record every contact the handset remembers and every call it logs into the rig's state,
    // which is what the contact and recent-call lists show.
    PhoneRig() {
        state.locale = QStringLiteral("en");
        auto link = std::make_unique<MemoryPhoneLink>(line, own);
        line.add(link.get());
        line.add(&peer);
        handset = std::make_unique<Handset>(
            std::make_unique<TestGear>(), std::move(link),
            PhoneHooks{{},
                       [this](const PhoneContact& c) { state.rememberPhone(c); },
                       [this](const CallRecord& r) { state.logPhone(r); }});
        // Blocks until the far link is started, with its third argument collecting what it hears
        // into `got`; the other callbacks are left empty.
        QCoro::waitFor(
            peer.start({}, {}, [this](const PhoneSignal& s) { got.push_back(s); }, {}, {}));
        // The line is opened before any widget exists, so every screen starts with the line up;
        // the second argument is 32 bytes of '\7'.
        QCoro::waitFor(handset->openLine(own, QByteArray(32, '\7')));
        new PhoneScope(*handset, &window);
        shell = new PhoneShell(state, *handset, nav, &window);
        window.layout()->addWidget(shell);
    }
    // The shell is deleted before the handset it refers to, because otherwise the window would
    // delete it later, after the handset had gone. When a test has already deleted the shell and
    // nulled the pointer, this delete does nothing.
    ~PhoneRig() {
        delete shell;
        handset.reset();
    }
    // The screen is returned so a test can call its own accessors, such as `_lookupText`.
    PhoneScreen* openPhone() {
        auto* screen = new PhoneScreen(state, *handset, nav);
        nav->push(screen);
        window.show();
        return screen;
    }
    // Processing events after the click lets queued work from the call button run before the test
    // checks the result.
    void dial(const QString& text) {
        find<QLineEdit>("phone_dial")->setText(text);
        click("phone_call");
        QCoreApplication::processEvents();
    }
    // The far device invites `own` under call id "0000abcd" with the given caller name; the first
    // argument is left empty.
    void ringIn(const QString& name = QStringLiteral("Dara")) {
        QCoro::waitFor(
            peer.invite(QString(), QStringLiteral("0000abcd"), own, name, QStringLiteral("RkFS")));
    }
    // A tile that is not found yields "<missing>", so a comparison fails with a readable value
    // instead of dereferencing null.
    QString tileSubtitle(const char* id) const {
        auto* tile = find<PhoneTile>(id);
        return tile ? tile->subtitle() : QStringLiteral("<missing>");
    }
};

// An empty `addr` gives a contact with no address, which the list shows but cannot dial.
PhoneContact contact(char fill, const char* name, const char* addr = "QUJD") {
    return PhoneContact{endpointOf(fill), QString::fromLatin1(addr), QString::fromLatin1(name)};
}

// The number card is "mivo1 " followed by the own endpoint. Copying puts exactly that text on the
// clipboard and shows the note. Switching the locale retranslates the labels in place, and closing
// the line brings up the line-down note.
TEST(PhoneScreen, ShowsTheNumberAndCopiesIt) {
    PhoneRig rig;
    rig.openPhone();
    EXPECT_EQ(rig.textOf("title_text"), QStringLiteral("Phone"));
    EXPECT_EQ(rig.textOf("phone_free"),
              QStringLiteral("Free · $0.00 · the direct peer-to-peer link"));
    const QString card = QStringLiteral("mivo1 ") + rig.own;
    EXPECT_EQ(rig.find<QTextEdit>("phone_number")->toPlainText(), card);
    EXPECT_FALSE(rig.shown("phone_line_down"));
    EXPECT_FALSE(rig.shown("phone_copied"));
    rig.click("phone_copy");
    EXPECT_EQ(QApplication::clipboard()->text(), card);
    EXPECT_TRUE(rig.shown("phone_copied"));
    EXPECT_EQ(rig.textOf("phone_copied"), QStringLiteral("Number copied"));
    EXPECT_TRUE(rig.shown("phone_no_contacts"));

    rig.state.toggleLocale();
    EXPECT_EQ(rig.textOf("title_text"), QStringLiteral("ទូរស័ព្ទ"));
    EXPECT_EQ(rig.textOf("phone_free"), QStringLiteral("ឥតគិតថ្លៃ · $0.00 · តំណផ្ទាល់រវាងឧបករណ៍"));
    EXPECT_EQ(rig.find<QPushButton>("phone_copy")->text(), QStringLiteral("ចម្លង"));

    QCoro::waitFor(rig.handset->closeLine());
    EXPECT_TRUE(rig.shown("phone_line_down"));
    EXPECT_EQ(rig.textOf("phone_line_down"), QStringLiteral("ខ្សែទិន្នន័យមិនទាន់រួច"));
}

// Contacts are listed with the most recently remembered first: "No address" was remembered first
// and ends up as phone_contact_2, and the results for "sok" list Sokhom before Sokha.
TEST(PhoneScreen, PlacingCalls) {
    PhoneRig rig;
    rig.state.rememberPhone(contact('\3', "No address", ""));
    rig.state.rememberPhone(contact('\4', "Sokha"));
    rig.state.rememberPhone(contact('\5', "Sokhom"));
    rig.openPhone();

    // Nothing to dial: the note, and nothing sent.
    rig.dial(QString());
    // An empty dial shows only the fault note, and `got` stays empty because no invite reached the
    // far device.
    EXPECT_TRUE(rig.shown("phone_fault"));
    EXPECT_EQ(rig.textOf("phone_fault"), QStringLiteral("No route. Paste the full number."));
    EXPECT_TRUE(rig.got.empty());

    // Part of two names: both to choose from, nothing dialed.
    rig.dial(QStringLiteral("sok"));
    EXPECT_EQ(rig.find<PhoneTile>("phone_result_0")->title(), QStringLiteral("Sokhom"));
    EXPECT_EQ(rig.find<PhoneTile>("phone_result_1")->title(), QStringLiteral("Sokha"));
    EXPECT_FALSE(rig.shown("phone_fault"));
    EXPECT_EQ(rig.handset->phase(), CallPhase::idle);

    // The contact without an address is listed but cannot be tapped.
    auto* noAddress = rig.find<PhoneTile>("phone_contact_2");
    EXPECT_EQ(noAddress->accessibleName(), QStringLiteral("No address"));
    EXPECT_FALSE(noAddress->isEnabled());

    // A full card, typed with Khmer digits, dials at once.
    QString card = QStringLiteral("mivo1 ") + rig.far + QStringLiteral(" QkJC");
    // Each ASCII digit is replaced by the Khmer digit of the same value, which starts at U+17E0,
    // so '5' becomes U+17E5; the dial must still parse the card.
    for (QChar& c : card)
        if (c.isDigit())
            c = QChar(0x17E0 + c.digitValue());
    rig.dial(card);
    ASSERT_EQ(rig.got.size(), 1u);
    EXPECT_EQ(rig.got[0].op, QStringLiteral("invite"));
    EXPECT_EQ(rig.handset->phase(), CallPhase::dialing);
    EXPECT_FALSE(rig.find<QPushButton>("phone_call")->isEnabled());
    EXPECT_FALSE(rig.shown("phone_result_0"));
    EXPECT_TRUE(rig.shown("phone_live"));
    EXPECT_EQ(rig.textOf("phone_live_status"), QStringLiteral("Calling ") + phoneShort(rig.far));
    EXPECT_TRUE(rig.shown("phone_live_hangup"));
    EXPECT_FALSE(rig.shown("phone_mute"));
    EXPECT_TRUE(rig.shown("phone_banner"));
    EXPECT_TRUE(rig.shown("phone_hangup"));

    // A busy reply ends the attempt: the live panel hides, the call button comes back, and the
    // call is logged as outgoing with zero seconds.
    rig.peer.reply(rig.handset->callId(), rig.own, QStringLiteral("busy"));
    EXPECT_FALSE(rig.shown("phone_live"));
    EXPECT_EQ(rig.textOf("phone_fault"), QStringLiteral("Busy"));
    EXPECT_TRUE(rig.find<QPushButton>("phone_call")->isEnabled());
    EXPECT_EQ(rig.tileSubtitle("phone_recent_0"), QStringLiteral("Out · 00:00"));

    // Tapping a result dials it.
    MemoryPhoneLink sokha(rig.line, endpointOf('\4'));
    rig.line.add(&sokha);
    std::vector<PhoneSignal> atSokha;
    QCoro::waitFor(
        sokha.start({}, {}, [&](const PhoneSignal& s) { atSokha.push_back(s); }, {}, {}));
    rig.dial(QStringLiteral("sok"));
    rig.click("phone_result_1");
    EXPECT_EQ(rig.handset->phase(), CallPhase::dialing);
    ASSERT_EQ(atSokha.size(), 1u);
    EXPECT_EQ(atSokha[0].op, QStringLiteral("invite"));
    EXPECT_FALSE(rig.shown("phone_fault"));
}

// Tapping a contact both dials its remembered address and asks the directory for the contact's
// current one.
TEST(PhoneScreen, ATappedContactIsDialedAtOnceAndAgainAtTheDirectorysAddress) {
    // Reachable at the remembered address: dialed before the directory answers.
    {
        PhoneRig rig;
        HttpFixture directory;
        HttpAnswer later =
            HttpAnswer::json(200, "{\"matches\":[{\"endpoint\":\"" + rig.far.toLatin1() +
                                      "\",\"addr\":\"Tm93\",\"name\":\"Vann\"}]}");
        // The 200 ms delay makes sure the directory answers only after the call has been placed at
        // "T2xk".
        later.delay = std::chrono::milliseconds(200);
        directory.route("GET", "/v1/phone/find?q=" + rig.far.toLatin1(), later);
        rig.state.api = AuthApi(directory.baseUrl());
        rig.state.session = Session{"u1", "key", "Dara", "h", QString("tok")};
        rig.state.rememberPhone(
            PhoneContact{rig.far, QStringLiteral("T2xk"), QStringLiteral("Vann")});
        rig.openPhone();
        rig.click("phone_contact_0");
        EXPECT_EQ(rig.handset->phase(), CallPhase::dialing);
        EXPECT_EQ(rig.handset->peerAddress(), QStringLiteral("T2xk"));
        EXPECT_FALSE(rig.find<QPushButton>("phone_call")->isEnabled());
        EXPECT_EQ(rig.textOf("phone_live_status"), QStringLiteral("Calling Vann"));
        ASSERT_EQ(rig.got.size(), 1u);
        // The invite carries the session's name, not the contact's.
        EXPECT_EQ(rig.got[0].name, QStringLiteral("Dara"));
        // A second tap while the call is placed sends nothing and says nothing.
        rig.click("phone_contact_0");
        EXPECT_EQ(rig.got.size(), 1u);
        EXPECT_FALSE(rig.shown("phone_fault"));
        // The directory's answer does not disturb a call that got through.
        QSignalSpy asked(&directory, &HttpFixture::received);
        // The wait returns once the directory has received the request; processing events then
        // lets its answer reach the handset before the checks.
        ASSERT_TRUE(asked.wait());
        QCoreApplication::processEvents();
        EXPECT_EQ(rig.got.size(), 1u);
        EXPECT_EQ(rig.handset->peerAddress(), QStringLiteral("T2xk"));
    }
    // No route at the remembered address: the directory's current one is dialed.
    {
        PhoneRig rig;
        // No link is on the line at this endpoint yet, so dialing the remembered address fails
        // with `unreachable`.
        const QString moved = endpointOf('\6');
        HttpFixture directory;
        directory.route("GET", "/v1/phone/find?q=" + moved.toLatin1(),
                        HttpAnswer::json(200, "{\"matches\":[{\"endpoint\":\"" + moved.toLatin1() +
                                                  "\",\"addr\":\"Tm93\",\"name\":\"Vann\"}]}"));
        rig.state.api = AuthApi(directory.baseUrl());
        rig.state.session = Session{"u1", "key", "Dara", "h", QString("tok")};
        rig.state.rememberPhone(
            PhoneContact{moved, QStringLiteral("T2xk"), QStringLiteral("Vann")});
        rig.openPhone();
        rig.click("phone_contact_0");
        EXPECT_EQ(rig.handset->fault(), PhoneFault::unreachable);
        // The other device is back on the line by the time the directory answers.
        MemoryPhoneLink vann(rig.line, moved);
        rig.line.add(&vann);
        QCoro::waitFor(vann.start({}, {}, [](const PhoneSignal&) {}, {}, {}));
        // `waitFor` spins the event loop in 100 ms waits, up to 200 times, until the directory's
        // answer has made the handset redial at "Tm93".
        ASSERT_TRUE(
            waitFor(*rig.handset, [&] { return rig.handset->phase() == CallPhase::dialing; }));
        EXPECT_EQ(rig.handset->peerAddress(), QStringLiteral("Tm93"));
    }
}

// Focus sits on the second contact tile, which is Sokha because the most recently remembered
// contact, Sokhom, comes first.
TEST(PhoneScreen, AStoreChangeKeepsTheFocusedContact) {
    PhoneRig rig;
    rig.state.rememberPhone(contact('\4', "Sokha"));
    rig.state.rememberPhone(contact('\5', "Sokhom"));
    rig.openPhone();
    rig.window.activateWindow();
    QApplication::setActiveWindow(&rig.window);
    auto* tile = rig.find<PhoneTile>("phone_contact_1");
    tile->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tile->hasFocus());
    // A change that leaves the lists alone leaves the tiles alone.
    rig.state.setNote(QStringLiteral("gate 3"));
    QCoreApplication::processEvents();
    // The same tile pointer shows that the tiles were not rebuilt for a change that leaves the
    // lists alone.
    EXPECT_EQ(rig.find<PhoneTile>("phone_contact_1"), tile);
    EXPECT_TRUE(tile->hasFocus());
    // A new contact rebuilds the list; the focus stays on the same place in it.
    rig.state.rememberPhone(contact('\6', "Vann"));
    QCoreApplication::processEvents();
    // Vann now takes index 0, so this is a new tile at the same index. The focus follows the
    // position in the list, not the contact.
    auto* again = rig.find<PhoneTile>("phone_contact_1");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->hasFocus());
}

// Dialing with the line closed gives the `offline` fault, which shows only as the line-down note
// and not a second time in `phone_fault`.
TEST(PhoneScreen, TheLineDownNoteShowsOnce) {
    PhoneRig rig;
    rig.state.rememberPhone(contact('\4', "Sokha"));
    rig.openPhone();
    QCoro::waitFor(rig.handset->closeLine());
    rig.click("phone_contact_0");
    EXPECT_EQ(rig.handset->fault(), PhoneFault::offline);
    EXPECT_TRUE(rig.shown("phone_line_down"));
    EXPECT_FALSE(rig.shown("phone_fault"));
}

// The crew lookup is keyed by the first care site's id. Until it answers, the dial field shows the
// site's English name and the placing note; once it answers, the field shows the crew's name and
// the call goes to the crew's address.
TEST(PhoneScreen, CallTheCrewDialsTheCareSitesCrew) {
    PhoneRig rig;
    HttpFixture directory;
    const CareSite site = careSites().front();
    directory.route("GET", "/v1/care/crew?site=" + site.id.toLatin1(),
                    HttpAnswer::json(200, "{\"matches\":[{\"endpoint\":\"" + rig.far.toLatin1() +
                                              "\",\"addr\":\"Q3Jldw==\",\"name\":\"Crew\"}]}"));
    rig.state.api = AuthApi(directory.baseUrl());
    rig.state.session = Session{"u1", "key", "Dara", "h", QString("tok")};
    auto* care = new CareScreen(rig.state, rig.nav);
    rig.nav->push(care);
    rig.window.show();
    rig.click("care_call");
    auto* phone = qobject_cast<PhoneScreen*>(rig.nav->top());
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(rig.find<QLineEdit>("phone_dial")->text(), site.nameEn);
    EXPECT_TRUE(rig.shown("phone_placing"));
    ASSERT_TRUE(waitFor(*rig.handset, [&] { return rig.handset->phase() == CallPhase::dialing; }));
    EXPECT_EQ(rig.find<QLineEdit>("phone_dial")->text(), QStringLiteral("Crew"));
    EXPECT_EQ(rig.handset->peerAddress(), QStringLiteral("Q3Jldw=="));
    EXPECT_FALSE(rig.shown("phone_placing"));
}

// Records are logged oldest first and listed newest first, so the missed call is recent_0. Having
// no address, it is disabled. The outgoing call has no name, so its title falls back to the short
// form of its endpoint, and 75 seconds show as 01:15.
TEST(PhoneScreen, RecentCallsSayHowTheyWentAndHowLong) {
    PhoneRig rig;
    CallRecord out{endpointOf('\4'),
                   QStringLiteral("QUJD"),
                   QString(),
                   CallWay::outgoing,
                   75,
                   QDateTime::currentDateTimeUtc()};
    CallRecord missed = out;
    missed.way = CallWay::missed;
    missed.seconds = 0;
    missed.name = QStringLiteral("Vann");
    missed.addr.clear();
    rig.state.logPhone(out);
    rig.state.logPhone(missed);
    rig.openPhone();
    EXPECT_EQ(rig.find<PhoneTile>("phone_recent_0")->title(), QStringLiteral("Vann"));
    EXPECT_EQ(rig.tileSubtitle("phone_recent_0"), QStringLiteral("Missed · 00:00"));
    EXPECT_FALSE(rig.find<PhoneTile>("phone_recent_0")->isEnabled());
    EXPECT_EQ(rig.find<PhoneTile>("phone_recent_1")->title(), phoneShort(endpointOf('\4')));
    EXPECT_EQ(rig.tileSubtitle("phone_recent_1"), QStringLiteral("Out · 01:15"));
    rig.state.toggleLocale();
    EXPECT_EQ(rig.tileSubtitle("phone_recent_1"), QStringLiteral("ចេញ · 01:15"));
}

// The handset answers only while a shell exists, as the last test checks; here the rig's shell is
// alive.
TEST(PhoneBanner, AnswersAndEndsACallOverAnyScreen) {
    PhoneRig rig;
    rig.window.show();
    EXPECT_TRUE(rig.handset->answering());
    EXPECT_FALSE(rig.shown("phone_banner"));

    rig.ringIn();
    ASSERT_TRUE(rig.shown("phone_banner"));
    EXPECT_EQ(rig.textOf("phone_banner_status"), QStringLiteral("Dara is calling"));
    EXPECT_TRUE(rig.shown("phone_accept"));
    EXPECT_TRUE(rig.shown("phone_decline"));
    EXPECT_FALSE(rig.shown("phone_hangup"));
    rig.state.toggleLocale();
    EXPECT_EQ(rig.textOf("phone_banner_status"), QStringLiteral("Dara កំពុងហៅ"));
    EXPECT_EQ(rig.find<QPushButton>("phone_accept")->text(), QStringLiteral("ទទួល"));
    rig.state.toggleLocale();

    rig.click("phone_accept");
    EXPECT_EQ(rig.got.back().op, QStringLiteral("accept"));
    EXPECT_EQ(rig.textOf("phone_banner_status"), QStringLiteral("In call 00:00"));
    EXPECT_FALSE(rig.shown("phone_accept"));
    EXPECT_TRUE(rig.shown("phone_hangup"));

    // The other device vanishes: the banner says so until dismissed.
    QCoro::waitFor(rig.peer.stop());
    EXPECT_EQ(rig.handset->phase(), CallPhase::idle);
    ASSERT_TRUE(rig.shown("phone_banner"));
    EXPECT_EQ(rig.textOf("phone_banner_status"), QStringLiteral("The call dropped"));
    EXPECT_FALSE(rig.shown("phone_hangup"));
    rig.click("phone_dismiss");
    EXPECT_FALSE(rig.shown("phone_banner"));

    auto* phone = rig.openPhone();
    EXPECT_EQ(phone->_lookupText(), QStringLiteral("The call dropped"));
    EXPECT_EQ(rig.tileSubtitle("phone_recent_0"), QStringLiteral("In · 00:00"));
}

// The declined call and the accepted call that was hung up are each logged, giving two records.
TEST(PhoneBanner, DeclinesFromTheBannerAndHidesAfterAHangup) {
    PhoneRig rig;
    rig.window.show();
    rig.ringIn();
    rig.click("phone_decline");
    EXPECT_EQ(rig.got.back().op, QStringLiteral("decline"));
    EXPECT_FALSE(rig.shown("phone_banner"));

    rig.ringIn();
    rig.click("phone_accept");
    rig.click("phone_hangup");
    EXPECT_EQ(rig.got.back().op, QStringLiteral("hangup"));
    EXPECT_FALSE(rig.shown("phone_banner"));
    EXPECT_EQ(rig.state.phoneLog.size(), 2u);
}

// With the shell deleted, the handset stops answering. An incoming invite is refused with busy at
// once, and the phase never leaves idle.
TEST(PhoneBanner, TheHandsetRingsOnlyWhileAShellCanShowIt) {
    PhoneRig rig;
    delete rig.shell;
    rig.shell = nullptr;
    EXPECT_FALSE(rig.handset->answering());
    rig.ringIn();
    EXPECT_EQ(rig.handset->phase(), CallPhase::idle);
    EXPECT_EQ(rig.got.back().op, QStringLiteral("busy"));
}

} // namespace
