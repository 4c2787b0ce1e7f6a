#pragma once

#include <QString>

class QWidget;

// The screens the front chat and the account screen open; each pushes its route
// on the navigator that shows `from`.
void openPayScreen(QWidget* from);
void openServicesDesk(QWidget* from);
void openBusinessForm(QWidget* from);
void openVehicleForm(QWidget* from);
void openShopScreen(QWidget* from, const QString& businessId);
