#pragma once

#include <QWidget>

class MivoState;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ScreenBar;

// Who is signed in, their businesses and vehicles, the ways to start earning,
// and sign-out.
class AccountScreen : public QWidget {
    Q_OBJECT

public:
    AccountScreen(MivoState& state, QWidget* parent = nullptr);

private:
    void refresh();
    void fillBusinesses();
    void fillVehicles();
    QString pick(const char* km, const char* en) const;

    MivoState& state_;
    ScreenBar* bar_;
    QLabel* who_;
    QLabel* how_;
    QLabel* earnHeading_;
    QLabel* earnText_;
    QLabel* partnersText_;
    QPushButton* openBusiness_;
    QPushButton* listVehicle_;
    QLabel* businessHeading_;
    QVBoxLayout* businessList_;
    QLabel* vehicleHeading_;
    QVBoxLayout* vehicleList_;
    QPushButton* signOut_;
};
