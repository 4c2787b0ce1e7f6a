#include "cli/cli_command.h"
#include "cli/file_handset.h"
#include "cli/install_seed.h"
#include "cli/relay_wait.h"

#include "net/node_addr.h"
#include "net/peer_hub_io.h"
#include "net/wake_list.h"
#include "phone/phone_words.h"
#include "phone/z_base32.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cmath>

namespace {

constexpr double kDefaultSeconds = 3;

// Why a call that never went live or did not last failed.
QString failure(const Handset& handset) {
    if (handset.wire() != Wire::up)
        return faultText(PhoneFault::offline, LocaleCode::en);
    if (handset.fault() == PhoneFault::none)
        return QStringLiteral("The call ended before it was answered");
    return faultText(handset.fault(), LocaleCode::en);
}

// Dials, talks for `talk` unless the call ends first, hangs up and closes the
// line; exits 0 when the call went live and did not end on a fault. `changes`
// wakes it on every change of the handset.
QCoro::Task<> callFlow(Handset* handset, PhoneAddress peer, std::chrono::milliseconds talk,
                       WakeList* changes) {
    co_await handset->openLine(QString(), installSeed());
    bool live = false;
    if (handset->wire() == Wire::up) {
        co_await awaitRelay(PeerHub::instance().endpoint.get());
        co_await handset->dial(peer, QString());
        while (handset->phase() == CallPhase::dialing)
            co_await changes->wait();
        live = handset->phase() == CallPhase::live;
        if (live) {
            QTimer::singleShot(talk, handset, [handset] { handset->hangup(); });
            while (handset->phase() == CallPhase::live)
                co_await changes->wait();
        }
    }
    const bool ok = live && handset->fault() == PhoneFault::none;
    if (!ok)
        err(QString::fromLatin1("call failed: ") + failure(*handset));
    co_await handset->closeLine();
    QCoreApplication::exit(ok ? 0 : 1);
}

void printCall(const CallRecord& record) {
    out(toQ(dumpJson(record.toJson())));
}

int call(const QStringList& given) {
    QStringList args = given;
    bool secondsOk = true;
    double seconds = kDefaultSeconds;
    if (const auto text = takeOption(args, QStringLiteral("--seconds")))
        seconds = text->toDouble(&secondsOk);
    const auto files = takeCallFiles(args);
    const auto addr = args.size() == 1 ? NodeAddr::fromText(args[0]) : std::nullopt;
    if (!files || !addr || !secondsOk || !(seconds > 0) || !std::isfinite(seconds)) {
        err(QStringLiteral(
            "usage: mivo-cli call ADDR_TEXT --play IN.wav --record OUT.wav [--seconds S]"));
        return 2;
    }
    WakeList changes;
    const auto handset = fileHandset(*files, printCall);
    QObject::connect(handset.get(), &Handset::changed, handset.get(),
                     [&changes] { changes.wakeAll(); });
    const PhoneAddress peer{z32Encode(addr->publicKey), args[0], QString()};
    const auto talk = std::chrono::milliseconds(qint64(seconds * 1000));
    // From the event loop, so that an early exit() is not lost before exec().
    QTimer::singleShot(0, handset.get(), [&handset, peer, talk, &changes] {
        callFlow(handset.get(), peer, talk, &changes);
    });
    return QCoreApplication::exec();
}

const bool registered =
    registerCommand({{QStringLiteral("call")},
                     QStringLiteral("call ADDR_TEXT --play IN.wav --record OUT.wav [--seconds S]"),
                     call});

} // namespace
