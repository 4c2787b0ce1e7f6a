#pragma once

#include <QScrollArea>
#include <QString>
#include <vector>

class MivoState;
class ServiceChip;

// The desk's horizontally scrolling row of service chips; "Food" is this desk.
class ServiceRow : public QScrollArea {
    Q_OBJECT

public:
    explicit ServiceRow(MivoState& state, QWidget* parent = nullptr);

private:
    void rebuild();

    struct Entry {
        ServiceChip* chip;
        QString km;
        QString en;
    };
    MivoState& state_;
    std::vector<Entry> chips_;
};
