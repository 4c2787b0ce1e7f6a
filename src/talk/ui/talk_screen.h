#pragma once

#include "model/records.h"
#include "net/peer_seat.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FareNegotiate;
class MivoState;
class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;
class ReplyMark;
class ScreenBar;
class TalkMessageModel;
class TalkRoom;
class TipChoices;

// Makes the screen's hold on the peer hub.
using SeatMaker = std::function<std::unique_ptr<PeerSeat>()>;
SeatMaker appSeats();

// What the talk screen's buttons lead to; an empty action hides its button.
struct TalkActions {
    std::function<void()> order;
    // The shop button; its presence also shows the sign-in and account buttons.
    std::function<void()> market;
    std::function<void()> signIn;
    std::function<void()> account;
};

struct TalkSetup {
    QString room;
    QString title;
    // Shows the room's reply mark first in the header.
    bool replyMark = false;
    // The fare the room bargains over, and the app's price for it.
    std::optional<QString> fareKey;
    double basePrice = 0;
    TalkActions actions;
};

// One chat room: its messages, who is around, the link status and, for a room
// bound to a fare, the bargaining panel.
class TalkScreen : public QWidget {
    Q_OBJECT

public:
    TalkScreen(MivoState& state, TalkSetup setup, std::unique_ptr<PeerSeat> seat,
               QWidget* parent = nullptr);
    ~TalkScreen() override;

    TalkRoom& room() { return *room_; }
    void setTitle(const QString& title);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The header (bargaining panel and room facts) gets the height its
    // content needs, up to three fifths of the screen; the messages the rest.
    void fitHeader();
    // Store and room changes come in bursts (a welcome appends line after line):
    // they redraw once, when the burst is over.
    void scheduleRefresh();
    void refresh();
    void refreshBar();
    void refreshHeader();
    void refreshMessages();
    void copyMessage();
    void send(bool asBusiness);
    void flip(bool video);
    void call();
    QString localRole() const;
    QString pick(const char* km, const char* en) const;

    MivoState& state_;
    TalkSetup setup_;
    TalkRoom* room_;
    bool voiceOpen_ = false;
    bool videoOpen_ = false;
    bool refreshQueued_ = false;
    TalkMessageModel* model_;

    ScreenBar* bar_;
    QScrollArea* header_;
    QToolButton* market_ = nullptr;
    QToolButton* signIn_ = nullptr;
    QToolButton* account_ = nullptr;
    ReplyMark* replyMark_ = nullptr;
    QLabel* price_ = nullptr;
    QLabel* bargainNote_ = nullptr;
    TipChoices* tips_ = nullptr;
    FareNegotiate* negotiate_ = nullptr;
    QPushButton* order_ = nullptr;
    QLabel* link_;
    QWidget* frontBox_ = nullptr;
    QLabel* radiusLabel_ = nullptr;
    QLabel* radius_ = nullptr;
    QSlider* radiusSlider_ = nullptr;
    std::vector<std::pair<QPushButton*, QString>> faces_;
    QLabel* hidden_ = nullptr;
    QLabel* proof_;
    QLabel* people_;
    QLabel* names_;
    QLabel* callNotice_;
    QLabel* relayError_;
    QListView* messages_;
    QAction* copy_;
    QLabel* empty_;
    QLineEdit* field_;
    QPushButton* send_;
    QPushButton* dial_;
    QPushButton* voice_;
    QPushButton* video_;
    QPushButton* reply_;
};
