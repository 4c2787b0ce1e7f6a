#pragma once

#include "market/kitchen.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <vector>

// The food catalog: the built-in kitchens with their menus, in catalog order.
class Catalog {
public:
    static constexpr std::chrono::milliseconds kLoadDelay{420};

    static const std::vector<Kitchen>& kitchens();
    // The kitchen with that id, or null.
    static const Kitchen* kitchen(const QString& id);

    // The kitchens after a pause that lets the home list show its loading state
    // (tests pass a shorter pause).
    static QCoro::Task<std::vector<Kitchen>> load(std::chrono::milliseconds delay = kLoadDelay);
};
