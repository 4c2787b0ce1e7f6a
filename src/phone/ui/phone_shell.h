#pragma once

#include <QPointer>
#include <QWidget>

class MivoState;
class PhoneBanner;
class PhonePort;

// Shows its child (the window's routes) with the phone banner across the top
// while a call is on. While it lives, the handset may ring: the banner is there
// to answer it.
class PhoneShell : public QWidget {
    Q_OBJECT

public:
    PhoneShell(MivoState& state, PhonePort& handset, QWidget* child, QWidget* parent = nullptr);
    ~PhoneShell() override;

    PhoneBanner& banner() const { return *banner_; }

private:
    QPointer<PhonePort> handset_;
    PhoneBanner* banner_;
};
