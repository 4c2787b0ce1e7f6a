/*
 * Keeps a quantity between 1 and the maximum from two inputs, the preset chips and a field read by
 * readWhole. Both pass through apply(), which clamps the value, writes it back to the field when
 * needed, checks the matching chip and calls onChange only when the value moved. refresh()
 * relabels in the current language and rechecks the chips.
 */
#include "market/ui/qty_bar.h"

#include "app/ui/flow_layout.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/screen_parts.h"
#include "l10n/typed_number.h"
#include "model/state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QtyBar::QtyBar(MivoState& state, std::int64_t maximum, std::function<void(std::int64_t)> onChange,
               QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , maximum_(std::max<std::int64_t>(1, maximum))
    , onChange_(std::move(onChange)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* chips = new FlowLayout(nullptr, 6);
    for (const std::int64_t n : {1, 10, 100, 1000, 10000, 100000}) {
        if (n > maximum_)
            continue;
        QPushButton* chip =
            ScreenParts::chip(this, QStringLiteral("qty_chip_") + QString::number(n));
        chip->setText(QString::number(n));
        connect(chip, &QPushButton::clicked, this, [this, n] { apply(n, true); });
        chips_.emplace_back(chip, n);
        chips->addWidget(chip);
    }
    layout->addLayout(chips);
    auto* row = new QHBoxLayout;
    label_ = new QLabel(this);
    field_ = new QLineEdit(QStringLiteral("1"), this);
    field_->setObjectName(QStringLiteral("qty_field"));
    field_->setInputMethodHints(Qt::ImhDigitsOnly);
    field_->setMaximumWidth(160);
    label_->setBuddy(field_);
    row->addWidget(label_);
    row->addWidget(field_, 1);
    row->addStretch();
    layout->addLayout(row);
    connect(field_, &QLineEdit::textChanged, this, &QtyBar::typed);

    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void QtyBar::typed(const QString& text) {
    // Text that readWhole returns nothing for leaves the quantity unchanged and the field as
    // typed.
    if (const std::optional<std::int64_t> n = readWhole(text))
        apply(*n, false);
}

void QtyBar::apply(std::int64_t n, bool fromChip) {
    // Zero or less gives 1 and above the maximum gives the maximum; e.g. typing 250 with maximum
    // 120 yields 120 and rewrites the field to 120.
    const std::int64_t q = n <= 0 ? 1 : std::min(n, maximum_);
    const QString shown = QString::number(q);
    if ((fromChip || q != n) && field_->text() != shown) {
        // Setting the text calls typed() again, which reads q and stops there.
        field_->setText(shown);
        field_->setCursorPosition(static_cast<int>(shown.size()));
    }
    const bool changed = q != quantity_;
    quantity_ = q;
    // A chip toggles itself when clicked; the quantity decides which one shows.
    for (const auto& [chip, value] : chips_)
        chip->setChecked(value == quantity_);
    if (changed && onChange_)
        onChange_(q);
}

void QtyBar::refresh() {
    const QString label = state_.pick(QStringLiteral("ចំនួន"), QStringLiteral("Quantity"));
    label_->setText(label);
    field_->setAccessibleName(label);
    for (const auto& [chip, n] : chips_)
        chip->setChecked(n == quantity_);
}
