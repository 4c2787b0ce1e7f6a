#pragma once

#include "app/ui/list_rebuild.h"
#include "l10n/app_localizations.h"
#include "phone/phone_address.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>
#include <tuple>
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
    // choose from, none leaves the note "unreachable". A remembered address is
    // dialed at once while the directory is asked for the current one (except
    // for a pasted card), which is dialed when the first could not be reached.
    // Nothing while a call is being placed or is up.
    QCoro::Task<> _place(std::optional<PhoneAddress> address);
    // Calls a care site's ambulance crew: the directory's entry for the site
    // when it has one, else the hospital's name as the search; the dial field
    // shows which.
    QCoro::Task<> callCrew(QString siteId, QString hospital);
    // The fault line: the handset's fault, else the lookup note.
    QString _lookupText() const;

    // How long "Number copied" shows.
    std::chrono::milliseconds copiedTime{std::chrono::seconds(2)};

private:
    void redraw();
    void redrawCall();
    void dial(const PhoneAddress& address);
    // Dials the directory's fresher address once the first dial found no route.
    void retryIfUnreached();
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
    QLabel* placing_;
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
    // Looking the number up before it is dialed.
    bool looking_ = false;
    // The directory's current address, for when the remembered one fails.
    std::optional<PhoneAddress> retry_;
    BuiltFrom<std::tuple<LocaleCode, Json>> contactsFrom_;
    BuiltFrom<std::tuple<LocaleCode, Json>> recentFrom_;
};
