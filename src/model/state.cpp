/*
 * Holds MivoState's persistence, snapshot, sign-out, language and device-key operations.
 * notifyListeners emits changed and schedules one debounced save through a single-shot timer. save
 * hands a copied SnapshotView to a SnapshotWriter that is created on first use, and dispose
 * flushes a waiting save and waits for the writer. apply reads a snapshot tree key by key and
 * checks each value against allowed values or ranges. restore reads the vault, then marks the
 * store ready, notifies, and starts the rate-card and trust refreshes.
 */
#include "model/state.h"

#include "identity/auth_api.h"
#include "identity/endpoints.h"
#include "market/market_config.h"
#include "model/json_read.h"
#include "model/shared_photos.h"
#include "model/snapshot_encoder.h"
#include "model/snapshot_read.h"
#include "rides/partner_trust.h"
#include "rides/rate_card.h"

#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

using namespace jread;

namespace {

// The snapshot's text form: absent or null reads as "".
QString textOf(const Json& object, const char* key) {
    return textForm(member(object, key));
}

// Fills a list only from an array; elements that do not read are skipped.
template <typename R> void fillList(const Json& object, const char* key, std::vector<R>& target) {
    // As with the fast reader, a missing or non-array key leaves the list unchanged, while any
    // array replaces it, even an empty one.
    const Json* value = member(object, key);
    if (!value || !value->is_array())
        return;
    target.clear();
    for (const Json& element : *value)
        if (auto record = R::fromJson(element))
            target.push_back(std::move(*record));
}

// A record under key, or none.
template <typename R> std::optional<R> recordAt(const Json& object, const char* key) {
    // An absent key gives none, so a field assigned from this is cleared; lists, by contrast, keep
    // their old value.
    const Json* value = member(object, key);
    return value ? R::fromJson(*value) : std::nullopt;
}

} // namespace

MivoState::MivoState(PrefsVault v, QObject* parent)
    : QObject(parent)
    , vault(std::move(v)) {}

MivoState::~MivoState() {
    dispose();
}

// "g" followed by the microseconds since the epoch in hex. Once 16^6 microseconds have passed, the
// hex part has at least 7 digits, so the id meets apply's minimum of 8 characters.
QString MivoState::freshGuestId() {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return QStringLiteral("g") + QString::number(qulonglong(micros), 16);
}

std::optional<double> MivoState::_priced(double x) {
    return jread::priced(x);
}

// --- save policy -----------------------------------------------------------------

void MivoState::notifyListeners() {
    emit changed();
    // changed is emitted even while applying or after dispose; only the scheduling of a save is
    // skipped.
    if (applying || disposed_)
        return;
    if (!saveTimer_) {
        saveTimer_ = new QTimer(this);
        saveTimer_->setSingleShot(true);
        connect(saveTimer_, &QTimer::timeout, this, &MivoState::save);
    }
    // The burst clock restarts only when no save is waiting, that is, on a burst's first change.
    // With the defaults of 300 and 2000 ms, a change at 1900 ms into a burst waits min(300, 100) =
    // 100 ms. Past 2000 ms the wait is 0 and the timer fires at once.
    if (!saveTimer_->isActive())
        burst_.start();
    const qint64 left = std::max<qint64>(0, saveLongestWaitMs - burst_.elapsed());
    saveTimer_->start(int(std::min<qint64>(saveDelayMs, left)));
}

void MivoState::save() {
    // Stopping the timer means a direct call (from signOut or flushSave) is not followed by a
    // second save when the timer fires.
    if (saveTimer_)
        saveTimer_->stop();
    try {
        // Only the view is taken here, on the UI thread; building the text
        // and writing it happen on the writer's thread.
        if (!writer_)
            writer_ = std::make_unique<SnapshotWriter>(vault);
        // The writer and its thread exist only from the first save onward.
        writer_->write(view());
    } catch (...) {
        // A failed save is dropped; the next notification schedules another.
    }
    emit saved();
}

void MivoState::waitForWrites() {
    if (writer_)
        writer_->flush();
}

void MivoState::flushSave() {
    // Saves only when a save is waiting, and never in the middle of applying a snapshot.
    if (savePending() && !applying)
        save();
}

void MivoState::dispose() {
    if (disposed_)
        return;
    // The order matters: the waiting save is handed over, then the writes finish, then later
    // notifications stop scheduling saves. A second call does nothing.
    flushSave();
    waitForWrites();
    disposed_ = true;
}

// --- snapshot ----------------------------------------------------------------------

SnapshotView MivoState::view() const {
    // The rate card is taken from RateCard::active() rather than from a field of the store.
    return SnapshotView{RateCard::active(),
                        locale,
                        cityId,
                        railId,
                        radiusKm,
                        chatRadiusKm,
                        chatFace,
                        guestId,
                        note,
                        tipUsd,
                        booking,
                        qty,
                        session,
                        keySeed,
                        keyName,
                        businesses,
                        items,
                        messages,
                        replySamples,
                        vehicles,
                        sales,
                        driver,
                        fareAsks,
                        suspendedPartnerIds,
                        reports,
                        driving,
                        driveNote,
                        phoneContacts,
                        phoneLog};
}

Json MivoState::toJson() const {
    return snapshotJson(view());
}

// Values that fail their checks leave most fields unchanged. note, tipUsd, booking, session,
// keyName, driver, driving and driveNote are always assigned, so when their key is absent they
// become empty, 0, none or false.
void MivoState::apply(const Json& s) {
    const MarketConfig& market = MarketConfig::cambodia();

    if (const Json* card = member(s, "rateCard"))
        if (auto parsed = RateCard::fromJson(*card))
            RateCard::adopt(*parsed);

    if (const QString l = textOf(s, "locale"); AppLocalizations::supports(l))
        locale = l;
    if (const QString c = textOf(s, "cityId"); market.hasCity(c))
        cityId = c;
    if (const QString r = textOf(s, "railId"); market.hasRail(r))
        railId = r;

    // NaN is skipped because clamping would keep it as NaN. Other values are clamped, so 0.5
    // becomes 1 and 500 becomes 101.
    for (auto [key, field] : {std::pair{"radiusKm", &radiusKm}, {"chatRadiusKm", &chatRadiusKm}})
        if (auto n = number(s, key); n && !std::isnan(*n))
            *field = std::clamp(*n, 1.0, 101.0);

    if (const QString f = textOf(s, "chatFace");
        f == QLatin1String("anon") || f == QLatin1String("name") || f == QLatin1String("hide"))
        chatFace = f;

    // Anchored at the very end: "$" alone would also accept a trailing line feed.
    static const QRegularExpression guestPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{8,40}")));
    if (const QString g = textOf(s, "guestId"); guestPattern.match(g).hasMatch())
        guestId = g;

    note = textOf(s, "note");

    const auto tip = number(s, "tipUsd");
    // _priced gives none unless the amount rounds to more than 0 cents, so a tip of 0.004 or a
    // negative tip becomes 0.
    tipUsd = tip ? _priced(*tip).value_or(0) : 0;

    booking = recordAt<Booking>(s, "booking");

    // The map is replaced only when qty is an object. Entries that are not numbers or are below 1
    // are dropped, and counts are capped at the int maximum.
    if (const Json* q = member(s, "qty"); q && q->is_object()) {
        qty.clear();
        // A fraction of one dish is no count: kept as 0 it would be saved as 0
        // and dropped at the next start.
        for (auto it = q->begin(); it != q->end(); ++it)
            if (it->is_number() && it->get<double>() >= 1)
                qty.set(toQ(it.key()),
                        int(std::min<std::int64_t>(wholePart(it->get<double>()),
                                                   std::numeric_limits<int>::max())));
    }

    session = recordAt<Session>(s, "session");

    if (const QString seedText = textOf(s, "keySeed"); !seedText.isEmpty())
        if (auto seed = decodeKey(seedText); seed && seed->size() == 32) {
            keySeed = *seed;
            deviceKeyCache.reset();
        }

    keyName = normalizeKeyName(textOf(s, "keyName"));

    fillList(s, "businesses", businesses);
    // readItems relinks the photos that the snapshot wrote as references to earlier items.
    if (const Json* list = member(s, "items"); list && list->is_array())
        items = readItems(*list);
    fillList(s, "messages", messages);
    // Reset every time, since messages may have just been replaced.
    talkIndex.reset();

    // Entries that are not arrays and elements that are not numbers are skipped; each sample is
    // clamped to the int range.
    if (const Json* r = member(s, "replySamples"); r && r->is_object()) {
        replySamples.clear();
        for (auto it = r->begin(); it != r->end(); ++it) {
            if (!it->is_array())
                continue;
            std::vector<int> list;
            for (const Json& e : *it)
                if (e.is_number())
                    list.push_back(int(std::clamp<std::int64_t>(wholePart(e.get<double>()),
                                                                std::numeric_limits<int>::min(),
                                                                std::numeric_limits<int>::max())));
            replySamples.set(toQ(it.key()), std::move(list));
        }
    }

    fillList(s, "vehicles", vehicles);
    fillList(s, "sales", sales);

    driver = recordAt<DriverProfile>(s, "driver");

    if (const Json* a = member(s, "fareAsks"); a && a->is_object()) {
        fareAsks.clear();
        for (auto it = a->begin(); it != a->end(); ++it)
            if (auto ask = FareAsk::fromJson(it.value()))
                fareAsks.set(toQ(it.key()), std::move(*ask));
    }

    if (const Json* ids = member(s, "suspendedPartnerIds"); ids && ids->is_array()) {
        suspendedPartnerIds.clear();
        // Each element's text form is used, so a numeric id becomes its text and a null becomes
        // "".
        for (const Json& id : *ids)
            suspendedPartnerIds.set(textForm(&id), true);
    }

    fillList(s, "reports", reports);

    driving = exactlyTrue(s, "driving");
    driveNote = textOf(s, "driveNote");

    fillList(s, "phoneContacts", phoneContacts);
    fillList(s, "phoneLog", phoneLog);

    // Runs after booking and driver have been restored, since the ride partner depends on the
    // booking.
    syncRideMatch();
}

void MivoState::applySnapshotText(const std::optional<QString>& text) {
    // An empty text is treated like no snapshot at all.
    if (text && !text->isEmpty())
        applySnapshotUtf8(*this, text->toUtf8());
    else
        applySnapshot(*this, std::nullopt);
}

void MivoState::restore() {
    // Whether or not a snapshot was found, ready is set. The notification that follows schedules a
    // save, because applying is false again by then.
    restoreSnapshot(*this);
    ready = true;
    notifyListeners();
    _refreshRateCard();
    PartnerTrust::refreshTrust(*this);
}

// --- sign-out ------------------------------------------------------------------------

void MivoState::signOut() {
    // The token is read before the session is dropped, because the logout call needs it.
    const QString token = session && session->token ? *session->token : QString();
    session.reset();
    businesses.clear();
    items.clear();
    messages.clear();
    replySamples.clear();
    vehicles.clear();
    sales.clear();
    driver.reset();
    fareAsks.clear();
    partner.reset();
    suspendedPartnerIds.clear();
    reports.clear();
    driving = false;
    driveNote.clear();
    codeSent = false;
    devCode.reset();
    signInError.reset();
    clearCart();
    notifyListeners();
    // Hands over the signed-out state at once; save also stops the timer that notifyListeners just
    // started.
    save();
    if (!token.isEmpty()) {
        // The coroutine takes the client and token by value so they outlive signOut. It is not
        // awaited, and its failure is ignored.
        [](AuthApi service, QString t) -> QCoro::Task<> {
            try {
                co_await service.post(QString::fromLatin1(Endpoint::logout), Json::object(), t);
            } catch (...) {
                // The session is gone locally either way.
            }
        }(api, token);
    }
}

// --- language ------------------------------------------------------------------------

LocaleCode MivoState::lang() const {
    // Any locale other than "km" reads as English.
    return locale == QLatin1String("km") ? LocaleCode::km : LocaleCode::en;
}

void MivoState::toggleLocale() {
    // Any locale other than "km" toggles to "km".
    locale = locale == QLatin1String("km") ? QStringLiteral("en") : QStringLiteral("km");
    notifyListeners();
}

// --- device key ----------------------------------------------------------------------

DeviceKey MivoState::_deviceKey() {
    // Uses the cached key first, then one derived from keySeed, and generates a new key only as a
    // last resort. The seed is written back but nothing is notified, so it reaches disk with a
    // later save.
    if (deviceKeyCache)
        return *deviceKeyCache;
    std::optional<DeviceKey> key = keySeed ? DeviceKey::fromSeed(*keySeed) : std::nullopt;
    if (!key)
        key = DeviceKey::generate();
    deviceKeyCache = key;
    keySeed = key->seed;
    return *key;
}
