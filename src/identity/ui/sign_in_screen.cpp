/*
 * Builds the sign-in page and passes each way in to MivoState::signIn. The constructor lays out
 * one scrolling column under a ScreenBar: a title, the face and passkey buttons, email with a
 * register mode, a named device key, WhatsApp with a code step, five provider buttons and a
 * language toggle, and wires each button to start. refresh runs at the end of construction and
 * again from the MivoScope::watch callback. It rewrites the texts in the current language, shows
 * or hides the parts that depend on state, disables the sign-in buttons while a sign-in runs, and
 * pops the screen once a session exists.
 */
#include "identity/ui/sign_in_screen.h"

#include "app/ui/line_icons.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "app/ui/screen_bar.h"
#include "app/ui/scroll_column.h"
#include "app/ui/theme.h"
#include "home/ui/facebook_mark.h"
#include "identity/sign_in_words.h"
#include "identity/ui/phone_handle.h"
#include "model/state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The provider flow does not read the handle; every provider button passes this one.
const char* const kProviderHandle = "guest@mivo.app";

// Adds a centred, wrapping label at the end of the column; its text is set later by refresh.
QLabel* centredLine(QWidget* parent, QVBoxLayout* column) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    return label;
}

// A bold, wrapping label 1.2 times the default font size, with 8 pixels of space added above it.
QLabel* heading(QWidget* parent, QVBoxLayout* column) {
    auto* label = new QLabel(parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    label->setFont(f);
    label->setWordWrap(true);
    column->addSpacing(8);
    column->addWidget(label);
    return label;
}

// Gives the button an object name, a "role" dynamic property and a 40-pixel minimum height; its
// text is set by refresh.
QPushButton* button(QWidget* parent, const char* id, const char* role) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(id));
    b->setProperty("role", QString::fromLatin1(role));
    b->setMinimumHeight(40);
    return b;
}

QLineEdit* field(QWidget* parent, const char* id) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(id));
    return f;
}

} // namespace

SignInScreen::SignInScreen(MivoState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setObjectName(QStringLiteral("sign_in_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new ScreenBar(this));
    QVBoxLayout* column = addScrollColumn(this, outer, 480);
    // Widgets are parented to the column's own widget, host, rather than to the screen.
    QWidget* host = column->parentWidget();

    // The title is a fixed word in both languages, so refresh never sets it.
    auto* title = new QLabel(QStringLiteral("Mivo"), host);
    title->setObjectName(QStringLiteral("sign_in_title"));
    QFont tf = title->font();
    tf.setPointSize(30);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    QPalette tp = title->palette();
    tp.setColor(QPalette::WindowText, MivoTheme::primary);
    title->setPalette(tp);
    column->addWidget(title);
    line_ = centredLine(host, column);
    fastest_ = centredLine(host, column);

    spinner_ = new QProgressBar(host);
    spinner_->setObjectName(QStringLiteral("sign_in_spinner"));
    // A range of 0 to 0 turns the bar into a busy indicator with no progress value; refresh shows
    // it only while signing in.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setMaximumHeight(6);
    column->addWidget(spinner_);
    error_ = centredLine(host, column);
    error_->setObjectName(QStringLiteral("sign_in_error"));
    QPalette ep = error_->palette();
    ep.setColor(QPalette::WindowText, MivoTheme::error);
    error_->setPalette(ep);

    face_ = button(host, "sign_in_face", "main");
    face_->setIcon(LineIcons::face(MivoTheme::onPrimary));
    passkey_ = button(host, "sign_in_passkey", "tonal");
    passkey_->setIcon(LineIcons::key(MivoTheme::ink));
    column->addWidget(face_);
    column->addWidget(passkey_);

    otherWays_ = heading(host, column);
    emailLabel_ = new QLabel(host);
    column->addWidget(emailLabel_);
    email_ = field(host, "sign_in_email");
    email_->setPlaceholderText(QStringLiteral("name@example.com"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    column->addWidget(email_);
    password_ = field(host, "sign_in_email_password");
    password_->setEchoMode(QLineEdit::Password);
    column->addWidget(password_);
    name_ = field(host, "sign_in_email_name");
    column->addWidget(name_);
    emailSubmit_ = button(host, "sign_in_email_submit", "main");
    column->addWidget(emailSubmit_);
    // Switches the email form between signing in and creating an account; see registering_.
    registerToggle_ = button(host, "sign_in_register_toggle", "text");
    column->addWidget(registerToggle_, 0, Qt::AlignCenter);

    deviceHeading_ = heading(host, column);
    deviceText_ = new QLabel(host);
    deviceText_->setWordWrap(true);
    column->addWidget(deviceText_);
    keyName_ = field(host, "sign_in_key_name");
    keyName_->setInputMethodHints(Qt::ImhPreferUppercase);
    column->addWidget(keyName_);
    key_ = button(host, "sign_in_key", "outlined");
    column->addWidget(key_);

    QLabel* whatsapp = heading(host, column);
    whatsapp->setText(QStringLiteral("WhatsApp"));
    auto* phoneRow = new QHBoxLayout;
    country_ = field(host, "sign_in_country");
    // The country field starts filled with +855 and shows the same text as its placeholder when
    // emptied.
    country_->setText(QStringLiteral("+855"));
    country_->setPlaceholderText(QStringLiteral("+855"));
    country_->setFixedWidth(96);
    country_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phone_ = field(host, "sign_in_phone_number");
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phoneRow->addWidget(country_);
    phoneRow->addWidget(phone_, 1);
    column->addLayout(phoneRow);
    devCode_ = new QLabel(host);
    devCode_->setObjectName(QStringLiteral("sign_in_dev_code"));
    // The development code can be selected with the mouse so it can be copied.
    devCode_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(devCode_);
    code_ = field(host, "sign_in_phone_code");
    code_->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(code_);
    phoneSubmit_ = button(host, "sign_in_phone", "main");
    column->addWidget(phoneSubmit_);

    // Each pair is the method name sent to signIn and the label shown after "Continue with".
    const std::pair<const char*, const char*> providers[] = {{"google", "Google"},
                                                             {"facebook", "Facebook"},
                                                             {"telegram", "Telegram"},
                                                             {"x", "X"},
                                                             {"wechat", "WeChat"}};
    column->addSpacing(8);
    for (const auto& [method, label] : providers) {
        // Object names follow sign_in_ plus the method, for example sign_in_google.
        const QString id = QStringLiteral("sign_in_") + QString::fromLatin1(method);
        // The Latin-1 buffer is a temporary that lives until the end of this statement, long
        // enough for button to copy it into a QString.
        auto* b = button(host, id.toLatin1().constData(), "outlined");
        const QString m = QString::fromLatin1(method);
        // Only the Facebook button gets an icon, drawn at 16 by 16.
        if (m == QLatin1String("facebook")) {
            b->setIcon(FacebookMark::icon());
            b->setIconSize(QSize(16, 16));
        }
        // Provider buttons send the shared constant handle and only the method; code, name and
        // password stay none.
        connect(b, &QPushButton::clicked, this,
                [this, m] { start(QString::fromLatin1(kProviderHandle), m); });
        // The label is kept so refresh can rebuild "Continue with" plus the label in either
        // language.
        providers_.emplace_back(b, QString::fromLatin1(label));
        column->addWidget(b);
    }

    locale_ = button(host, "locale_toggle", "text");
    column->addWidget(locale_, 0, Qt::AlignRight);
    column->addStretch();

    // Face, passkey and device-key sign-ins send an empty handle plus the key name; an empty field
    // still passes an empty string, not none.
    connect(face_, &QPushButton::clicked, this,
            [this] { start(QString(), QStringLiteral("face"), {}, keyName_->text()); });
    connect(passkey_, &QPushButton::clicked, this,
            [this] { start(QString(), QStringLiteral("passkey"), {}, keyName_->text()); });
    // registering_ is read at click time, so the toggle picks between sign-in and account
    // creation; the name text is sent even while its field is hidden.
    connect(emailSubmit_, &QPushButton::clicked, this, [this] {
        start(email_->text(), QStringLiteral("email"), {}, name_->text(), password_->text(),
              registering_);
    });
    // Flipping the mode needs a refresh, because the name field's visibility and both button texts
    // depend on it.
    connect(registerToggle_, &QPushButton::clicked, this, [this] {
        registering_ = !registering_;
        refresh();
    });
    connect(key_, &QPushButton::clicked, this,
            [this] { start(QString(), QStringLiteral("key"), {}, keyName_->text()); });
    // The same button sends the code and verifies it; the code field's text goes along on both
    // steps, even before that field is shown.
    connect(phoneSubmit_, &QPushButton::clicked, this, [this] {
        start(_phoneHandle(country_->text(), phone_->text()), QStringLiteral("whatsapp"),
              code_->text());
    });
    connect(locale_, &QPushButton::clicked, this, [this] { state_.toggleLocale(); });

    // The initial refresh puts the texts in place before any state change arrives.
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

QString SignInScreen::pick(const char* km, const char* en) const {
    return state_.lang() == LocaleCode::km ? QString::fromUtf8(km) : QString::fromUtf8(en);
}

void SignInScreen::start(const QString& handle, const QString& method, std::optional<QString> code,
                         std::optional<QString> name, std::optional<QString> password,
                         bool registering) {
    // A call made while a sign-in is already running is dropped, even if the button was still
    // enabled when clicked.
    if (state_.signingIn)
        return;
    state_.signIn(handle, method, std::move(code), std::move(name), std::move(password),
                  registering);
}

void SignInScreen::refresh() {
    // Copies the saved key name into the field once, and only while the field is empty;
    // keyNameFilled_ keeps later refreshes from refilling a name the user has cleared.
    if (!keyNameFilled_ && !state_.keyName.isEmpty() && keyName_->text().isEmpty()) {
        keyName_->setText(state_.keyName);
        keyNameFilled_ = true;
    }
    // closing_ allows only one pop to be scheduled, however many refreshes follow the session.
    if (state_.session && !closing_) {
        closing_ = true;
        // The pop is deferred to the event loop, so the screen is not removed while this refresh
        // is still running.
        QTimer::singleShot(0, this, [this] {
            Navigator* nav = Navigator::of(this);
            // Pops only when this screen is on top and is not the navigator's root page.
            if (nav && nav->depth() > 1 && nav->top() == this)
                nav->pop();
        });
    }

    line_->setText(pick("គ្រប់ក្រុង ឃុំ និងភូមិក្នុងកម្ពុជា។", "Every city and village in Cambodia."));
    fastest_->setText(
        pick("មុខ ឬ passkey គឺជាវិធីចូលលឿនបំផុត។", "Face or a passkey is the fastest way in."));
    spinner_->setVisible(state_.signingIn);
    error_->setVisible(state_.signInError.has_value());
    // The error value is turned into a pair of texts by signInWords, and the state's language
    // picks one of them.
    if (state_.signInError) {
        const SignInWords words = signInWords(*state_.signInError);
        error_->setText(state_.pick(words.km, words.en));
    }
    face_->setText(pick("បន្តដោយមុខ", "Continue with face"));
    passkey_->setText(pick("បន្តជាមួយ passkey", "Continue with a passkey"));
    otherWays_->setText(pick("វិធីផ្សេង", "Other ways"));
    emailLabel_->setText(pick("អ៊ីមែល", "Email"));
    password_->setPlaceholderText(pick("ពាក្យសម្ងាត់ យ៉ាងតិច ៨ តួ", "Password, at least 8 characters"));
    name_->setPlaceholderText(pick("ឈ្មោះរបស់អ្នក", "Your name"));
    name_->setVisible(registering_);
    emailSubmit_->setText(registering_ ? pick("បង្កើតគណនី", "Create account")
                                       : pick("ចូលដោយអ៊ីមែល", "Sign in with email"));
    registerToggle_->setText(registering_ ? pick("មានគណនីហើយ?", "Already have an account?")
                                          : pick("មិនទាន់មានគណនី?", "Need an account?"));
    deviceHeading_->setText(pick("ឧបករណ៍នេះ", "This device"));
    deviceText_->setText(pick("ឧបករណ៍នេះរក្សាសោ ដែលអ្នកដទៃប្រើដើម្បីនិយាយផ្ទាល់។ ឈ្មោះមិនបាច់មានទេ។",
                              "This device holds the key other people use to reach you directly. "
                              "A name is optional."));
    keyName_->setPlaceholderText(pick("ឈ្មោះ បើចង់ដាក់", "Name, if you want one"));
    key_->setText(pick("បន្តជាមួយឧបករណ៍នេះ", "Continue with this device"));
    phone_->setPlaceholderText(pick("០១២ ៣៤៥ ៦៧៨", "012 345 678"));
    // The development code shows only after a code was sent and the state holds one; its text is
    // still updated while hidden.
    devCode_->setVisible(state_.codeSent && state_.devCode.has_value());
    if (state_.devCode)
        devCode_->setText(pick("លេខកូដសាកល្បង", "Development code") + QLatin1Char(' ') +
                          *state_.devCode);
    code_->setVisible(state_.codeSent);
    code_->setPlaceholderText(pick("លេខកូដ ៤ ខ្ទង់", "4-digit code"));
    phoneSubmit_->setText(state_.codeSent ? pick("ផ្ទៀងផ្ទាត់", "Verify")
                                          : pick("ផ្ញើលេខកូដ WhatsApp", "Send WhatsApp code"));
    for (const auto& [b, label] : providers_)
        b->setText(pick("បន្តជាមួយ ", "Continue with ") + label);
    // Fields with only a placeholder speak by name to a screen reader.
    email_->setAccessibleName(emailLabel_->text());
    password_->setAccessibleName(password_->placeholderText());
    name_->setAccessibleName(name_->placeholderText());
    keyName_->setAccessibleName(keyName_->placeholderText());
    country_->setAccessibleName(pick("លេខកូដប្រទេស", "Country code"));
    phone_->setAccessibleName(pick("លេខ WhatsApp", "WhatsApp number"));
    code_->setAccessibleName(code_->placeholderText());
    // The toggle names the other language: "EN" while in Khmer and Khmer while in English.
    locale_->setText(pick("EN", "ខ្មែរ"));

    // While signing in, each sign-in button, the register toggle and the provider buttons are
    // disabled; the fields and the locale toggle stay usable.
    const bool free = !state_.signingIn;
    for (QPushButton* b : {face_, passkey_, emailSubmit_, registerToggle_, key_, phoneSubmit_})
        b->setEnabled(free);
    for (const auto& [b, label] : providers_)
        b->setEnabled(free);
}
