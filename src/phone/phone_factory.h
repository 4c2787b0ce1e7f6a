#pragma once

#include "app/phone_port.h"
#include "phone/phone_gear.h"
#include "phone/phone_link.h"

#include <memory>

// Test runs (MIVO_TEST=true) get the silent gear and the in-process link.
std::unique_ptr<PhoneGear> openPhoneGear();
std::unique_ptr<PhoneLink> openPhoneLink();

// Builds the app's Handset from openPhoneLink() and openPhoneGear().
PhoneFactory makeHandsetFactory();
