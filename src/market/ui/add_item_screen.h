#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>
#include <optional>

class FormField;
class MivoState;
class PhotoThumb;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class ScreenBar;

// Adds items to a shop: one with its Khmer description and price, or many at
// once from "name, price" lines, all with one photo. Closes itself once saved,
// else says what is missing next to it.
class AddItemScreen : public QWidget {
    Q_OBJECT

public:
    AddItemScreen(MivoState& state, QString businessId, QWidget* parent = nullptr);

private:
    QCoro::Task<> pickPhoto();
    void save();
    void refresh();

    MivoState& state_;
    QString businessId_;
    bool many_ = false;
    std::optional<QByteArray> photo_;
    std::optional<QString> error_;
    // The pasted line a sheet's error is about.
    int errorRow_ = 0;
    ScreenBar* bar_;
    QVBoxLayout* column_;
    QPushButton* one_;
    QPushButton* manyChip_;
    QPushButton* photoBox_;
    PhotoThumb* picture_;
    FormField* description_;
    FormField* price_;
    QWidget* bulk_;
    QLabel* bulkLabel_;
    QPlainTextEdit* lines_;
    QLabel* errorLine_;
    QPushButton* save_;
};
