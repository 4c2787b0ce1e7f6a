/*
 * Builds the add-item form and keeps it in step with the shared state. The One and Many chips set
 * many_. refresh reads many_ to show either the description and price fields or the pasted-lines
 * box. Picking a photo runs as a coroutine that stores the chosen bytes in photo_. save sends
 * either one item or a parsed sheet of lines to the state, with the same photo. It closes the
 * route on success; otherwise it keeps the error code for refresh to word and to place under the
 * field it concerns.
 */
#include "market/ui/add_item_screen.h"

#include "app/ui/flow_layout.h"
#include "app/ui/form_field.h"
#include "app/ui/icon_name.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/screen_bar.h"
#include "app/ui/screen_parts.h"
#include "home/ui/mivo_art.h"
#include "l10n/typed_digits.h"
#include "market/listing_words.h"
#include "market/ui/photo_pick.h"
#include "market/ui/photo_thumb.h"
#include "model/state.h"
#include "reach/bulk_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace SP = ScreenParts;

AddItemScreen::AddItemScreen(MivoState& state, QString businessId, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , businessId_(std::move(businessId)) {
    setObjectName(QStringLiteral("add_item_screen"));
    bar_ = new ScreenBar(this);
    // Every form widget is parented to the column's own widget rather than to the screen itself.
    column_ = SP::routeColumn(this, bar_, 560);
    QWidget* host = column_->parentWidget();

    auto* art = new MivoArt(MivoScene::shop, 16, host);
    art->setFixedHeight(120);
    column_->addWidget(art);
    auto* chips = new FlowLayout(nullptr, 6);
    one_ = SP::chip(host, QStringLiteral("bulk_one"));
    manyChip_ = SP::chip(host, QStringLiteral("bulk_many"));
    chips->addWidget(one_);
    chips->addWidget(manyChip_);
    column_->addLayout(chips);
    connect(one_, &QPushButton::clicked, this, [this] {
        many_ = false;
        refresh();
    });
    connect(manyChip_, &QPushButton::clicked, this, [this] {
        many_ = true;
        refresh();
    });

    // The box shows "Add photo" until a picture is picked, then the picture.
    photoBox_ = SP::button(host, QStringLiteral("item_photo"), "outlined");
    photoBox_->setFixedHeight(180);
    photoBox_->setStyleSheet(QStringLiteral("border-radius: 16px;"));
    auto* boxLayout = new QVBoxLayout(photoBox_);
    boxLayout->setContentsMargins(2, 2, 2, 2);
    picture_ = new PhotoThumb(14, photoBox_);
    // Clicks on the thumbnail pass through to photoBox_, so tapping the picture picks again.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    boxLayout->addWidget(picture_);
    column_->addWidget(photoBox_);
    connect(photoBox_, &QPushButton::clicked, this, [this] { pickPhoto(); });

    description_ = new FormField(QStringLiteral("item_description"), host);
    price_ = new FormField(QStringLiteral("item_price"), host);
    // Only a keyboard hint; the typed text is still parsed by typedPrice on save.
    price_->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column_->addWidget(description_);
    column_->addWidget(price_);
    bulk_ = new QWidget(host);
    auto* bulkLayout = new QVBoxLayout(bulk_);
    bulkLayout->setContentsMargins(0, 0, 0, 0);
    bulkLabel_ = new QLabel(bulk_);
    lines_ = new QPlainTextEdit(bulk_);
    lines_->setObjectName(QStringLiteral("bulk_lines"));
    lines_->setPlaceholderText(QStringLiteral("ភួយ, 4.50"));
    lines_->setTabChangesFocus(true);
    const int lineHeight = lines_->fontMetrics().lineSpacing();
    // The lines box stays between four and eight text lines tall, plus 16 pixels.
    lines_->setMinimumHeight(lineHeight * 4 + 16);
    lines_->setMaximumHeight(lineHeight * 8 + 16);
    bulkLayout->addWidget(bulkLabel_);
    bulkLayout->addWidget(lines_);
    column_->addWidget(bulk_);
    errorLine_ = SP::errorLine(host, QStringLiteral("item_error"));
    column_->addWidget(errorLine_);
    save_ = SP::button(host, QStringLiteral("save_item"), "main");
    connect(save_, &QPushButton::clicked, this, &AddItemScreen::save);
    column_->addWidget(save_);
    column_->addStretch();

    // Every state change reruns refresh, so a language switch reaches each label and button.
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

QCoro::Task<> AddItemScreen::pickPhoto() {
    // The pick waits on the user, and the screen may be closed meanwhile; the guarded pointer is
    // checked before any member is touched.
    const QPointer<AddItemScreen> self(this);
    const PhotoPick::Outcome picked = co_await PhotoPick::image(
        state_.pick(QStringLiteral("បន្ថែមរូប"), QStringLiteral("Add photo")));
    if (!self)
        co_return;
    // A new photo replaces the old one but leaves any earlier error_ in place. A failed pick keeps
    // its error. A pick with neither a photo nor an error changes nothing.
    if (picked.photo) {
        photo_ = picked.photo;
        picture_->setPhoto(*photo_);
    } else if (picked.error) {
        error_ = picked.error;
    }
    refresh();
}

void AddItemScreen::save() {
    // With no photo an empty byte array is sent; whether that is accepted is up to the state.
    const QByteArray photo = photo_.value_or(QByteArray());
    if (!many_) {
        // An unreadable price is sent as 0 rather than refused here: "abc" makes typedPrice empty,
        // so 0 goes to addItem.
        error_ = state_.addItem(businessId_, description_->text(), photo,
                                typedPrice(price_->text()).value_or(0));
    } else {
        const BulkSheet sheet = readBulk(lines_->toPlainText());
        // The sheet's own parse error wins, and addItems runs only for a clean sheet. errorRow_
        // takes the sheet's row either way and is only read by the error text.
        error_ = sheet.error ? sheet.error : state_.addItems(businessId_, photo, sheet.rows);
        errorRow_ = sheet.row;
    }
    if (!error_) {
        SP::closeRoute(this);
        return;
    }
    refresh();
}

void AddItemScreen::refresh() {
    const auto pick = [this](const char* km, const char* en) {
        return state_.pick(QString::fromUtf8(km), QString::fromUtf8(en));
    };
    bar_->setTitle(pick("បន្ថែមទំនិញ", "Add item"));
    one_->setText(pick("មួយ", "One"));
    one_->setChecked(!many_);
    manyChip_->setText(pick("ច្រើនក្នុងពេលតែមួយ", "Many at once"));
    manyChip_->setChecked(many_);
    // Needs both stored bytes and a thumbnail that shows them, so bytes the thumbnail could not
    // display still leave "Add photo" on the box.
    const bool pictured = photo_.has_value() && picture_->hasPicture();
    picture_->setVisible(pictured);
    photoBox_->setText(pictured ? QString() : pick("បន្ថែមរូប", "Add photo"));
    // The box keeps its accessible name even when it shows only the picture.
    nameIconButton(photoBox_, pick("បន្ថែមរូប", "Add photo"));
    description_->setLabel(pick("ការពិពណ៌នាជាភាសាខ្មែរ", "Description in Khmer"));
    price_->setLabel(pick("តម្លៃ (USD)", "Price (USD)"));
    description_->setVisible(!many_);
    price_->setVisible(!many_);
    bulk_->setVisible(many_);
    bulkLabel_->setText(pick("ច្រើនក្នុងពេលតែមួយ", "Many at once"));
    lines_->setAccessibleName(bulkLabel_->text());
    save_->setText(pick("រក្សាទុកទំនិញ", "Save item"));

    errorLine_->setVisible(error_.has_value());
    if (!error_)
        return;
    errorLine_->setText(
        ListingWords::_bulkError(AppLocalizations::of(state_.lang()), *error_, errorRow_));
    // The words stand under what they are about: the text for Khmer, the photo
    // while there is none, else the price or the lines.
    QWidget* after = many_ ? bulk_ : static_cast<QWidget*>(price_);
    if (*error_ == QLatin1String("item_khmer"))
        after = many_ ? bulk_ : static_cast<QWidget*>(description_);
    else if (!pictured)
        after = photoBox_;
    // The line is taken out before indexOf is read, so the target index is current and the line is
    // moved rather than added twice.
    column_->removeWidget(errorLine_);
    column_->insertWidget(column_->indexOf(after) + 1, errorLine_);
}
