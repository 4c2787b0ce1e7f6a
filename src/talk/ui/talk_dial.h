#pragma once

#include "phone/phone_address.h"

#include <QString>

class QWidget;

// Calls a peer with the window's handset; without one (no phone line in this
// window) nothing happens.
void dialPeer(QWidget* from, const PhoneAddress& peer, const QString& myName);
