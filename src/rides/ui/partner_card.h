#pragma once

#include <QFrame>
#include <functional>

class MivoState;
class QLabel;
class QPushButton;
class TrafficMinutes;

// Who drives the matched ride: photo, name, plate, staff id, the upfront fare,
// the fast-arrival bonus and how far away they are; buttons that share the
// trip and that report the driver. Hidden while no partner is matched.
class PartnerCard : public QFrame {
    Q_OBJECT

public:
    // `share` gets "family" or "authorities".
    PartnerCard(MivoState& state, std::function<void(const QString& recipient)> share,
                QWidget* parent = nullptr);

signals:
    // A report from the card was recorded, or not.
    void reported(bool recorded);

private:
    // Where the last report stands.
    enum class ReportState { none, posting, recorded, refused };

    void refresh();
    void report(const QString& category);

    MivoState& state_;
    std::function<void(const QString&)> share_;
    ReportState reportState_ = ReportState::none;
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
