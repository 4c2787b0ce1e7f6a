#pragma once

#include "net/peer_hub_io.h"
#include "net/peer_seat.h"

// The app's seat: a holder of the one PeerHub. Several seats (rooms) may hold
// it at once; each hears every talk line, and sends its room's frames only to
// the peers it learned in that room.
class NativePeerSeat : public PeerSeat {
public:
    explicit NativePeerSeat(PeerHub& hub = PeerHub::instance());

    QCoro::Task<> start(FrameCallback onFrame, AddressCallback onAddress,
                        std::optional<QByteArray> secret) override;
    // Counts the listed endpoints as the room's peers, and dials them.
    void notePeers(const Json& peers) override;
    void dialPeers(const Json& peers) override { hub_.noteTalkPeers(peers); }
    void sendFrame(const QString& frame, const std::optional<QString>& except) override {
        hub_.sendTalkFrame(frame, except, &roomPeers);
    }
    QCoro::Task<> close() override;

    std::function<void()> unsubscribe;
    std::function<void()> stopHearing;
    // The endpoints known in this seat's room.
    std::set<QString> roomPeers;

private:
    PeerHub& hub_;
};

// A new seat on the app's hub, not yet linked.
std::unique_ptr<PeerSeat> openSeat();
