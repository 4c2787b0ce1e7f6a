#pragma once

#include "home/catalog_load.h"
#include "market/catalog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <chrono>

class DeskHome;
class MivoState;
class QLineEdit;

// The services desk route: keeps the search text and the kitchen catalog's
// load, and shows them through DeskHome.
class HomeScreen : public QWidget {
    Q_OBJECT

public:
    explicit HomeScreen(MivoState& state, std::chrono::milliseconds loadDelay = Catalog::kLoadDelay,
                        QWidget* parent = nullptr);

    const CatalogLoad& load() const { return load_; }
    // Starts a new catalog load; a load still running is forgotten.
    void reload();

signals:
    void loadFinished();

private:
    static QCoro::Task<> _load(QPointer<HomeScreen> self, int generation,
                               std::chrono::milliseconds delay);
    void finishLoad(int generation, CatalogLoad load);
    QString query() const;

    MivoState& state_;
    std::chrono::milliseconds loadDelay_;
    QLineEdit* search_;
    DeskHome* desk_;
    CatalogLoad load_;
    int generation_ = 0;
};
