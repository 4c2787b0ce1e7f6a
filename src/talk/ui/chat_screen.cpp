/*
 * Opens a place's own room as a talk screen. chatSetup fills a TalkSetup with the place id as the
 * room, the title, the reply mark and the fare. ChatScreen hands that setup and a peer seat to
 * TalkScreen, and openChatScreen builds one and pushes it.
 */
#include "talk/ui/chat_screen.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"

namespace {

// Every action is left as TalkSetup sets it by default.
TalkSetup chatSetup(const QString& placeId, const QString& title, std::optional<QString> fareKey,
                    double basePrice) {
    TalkSetup setup;
    setup.room = placeId;
    setup.title = title;
    setup.replyMark = true;
    setup.fareKey = std::move(fareKey);
    setup.basePrice = basePrice;
    return setup;
}

} // namespace

ChatScreen::ChatScreen(MivoState& state, const QString& placeId, const QString& title,
                       std::optional<QString> fareKey, double basePrice,
                       std::unique_ptr<PeerSeat> seat, QWidget* parent)
    : TalkScreen(state, chatSetup(placeId, title, std::move(fareKey), basePrice), std::move(seat),
                 parent) {
    setObjectName(QStringLiteral("chat_screen"));
}

void openChatScreen(QWidget* from, const QString& placeId, const QString& title,
                    std::optional<QString> fareKey, double basePrice) {
    Navigator* nav = Navigator::of(from);
    // Without a navigator above `from`, nothing is built or opened.
    if (!nav)
        return;
    // appSeats()() opens a fresh seat for this screen alone. The navigator becomes the screen's
    // parent.
    nav->push(new ChatScreen(MivoScope::of(from), placeId, title, std::move(fareKey), basePrice,
                             appSeats()(), nav));
}
