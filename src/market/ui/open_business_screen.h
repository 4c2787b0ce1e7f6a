#pragma once

#include <QCoroTask>
#include <QWidget>

class FormField;
class MivoState;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class ScreenBar;

// Opens a business: one tap for a shop named after the seller, or the full
// form; the seller's name, phone and ID number are always asked for. Closes
// itself once the business is open.
class OpenBusinessScreen : public QWidget {
    Q_OBJECT

public:
    explicit OpenBusinessScreen(MivoState& state, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void opened();
    void refresh();
    QCoro::Task<> save(bool oneTap);

    MivoState& state_;
    bool opened_ = false;
    ScreenBar* bar_;
    QVBoxLayout* column_;
    QLabel* oneTap_;
    QPushButton* openNow_;
    QLabel* kinds_;
    FormField* kind_;
    FormField* name_;
    FormField* sellerName_;
    FormField* sellerPhone_;
    FormField* sellerId_;
    FormField* note_;
    QProgressBar* busy_;
    QLabel* error_;
    QPushButton* save_;
};
