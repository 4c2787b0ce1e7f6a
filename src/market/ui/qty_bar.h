#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class MivoState;
class QLabel;
class QLineEdit;
class QPushButton;

// A quantity input: preset chips up to the maximum and a field; the quantity is
// always within 1 … maximum. Khmer digits read as digits.
class QtyBar : public QWidget {
    Q_OBJECT

public:
    QtyBar(MivoState& state, std::int64_t maximum, std::function<void(std::int64_t)> onChange,
           QWidget* parent = nullptr);

    std::int64_t quantity() const { return quantity_; }
    // Applies a value as a preset chip does.
    void choose(std::int64_t n) { apply(n, true); }

private:
    void apply(std::int64_t n, bool fromChip);
    void typed(const QString& text);
    void refresh();

    MivoState& state_;
    std::int64_t maximum_;
    std::function<void(std::int64_t)> onChange_;
    std::int64_t quantity_ = 1;
    std::vector<std::pair<QPushButton*, std::int64_t>> chips_;
    QLabel* label_;
    QLineEdit* field_;
};
