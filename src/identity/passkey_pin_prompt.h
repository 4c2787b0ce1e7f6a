#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// Asks the person for their security key's PIN. The PIN is handed to the one
// ceremony that asked for it and never kept.
class PasskeyPinPrompt {
public:
    virtual ~PasskeyPinPrompt() = default;
    // `retry` when the last PIN was refused; none when the person cancels.
    virtual QCoro::Task<std::optional<QString>> askPin(bool retry) = 0;
};
