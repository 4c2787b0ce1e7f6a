#pragma once

#include "net/iroh_hub_io.h"
#include "net/iroh_seat.h"

// The app's seat: a holder of the one IrohHub.
class NativeIrohSeat : public IrohSeat {
public:
    explicit NativeIrohSeat(IrohHub& hub = IrohHub::instance());

    QCoro::Task<> start(FrameCallback onFrame, AddressCallback onAddress,
                        std::optional<QByteArray> secret) override;
    void notePeers(const Json& peers) override { hub_.noteTalkPeers(peers); }
    void sendFrame(const QString& frame, const std::optional<QString>& except) override {
        hub_.sendTalkFrame(frame, except);
    }
    QCoro::Task<> close() override;

    std::function<void()> unsubscribe;

private:
    IrohHub& hub_;
};

// A new seat on the app's hub, not yet linked.
std::unique_ptr<IrohSeat> openIroh();
