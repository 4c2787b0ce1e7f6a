#pragma once

#include "home/catalog_load.h"

#include <QWidget>
#include <functional>

class MivoState;
class QVBoxLayout;

// The desk's kitchens: loading, the retry box after a failed load, or the
// kitchens within the radius that match the query ("Nothing matches" when
// none does).
class KitchenList : public QWidget {
    Q_OBJECT

public:
    KitchenList(MivoState& state, std::function<void()> onReload, QWidget* parent = nullptr);

    void refresh(const CatalogLoad& load, const QString& query);

private:
    QWidget* notice(QWidget* parent, const char* id, QIcon icon, const QString& text);

    MivoState& state_;
    std::function<void()> onReload_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};
