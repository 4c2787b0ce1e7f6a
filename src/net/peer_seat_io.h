#pragma once

#include "net/peer_hub_io.h"
#include "net/peer_seat.h"

// The app's seat: a holder of the one PeerHub.
class NativePeerSeat : public PeerSeat {
public:
    explicit NativePeerSeat(PeerHub& hub = PeerHub::instance());

    QCoro::Task<> start(FrameCallback onFrame, AddressCallback onAddress,
                        std::optional<QByteArray> secret) override;
    void notePeers(const Json& peers) override { hub_.noteTalkPeers(peers); }
    void sendFrame(const QString& frame, const std::optional<QString>& except) override {
        hub_.sendTalkFrame(frame, except);
    }
    QCoro::Task<> close() override;

    std::function<void()> unsubscribe;

private:
    PeerHub& hub_;
};

// A new seat on the app's hub, not yet linked.
std::unique_ptr<PeerSeat> openSeat();
