/*
 * A label showing the bonus that the current booking earns the driver, worked out again from
 * state_.booking on every store change. The label hides itself when the bonus is zero or less.
 */
#include "rides/ui/fast_bonus.h"

#include "app/ui/mivo_scope.h"
#include "model/state.h"
#include "pay/money.h"
#include "rides/fast_bonus.h"

FastBonus::FastBonus(MivoState& state, QWidget* parent)
    : QLabel(parent)
    , state_(state) {
    setObjectName(QStringLiteral("driver_fast_bonus"));
    setWordWrap(true);
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void FastBonus::refresh() {
    const std::int64_t cents = fastBonusCents(state_.booking);
    setVisible(cents > 0);
    // Returns before setting the text, so a hidden label keeps its previous text.
    if (cents <= 0)
        return;
    // Cents become dollars before formatting; for example, 250 cents becomes 2.5.
    const QString amount = moneyUsd(double(cents) / 100);
    setText(state_.pick(
        QStringLiteral("Mivo បង់ឱ្យអ្នកបើកបន្ថែម ") + amount +
            QStringLiteral(" ព្រោះទៅដល់លឿនជាងមធ្យមនៃតារាងថ្លៃ ដោយមិនលើសល្បឿនកំណត់។ "
                           "ប្រាក់នេះចេញពី Mivo ហើយថ្លៃដែលអ្នកបង់មិនប្តូរ។"),
        QStringLiteral("Mivo pays the driver an extra ") + amount +
            QStringLiteral(" for getting there faster than the card's average time, inside the "
                           "posted speed limit. Mivo pays this, and the fare you pay does not "
                           "change.")));
}
