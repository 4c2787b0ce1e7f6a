/*
 * Lets the payer set the driver's tip in US dollars, either from fixed amounts or by typing
 * another. Every path ends in choose, which writes the tip to the shared state, redraws which chip
 * is checked and then calls the caller's onChange. A typed amount counts only when it is committed
 * by Enter, by leaving the field or by a caller's takeTyped; a keystroke alone only emits typing.
 * refresh rebuilds all texts whenever the watched state changes, so a language switch needs no
 * extra call.
 */
#include "pay/ui/tip_choices.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/screen_parts.h"
#include "l10n/typed_digits.h"
#include "model/state.h"
#include "pay/money.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>

TipChoices::TipChoices(MivoState& state, std::function<void()> onChange, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("tip_choices"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(this);
    QFont f = title_->font();
    f.setBold(true);
    title_->setFont(f);
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    layout->addWidget(title_);
    layout->addWidget(text_);
    auto* row = new QHBoxLayout;
    // Amounts are in US dollars; each object name carries the amount to two places, giving
    // tip_0.00, tip_0.50, tip_1.00, tip_2.00 and tip_5.00.
    for (const double usd : {0.0, 0.5, 1.0, 2.0, 5.0}) {
        QPushButton* chip =
            ScreenParts::chip(this, QStringLiteral("tip_") + QString::number(usd, 'f', 2));
        connect(chip, &QPushButton::clicked, this, [this, usd] {
            // A chosen chip wins over an amount typed before it.
            other_->clear();
            choose(usd);
        });
        chips_.emplace_back(chip, usd);
        row->addWidget(chip);
    }
    row->addStretch();
    layout->addLayout(row);
    otherLabel_ = new QLabel(this);
    layout->addWidget(otherLabel_);
    auto* otherRow = new QHBoxLayout;
    otherRow->addWidget(new QLabel(QStringLiteral("$"), this));
    other_ = new QLineEdit(this);
    other_->setObjectName(QStringLiteral("tip_custom"));
    other_->setMaximumWidth(150);
    other_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Accepts ASCII digits, Khmer digits U+17E0 to U+17E9 and dots in any order; whether the text
    // reads as an amount is decided later by typedAmount.
    other_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9\u17E0-\u17E9.]*")), other_));
    otherRow->addWidget(other_);
    otherLabel_->setBuddy(other_);
    otherRow->addStretch();
    layout->addLayout(otherRow);
    // Enter is taken by the filter below; the field's own signal does the same.
    other_->installEventFilter(this);
    connect(other_, &QLineEdit::returnPressed, this, [this] { enterTyped(); });
    connect(other_, &QLineEdit::editingFinished, this, [this] { takeTyped(); });
    connect(other_, &QLineEdit::textChanged, this, &TipChoices::typing);

    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

std::optional<double> TipChoices::typedTip() const {
    // Blank or spaces-only text is no typed tip, so an empty field never overrides a chosen chip
    // here.
    if (other_->text().trimmed().isEmpty())
        return std::nullopt;
    return typedAmount(other_->text());
}

bool TipChoices::takeTyped() {
    const std::optional<double> usd = typedTip();
    // A value within a thousandth of a dollar of the current tip counts as unchanged, so leaving
    // the field after Enter already took the amount does not call onChange a second time.
    if (!usd || std::fabs(*usd - state_.tipUsd) < 0.001)
        return false;
    choose(*usd);
    return true;
}

bool TipChoices::eventFilter(QObject* watched, QEvent* event) {
    if (watched == other_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter are caught.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterTyped();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TipChoices::enterTyped() {
    // Entered as it stands: what does not read as an amount is no tip.
    choose(typedAmount(other_->text()).value_or(0));
}

void TipChoices::choose(double usd) {
    // refresh runs before onChange, so the chips already show the new tip when the caller reacts.
    state_.setTip(usd);
    refresh();
    if (onChange_)
        onChange_();
}

void TipChoices::refresh() {
    title_->setText(
        state_.pick(QStringLiteral("បន្ថែមលុយឱ្យអ្នកបើក"), QStringLiteral("Tip the driver")));
    text_->setText(state_.pick(
        QStringLiteral("លុយបន្ថែមនេះបញ្ចូលក្នុងការបង់ ហើយទៅអ្នកបើក។ ថ្លៃធ្វើដំណើរមិនប្តូរ។"),
        QStringLiteral(
            "The tip is added to this payment and goes to the driver. The fare does not change.")));
    for (const auto& [chip, usd] : chips_) {
        chip->setText(usd == 0
                          ? state_.pick(QStringLiteral("គ្មានលុយបន្ថែម"), QStringLiteral("No tip"))
                          : moneyUsd(usd));
        // A chip is checked only when the tip matches its amount within a thousandth, so a typed
        // 1.5 leaves every chip unchecked while a typed 2 checks the $2.00 chip.
        chip->setChecked(std::fabs(state_.tipUsd - usd) < 0.001);
    }
    otherLabel_->setText(state_.pick(QStringLiteral("ចំនួនផ្សេង"), QStringLiteral("Other amount")));
}
