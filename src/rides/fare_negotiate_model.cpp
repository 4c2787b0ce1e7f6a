/*
 * Drives the bargaining panel for one fare key by reading the bargain from the shared store on
 * every call, with no cached copy. role() takes the local side from the store's driving flag, and
 * pending(), theirs() and mine() compare the open proposal's side with it. view() turns all of
 * this into panel lines, button keys and labels, and a hint. propose(), allow() and end() change
 * the store first and only then fire their callbacks, so listeners get the values as stored. Each
 * element key is a fixed prefix followed by the fare key.
 */
#include "rides/fare_negotiate_model.h"

#include "l10n/typed_digits.h"
#include "model/state.h"
#include "pay/money.h"

#include <cmath>

namespace {

// Exact match only; any other side text is shown as the customer.
bool isDriver(const QString& side) {
    return side == QLatin1String("driver");
}

// Both texts are UTF-8 literals, and `km` picks which one is decoded.
QString pickText(bool km, const char* kmText, const char* enText) {
    return QString::fromUtf8(km ? kmText : enText);
}

} // namespace

FareNegotiateModel::FareNegotiateModel(MivoState& store, QString fareKey, double appUsd)
    : store_(store)
    , fareKey_(std::move(fareKey))
    , appUsd_(appUsd) {}

// The driving flag is read on each call, so turning it on or off flips which proposals count as
// mine.
QString FareNegotiateModel::role() const {
    return store_.driving ? QStringLiteral("driver") : QStringLiteral("customer");
}

// Ended takes precedence over a pending bid, and any record that is neither ended nor pending
// counts as agreed.
FareStage FareNegotiateModel::stage() const {
    const auto ask = store_.askFor(fareKey_);
    if (!ask)
        return FareStage::none;
    if (ask->ended)
        return FareStage::ended;
    if (ask->pending)
        return FareStage::proposed;
    return FareStage::agreed;
}

// Gives nothing after the bargain ends, even if the record still holds a bid, so no answer buttons
// or hints are offered.
std::optional<FareBid> FareNegotiateModel::pending() const {
    const auto ask = store_.askFor(fareKey_);
    if (!ask || ask->ended)
        return std::nullopt;
    return ask->pending;
}

// Both theirs() and mine() are false when nothing is pending, and otherwise exactly one of them is
// true.
bool FareNegotiateModel::theirs() const {
    const auto p = pending();
    return p && p->side != role();
}

bool FareNegotiateModel::mine() const {
    const auto p = pending();
    return p && p->side == role();
}

// For example, prefix "fare_ask_" and fare key "o1" give "fare_ask_o1".
QString FareNegotiateModel::key(const char* prefix) const {
    return QString::fromLatin1(prefix) + fareKey_;
}

FarePanel FareNegotiateModel::view() const {
    const auto ask = store_.askFor(fareKey_);
    const auto p = pending();
    const bool km = store_.lang() == LocaleCode::km;
    auto sideWord = [km](const QString& side) {
        if (isDriver(side))
            return km ? QStringLiteral("អ្នកបើក") : QStringLiteral("Driver");
        return km ? QStringLiteral("អតិថិជន") : QStringLiteral("Customer");
    };

    FarePanel panel;
    if (ask) {
        // Every bid except the last is dimmed (i + 1 < size), so with three bids only the third is
        // drawn at full strength.
        for (size_t i = 0; i < ask->bids.size(); ++i) {
            const FareBid& b = ask->bids[i];
            panel.lines.push_back(
                PanelLine{QString(), sideWord(b.side) + QStringLiteral("  ") + moneyUsd(b.usd),
                          i + 1 < ask->bids.size(), false});
        }
        // The agreed amount gets the only emphasised line and, unlike the bid history, an element
        // key.
        if (ask->agreedUsd)
            panel.lines.push_back(
                PanelLine{key("fare_agreed_"),
                          (km ? QStringLiteral("តម្លៃព្រមព្រៀង") : QStringLiteral("Agreed price")) +
                              QStringLiteral("  ") + moneyUsd(*ask->agreedUsd),
                          false, true});
    }
    if (p)
        panel.lines.push_back(PanelLine{
            key("fare_ask_"),
            km ? sideWord(p->side) + QStringLiteral(" ស្នើ ") + moneyUsd(p->usd) +
                     QStringLiteral("។ តម្លៃកម្មវិធីនៅអនុវត្តរហូតដល់ម្ខាងទៀតយល់ព្រម។")
               : sideWord(p->side) + QStringLiteral(" proposes ") + moneyUsd(p->usd) +
                     QStringLiteral(". The app price applies until the other side allows it."),
            false, false});
    // Without an agreed amount, the ended line falls back to the record's app price.
    if (ask && ask->ended) {
        const QString amount = moneyUsd(ask->agreedUsd.value_or(ask->appUsd));
        panel.lines.push_back(PanelLine{
            key("fare_ended_"),
            km ? QStringLiteral("ការតថ្លៃបានបញ្ចប់។ អនុវត្ត ") + amount + QStringLiteral("។")
               : QStringLiteral("Bargaining ended. ") + amount + QStringLiteral(" applies."),
            false, false});
    }

    // While the other side's offer is open, Propose becomes Counter and the Allow button appears.
    const bool counter = theirs();
    panel.fieldKey = key("fare_field_");
    panel.fieldLabel = km ? QStringLiteral("តម្លៃ") + sideWord(role())
                          : sideWord(role()) + QStringLiteral(" price");
    panel.proposeKey = key("fare_propose_");
    panel.proposeLabel =
        counter ? pickText(km, "តថ្លៃវិញ", "Counter") : pickText(km, "ស្នើ", "Propose");
    if (counter) {
        panel.allowKey = key("fare_allow_");
        panel.allowLabel = pickText(km, "យល់ព្រមតម្លៃនេះ", "Allow this price");
    }
    // End is offered only while a record exists and has not ended.
    if (ask && !ask->ended) {
        panel.endKey = key("fare_end_");
        panel.endLabel = pickText(km, "បញ្ចប់ការតថ្លៃ", "End bargaining");
    }
    // A proposal of our own takes precedence over a counter; when neither applies, the hint stays
    // empty.
    if (mine())
        panel.hint =
            pickText(km, "អ្នកជិះមិនទាន់យល់ព្រមតម្លៃនេះ។ តម្លៃកម្មវិធីនៅតែប្រើ។",
                     "The rider has not allowed this price yet. The app price still applies.");
    else if (counter)
        panel.hint = pickText(km, "ការស្នើរបស់ម្ខាងទៀត។ យល់ព្រម តថ្លៃវិញ ឬបញ្ចប់។",
                              "Their offer. Allow it, counter, or end the bargain.");
    return panel;
}

bool FareNegotiateModel::propose(const QString& fieldText) {
    // The field is read with typedAmount; an unreadable amount returns false and leaves the store
    // untouched.
    const auto usd = typedAmount(fieldText);
    // An amount under half a cent would be stored as a bid of $0.00.
    if (!usd || !MivoState::_priced(*usd))
        return false;
    // The side is taken once, so the store and the callback record the same side.
    const QString side = role();
    store_.proposeFare(fareKey_, side, appUsd_, *usd);
    // The other side must hear the amount as stored here, rounded to cents, or
    // the two devices could agree on different prices.
    const auto stored = pending();
    if (onPropose && stored)
        onPropose(stored->usd, side);
    return true;
}

void FareNegotiateModel::allow() {
    // The pending bid is read before the store changes because the callback needs the amount that
    // was allowed; with nothing pending, neither the store nor onAllow is touched.
    const auto p = pending();
    if (!p)
        return;
    store_.allowFare(fareKey_);
    if (onAllow)
        onAllow(p->usd);
}

void FareNegotiateModel::end() {
    // Runs even without a record: the store ignores an unknown key, but onEnd still fires.
    store_.endFare(fareKey_);
    if (onEnd)
        onEnd();
}
