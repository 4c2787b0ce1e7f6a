#pragma once

#include "l10n/app_localizations.h"
#include "model/records.h"

#include <QString>
#include <optional>

// "Agreed price" once a bargain has an agreed amount, else "App price".
QString fareLabel(const AppLocalizations& l10n, const std::optional<FareAsk>& ask);
