/*
 * A card that opens the charter screen when tapped, showing the seal picture beside a bold title
 * and a wrapping line. The constructor builds the widgets once, and rebuild() fills in their text
 * in the current language. rebuild() runs once at the end of construction and again on every store
 * notification. Each rebuild also re-marks the tile with the title's text.
 */
#include "home/ui/charter_banner.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/theme.h"
#include "app/ui/tile_access.h"
#include "home/ui/mivo_art.h"
#include "home/ui/routes.h"
#include "model/state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CharterBanner::CharterBanner(MivoState& state, QWidget* parent)
    : QFrame(parent)
    , state_(state) {
    setObjectName(QStringLiteral("open_charter"));
    setProperty("card", true);
    // The tile is marked with an empty label here because the title text does not exist yet;
    // rebuild() below gives it the real label.
    markTile(this, QString(), [this] { Routes::openCharter(this, state_); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(14);
    auto* seal = new MivoArt(MivoScene::seal, 36, this);
    seal->setFixedSize(72, 72);
    layout->addWidget(seal);
    auto* words = new QVBoxLayout;
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("charter_title"));
    title_->setStyleSheet(QStringLiteral("color: %1; font-size: 18pt; font-weight: bold;")
                              .arg(MivoTheme::primary.name()));
    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("charter_line"));
    line_->setWordWrap(true);
    words->addStretch();
    words->addWidget(title_);
    words->addWidget(line_);
    words->addStretch();
    layout->addLayout(words, 1);
    // The watch is registered before the first rebuild() so that no notification between the two
    // is missed. rebuild() must come last because it writes into title_ and line_.
    MivoScope::watch(this, state_, [this] { rebuild(); });
    rebuild();
}

void CharterBanner::rebuild() {
    title_->setText(state_.pick(QStringLiteral("បានអនុញ្ញាត"), QStringLiteral("Cleared")));
    line_->setText(
        state_.pick(QStringLiteral("កម្មវិធីទំនើបខ្មែរ"), QStringLiteral("The Khmer superapp")));
    // Re-marking after each language change keeps the tile's label equal to whatever title the
    // user currently sees.
    markTile(this, title_->text());
}
