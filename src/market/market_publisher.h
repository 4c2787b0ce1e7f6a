#pragma once

#include "market/market_api.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

class MivoState;

// Puts the signed-in lister's shops, items, vehicles and sales on the shared
// market, and takes items down there when the lister does. It works from the
// store alone: each listing names its market id once (saved before it is
// first sent, so a publish repeated after a lost answer finds the same
// listing) and records what the market holds of it; anything the market does
// not hold yet is sent on the next pass. A pass runs after every change of the
// store while a session is there, so listings made signed out or offline go
// up at the next sign-in or the next pass that reaches the service; a pass
// that cannot reach it tries again later. Each photo goes up once however
// many items share it.
class MarketPublisher : public QObject {
    Q_OBJECT

public:
    // Calls go through the store's service client as it is at each call.
    explicit MarketPublisher(MivoState& state, QObject* parent = nullptr);

    // Nothing left to send for the signed-in lister.
    bool settled() const;
    bool busy() const { return running_; }
    // The market's code for a listing it refused (by market id); the listing
    // stays on this machine. Forgotten at the next start.
    std::optional<QString> refusal(const QString& serviceId) const;

    // Runs a pass now (or waits for the one running) and tells whether the
    // market then holds everything (a terminal's commands wait on it).
    QCoro::Task<bool> flush();

    // Removes a sale from this machine, taking it off the market first when
    // it is there; none on success, else a code and the sale stays listed.
    QCoro::Task<std::optional<QString>> removeSale(QString saleId);

    // The wait after a pass that could not reach the service; it doubles up
    // to `mostRetry` while the service stays away (tests shorten both).
    std::chrono::milliseconds retryEvery{15000};
    std::chrono::milliseconds mostRetry{300000};
    // How many photo uploads this publisher made (tests count them).
    int photosSent() const { return photosSent_; }

signals:
    // A pass ended: everything is on the market, or a retry is due.
    void passed();

private:
    void schedule();
    QCoro::Task<> _run();
    // One pass; false when the service could not be reached.
    QCoro::Task<bool> _pass(QString token);
    // Names every listing that must go up and has no market id yet, and saves
    // the names before any is sent; true when it named one.
    bool _nameListings();
    QCoro::Task<bool> _shops(QString token);
    QCoro::Task<bool> _items(QString token);
    QCoro::Task<bool> _takedowns(QString token);
    QCoro::Task<bool> _vehicles(QString token);
    QCoro::Task<bool> _sales(QString token);
    // The photo's market id, uploading it when this publisher has not yet.
    QCoro::Task<std::optional<QString>> _photo(QByteArray photo, QString token);
    QString _token() const;
    MarketApi _api() const;

    MivoState& state_;
    QTimer kick_;
    QTimer retry_;
    bool running_ = false;
    bool again_ = false;
    int failures_ = 0;
    int photosSent_ = 0;
    QString tokenSeen_;
    QHash<QString, QString> refused_;
    // Photos already on the market, by the address of their bytes; each entry
    // keeps its bytes alive so the address cannot come to name other bytes.
    struct SentPhoto {
        QByteArray bytes;
        QString id;
    };
    QHash<const char*, SentPhoto> sent_;
};
