/*
 * Builds a scene picture 150 pixels high that stretches across the width, with a word-wrapped
 * caption label under it. The constructor applies the first caption through setCaption, so an
 * empty caption hides the label from the start.
 */
#include "home/ui/hero.h"

#include "home/ui/mivo_art.h"

#include <QLabel>
#include <QVBoxLayout>

Hero::Hero(MivoScene scene, const QString& caption, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("hero"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    art_ = new MivoArt(scene, 16, this);
    art_->setFixedHeight(150);
    art_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("hero_caption"));
    caption_->setWordWrap(true);
    layout->addWidget(art_);
    layout->addWidget(caption_);
    setCaption(caption);
}

void Hero::setCaption(const QString& caption) {
    caption_->setText(caption);
    // An empty caption hides the label, so it takes no space under the picture.
    caption_->setVisible(!caption.isEmpty());
}
