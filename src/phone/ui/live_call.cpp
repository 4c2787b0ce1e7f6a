/*
 * Builds a card panel with a bold status line and four call buttons, each of which forwards its
 * click to the handset while one is still held. Every change of the handset or of the app state
 * runs redraw. redraw rewrites all the labels in the current language and shows only the buttons
 * the call phase allows. It hides the whole panel while the phone is idle.
 */
#include "phone/ui/live_call.h"

#include "app/phone_port.h"
#include "app/ui/mivo_scope.h"
#include "model/state.h"
#include "phone/phone_words.h"
#include "phone/ui/phone_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Names the button and tags it with a "role" property; its text stays empty until redraw sets it.
QPushButton* panelButton(QWidget* parent, const char* id, const char* role) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(id));
    button->setProperty("role", QString::fromLatin1(role));
    return button;
}

} // namespace

LiveCall::LiveCall(MivoState& state, PhonePort& handset, QWidget* parent)
    : QFrame(parent)
    , state_(state)
    , handset_(&handset) {
    setObjectName(QStringLiteral("phone_live"));
    setProperty("card", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("phone_live_status"));
    status_->setWordWrap(true);
    QFont bold = status_->font();
    bold.setBold(true);
    // The status font is 15% larger than the label's default size.
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    status_->setFont(bold);
    column->addWidget(status_);
    auto* row = new QHBoxLayout;
    accept_ = panelButton(this, "phone_live_accept", "main");
    decline_ = panelButton(this, "phone_live_decline", "outlined");
    mute_ = panelButton(this, "phone_mute", "tonal");
    hangup_ = panelButton(this, "phone_live_hangup", "main");
    for (QPushButton* b : {accept_, decline_, mute_, hangup_})
        row->addWidget(b);
    row->addStretch();
    column->addLayout(row);

    // handset_ is a QPointer that becomes null if the handset is destroyed first, so each click
    // checks it before calling through.
    connect(accept_, &QPushButton::clicked, this, [this] {
        if (handset_)
            handset_->accept();
    });
    connect(decline_, &QPushButton::clicked, this, [this] {
        if (handset_)
            handset_->decline();
    });
    connect(mute_, &QPushButton::clicked, this, [this] {
        if (handset_)
            handset_->toggleMute();
    });
    connect(hangup_, &QPushButton::clicked, this, [this] {
        if (handset_)
            handset_->hangup();
    });
    // Both watches live as long as this panel; the first redraw runs at once so the panel starts
    // with text and the right visibility.
    PhoneScope::watch(this, handset, [this] { redraw(); });
    MivoScope::watch(this, state_, [this] { redraw(); });
    redraw();
}

void LiveCall::redraw() {
    // Once the handset is gone the panel keeps its last text and visibility.
    if (!handset_)
        return;
    // The phase is read once, so all the visibility choices below agree on it.
    const CallPhase phase = handset_->phase();
    status_->setText(callStatus(phase, handset_->shownPeer(), handset_->seconds(), state_.lang()));
    accept_->setText(state_.pick(QStringLiteral("ទទួល"), QStringLiteral("Accept")));
    decline_->setText(state_.pick(QStringLiteral("បដិសេធ"), QStringLiteral("Decline")));
    mute_->setText(handset_->muted() ? state_.pick(QStringLiteral("មីកបិទ"), QStringLiteral("Muted"))
                                     : state_.pick(QStringLiteral("បិទមីក"), QStringLiteral("Mute")));
    hangup_->setText(state_.pick(QStringLiteral("ដាក់"), QStringLiteral("Hang up")));
    // Only ringing shows accept and decline, only live shows mute, and dialing or live shows hang
    // up; for example a dialing call shows just hang up.
    accept_->setVisible(phase == CallPhase::ringing);
    decline_->setVisible(phase == CallPhase::ringing);
    mute_->setVisible(phase == CallPhase::live);
    hangup_->setVisible(phase == CallPhase::dialing || phase == CallPhase::live);
    setVisible(phase != CallPhase::idle);
}
