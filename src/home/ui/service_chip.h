#pragma once

#include <QPushButton>
#include <functional>

// A rounded, bold label in the service row; the selected one is red.
class ServiceChip : public QPushButton {
    Q_OBJECT

public:
    ServiceChip(const QString& label, std::function<void()> action, bool selected,
                QWidget* parent = nullptr);

    bool selected() const { return selected_; }
    void setLabel(const QString& label);

private:
    bool selected_;
};
