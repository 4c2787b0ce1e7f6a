#pragma once

#include "model/records.h"

#include <QAbstractListModel>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class MivoState;
class TalkRoom;

// The room's messages as the talk screen lists them: the room's messages whose
// sender the room admits, in stored order, one row each. The model follows the
// store by itself: each follow() appends the messages that arrived since the
// last one as one row insert, without looking at the older ones again. A
// message the store says was edited in place redraws its row; the model
// starts over (a model reset) when the words a card is drawn with changed
// (language, own name, people nearby), when the list no longer holds the last
// message taken where it stood (cleared, shortened or rewritten), or when an
// edit moves a message into or out of the rows or the chain. It also keeps,
// line by line, whether the room's chain checks out and the last call line
// shown.
class TalkMessageModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { MineRole = Qt::UserRole + 1 };

    TalkMessageModel(const MivoState& state, const TalkRoom& room, QObject* parent = nullptr);

    void follow();

    // Whether the room's lines with a proof form a whole chain, as talkChecks
    // would answer for them.
    bool chainChecks() const { return chainWhole_; }
    // The last voice or video line among the rows.
    const ChatMessage* lastCall() const;
    const ChatMessage& message(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // A room message taken from the store, and where it stood.
    struct Taken {
        std::size_t at;
        ChatMessage message;
    };
    struct Row {
        std::size_t taken;
        mutable std::optional<QString> bubble;
    };

    QString drawKey() const;
    bool storeStillHolds() const;
    void start();
    // Extends the chain check by the room's next message.
    void extendChain(const ChatMessage& m);
    void edited(std::size_t at);
    // Takes the store's messages from `scanned_` on; gives the rows added.
    std::vector<Row> take();

    const MivoState& state_;
    const TalkRoom& room_;
    QString key_;
    std::vector<Taken> taken_;
    std::vector<Row> rows_;
    std::size_t scanned_ = 0;
    std::optional<ChatMessage> lastScanned_;
    std::int64_t chainLength_ = 0;
    QString chainTip_;
    bool chainWhole_ = true;
    std::optional<std::size_t> lastCallRow_;
    // An edit the rows cannot take in place: the next follow() starts over.
    bool stale_ = false;
};
