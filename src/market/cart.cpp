#include "model/state.h"

void MivoState::clearCart() {
    qty.clear();
    booking.reset();
    partner.reset();
    note.clear();
    tipUsd = 0;
    railId = QStringLiteral("aba");
    notifyListeners();
}
