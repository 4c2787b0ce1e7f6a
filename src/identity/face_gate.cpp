/*
 * The desktop face gate always answers that no face check is available.
 */
#include "identity/face_gate.h"

QCoro::Task<std::optional<bool>> DesktopFaceGate::confirm() {
    co_return std::nullopt;
}
