#pragma once

#include <QCoro/QCoroTask>

class QuicEndpoint;

// Waits a little for the endpoint's relay link to settle (up with the public
// address the relay saw, or failed once), so that the address a command prints
// or dials from is reachable through the relay and names that address. Gives
// up after a few seconds.
QCoro::Task<> awaitRelay(QuicEndpoint* endpoint);
