#pragma once

#include <QScrollArea>
#include <QString>
#include <vector>

class Door;
class MivoState;

// The desk's 118-high strip of six doors into the bigger services.
class SuperRail : public QScrollArea {
    Q_OBJECT

public:
    explicit SuperRail(MivoState& state, QWidget* parent = nullptr);

private:
    void rebuild();

    struct Entry {
        Door* door;
        QString km;
        QString en;
    };
    MivoState& state_;
    std::vector<Entry> doors_;
};
