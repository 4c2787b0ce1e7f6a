#pragma once

#include "talk/ui/talk_screen.h"

#include <QWidget>

class MivoState;
class QStackedLayout;

// The home route: a spinner until the store has restored, then the public
// chat room "front".
class FrontGate : public QWidget {
    Q_OBJECT

public:
    FrontGate(MivoState& state, QWidget* parent = nullptr, SeatMaker seats = appSeats());

    // The front room's screen once the store is ready; null before.
    TalkScreen* talk() const { return talk_; }

private:
    void rebuild();
    TalkActions actions();

    MivoState& state_;
    SeatMaker seats_;
    QStackedLayout* stack_;
    TalkScreen* talk_ = nullptr;
};
