#pragma once

// The latitude/longitude box the map draws two people in.
struct MapFrame {
    double west = 0;
    double east = 0;
    double south = 0;
    double north = 0;

    double widthDegrees() const;
    double heightDegrees() const;
    // Measured along the southern edge.
    double widthKm() const;
};

// Both points with a margin of 45 % of their spread, at least 0.08° on each side.
MapFrame mapFrame(double lat1, double lng1, double lat2, double lng2);
