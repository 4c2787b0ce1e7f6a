#pragma once

#include <QCoroTask>
#include <QWidget>

class FormField;
class MivoState;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class ScreenBar;

// Lists a vehicle the user owns for rides or rent, with a driver or
// self-drive; closes itself once it is listed.
class ListVehicleScreen : public QWidget {
    Q_OBJECT

public:
    explicit ListVehicleScreen(MivoState& state, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    QCoro::Task<> save();

    MivoState& state_;
    bool opened_ = false;
    ScreenBar* bar_;
    QVBoxLayout* column_;
    QLabel* notice_;
    FormField* kind_;
    QCheckBox* withDriver_;
    QCheckBox* owner_;
    FormField* note_;
    QProgressBar* busy_;
    QLabel* error_;
    QPushButton* save_;
};
