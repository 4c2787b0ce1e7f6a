#pragma once

#include <QFrame>
#include <QPointer>

class MivoState;
class PhonePort;
class QLabel;
class QPushButton;

// The phone screen's panel for the call in progress: its status line in bold
// and the buttons for its phase (accept and decline while ringing, mute while
// live, hang up while dialing or live).
class LiveCall : public QFrame {
    Q_OBJECT

public:
    LiveCall(MivoState& state, PhonePort& handset, QWidget* parent = nullptr);

private:
    void redraw();

    MivoState& state_;
    QPointer<PhonePort> handset_;
    QLabel* status_;
    QPushButton* accept_;
    QPushButton* decline_;
    QPushButton* mute_;
    QPushButton* hangup_;
};
