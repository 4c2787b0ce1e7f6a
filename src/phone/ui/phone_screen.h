#pragma once

#include "phone/phone_address.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>
#include <vector>

class CardText;
class LiveCall;
class MivoState;
class PhonePort;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ScreenBar;

// Where calls are placed and answered: the own number and its Copy button,
// the dial field and what it found, the call in progress, the contacts and
// the recent calls.
class PhoneScreen : public QWidget {
    Q_OBJECT

public:
    PhoneScreen(MivoState& state, PhonePort& handset, QWidget* parent = nullptr);

    // Dials `address` (a tapped tile), or what the dial field names: a card at
    // once, else the contacts and the directory; several matches are shown to
    // choose from, none leaves the note "unreachable". Except for a pasted
    // card, the directory's current address replaces a remembered one.
    QCoro::Task<> _place(std::optional<PhoneAddress> address);
    // The fault line: the handset's fault, else the lookup note.
    QString _lookupText() const;

    // How long "Number copied" shows.
    std::chrono::milliseconds copiedTime{std::chrono::seconds(2)};

private:
    void redraw();
    void redrawCall();
    void fillResults();
    void fillContacts();
    void fillRecent();
    void copyCard();

    MivoState& state_;
    QPointer<PhonePort> handset_;
    ScreenBar* bar_;
    QLabel* intro_;
    QLabel* price_;
    QLabel* hint_;
    QLabel* lineDown_;
    QLabel* numberHeading_;
    CardText* number_;
    QPushButton* copy_;
    QLabel* copied_;
    QTimer copiedTimer_;
    LiveCall* live_;
    QLabel* fault_;
    QLineEdit* dial_;
    QPushButton* call_;
    QVBoxLayout* results_;
    QLabel* contactsHeading_;
    QVBoxLayout* contacts_;
    QLabel* recentHeading_;
    QVBoxLayout* recent_;
    // What the last lookup found to choose from, and whether it found nothing.
    std::vector<PhoneAddress> found_;
    bool unreachable_ = false;
};
