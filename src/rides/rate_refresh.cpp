#include "model/state.h"

#include "rides/rate_fetch.h"

#include <QPointer>

// A served card replaces the active one only when its id differs: the same id
// with other numbers would break the proofs of quotes already made with it.
QCoro::Task<> MivoState::_refreshRateCard() {
    QPointer<MivoState> self(this);
    const auto card = co_await fetchRateCard();
    if (!card || card->id == RateCard::active().id)
        co_return;
    RateCard::adopt(*card);
    if (self)
        self->notifyListeners();
}
