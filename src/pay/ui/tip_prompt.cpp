/*
 * A dialog shown before payment that puts the tip choices between a title and two buttons. Skip
 * sets the tip to zero and rejects. Add first commits any amount still in the field through
 * takeTyped and then accepts, so a typed value that was never committed is not lost. refresh keeps
 * Add enabled or disabled and runs on every state change and on every keystroke in the field.
 */
#include "pay/ui/tip_prompt.h"

#include "app/ui/mivo_scope.h"
#include "model/state.h"
#include "pay/ui/tip_choices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TipPrompt::TipPrompt(MivoState& state, QWidget* parent)
    : QDialog(parent)
    , state_(state) {
    setObjectName(QStringLiteral("tip_prompt"));
    setWindowTitle(state_.pick(QStringLiteral("បន្ថែមលុយឱ្យអ្នកបើកមុនពេលបង់?"),
                               QStringLiteral("Add a tip for the driver before you pay?")));
    auto* layout = new QVBoxLayout(this);
    // The visible title is read back from the window title so the two always match.
    auto* title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("tip_prompt_title"));
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    layout->addWidget(title);
    tips_ = new TipChoices(state_, {}, this);
    layout->addWidget(tips_);
    auto* row = new QHBoxLayout;
    skip_ = new QPushButton(this);
    skip_->setObjectName(QStringLiteral("tip_prompt_skip"));
    skip_->setProperty("role", QStringLiteral("text"));
    add_ = new QPushButton(this);
    add_->setObjectName(QStringLiteral("tip_prompt_add"));
    add_->setProperty("role", QStringLiteral("main"));
    row->addStretch();
    row->addWidget(skip_);
    row->addWidget(add_);
    layout->addLayout(row);
    connect(skip_, &QPushButton::clicked, this, [this] {
        state_.setTip(0);
        // The tip is reset before rejecting, so a tip picked and then abandoned in this dialog
        // does not stay in the state.
        reject();
    });
    connect(add_, &QPushButton::clicked, this, [this] {
        tips_->takeTyped();
        accept();
    });
    connect(tips_, &TipChoices::typing, this, [this] { refresh(); });
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void TipPrompt::refresh() {
    skip_->setText(
        state_.pick(QStringLiteral("បន្តដោយគ្មានលុយបន្ថែម"), QStringLiteral("Continue without a tip")));
    add_->setText(state_.pick(QStringLiteral("បញ្ចូលលុយបន្ថែមនេះក្នុងការបង់"),
                              QStringLiteral("Add this tip to the payment")));
    // Add is enabled when a tip is already set or the field holds an amount above zero; a typed 0
    // or unreadable text keeps it disabled while no tip is set.
    add_->setEnabled(state_.tipUsd > 0 || tips_->typedTip().value_or(0) > 0);
}
