#pragma once

#include <stdexcept>
#include <string>

// A failure of the peer transport: a bind, dial, stream, datagram or close that
// could not be done. Its text is short and meant for the trace.
class QuicError : public std::runtime_error {
public:
    explicit QuicError(const std::string& what)
        : std::runtime_error(what) {}
};
