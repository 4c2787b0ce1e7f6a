#pragma once

#include "l10n/app_localizations.h"

#include <QString>

// What the listing and item forms say for a failure code, and how a sale kind
// is named.
class ListingWords {
public:
    static QString _saleError(const AppLocalizations& l, const QString& code);
    static QString _vehicleError(const AppLocalizations& l, const QString& code);
    static QString _businessError(const AppLocalizations& l, const QString& code);
    static QString _itemError(const AppLocalizations& l, const QString& code);
    // A pasted sheet's failure; "item_comma" names the line it is about.
    static QString _bulkError(const AppLocalizations& l, const QString& code, int row);
    // Any kind other than the four sale kinds is shown as typed.
    static QString _kindLabel(const AppLocalizations& l, const QString& kind);
};
