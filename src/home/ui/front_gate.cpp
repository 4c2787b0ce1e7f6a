#include "home/ui/front_gate.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "home/ui/front_routes.h"
#include "identity/ui/account_screen.h"
#include "identity/ui/sign_in_screen.h"
#include "model/state.h"

#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString kFront = QStringLiteral("front");

} // namespace

FrontGate::FrontGate(MivoState& state, QWidget* parent, SeatMaker seats)
    : QWidget(parent)
    , state_(state)
    , seats_(std::move(seats)) {
    setObjectName(QStringLiteral("front_gate"));
    stack_ = new QStackedLayout(this);

    auto* waiting = new QWidget(this);
    auto* waitingLayout = new QVBoxLayout(waiting);
    auto* spinner = new QProgressBar(waiting);
    spinner->setObjectName(QStringLiteral("front_gate_spinner"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(160);
    waitingLayout->addStretch();
    waitingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    waitingLayout->addStretch();
    stack_->addWidget(waiting);

    MivoScope::watch(this, state_, [this] { rebuild(); });
    rebuild();
}

TalkActions FrontGate::actions() {
    TalkActions a;
    a.order = [this] { order(); };
    a.market = [this] { openServicesDesk(this); };
    a.signIn = [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->push(new SignInScreen(state_, nav));
    };
    a.account = [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->push(new AccountScreen(state_, nav));
    };
    return a;
}

void FrontGate::order() {
    const double amount = state_.payable(kFront, 0);
    if (!(amount > 0))
        return;
    Booking booking;
    booking.kind = BookKind::goods;
    booking.title = state_.pick(QStringLiteral("ជជែក"), QStringLiteral("Chat"));
    booking.amountUsd = amount;
    booking.detail = kFront;
    state_.setBooking(booking);
    openPayScreen(this);
}

void FrontGate::rebuild() {
    if (!state_.ready) {
        stack_->setCurrentIndex(0);
        return;
    }
    const QString title = state_.pick(QStringLiteral("ជជែក"), QStringLiteral("Chat"));
    if (!talk_) {
        TalkSetup setup;
        setup.room = kFront;
        setup.title = title;
        setup.fareKey = kFront;
        setup.basePrice = 0;
        setup.actions = actions();
        talk_ = new TalkScreen(state_, std::move(setup), seats_(), this);
        stack_->addWidget(talk_);
    }
    talk_->setTitle(title);
    stack_->setCurrentWidget(talk_);
}
