#pragma once

#include <QCoroTask>
#include <optional>

// Local face confirmation: true (confirmed), false (refused) or none (this
// device cannot confirm a face).
class PlatformFaceGate {
public:
    virtual ~PlatformFaceGate() = default;
    virtual QCoro::Task<std::optional<bool>> confirm() = 0;
};

// A desktop without face authentication.
class DesktopFaceGate final : public PlatformFaceGate {
public:
    QCoro::Task<std::optional<bool>> confirm() override;
};
