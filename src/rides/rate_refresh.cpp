#include "model/state.h"

// The service's newer card is fetched once the pricing client lands; the
// built-in or restored card stays active until then.
void MivoState::_refreshRateCard() {}
