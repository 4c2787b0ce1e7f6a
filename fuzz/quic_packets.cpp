#include "fuzz_input.h"
#include "net/quic_endpoint.h"

#include <QCoreApplication>

// Datagrams into the QUIC endpoint's packet input: headers, Initials, Retry
// tokens, stateless resets, packets of unknown connections. Each input is a
// run of datagrams, each a source port byte, a two-byte length and its bytes,
// fed to a fresh endpoint with a fixed key, so that one input never leans on
// the state another left.
namespace {

const QByteArray kAlpn = QByteArrayLiteral("mivo-talk/1");

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "fuzz_quic_packets";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    app();
    auto endpoint = QuicEndpoint::bind(QByteArray(32, 'k'), {kAlpn}, {});
    endpoint->retryAfter = 2;
    endpoint->maxHandshakesPerAddress = 2;
    size_t at = 0;
    while (at + 3 <= size) {
        const quint16 port = quint16(40000 + data[at]);
        const size_t length = std::min(size_t(data[at + 1]) << 8 | data[at + 2], size - at - 3);
        endpoint->_receive({QHostAddress(QHostAddress::LocalHost), port},
                           fuzz::bytes(data + at + 3, length));
        at += 3 + length;
    }
    QCoreApplication::processEvents();
    endpoint->close();
    return 0;
}
