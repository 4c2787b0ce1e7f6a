/*
 * Builds the app window around one MivoShell. It parents the store's, handset's and market's
 * scopes to the window and sends passkey PIN prompts to a dialog. It stacks an order banner over
 * the phone shell, which gets the navigator whose first route is the front gate. Store changes
 * rerun rebuild, which follows the store's locale, and the shell starts only after the first
 * rebuild.
 */
#include "app/ui/main_window.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "app/ui/qt_language.h"
#include "home/ui/front_gate.h"
#include "identity/fido2_passkey_client.h"
#include "identity/ui/pin_dialog.h"
#include "market/ui/market_scope.h"
#include "market/ui/order_banner.h"
#include "model/state.h"
#include "phone/ui/phone_scope.h"
#include "phone/ui/phone_shell.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QVBoxLayout>

MainWindow::MainWindow(PrefsVault vault, PhoneFactory phoneFactory, QWidget* parent)
    : QWidget(parent)
    , shell_(std::move(vault), std::move(phoneFactory)) {
    setObjectName(QStringLiteral("mivo_window"));
    setWindowTitle(QStringLiteral("Mivo"));
    resize(1024, 720);
    new MivoScope(shell_.state(), this);
    new PhoneScope(shell_.handset(), this);
    new MarketScope(shell_.market(), this);
    shell_.state().passkeys = std::make_unique<Fido2PasskeyClient>(
        std::make_shared<DialogPinPrompt>(shell_.state(), this));
    language_ = new QtLanguage(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    navigator_ = new Navigator(this);
    phoneShell_ = new PhoneShell(shell_.state(), shell_.handset(), navigator_, this);
    // New orders and what sellers did with this buyer's show over every route.
    layout->addWidget(new OrderBanner(shell_.market(), navigator_, this));
    layout->addWidget(phoneShell_, 1);
    navigator_->push(new FrontGate(shell_.state(), navigator_));

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) {
                // Going inactive and being suspended both count as moving to the background.
                if (s == Qt::ApplicationInactive || s == Qt::ApplicationSuspended)
                    shell_.onBackground();
            });
    MivoScope::watch(this, shell_.state(), [this] { rebuild(); });
    // Run once by hand, since watch only reacts to later changes.
    rebuild();
    shell_.start();
}

void MainWindow::rebuild() {
    language_->follow(state().locale);
    setLocale(QLocale(state().lang() == LocaleCode::km ? QLocale::Khmer : QLocale::English));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close is always accepted, after the shell is closed.
    shell_.close();
    event->accept();
}
