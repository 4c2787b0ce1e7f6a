#pragma once

#include "market/kitchen.h"
#include "model/records.h"

#include <QString>

class MivoState;
class QWidget;

// Every screen the app's routes open, one function per destination. Each pushes
// its route on the navigator that shows `from`; a screen not built yet opens a
// page with its title.
namespace Routes {
void openPhone(QWidget* from, MivoState& state);
// `vehicle` narrows a ride to one vehicle kind ("motorcycle"); empty for all.
void openBooking(QWidget* from, MivoState& state, BookKind kind, const QString& vehicle = {});
void openSale(QWidget* from, MivoState& state);
void openLink(QWidget* from, MivoState& state);
void openTravel(QWidget* from, MivoState& state);
void openTrade(QWidget* from, MivoState& state);
void openCharter(QWidget* from, MivoState& state);
void openCare(QWidget* from, MivoState& state);
void openMap(QWidget* from, MivoState& state);
void openOpenBusiness(QWidget* from, MivoState& state);
void openListVehicle(QWidget* from, MivoState& state);
void openShop(QWidget* from, MivoState& state, const QString& businessId);
void openRestaurant(QWidget* from, MivoState& state, const Kitchen& kitchen);
// The kitchen's chat room, with its delivery fare.
void openKitchenChat(QWidget* from, MivoState& state, const Kitchen& kitchen);
// The public room "front" with its fare "front", base 0.
void openFrontChat(QWidget* from, MivoState& state);
void openAccount(QWidget* from, MivoState& state);
void openSignIn(QWidget* from, MivoState& state);
// The services desk.
void openDesk(QWidget* from, MivoState& state);
void openPay(QWidget* from, MivoState& state);
// Books the front room's agreed fare as goods and opens the pay screen; nothing
// while no amount is payable.
void orderFront(QWidget* from, MivoState& state);
} // namespace Routes
