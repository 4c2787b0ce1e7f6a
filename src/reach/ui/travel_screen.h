/*
 * Declares the ticket page: its chosen cities and seat count, the widgets that refresh fills, and
 * the record of what the rows were last built from.
 */
#pragma once

#include "app/ui/list_rebuild.h"
#include "app/ui/page.h"
#include "l10n/app_localizations.h"

#include <cstdint>
#include <tuple>

class CityMenu;
class MivoState;
class QLabel;
class QVBoxLayout;
struct Passage;

// Bus and air tickets between two provinces, for one seat or a whole group.
class TravelScreen : public Page {
    Q_OBJECT

public:
    explicit TravelScreen(MivoState& state, QWidget* parent = nullptr);

private:
    void refresh();
    void book(const Passage& passage);

    MivoState& state_;
    QString from_ = QStringLiteral("phnom_penh");
    QString to_ = QStringLiteral("siem_reap");
    std::int64_t seats_ = 1;
    QLabel* notice_;
    CityMenu* fromMenu_;
    CityMenu* toMenu_;
    QVBoxLayout* rows_;
    // The language, origin, destination and seat count at the last rebuild of the rows.
    BuiltFrom<std::tuple<LocaleCode, QString, QString, std::int64_t>> rowsFrom_;
};
