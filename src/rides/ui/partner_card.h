#pragma once

#include <QCoroTask>
#include <QFrame>
#include <functional>

class MivoState;
class QLabel;
class QPushButton;
class TrafficMinutes;

// Who drives the matched ride: photo, name, plate, staff id, the upfront fare,
// the fast-arrival bonus and how far away they are; buttons that share the
// trip and that report the driver. A report is asked about first, and its
// notice names the driver it was about and stays when the card moves to
// another driver or has none; with neither a partner nor a notice the card
// hides.
class PartnerCard : public QFrame {
    Q_OBJECT

public:
    // `share` gets "family" or "authorities"; the share buttons wait for it.
    using Share = std::function<QCoro::Task<>(const QString& recipient)>;
    PartnerCard(MivoState& state, Share share, QWidget* parent = nullptr);

signals:
    // A report from the card was recorded, or not.
    void reported(bool recorded);

private:
    // Where the last report stands.
    enum class ReportState { none, posting, recorded, refused };

    void refresh();
    void confirmReport(const QString& category);
    void report(const QString& category);
    QCoro::Task<> share(QString recipient);

    MivoState& state_;
    Share share_;
    ReportState reportState_ = ReportState::none;
    // The reported driver's name in Khmer and in English.
    std::pair<QString, QString> reportedName_;
    bool sharing_ = false;
    QWidget* content_;
    QLabel* heading_;
    QLabel* photo_;
    QLabel* name_;
    QLabel* plate_;
    QLabel* staff_;
    QLabel* upfront_;
    TrafficMinutes* away_;
    QLabel* includes_;
    QPushButton* shareFamily_;
    QPushButton* shareAuthorities_;
    QLabel* reportHeading_;
    std::vector<std::pair<QPushButton*, QString>> reports_;
    QLabel* notice_;
    QByteArray shownPhoto_;
};
