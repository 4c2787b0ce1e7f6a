/*
 * App-state methods that add items to a business one at a time or in bulk, list a business's live
 * items, check ownership, and take an item down with a report. New items get "item_" ids that are
 * free among all existing items. Every change ends with notifyListeners, and failures come back as
 * codes, with none on success.
 */
#include "model/free_ids.h"
#include "model/state.h"
#include "rides/cambodia_rules.h"

#include <algorithm>

namespace {

// Includes removed items, so a taken-down item's id is never handed out again.
QStringList itemIds(const std::vector<ShopItem>& items) {
    QStringList ids;
    for (const ShopItem& i : items)
        ids.append(i.id);
    return ids;
}

ShopItem newItem(const QString& id, const QString& businessId, const QString& description,
                 double usd, const QByteArray& photo) {
    ShopItem item;
    item.id = id;
    item.businessId = businessId;
    item.description = description;
    item.usd = usd;
    item.photo = photo;
    return item;
}

} // namespace

std::optional<QString> MivoState::addItem(const QString& businessId, const QString& description,
                                          const QByteArray& photo, double usd) {
    const auto price = _priced(usd);
    const QString text = description.trimmed();
    // The description is trimmed first. Empty text, a price that _priced rejects or a missing
    // photo gives item_invalid, and the Khmer text check runs only after that.
    if (text.isEmpty() || !price || photo.isEmpty())
        return QStringLiteral("item_invalid");
    if (const auto khmer = CambodiaRules::checkItemText(text))
        return khmer;
    items.push_back(
        newItem(_freeId(QStringLiteral("item_"), itemIds(items)), businessId, text, *price, photo));
    notifyListeners();
    return std::nullopt;
}

std::optional<QString> MivoState::addItems(const QString& businessId, const QByteArray& photo,
                                           const std::vector<BulkRow>& rows) {
    if (rows.empty() || photo.isEmpty())
        return QStringLiteral("item_invalid");
    // All or nothing: every row is checked before any is added. With three rows where the third is
    // blank, nothing is added and item_invalid comes back.
    std::vector<BulkRow> checked;
    for (const BulkRow& row : rows) {
        const auto price = _priced(row.usd);
        const QString name = row.name.trimmed();
        if (!price || name.isEmpty())
            return QStringLiteral("item_invalid");
        if (const auto khmer = CambodiaRules::checkItemText(name))
            return khmer;
        checked.push_back(BulkRow{name, *price});
    }
    // FreeIds hands each row its own id in one batch, starting from the same list of existing ids.
    FreeIds ids(QStringLiteral("item_"), itemIds(items));
    for (const BulkRow& row : checked)
        items.push_back(newItem(ids.take(), businessId, row.name, row.usd, photo));
    notifyListeners();
    return std::nullopt;
}

// Taken-down items are left out.
std::vector<ShopItem> MivoState::itemsFor(const QString& businessId) const {
    std::vector<ShopItem> out;
    for (const ShopItem& i : items)
        if (i.businessId == businessId && !i.removed)
            out.push_back(i);
    return out;
}

// Uses the same matching rule as hoursFor: the local id, or a non-empty serviceId.
bool MivoState::owns(const QString& businessId) const {
    // A published business is also known by its market id, its room's name.
    for (const BusinessListing& b : businesses)
        if (b.id == businessId || (!b.serviceId.isEmpty() && b.serviceId == businessId))
            return true;
    return false;
}

void MivoState::takeDownItem(const QString& itemId) {
    auto it =
        std::find_if(items.begin(), items.end(), [&](const ShopItem& i) { return i.id == itemId; });
    // A missing item or one already taken down changes nothing, so no second report is filed.
    if (it == items.end() || it->removed)
        return;
    *it = it->takeDown();

    // The report gets an "r_" id that is free among existing reports, and it records the takedown
    // of this item as a removed listing.
    QStringList reportIds;
    for (const PlatformReport& r : reports)
        reportIds.append(r.id);
    PlatformReport report;
    report.id = _freeId(QStringLiteral("r_"), reportIds);
    report.kind = QStringLiteral("takedown");
    report.category = QStringLiteral("listing");
    report.subjectId = itemId;
    report.status = QStringLiteral("removed");
    reports.push_back(report);
    notifyListeners();
}
