#pragma once

#include "app/ui/page.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class Hero;
class MivoState;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TileButton;

// Sells connectivity: SIM lines live on all four networks with data on the
// fastest, home 5G+ hotspots and fixed lines from every operator, each booked
// to the pay screen; and the coverage of the populated centres.
class LinkScreen : public Page {
    Q_OBJECT

public:
    explicit LinkScreen(MivoState& state, QWidget* parent = nullptr);

private:
    // Takes the store's city; a new city (or none known yet) picks the data network anew.
    void follow();
    void recheck();
    void refresh();
    void provision();
    void bookHotspot(const QString& id);
    void bookFiber(const QString& id);
    void book(const QString& title, double usd, const QString& detail);

    MivoState& state_;
    QString plan_ = QStringLiteral("m30");
    std::int64_t lines_ = 1;
    std::int64_t fiberCount_ = 1;
    std::int64_t hotspotCount_ = 1;
    QString city_;
    std::optional<QString> dataNet_;
    int reads_ = 0;

    Hero* hero_;
    QLabel* mobileHeading_;
    QLabel* status_;
    struct PaceTile {
        QLabel* name;
        QLabel* pace;
        QLabel* mark;
    };
    std::vector<PaceTile> paces_;
    QPushButton* recheck_;
    std::vector<std::pair<QPushButton*, QString>> planChips_;
    QLabel* planLine_;
    QLabel* block_;
    QPushButton* provision_;
    QLabel* hotspotHeading_;
    std::vector<TileButton*> hotspots_;
    QLabel* fiberHeading_;
    QLineEdit* search_;
    QLabel* fiberCountText_;
    std::vector<TileButton*> fibers_;
    QToolButton* coverage_;
    QWidget* towns_;
    std::vector<std::pair<QLabel*, QLabel*>> townTexts_;
};
