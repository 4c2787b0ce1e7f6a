#include "home/ui/front_gate.h"

#include "app/ui/mivo_scope.h"
#include "model/state.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

FrontGate::FrontGate(MivoState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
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

void FrontGate::rebuild() {
    if (!state_.ready) {
        stack_->setCurrentIndex(0);
        return;
    }
    if (!front_) {
        front_ = new QWidget(this);
        front_->setObjectName(QStringLiteral("front_page"));
        auto* layout = new QVBoxLayout(front_);
        auto* title = new QLabel(QStringLiteral("Mivo"), front_);
        title->setObjectName(QStringLiteral("front_title"));
        QFont f = title->font();
        f.setPointSize(28);
        f.setBold(true);
        title->setFont(f);
        title->setAlignment(Qt::AlignCenter);
        auto* line = new QLabel(front_);
        line->setObjectName(QStringLiteral("front_line"));
        line->setAlignment(Qt::AlignCenter);
        auto* toggle = new QPushButton(front_);
        toggle->setObjectName(QStringLiteral("locale_toggle"));
        toggle->setFlat(true);
        connect(toggle, &QPushButton::clicked, this, [this] { state_.toggleLocale(); });
        layout->addStretch();
        layout->addWidget(title);
        layout->addWidget(line);
        layout->addWidget(toggle, 0, Qt::AlignCenter);
        layout->addStretch();
        stack_->addWidget(front_);
    }
    front_->findChild<QLabel*>(QStringLiteral("front_line"))
        ->setText(state_.pick(QStringLiteral("គ្រប់ក្រុង ឃុំ និងភូមិក្នុងកម្ពុជា។"),
                              QStringLiteral("Every city and village in Cambodia.")));
    front_->findChild<QPushButton*>(QStringLiteral("locale_toggle"))
        ->setText(state_.pick(QStringLiteral("EN"), QStringLiteral("ខ្មែរ")));
    stack_->setCurrentWidget(front_);
}
