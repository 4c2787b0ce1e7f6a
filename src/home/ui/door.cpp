/*
 * A fixed-width rail tile that shows a scene picture above a label and runs `open` when tapped.
 * The visible label is cut to the picture's width, while the full text lives in the tooltip and in
 * the tile's mark.
 */
#include "home/ui/door.h"

#include "app/ui/tile_access.h"
#include "home/ui/mivo_art.h"

#include <QLabel>
#include <QVBoxLayout>

Door::Door(MivoScene scene, const QString& label, std::function<void()> open, QWidget* parent)
    : QWidget(parent) {
    setFixedWidth(96);
    markTile(this, label, std::move(open));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    auto* art = new MivoArt(scene, 12, this);
    art->setFixedSize(88, 72);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("door_label"));
    label_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(art, 0, Qt::AlignHCenter);
    layout->addWidget(label_);
    layout->addStretch();
    setLabel(label);
}

void Door::setLabel(const QString& label) {
    // Elision uses 88 pixels, the same as the picture's width. A long label then ends in an
    // ellipsis under the picture instead of widening the 96-wide tile.
    label_->setText(label_->fontMetrics().elidedText(label, Qt::ElideRight, 88));
    label_->setToolTip(label);
    markTile(this, label);
}

// This returns the tooltip rather than the label's text, so callers get the full, unelided label.
QString Door::label() const {
    return label_->toolTip();
}
