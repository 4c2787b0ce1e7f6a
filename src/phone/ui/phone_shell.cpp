/*
 * Stacks the banner over the child, which it takes into its own layout, and keeps the handset
 * answering for as long as the shell exists.
 */
#include "phone/ui/phone_shell.h"

#include "app/phone_port.h"
#include "phone/ui/phone_banner.h"

#include <QVBoxLayout>

PhoneShell::PhoneShell(MivoState& state, PhonePort& handset, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , handset_(&handset) {
    setObjectName(QStringLiteral("phone_shell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    banner_ = new PhoneBanner(state, handset, this);
    layout->addWidget(banner_);
    child->setParent(this);
    layout->addWidget(child, 1);
    handset.setAnswering(true);
}

PhoneShell::~PhoneShell() {
    // The handset may be destroyed before the shell. The QPointer is then null and nothing is
    // switched off.
    if (handset_)
        handset_->setAnswering(false);
}
