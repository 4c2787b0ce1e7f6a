#pragma once

#include "l10n/app_localizations.h"
#include "phone/call_state.h"

#include <QString>

// What the phone screens say about a fault, in the given language; empty for none.
QString faultText(PhoneFault fault, LocaleCode lang);

// The call status line of the banner and the live call panel: who is called
// or calling, or the live call's clock; empty while idle.
QString callStatus(CallPhase phase, const QString& shownPeer, long long seconds, LocaleCode lang);
