#pragma once

#include <QString>
#include <QUrl>

// Whether the app lets the service name `rpId` as the relying party of its
// passkeys: the service's own host, or a domain above it that is not a public
// suffix (the rule browsers apply to a page's origin). Anything else would
// have the authenticator sign for another site.
bool relyingPartyFits(const QString& rpId, const QUrl& service);
