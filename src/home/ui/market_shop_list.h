#pragma once

#include <QCoroTask>
#include <QString>
#include <QTimer>
#include <QWidget>

class MarketLink;
class MivoState;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The desk's shops from the shared market: those other sellers published in
// the city the buyer chose, nearest and then newest first, that match the
// desk's search in their name, kind or items, a page at a time ("More
// shops"). Each opens its shop in buyer mode. Without a market link (a window
// that has none) it shows nothing.
class MarketShopList : public QWidget {
    Q_OBJECT

public:
    explicit MarketShopList(MivoState& state, QWidget* parent = nullptr);

    // `query` is the desk's search, trimmed and lowercased.
    void setQuery(const QString& query);
    int shopsShown() const { return shown_; }

    // How long typing must pause before the list asks again (tests shorten it).
    int queryDelayMs = 300;

signals:
    void loaded();

private:
    void reload();
    void refresh();
    QCoro::Task<> _load(bool more);

    MivoState& state_;
    MarketLink* market_ = nullptr;
    QString query_;
    QString cityId_;
    QString next_;
    bool loading_ = false;
    bool failed_ = false;
    int generation_ = 0;
    int shown_ = 0;
    QTimer typing_;
    QLabel* heading_;
    QLabel* status_;
    QVBoxLayout* tiles_;
    QPushButton* more_;
};
