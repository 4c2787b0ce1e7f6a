#pragma once

#include <QWidget>
#include <functional>

class MivoState;
class QComboBox;
class QLabel;

// The drop-off picker: the market's cities in table order, named in the
// store's language, with the caption "Drop off" under it.
class Dropoff : public QWidget {
    Q_OBJECT

public:
    Dropoff(MivoState& state, const QString& cityId, std::function<void(const QString&)> onChange,
            QWidget* parent = nullptr);

    // Shows another chosen city without calling the change action.
    void setCity(const QString& cityId);
    QComboBox* combo() const { return combo_; }

private:
    void refresh();

    MivoState& state_;
    QString cityId_;
    QComboBox* combo_;
    QLabel* caption_;
    std::function<void(const QString&)> onChange_;
};
