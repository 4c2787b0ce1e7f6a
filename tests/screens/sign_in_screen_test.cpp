/*
 * Drives the sign-in and account screens through a ScreenRig whose AuthApi points at a local
 * HttpFixture. Each test routes one endpoint to a canned JSON answer, opens a screen, types into
 * and clicks widgets found by object name, then waits for the sign-in work to settle before
 * checking state, request bodies, visible text and navigation depth. The rig's shared state is
 * what the screens read, and tests also change it directly, calling notifyListeners to make the
 * screens react as they would to a store update.
 */
#include "identity/ui/account_screen.h"
#include "identity/ui/phone_handle.h"
#include "identity/ui/sign_in_screen.h"
#include "screens/screen_rig.h"
#include "support/http_fixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Canned 200 reply for both email routes; after waitForSignIn it leaves state.session set and the
// screen closes.
const QByteArray kSession =
    R"({"user":{"id":"u1","method":"email","displayName":"Dara","handle":"dara@mivo.kh"},"token":"t1"})";

// Every control listed here is expected to be disabled while state.signingIn is set, so a sign-in
// control missing from this list goes unchecked.
const char* const kSignInButtons[] = {
    "sign_in_face",     "sign_in_passkey", "sign_in_email_submit", "sign_in_register_toggle",
    "sign_in_key",      "sign_in_phone",   "sign_in_google",       "sign_in_facebook",
    "sign_in_telegram", "sign_in_x",       "sign_in_wechat"};

// The constructor aims the API at the fixture's base URL and pins the locale to English, so the
// English text assertions hold until a test toggles the locale.
struct SignInRig : ScreenRig {
    HttpFixture http;
    SignInRig() {
        state.api = AuthApi(http.baseUrl());
        state.locale = QStringLiteral("en");
    }
    // Uses QLineEdit::setText, which emits textChanged but not textEdited, so the screen has to
    // pick the value up from the field or from textChanged.
    void type(const char* id, const QString& text) { find<QLineEdit>(id)->setText(text); }
};

} // namespace

TEST(SignInScreen, PhoneHandleReadsKhmerDigitsAndDropsOneLeadingZeroAfterACountryCode) {
    struct Case {
        const char* country;
        const char* number;
        const char* handle;
    };
    // Traced: "+855" with "012 345 678" loses spaces and one leading zero, giving +85512345678; an
    // empty country keeps the zero and adds no plus; "855" gains a plus and "0012" loses only its
    // first zero, giving +855012; Khmer digits in both parts give the same handle as the first
    // case.
    for (const Case& c :
         {Case{"+855", "012 345 678", "+85512345678"}, Case{"", "012 345 678", "012345678"},
          Case{"855", "0012", "+855012"}, Case{"+៨៥៥", "០១២ ៣៤៥ ៦៧៨", "+85512345678"}})
        EXPECT_EQ(_phoneHandle(QString::fromUtf8(c.country), QString::fromUtf8(c.number)),
                  QString::fromLatin1(c.handle));
}

TEST(SignInScreen, ControlsWaitWhileSigningInAndTheScreenClosesOnceOnASession) {
    SignInRig rig;
    rig.http.route("POST", "/v1/auth/email/login", HttpAnswer::json(200, kSession));
    rig.open<SignInScreen>();
    rig.type("sign_in_email", QStringLiteral("dara@mivo.kh"));
    rig.type("sign_in_email_password", QStringLiteral("long enough"));
    rig.click("sign_in_email_submit");
    // Checked right after the click, before any event loop runs, so the busy flag must be set
    // synchronously, ahead of the HTTP reply.
    ASSERT_TRUE(rig.state.signingIn);
    for (const char* id : kSignInButtons)
        EXPECT_FALSE(rig.find(id)->isEnabled()) << id;
    EXPECT_TRUE(rig.shown("sign_in_spinner"));

    rig.waitForSignIn();
    ASSERT_TRUE(rig.state.session);
    // The login body carries an empty name too, the same shape the register route gets.
    EXPECT_EQ(rig.http.requests().at(0).body,
              R"({"email":"dara@mivo.kh","password":"long enough","name":""})");
    // A session makes the screen pop itself, leaving home as the only page.
    rig.waitForDepth(1);
    EXPECT_EQ(rig.nav->top(), rig.home);
    // A second notification with the session still set must not pop again; depth stays at 1, so
    // the screen closes only once.
    rig.state.notifyListeners();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.nav->depth(), 1);
}

TEST(SignInScreen, AnErrorStaysUntilTheNextAttemptStarts) {
    SignInRig rig;
    rig.http.route("POST", "/v1/auth/email/login",
                   HttpAnswer::json(401, R"({"error":"credentials_invalid"})"));
    rig.open<SignInScreen>();
    // Submits with empty fields; the request still goes out and the 401 code is mapped to readable
    // text.
    rig.click("sign_in_email_submit");
    rig.waitForSignIn();
    EXPECT_TRUE(rig.shown("sign_in_error"));
    EXPECT_EQ(rig.textOf("sign_in_error"), QStringLiteral("That email or password is not right."));
    rig.state.toggleLocale();
    // The error re-renders in Khmer after the toggle, so the screen must keep the error code
    // rather than the finished English text.
    EXPECT_EQ(rig.textOf("sign_in_error"), QStringLiteral("អ៊ីមែល ឬពាក្យសម្ងាត់មិនត្រឹមត្រូវ។"));
    rig.click("sign_in_email_submit");
    // The old error vanishes as soon as the next attempt starts, before its reply arrives.
    EXPECT_FALSE(rig.shown("sign_in_error"));
    rig.waitForSignIn();
    // A failed attempt keeps the sign-in screen open above home.
    EXPECT_EQ(rig.nav->depth(), 2);
}

TEST(SignInScreen, RegisterModeShowsTheNameFieldAndRegisters) {
    SignInRig rig;
    rig.http.route("POST", "/v1/auth/email/register", HttpAnswer::json(200, kSession));
    rig.open<SignInScreen>();
    EXPECT_FALSE(rig.shown("sign_in_email_name"));
    rig.click("sign_in_register_toggle");
    EXPECT_TRUE(rig.shown("sign_in_email_name"));
    EXPECT_EQ(rig.find<QPushButton>("sign_in_email_submit")->text(),
              QStringLiteral("Create account"));
    rig.type("sign_in_email_name", QStringLiteral("Dara"));
    rig.click("sign_in_email_submit");
    rig.waitForSignIn();
    // The register toggle changes the route as well as the form: exactly one request reaches the
    // register path.
    ASSERT_EQ(rig.http.requestsTo("POST", "/v1/auth/email/register").size(), 1);
}

TEST(SignInScreen, WhatsAppStartTurnsTheButtonIntoVerify) {
    // Runs once with a devCode in the start reply and once without, to show the dev line depends
    // only on that field.
    for (const bool withCode : {true, false}) {
        SignInRig rig;
        rig.http.route("POST", "/v1/auth/whatsapp/start",
                       HttpAnswer::json(200, withCode ? R"({"devCode":"4821"})" : "{}"));
        rig.open<SignInScreen>();
        EXPECT_FALSE(rig.shown("sign_in_phone_code"));
        rig.type("sign_in_phone_number", QStringLiteral("012 345 678"));
        rig.click("sign_in_phone");
        rig.waitForSignIn();
        ASSERT_EQ(rig.http.requests().size(), 1);
        // Nothing was typed for the country, yet the posted phone carries +855 with the leading
        // zero dropped.
        EXPECT_EQ(rig.http.requests()[0].body, R"({"phone":"+85512345678"})");
        EXPECT_EQ(rig.find<QPushButton>("sign_in_phone")->text(), QStringLiteral("Verify"));
        EXPECT_TRUE(rig.shown("sign_in_phone_code"));
        // The dev code line appears only when the reply had a devCode.
        EXPECT_EQ(rig.shown("sign_in_dev_code"), withCode);
        if (withCode) {
            EXPECT_EQ(rig.textOf("sign_in_dev_code"), QStringLiteral("Development code 4821"));
        }
    }
}

// keyName is copied into the field when the screen opens; after the user clears it, a later store
// notification must not refill it.
TEST(SignInScreen, KeyNameFillsOnceFromTheStore) {
    SignInRig rig;
    rig.state.keyName = QStringLiteral("Sokha");
    rig.open<SignInScreen>();
    auto* field = rig.find<QLineEdit>("sign_in_key_name");
    EXPECT_EQ(field->text(), QStringLiteral("Sokha"));
    field->clear();
    rig.state.notifyListeners();
    EXPECT_EQ(field->text(), QString());
}

TEST(SignInScreen, LanguageButtonSwitchesTheScreen) {
    SignInRig rig;
    rig.open<SignInScreen>();
    auto* toggle = rig.find<QPushButton>("locale_toggle");
    // The toggle names the other language: the Khmer label while English is shown, "EN" while
    // Khmer is shown.
    EXPECT_EQ(toggle->text(), QStringLiteral("ខ្មែរ"));
    EXPECT_EQ(rig.find<QPushButton>("sign_in_key")->text(),
              QStringLiteral("Continue with this device"));
    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("EN"));
    EXPECT_EQ(rig.find<QPushButton>("sign_in_key")->text(), QStringLiteral("បន្តជាមួយឧបករណ៍នេះ"));
}

TEST(SignInScreen, AccountListsWhatTheUserHasAndSignsOutToTheHomeRoute) {
    SignInRig rig;
    rig.state.session = Session{QStringLiteral("u1"),
                                QStringLiteral("email"),
                                QStringLiteral("Dara"),
                                QStringLiteral("dara@mivo.kh"),
                                {}};
    rig.open<AccountScreen>();
    EXPECT_EQ(rig.textOf("account_name"), QStringLiteral("Dara"));
    // The how-line joins the session's method and handle with a middle dot.
    EXPECT_EQ(rig.textOf("account_how"), QStringLiteral("email · dara@mivo.kh"));
    EXPECT_EQ(rig.textOf("no_businesses"), QStringLiteral("No businesses yet."));
    EXPECT_EQ(rig.textOf("no_vehicles"), QStringLiteral("No vehicles listed yet."));

    ListedVehicle car;
    car.id = QStringLiteral("v1");
    car.kind = QStringLiteral("car");
    car.autonomous = true;
    rig.state.vehicles.push_back(car);
    rig.state.notifyListeners();
    // Adding a vehicle and notifying rebuilds the list; each card is named "vehicle_" plus the
    // vehicle id and holds two labels, the second combining the kind label with the self-driving
    // note.
    const QWidget* card = rig.find("vehicle_v1");
    ASSERT_NE(card, nullptr);
    const QList<QLabel*> lines = card->findChildren<QLabel*>();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1]->text(),
              QStringLiteral("Self-drive · No driver — the vehicle drives itself."));

    // Signing out clears the session at once, then the screen returns to home.
    rig.click("sign_out");
    EXPECT_FALSE(rig.state.session);
    rig.waitForDepth(1);
    EXPECT_EQ(rig.nav->top(), rig.home);
}
