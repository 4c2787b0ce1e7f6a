#pragma once

#include <QString>

// The short texts the phone screens show.

// "mivo1 <endpoint> <addr>", without the address when it is unknown; empty
// without an endpoint.
QString phoneCard(const QString& addr, const QString& endpoint);
// Minutes (at least two digits) and seconds: 75 → "01:15".
QString phoneClock(long long seconds);
// The first and last four characters around "…" for texts of 12 or more.
QString phoneShort(const QString& endpoint);
// Line breaks to blanks, trimmed, the first 24 UTF-16 units.
QString clipPhoneName(const QString& name);
