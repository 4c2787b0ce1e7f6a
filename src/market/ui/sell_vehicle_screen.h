#pragma once

#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class FormField;
class MivoState;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ScreenBar;

// Offers a motorcycle, car, tuk-tuk or remorque for sale at a listed price;
// closes itself once the sale is listed, else says what is missing next to it.
class SellVehicleScreen : public QWidget {
    Q_OBJECT

public:
    explicit SellVehicleScreen(MivoState& state, QWidget* parent = nullptr);

private:
    void save();
    void refresh();

    MivoState& state_;
    QString kind_ = QStringLiteral("motorcycle");
    std::optional<QString> error_;
    ScreenBar* bar_;
    QVBoxLayout* column_;
    QLabel* notice_;
    std::vector<std::pair<QPushButton*, QString>> kinds_;
    QPushButton* example_;
    FormField* title_;
    FormField* note_;
    FormField* price_;
    FormField* sellerName_;
    FormField* sellerPhone_;
    FormField* sellerId_;
    QCheckBox* owner_;
    QLabel* errorLine_;
    QPushButton* save_;
};
