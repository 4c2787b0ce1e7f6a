/*
 * Shows a call's status and its answer or end buttons in a coloured strip, and keeps showing the
 * fault that ended a call for a while afterwards. redraw runs on every handset or app-state change
 * and compares the phase with the one it saw last, kept in inCall_. A move from a call to idle
 * while a fault is set raises ended_ and starts a single-shot timer; that timer or the dismiss
 * button clears it again. The full status text is kept in statusText_ and cut to two lines of the
 * label's current width, again on every resize of the label through the event filter.
 */
#include "phone/ui/phone_banner.h"

#include "app/phone_port.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/theme.h"
#include "model/state.h"
#include "phone/phone_words.h"
#include "phone/ui/phone_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>

namespace {

// The text cut to `lines` lines of `width`, the last ending in "…" when cut.
QString elidedLines(const QString& text, const QFont& font, int width, int lines) {
    // A label that is not laid out yet has no width, so the text is returned whole and cut on the
    // next resize.
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString out;
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout.createLine();
        // An invalid line means the text ran out before the limit.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength());
        if (n == lines - 1 && line.textStart() + line.textLength() < text.size()) {
            out += QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        out += part;
    }
    layout.endLayout();
    return out;
}

QPushButton* bannerButton(QWidget* parent, const char* id) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(id));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

PhoneBanner::PhoneBanner(MivoState& state, PhonePort& handset, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , handset_(&handset) {
    setObjectName(QStringLiteral("phone_banner"));
    // A plain QWidget paints a style-sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // %1 and %2 are filled with the theme's ink and primary colours.
    setStyleSheet(
        QStringLiteral("QWidget#phone_banner { background: %1; }"
                       "QLabel#phone_banner_status { color: #FFFFFF; font-weight: bold; }"
                       "QPushButton { min-height: 22px; border-radius: 17px; padding: 6px 16px;"
                       " color: #FFFFFF; border: none; }"
                       "QPushButton#phone_accept { background: #2E7D32; }"
                       "QPushButton#phone_decline, QPushButton#phone_hangup { background: %2; }"
                       "QPushButton#phone_dismiss { background: transparent;"
                       " border: 1px solid rgba(255,255,255,128); }")
            .arg(MivoTheme::ink.name(), MivoTheme::primary.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(8);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("phone_banner_status"));
    status_->setWordWrap(true);
    status_->setMinimumWidth(80);
    // The filter lets the banner cut the status text again whenever the label's size changes.
    status_->installEventFilter(this);
    accept_ = bannerButton(this, "phone_accept");
    decline_ = bannerButton(this, "phone_decline");
    hangup_ = bannerButton(this, "phone_hangup");
    dismiss_ = bannerButton(this, "phone_dismiss");
    // Stretch 1 gives the status line all the width the buttons leave.
    row->addWidget(status_, 1);
    row->addWidget(accept_);
    row->addWidget(decline_);
    row->addWidget(hangup_);
    row->addWidget(dismiss_);

    // Single shot: the ended notice clears once after endedTime, unless a new call or dismiss
    // stops the timer first.
    endedTimer_.setSingleShot(true);
    connect(&endedTimer_, &QTimer::timeout, this, [this] {
        ended_ = false;
        redraw();
    });
    connect(accept_, &QPushButton::clicked, this, [this] {
        if (handset_)
            handset_->accept();
    });
    connect(decline_, &QPushButton::clicked, this, [this] {
        if (handset_)
            handset_->decline();
    });
    connect(hangup_, &QPushButton::clicked, this, [this] {
        if (handset_)
            handset_->hangup();
    });
    // Dismiss clears the ended notice at once instead of waiting for the timer.
    connect(dismiss_, &QPushButton::clicked, this, [this] {
        endedTimer_.stop();
        ended_ = false;
        redraw();
    });
    PhoneScope::watch(this, handset, [this] { redraw(); });
    MivoScope::watch(this, state_, [this] { redraw(); });
    redraw();
}

bool PhoneBanner::wanted() const {
    // False once the handset is gone, and while idle unless a fault notice is pending.
    return handset_ && (handset_->phase() != CallPhase::idle || ended_);
}

void PhoneBanner::redraw() {
    if (!handset_)
        return;
    const CallPhase phase = handset_->phase();
    const bool inCall = phase != CallPhase::idle;
    // A call in progress cancels any notice left by the previous one.
    if (inCall) {
        ended_ = false;
        endedTimer_.stop();
    } else if (inCall_ && handset_->fault() != PhoneFault::none) {
        ended_ = true;
        endedTimer_.start(endedTime);
    }
    inCall_ = inCall;
    const LocaleCode lang = state_.lang();
    // While idle the line holds the fault text, which shows only while ended_ keeps the banner up.
    statusText_ = inCall ? callStatus(phase, handset_->shownPeer(), handset_->seconds(), lang)
                         : faultText(handset_->fault(), lang);
    accept_->setText(state_.pick(QStringLiteral("ទទួល"), QStringLiteral("Accept")));
    decline_->setText(state_.pick(QStringLiteral("បដិសេធ"), QStringLiteral("Decline")));
    hangup_->setText(state_.pick(QStringLiteral("ដាក់"), QStringLiteral("Hang up")));
    dismiss_->setText(state_.pick(QStringLiteral("បិទ"), QStringLiteral("Dismiss")));
    accept_->setVisible(phase == CallPhase::ringing);
    decline_->setVisible(phase == CallPhase::ringing);
    hangup_->setVisible(phase == CallPhase::dialing || phase == CallPhase::live);
    dismiss_->setVisible(!inCall && ended_);
    _showStatus();
    setVisible(wanted());
}

void PhoneBanner::_showStatus() {
    // The label is cut from the full text each time, so a wider label can show again what a
    // narrower one cut; the accessible name keeps the whole text.
    status_->setText(elidedLines(statusText_, status_->font(), status_->width(), 2));
    status_->setAccessibleName(statusText_);
}

bool PhoneBanner::eventFilter(QObject* watched, QEvent* event) {
    // The status line is cut to the width the row gives it.
    if (watched == status_ && event->type() == QEvent::Resize)
        _showStatus();
    // The base result is returned, so the resize still reaches the label.
    return QWidget::eventFilter(watched, event);
}
