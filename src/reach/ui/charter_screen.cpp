/*
 * Builds a page about the clearances the app runs with: a picture, a headline, a notice, and one
 * card per clearance. Each card holds a verified mark, a ministry, a text and a status. The cards
 * are made once in the constructor from clearances(). refresh runs at once and again whenever the
 * state notifies its watchers, and it refills every text in Khmer or English by the state's
 * language. Cards and clearances are matched by index.
 */
#include "reach/ui/charter_screen.h"

#include "app/ui/mark_icons.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/screen_parts.h"
#include "app/ui/theme.h"
#include "home/ui/mivo_art.h"
#include "model/state.h"
#include "reach/clearance.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace SP = ScreenParts;

namespace {

// The green of the verified mark drawn on every clearance card.
const QColor kVerified{0x1E, 0x7B, 0x34};

} // namespace

CharterScreen::CharterScreen(MivoState& state, QWidget* parent)
    : Page(QString(), {}, parent)
    , state_(state) {
    setObjectName(QStringLiteral("charter_screen"));
    auto* art = new MivoArt(MivoScene::seal, 16, this);
    art->setFixedHeight(180);
    addElement(art);
    headline_ = SP::bold(this, QStringLiteral("charter_status"), 2.0);
    // Only the headline is tinted, with the theme's primary colour.
    QPalette red = headline_->palette();
    red.setColor(QPalette::WindowText, MivoTheme::primary);
    headline_->setPalette(red);
    addElement(headline_);
    notice_ = SP::line(this, QStringLiteral("charter_notice"));
    addElement(notice_);
    // The card count is fixed here; refresh only fills the cards made now.
    for (const Clearance& c : clearances()) {
        QFrame* card = SP::card(this, QStringLiteral("clearance_") + c.id);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        auto* mark = new QLabel(card);
        mark->setPixmap(MarkIcons::verified(kVerified).pixmap(24, 24));
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* words = new QVBoxLayout;
        // Ministry and text stack in a column that takes the spare width, while the status stays
        // on one line at the top.
        Card shown{SP::bold(card), SP::line(card),
                   SP::bold(card, QStringLiteral("clearance_status"))};
        words->addWidget(shown.ministry);
        words->addWidget(shown.text);
        row->addLayout(words, 1);
        row->addWidget(shown.status, 0, Qt::AlignTop);
        shown.status->setWordWrap(false);
        cards_.push_back(shown);
        addElement(card);
    }

    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void CharterScreen::refresh() {
    const LocaleCode lang = state_.lang();
    const QString cleared = state_.pick(QStringLiteral("បានអនុញ្ញាត"), QStringLiteral("Cleared"));
    setTitle(state_.pick(QStringLiteral("កម្មវិធីទំនើបខ្មែរ"), QStringLiteral("Khmer superapp")));
    // The headline shows the cleared word only when charterCleared() holds, else it is empty.
    headline_->setText(charterCleared() ? cleared : QString());
    notice_->setText(state_.pick(
        QStringLiteral("Mivo គឺកម្មវិធីទំនើបខ្មែរ។ ខាងក្រោមនេះជាការអនុញ្ញាតដែលវាដំណើរការ។"),
        QStringLiteral("Mivo is the Khmer superapp. These are the clearances it runs with.")));
    const std::vector<Clearance> all = clearances();
    // The loop is bounded by both lengths, so entries beyond the shorter one are left untouched.
    for (std::size_t i = 0; i < cards_.size() && i < all.size(); ++i) {
        cards_[i].ministry->setText(pick(lang, all[i].ministryKm, all[i].ministryEn));
        cards_[i].text->setText(pick(lang, all[i].textKm, all[i].textEn));
        cards_[i].status->setText(all[i].cleared ? cleared : QString());
    }
}
