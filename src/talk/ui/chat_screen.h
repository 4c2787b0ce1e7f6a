#pragma once

#include "talk/ui/talk_screen.h"

// A shop's, kitchen's or ride's own room: the talk screen with the place's
// reply mark and no actions.
class ChatScreen : public TalkScreen {
    Q_OBJECT

public:
    ChatScreen(MivoState& state, const QString& placeId, const QString& title,
               std::optional<QString> fareKey, double basePrice, std::unique_ptr<PeerSeat> seat,
               QWidget* parent = nullptr);
};

// Pushes the chat screen of a place on the navigator that shows `from`.
void openChatScreen(QWidget* from, const QString& placeId, const QString& title,
                    std::optional<QString> fareKey, double basePrice);
