#pragma once

#include "app/prefs_vault.h"
#include "identity/auth_api.h"
#include "identity/device_key.h"
#include "identity/face_gate.h"
#include "identity/fido2_passkey_client.h"
#include "l10n/app_localizations.h"
#include "model/insertion_map.h"
#include "model/json_text.h"
#include "model/records.h"
#include "rides/ride_partner.h"
#include "rides/trip_fix.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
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
    void dispose();
    void signOut();
    bool savePending() const { return saveTimer_ && saveTimer_->isActive(); }

    // The snapshot: 30 keys in their fixed order.
    Json toJson() const;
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
    const QString& pick(const QString& km, const QString& en) const { return ::pick(lang(), km, en); }

    // --- device key -------------------------------------------------------------
    // The store's key, created on first need; no notification.
    DeviceKey _deviceKey();

    // --- rides: pricing, geography, bargaining, matching --------------------------
    void _refreshRateCard();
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

    // --- market: carts, shops, listings -----------------------------------------
    void clearCart();

    // --- talk: chat log and rooms ---------------------------------------------------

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

signals:
    void changed();

private:
    QPointer<QTimer> saveTimer_;
    bool disposed_ = false;
};
