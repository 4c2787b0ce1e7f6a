/*
 * Gives the text for the listing and item forms' failure codes and the names of sale kinds, in
 * Khmer or English. say picks the Khmer literal only when the localisation's code is km. The
 * shared helpers keep messages used by several forms word for word the same. Each error function
 * tests only the codes it knows and falls back to a general prompt for any other code, including
 * an empty one.
 */
#include "market/listing_words.h"

namespace {

// Both literals are read as UTF-8; only the locale code decides which one is shown.
QString say(const AppLocalizations& l, const char* km, const char* en) {
    return l.code() == LocaleCode::km ? QString::fromUtf8(km) : QString::fromUtf8(en);
}

QString ownerRequired(const AppLocalizations& l) {
    return say(l, "បញ្ជាក់ថាអ្នកជាម្ចាស់យាន។", "Confirm that you own the vehicle.");
}

QString sellerKyc(const AppLocalizations& l) {
    return say(l, "បញ្ចូលឈ្មោះ ទូរស័ព្ទ និងលេខអត្តសញ្ញាណអ្នកលក់។",
               "Enter the seller name, phone, and ID number.");
}

QString itemKhmer(const AppLocalizations& l) {
    return say(l, "ព័ត៌មានទំនិញត្រូវមានអក្សរខ្មែរ។", "Product information must include Khmer.");
}

} // namespace

// "sale_invalid" and any unknown code fall through to the last, general prompt.
QString ListingWords::_saleError(const AppLocalizations& l, const QString& code) {
    if (code == QLatin1String("sale_kind"))
        return say(l, "ជ្រើសម៉ូតូ ឡាន ទូកទូក ឬរ៉ឺម៉ក។", "Choose a motorcycle, car, tuk-tuk, or remorque.");
    if (code == QLatin1String("owner_required"))
        return ownerRequired(l);
    if (code == QLatin1String("seller_kyc"))
        return sellerKyc(l);
    if (code == QLatin1String("item_khmer"))
        return itemKhmer(l);
    if (code == QLatin1String("sale_price"))
        return say(l, "បញ្ចូលតម្លៃជាដុល្លារ ដូចជា 900 ឬ $12,000។",
                   "Enter a price in dollars, such as 900 or $12,000.");
    return say(l, "បញ្ចូលឈ្មោះយាន និងតម្លៃ។", "Name the vehicle and enter a price.");
}

// Only "owner_required" has its own text; "vehicle_invalid" and anything else get the kind prompt.
QString ListingWords::_vehicleError(const AppLocalizations& l, const QString& code) {
    if (code == QLatin1String("owner_required"))
        return ownerRequired(l);
    return say(l, "បញ្ចូលប្រភេទយាន។", "Enter a vehicle kind.");
}

QString ListingWords::_businessError(const AppLocalizations& l, const QString& code) {
    if (code == QLatin1String("seller_kyc"))
        return sellerKyc(l);
    return say(l, "បញ្ចូលប្រភេទ និងឈ្មោះ។", "Enter a kind and a name.");
}

QString ListingWords::_itemError(const AppLocalizations& l, const QString& code) {
    if (code == QLatin1String("item_khmer"))
        return itemKhmer(l);
    return say(l, "បន្ថែមរូប ការពិពណ៌នាខ្លី និងតម្លៃ។", "Add a photo, a short description, and a price.");
}

// Any other code is treated as a single-item failure and the row is not mentioned. For
// "item_comma" with row 3, the English text reads "Row 3: write the price with a point, ...".
QString ListingWords::_bulkError(const AppLocalizations& l, const QString& code, int row) {
    if (code != QLatin1String("item_comma"))
        return _itemError(l, code);
    return say(l, "ជួរទី ", "Row ") + QString::number(row) +
           say(l, "៖ សរសេរតម្លៃដោយប្រើចំណុច ដូចជា 4.50 ហើយបំបែកឈ្មោះនិងតម្លៃដោយ \",\" ឬ \"|\"។",
               ": write the price with a point, like 4.50, and put \",\" or \"|\" between the "
               "name and the price.");
}

// A kind outside these four is returned unchanged and untranslated.
QString ListingWords::_kindLabel(const AppLocalizations& l, const QString& kind) {
    if (kind == QLatin1String("motorcycle"))
        return say(l, "ម៉ូតូ", "Motorcycle");
    if (kind == QLatin1String("car"))
        return say(l, "ឡាន", "Car");
    if (kind == QLatin1String("tuktuk"))
        return say(l, "ទូកទូក", "Tuk-tuk");
    if (kind == QLatin1String("remorque"))
        return say(l, "រ៉ឺម៉ក", "Remorque");
    return kind;
}
