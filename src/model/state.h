#pragma once

#include "app/prefs_vault.h"
#include "identity/auth_api.h"
#include "identity/device_key.h"
#include "identity/face_gate.h"
#include "identity/fido2_passkey_client.h"
#include "l10n/app_localizations.h"
#include "market/bulk_row.h"
#include "market/kitchen.h"
#include "market/market_config.h"
#include "model/insertion_map.h"
#include "model/json_text.h"
#include "model/records.h"
#include "model/snapshot_view.h"
#include "model/snapshot_writer.h"
#include "pay/payment_rail.h"
#include "rides/ride_partner.h"
#include "rides/trip_fix.h"
#include "rides/trip_quote.h"
#include "talk/talk_index.h"
#include "talk/talk_line.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The one store of everything the app knows. Screens read its fields and change
// them only through its operations; every operation that changes something ends
// with notifyListeners(), which tells the listeners (the `changed` signal, in
// order of connection) and schedules one snapshot write after a burst of
// changes.
class MivoState : public QObject {
    Q_OBJECT

public:
    explicit MivoState(PrefsVault vault = PrefsVault(QStringLiteral("mivo.state")),
                       QObject* parent = nullptr);
    ~MivoState() override;

    // --- lifecycle and persistence --------------------------------------------
    void restore();
    void notifyListeners();
    void save();
    void flushSave();
    // Blocks until every save so far is on disk.
    void waitForWrites();
    void dispose();
    void signOut();
    bool savePending() const { return saveTimer_ && saveTimer_->isActive(); }

    // The snapshot: 30 keys in their fixed order.
    Json toJson() const;
    // What the snapshot saves, as copies that share the store's data.
    SnapshotView view() const;
    // Applies a snapshot object key by key with the restore checks.
    void apply(const Json& snapshot);
    // Restore's reading steps on a snapshot text: a text that is not a JSON
    // object leaves the defaults; then the device key is made sure of.
    void applySnapshotText(const std::optional<QString>& text);

    // Rounds dollars to whole cents; none unless the result is above 0.
    static std::optional<double> _priced(double x);
    static QString freshGuestId();

    // --- language ---------------------------------------------------------------
    LocaleCode lang() const;
    void toggleLocale();
    const QString& pick(const QString& km, const QString& en) const {
        return ::pick(lang(), km, en);
    }

    // --- device key -------------------------------------------------------------
    // The store's key, created on first need; no notification.
    DeviceKey _deviceKey();

    // --- rides: pricing, geography, bargaining, matching --------------------------
    // Adopts the service's card when its id differs from the active one.
    QCoro::Task<> _refreshRateCard();

    // Within radiusKm of here (the default position without a fix); a radius
    // of 101 covers the whole country.
    bool covers(double lat, double lng) const;
    // Clamped to 1..101; changes under 0.01 km are ignored.
    void setRadius(double r);
    const City& city() const;
    // The only way the position `fix` is set: the chosen city's centre.
    void deliverToCity(const QString& id);

    std::optional<FareAsk> askFor(const QString& key) const;
    // Ignores an amount that is not finite and above 0; rounds it to cents.
    void proposeFare(const QString& key, const QString& side, double appUsd, double usd);
    // Only a pending proposal of an open bargain can be allowed.
    void allowFare(const QString& key);
    void endFare(const QString& key);

    void setBooking(const std::optional<Booking>& b);
    void setNote(const QString& text);
    // "MIVO", MMddHHmmss in UTC, then 8 random hex digits: 22 characters.
    static QString newOrderId(const QDateTime& now = QDateTime::currentDateTimeUtc());
    static QString _freeId(const QString& prefix, const QStringList& ids);
    // Attaches the partner for a ride booking; does not notify.
    void syncRideMatch();

    // --- identity: sign-in --------------------------------------------------------
    // Runs one sign-in flow by method ("face", "passkey", "key", "email",
    // "whatsapp" or "phone", else a provider name). Never raises: the outcome is
    // `session` or `signInError`.
    QCoro::Task<> signIn(QString handle, QString method, std::optional<QString> code = {},
                         std::optional<QString> name = {}, std::optional<QString> password = {},
                         bool registering = false);
    QCoro::Task<> _liveSignIn(QString handle, QString method, std::optional<QString> code,
                              std::optional<QString> name, std::optional<QString> password,
                              bool registering);
    QCoro::Task<> _emailSignIn(QString email, QString password, QString name, bool registering);
    QCoro::Task<> _whatsappSignIn(QString phone, QString code);
    QCoro::Task<> _keySignIn(QString name);
    QCoro::Task<> _faceThen(QString name);
    QCoro::Task<> _passkeySignIn(QString name);
    QCoro::Task<> _passkeyRegister(QString name);
    QCoro::Task<> _providerSignIn(QString provider);
    // Reads a session answer into `session`; raises "failed" without a user object.
    void _takeSession(const Json& answer);

    // The service client of the sign-in flows and the sign-out call.
    AuthApi api;
    // Local face confirmation and passkey ceremonies; tests put fakes here.
    std::unique_ptr<PlatformFaceGate> faceGate = std::make_unique<DesktopFaceGate>();
    std::unique_ptr<PlatformPasskeyClient> passkeys = std::make_unique<Fido2PasskeyClient>();

    // --- payments ---------------------------------------------------------------
    // The chosen rail; the first rail when `railId` names none.
    const PaymentRail& rail() const;
    // Ignores an id that no rail has.
    void setRail(const QString& id);

    // The amount in force for a fare key: the agreed amount of its bargain, else
    // the automatic amount.
    double payable(const QString& fareKey, double automaticUsd) const;
    bool hasPayable() const;
    // What the payment is for: the booking's title, or the cart's kitchen, or "Mivo".
    QString payableLabel() const;
    TripQuote deliveryQuoteOf(const Kitchen& kitchen) const;
    QString deliveryFareKey(const Kitchen& kitchen) const;
    double deliveryUsd() const;
    double feeUsd() const;
    bool acceptsTip() const;
    // Whether a booking can carry a tip for its driver.
    static bool takesTip(const std::optional<Booking>& b);
    // Each figure rounded to cents on its own, so the total is the sum of the
    // lines the payer sees.
    double totalUsd() const;
    // Whole cents above 0, else 0 (also for an amount that is not finite).
    void setTip(double usd);

    // --- market: carts, shops, listings -----------------------------------------
    // Empties the cart and resets the order's extras (booking, partner, note,
    // tip, rail).
    void clearCart();
    // Drops the booking; a dish of another kitchen starts a new cart.
    void addDish(const Dish& dish, const Kitchen& kitchen);
    void removeDish(const Dish& dish);
    int countOf(const QString& dishId) const;
    std::int64_t itemCount() const;
    // The kitchen of the cart's first dish in catalog order; null when empty.
    const Kitchen* cartKitchen() const;
    double subtotalUsd() const;
    // With dishes: their subtotal plus delivery; else the booking's amount or 0.
    double saleUsd() const;

    // None on success, else "item_invalid" or "item_khmer".
    std::optional<QString> addItem(const QString& businessId, const QString& description,
                                   const QByteArray& photo, double usd);
    // Every row is checked before any is added; one photo for all of them.
    std::optional<QString> addItems(const QString& businessId, const QByteArray& photo,
                                    const std::vector<BulkRow>& rows);
    std::vector<ShopItem> itemsFor(const QString& businessId) const;
    bool owns(const QString& businessId) const;
    // Keeps the item (removed) so its id is never reused, and records a report.
    void takeDownItem(const QString& itemId);
    // (open, close): an opened business's own hours, else 8 to 21.
    std::pair<std::int64_t, std::int64_t> hoursFor(const QString& id) const;
    // The mean of the observed samples, else a kitchen's built-in time.
    std::optional<std::int64_t> replySecondsFor(const QString& id) const;

    // None on success, else "sale_kind", "sale_invalid", "owner_required",
    // "seller_kyc" or "item_khmer", checked in that order.
    std::optional<QString> listSale(const QString& kind, const QString& note, bool owner,
                                    const QString& sellerId, const QString& sellerName, double usd,
                                    const QString& sellerPhone, const QString& title);
    void removeSale(const QString& id);
    // The outcome is in supplyError once supplyBusy is false again.
    QCoro::Task<> listVehicle(QString kind, QString note, bool owner, bool withDriver);
    QCoro::Task<> openBusiness(QString kind, QString name, QString note, QString sellerId,
                               QString sellerName, QString sellerPhone);
    static double listedPrice(const ListedVehicle& vehicle);
    void clearSupplyError();

    // --- talk: chat log and rooms ---------------------------------------------------
    // The user's own tag: the session's account id, else "guest:" + guestId.
    QString who() const;
    // The room's messages in stored order; its chain is those with a proof.
    std::vector<ChatMessage> thread(const QString& room) const;
    std::vector<TalkLine> _chain(const QString& room) const;
    bool talkOk(const QString& room) const;
    // Writes the next line of the room locally; a blank text writes nothing. A
    // business's text reply to a waiting customer records a reply-time sample.
    void sendMessage(bool asBusiness, const QString& kind, const QString& name, const QString& room,
                     const QString& text, const QString& who);
    // Stores a line from outside only when it checks out and extends the
    // room's chain by one; anything else is dropped silently.
    void appendTalk(const TalkLine& line);
    // Tells the listeners that messages[at] was changed where it stands, so
    // that lists showing it redraw that one row. Appends, and a list cleared,
    // shortened or rewritten, are noticed without it.
    void messageEdited(std::size_t at);
    // Keeps a line that takes no place in the room's chain: one written while
    // the room relay is away (pending: sent again when it is back), or one a
    // peer sent over the mesh meanwhile. Its id is the line's swarm id.
    void keepLocalLine(ChatMessage line);
    // The room relay took the line with this swarm id into the chain: the
    // local copy goes. False when no such local line is kept.
    bool settleLocalLine(const QString& room, const QString& id);
    // The room's pending lines, oldest first.
    std::vector<ChatMessage> pendingLines(const QString& room) const;
    // The room's last message when a customer (not the business) sent it.
    std::optional<ChatMessage> _pendingCustomer(const QString& room) const;
    void setChatFace(const QString& face);
    void setChatRadius(double km);

    // --- phone: contacts and call log ---------------------------------------------
    void rememberPhone(const PhoneContact& contact);
    void logPhone(const CallRecord& record);

    // --- fields, in declaration order -------------------------------------------
    PrefsVault vault;
    bool applying = false;
    bool ready = false;
    QString locale = QStringLiteral("km");
    QString cityId = QStringLiteral("phnom_penh");
    QString railId = QStringLiteral("aba");
    double radiusKm = 10;
    double chatRadiusKm = 10;
    QString chatFace = QStringLiteral("anon");
    QString guestId = freshGuestId();
    std::optional<TripFix> fix;
    QString note;
    double tipUsd = 0;
    std::optional<Booking> booking;
    InsertionMap<int> qty;
    std::optional<Session> session;
    bool signingIn = false;
    std::optional<QString> signInError;
    bool codeSent = false;
    std::optional<QString> devCode;
    std::vector<BusinessListing> businesses;
    std::vector<ShopItem> items;
    std::vector<ChatMessage> messages;
    InsertionMap<std::vector<int>> replySamples;
    std::vector<ListedVehicle> vehicles;
    std::vector<VehicleSale> sales;
    std::optional<DriverProfile> driver;
    InsertionMap<FareAsk> fareAsks;
    std::optional<RidePartner> partner;
    InsertionMap<bool> suspendedPartnerIds;
    std::vector<PlatformReport> reports;
    std::vector<PhoneContact> phoneContacts;
    std::vector<CallRecord> phoneLog;
    bool driving = false;
    QString driveNote;
    std::optional<QString> supplyError;
    bool supplyBusy = false;
    std::optional<QByteArray> keySeed;
    std::optional<DeviceKey> deviceKeyCache;
    QString keyName;

    // How long a burst of changes waits before its one write (tests shorten it).
    int saveDelayMs = 300;
    // A burst that never goes quiet (a busy room) is written anyway once its
    // first change has waited this long.
    int saveLongestWaitMs = 2000;

    // Where each room's chain ends in `messages`; follows the list by itself.
    TalkIndex talkIndex;

    // The pause of listVehicle and openBusiness while their form shows it is
    // busy (tests shorten it).
    int supplyPauseMs = 280;

signals:
    void changed();
    // messages[at] was changed where it stands; `changed` follows.
    void messageChangedAt(std::size_t at);
    // After each snapshot is handed to the writer.
    void saved();

private:
    QPointer<QTimer> saveTimer_;
    QElapsedTimer burst_;
    std::unique_ptr<SnapshotWriter> writer_;
    bool disposed_ = false;
};
