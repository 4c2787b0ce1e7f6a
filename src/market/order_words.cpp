/*
 * Turns an order's status, or the code of a refused order, into Khmer or English text; the status
 * words match the OrderStatus constants.
 */
#include "market/order_words.h"

namespace {

// Only LocaleCode::km gets Khmer; every other locale gets English. Both literals are read as
// UTF-8.
QString say(LocaleCode lang, const char* km, const char* en) {
    return lang == LocaleCode::km ? QString::fromUtf8(km) : QString::fromUtf8(en);
}

} // namespace

QString OrderWords::status(LocaleCode lang, const QString& status) {
    if (status == QLatin1String("new"))
        return say(lang, "ការកម្មង់ថ្មី កំពុងរង់ចាំអ្នកលក់", "New, waiting for the seller");
    if (status == QLatin1String("accepted"))
        return say(lang, "អ្នកលក់បានទទួល", "Accepted by the seller");
    if (status == QLatin1String("ready"))
        return say(lang, "រួចរាល់", "Ready");
    if (status == QLatin1String("delivered"))
        return say(lang, "បានប្រគល់", "Delivered");
    if (status == QLatin1String("refused"))
        return say(lang, "អ្នកលក់បានបដិសេធ", "Refused by the seller");
    // An unknown status is shown as it stands rather than left blank.
    return status;
}

QString OrderWords::refusal(LocaleCode lang, const QString& code) {
    if (code == QLatin1String("price_changed"))
        return say(lang, "អ្នកលក់បានប្តូរតម្លៃ។ មិនទាន់បានកម្មង់ទេ។ បើកហាងម្តងទៀតដើម្បីមើលតម្លៃថ្មី។",
                   "The seller changed the price. Nothing was ordered: open the shop again to "
                   "see the new price.");
    // All three "gone" codes share one message.
    if (code == QLatin1String("item_gone") || code == QLatin1String("listing_gone") ||
        code == QLatin1String("shop_gone"))
        return say(lang, "របស់នេះមិនលក់ទៀតទេ។ មិនទាន់បានកម្មង់ទេ។",
                   "This is no longer for sale. Nothing was ordered.");
    if (code == QLatin1String("own_listing"))
        return say(lang, "នេះជាការលក់របស់អ្នកផ្ទាល់។", "This is your own listing.");
    // Both codes that mean a missing session give the same sign-in message.
    if (code == QLatin1String("sign_in") || code == QLatin1String("unauthorized"))
        return say(lang, "ចូលគណនីសិន ដើម្បីកម្មង់ពីអ្នកលក់នៅលើ Mivo។",
                   "Sign in to order from a seller on Mivo.");
    // Every other code, "failed" included, falls to a general message asking the user to try
    // again.
    return say(lang, "ការកម្មង់មិនទាន់ដល់អ្នកលក់ទេ។ សូមព្យាយាមម្តងទៀត។",
               "The order did not reach the seller. Try again.");
}
