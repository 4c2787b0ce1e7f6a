/*
 * Shows how fast a place replies, beside a coloured dot. refresh reads the place's reply seconds
 * and working hours from the state, writes the label, picks the dot colour and repaints. It runs
 * once at construction and again on each change the scope reports. paintEvent draws the dot in the
 * left margin the layout keeps free.
 */
#include "talk/ui/reply_mark.h"

#include "app/ui/mivo_scope.h"
#include "model/state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int kDot = 10;
// Only replies longer than five minutes count as slow; exactly 300 seconds still counts as fast.
constexpr int kSlowSeconds = 300;

QString twoDigits(std::int64_t hour) {
    return QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
}

} // namespace

ReplyMark::ReplyMark(MivoState& state, QString placeId, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , placeId_(std::move(placeId)) {
    setObjectName(QStringLiteral("reply_mark"));
    auto* row = new QHBoxLayout(this);
    // The left margin leaves room for the 10-pixel dot plus an 8-pixel gap before the text.
    row->setContentsMargins(kDot + 8, 0, 0, 0);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("reply_mark_text"));
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

QString ReplyMark::text() const {
    return label_->text();
}

void ReplyMark::refresh() {
    const bool km = state_.lang() == LocaleCode::km;
    const std::optional<std::int64_t> seconds = state_.replySecondsFor(placeId_);
    QString status;
    if (!seconds) {
        status = km ? QStringLiteral("មិនទាន់មានពេលឆ្លើយ") : QStringLiteral("No reply time yet");
        // With no reply time yet, neither the fast nor the slow colour is used.
        dot_ = QColor(0xFF8A6A2F);
    } else if (*seconds > kSlowSeconds) {
        status = km ? QStringLiteral("ឆ្លើយយឺត") : QStringLiteral("Slow reply");
        dot_ = QColor(0xFFB42318);
    } else {
        status = km ? QStringLiteral("ឆ្លើយរហ័ស") : QStringLiteral("Fast reply");
        dot_ = QColor(0xFF1B7F3A);
    }
    const QString sep = QStringLiteral(" · ");
    QString text = status;
    if (seconds) {
        // Rounded up to whole minutes: 61 seconds shows as 2 min, 60 as 1, and 0 as 0.
        const std::int64_t minutes = (*seconds + 59) / 60;
        text +=
            sep + QString::number(minutes) + (km ? QStringLiteral(" នាទី") : QStringLiteral(" min"));
    }
    // Each hour is padded to two digits, so an open of 8 and a close of 22 read "08–22".
    const auto [open, close] = state_.hoursFor(placeId_);
    text += sep + (km ? QStringLiteral("ម៉ោងធ្វើការ ") : QStringLiteral("Working hours ")) +
            twoDigits(open) + QChar(0x2013) + twoDigits(close);
    label_->setText(text);
    // The label repaints itself when its text changes. update() is needed so the dot is redrawn,
    // since its colour may have changed.
    update();
}

void ReplyMark::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(dot_);
    // The dot sits 2 pixels from the left edge and is centred vertically in the widget.
    p.drawEllipse(QRect(2, (height() - kDot) / 2, kDot, kDot));
}
