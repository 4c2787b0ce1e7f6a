#include "model/state.h"

// Matching a partner to a ride arrives with the compliance rules; until then no
// partner is matched.
void MivoState::syncRideMatch() {
    partner.reset();
}
