/*
 * Setters for the chat face and radius: an unknown face is ignored, and listeners hear only of a
 * real change.
 */
#include "model/state.h"

#include <algorithm>
#include <cmath>

void MivoState::setChatFace(const QString& face) {
    const bool known = face == QLatin1String("anon") || face == QLatin1String("name") ||
                       face == QLatin1String("hide");
    if (!known || face == chatFace)
        return;
    chatFace = face;
    notifyListeners();
}

void MivoState::setChatRadius(double km) {
    const double clamped = std::clamp(km, 1.0, 101.0);
    // A change under 0.01 km counts as none, so 5.0 to 5.005 is ignored.
    if (!(std::fabs(clamped - chatRadiusKm) >= 0.01))
        return;
    chatRadiusKm = clamped;
    notifyListeners();
}
