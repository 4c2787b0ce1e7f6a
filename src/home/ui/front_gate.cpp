/*
 * The home route, a stacked layout that shows a busy bar until the store reports ready and then
 * the public chat room "front". rebuild() runs on each store notification. The TalkScreen is
 * created on the first ready rebuild and then reused; each later call only renews its title and
 * raises it.
 */
#include "home/ui/front_gate.h"

#include "app/ui/mivo_scope.h"
#include "home/ui/routes.h"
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
    // A range of 0 to 0 makes QProgressBar show an endless busy indicator instead of a percentage.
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

// Each action is a lambda that captures this and calls the matching route with this widget as the
// starting point.
TalkActions FrontGate::actions() {
    TalkActions a;
    a.order = [this] { Routes::orderFront(this, state_); };
    a.market = [this] { Routes::openDesk(this, state_); };
    a.signIn = [this] { Routes::openSignIn(this, state_); };
    a.account = [this] { Routes::openAccount(this, state_); };
    return a;
}

void FrontGate::rebuild() {
    // Index 0 is the waiting page, always added first. If the store stops being ready later, the
    // spinner returns, but the existing talk screen is kept.
    if (!state_.ready) {
        stack_->setCurrentIndex(0);
        return;
    }
    const QString title = state_.pick(QStringLiteral("ជជែក"), QStringLiteral("Chat"));
    if (!talk_) {
        TalkSetup setup;
        // "front" serves as both the room and the fare key, with a base price of zero.
        setup.room = kFront;
        setup.title = title;
        setup.fareKey = kFront;
        setup.basePrice = 0;
        setup.actions = actions();
        // The seat maker is called only here, so a FrontGate asks it for seats at most once.
        talk_ = new TalkScreen(state_, std::move(setup), seats_(), this);
        stack_->addWidget(talk_);
    }
    talk_->setTitle(title);
    stack_->setCurrentWidget(talk_);
}
