#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>

class MivoState;
class PhonePort;
class QLabel;
class QPushButton;

// The dark strip that shows a call over every screen: its status line (at most
// two lines) and the buttons that answer or end it. When a call it showed ends
// on a fault (the peer went away), it says so until dismissed or for a while.
class PhoneBanner : public QWidget {
    Q_OBJECT

public:
    PhoneBanner(MivoState& state, PhonePort& handset, QWidget* parent = nullptr);

    // True while there is a call, or the fault that ended one, to show.
    bool wanted() const;
    // How long the fault that ended a call stays.
    std::chrono::milliseconds endedTime{std::chrono::seconds(8)};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    void _showStatus();

    MivoState& state_;
    QPointer<PhonePort> handset_;
    QLabel* status_;
    QPushButton* accept_;
    QPushButton* decline_;
    QPushButton* hangup_;
    QPushButton* dismiss_;
    QString statusText_;
    bool inCall_ = false;
    bool ended_ = false;
    QTimer endedTimer_;
};
