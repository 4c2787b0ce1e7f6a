#pragma once

#include "pay/after_payment.h"
#include "rides/trip_location.h"

#include <QString>
#include <QTimer>
#include <QWidget>
#include <vector>

class MivoState;
class PartnerCard;
class PayCode;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QrPane;
class ScreenBar;
class StatusPane;
class TipChoices;
class TrafficMinutes;

// Where every checkout ends: the details of what is paid (partner, amounts,
// proof, tip, note, rail) beside the payment code or the cash instruction, and
// "I have paid", which records the payment and closes the order. Side by side
// from 840 wide, one list below that.
class PayScreen : public QWidget {
    Q_OBJECT

public:
    explicit PayScreen(MivoState& state, QWidget* parent = nullptr);

    PayCode& code() { return *code_; }
    // The flow after "I have paid" (tests point its client at a local service).
    AfterPayment& afterPayment() { return after_; }
    bool sideBySide() const { return wide_; }

    // How long after the last keystroke the note rebuilds the code (tests shorten it).
    int noteDelayMs = 450;
    // How long a shared trip waits for the device's position (tests shorten it).
    int locationLimitMs = kLocationLimitMs;
    static constexpr int kWideFrom = 840;

signals:
    // The ledger step after "I have paid" is over: the receipt shows, or the
    // pane says the payment was not recorded.
    void recorded(bool received);
    // A shared trip's text is on the clipboard.
    void shared();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool wide);
    void refresh();
    void refreshDetails();
    void refreshPayment();
    void paid();
    void record();
    void talk();

    MivoState& state_;
    PayCode* code_;
    AfterPayment after_;
    bool wide_ = false;
    bool arranged_ = false;
    bool ledgerFailed_ = false;
    bool busy_ = false;
    QTimer noteTimer_;

    ScreenBar* bar_;
    QWidget* body_;
    QScrollArea* detailsScroll_;
    QScrollArea* paymentScroll_;
    QScrollArea* listScroll_;
    QVBoxLayout* listColumn_;
    QWidget* details_;
    QWidget* payment_;

    PartnerCard* partner_;
    QLabel* amountLabel_;
    QLabel* amount_;
    QLabel* bookingTitle_;
    QLabel* food_;
    QLabel* delivery_;
    QLabel* appPrice_;
    QLabel* agreedPrice_;
    QLabel* proof_;
    QPushButton* talk_;
    QVBoxLayout* minutesSlot_;
    TrafficMinutes* minutes_ = nullptr;
    QString minutesKitchen_;
    QLabel* fee_;
    TipChoices* tips_;
    QLabel* settles_;
    QLabel* noteLabel_;
    QPlainTextEdit* note_;
    QLabel* railsLabel_;
    std::vector<std::pair<QPushButton*, QString>> rails_;

    StatusPane* status_;
    QrPane* qr_;
};
