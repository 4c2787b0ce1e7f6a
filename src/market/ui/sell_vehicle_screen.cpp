/*
 * A form for offering a vehicle for sale. The constructor builds every widget once: kind chips, a
 * sample chip that fills in a title, six text fields, an owner checkbox, an error line and a save
 * button. refresh() rewrites every visible word in the current language, checks the chip whose
 * word equals kind_, and moves the error line under the field its code concerns. It runs at the
 * end of construction, after each chip click, after a failed save and from the state watch. save()
 * rejects an unreadable price itself; otherwise it passes all fields to state_.listSale and either
 * closes the route or shows the returned error.
 */
#include "market/ui/sell_vehicle_screen.h"

#include "app/ui/flow_layout.h"
#include "app/ui/form_field.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/screen_bar.h"
#include "app/ui/screen_parts.h"
#include "l10n/typed_digits.h"
#include "market/listing_words.h"
#include "model/state.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace SP = ScreenParts;

SellVehicleScreen::SellVehicleScreen(MivoState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setObjectName(QStringLiteral("sell_vehicle_screen"));
    bar_ = new ScreenBar(this);
    // Every widget below is parented to the column's parent widget. refresh() later moves
    // errorLine_ by its index in column_, so all fields must sit directly in that layout.
    column_ = SP::routeColumn(this, bar_, 560);
    QWidget* host = column_->parentWidget();

    notice_ = SP::line(host);
    column_->addWidget(notice_);
    auto* chips = new FlowLayout(nullptr, 6);
    // Each word is both the chip's object-name suffix and the kind_ value sent to listSale. The
    // lambda captures its own copy of kind, so each chip keeps its word after the loop.
    for (const char* word : {"motorcycle", "car", "tuktuk", "remorque"}) {
        const QString kind = QString::fromLatin1(word);
        QPushButton* chip = SP::chip(host, QStringLiteral("sale_kind_") + kind);
        connect(chip, &QPushButton::clicked, this, [this, kind] {
            kind_ = kind;
            refresh();
        });
        // The pairs let refresh() relabel each chip through ListingWords and check the chosen one,
        // since no chip text is set here.
        kinds_.emplace_back(chip, kind);
        chips->addWidget(chip);
    }
    // Its text is fixed and is not relabelled by refresh(). Clicking it sets only the kind and the
    // title; the note, price and seller fields keep what was typed.
    example_ = SP::chip(host, QStringLiteral("sale_example_adv"), false);
    example_->setText(QStringLiteral("Honda ADV 350"));
    chips->addWidget(example_);
    column_->addLayout(chips);

    title_ = new FormField(QStringLiteral("sale_title"), host);
    title_->edit()->setPlaceholderText(QStringLiteral("Honda ADV 350"));
    note_ = new FormField(QStringLiteral("sale_note"), host);
    note_->edit()->setPlaceholderText(QStringLiteral("ម៉ូតូ Honda ADV 350"));
    price_ = new FormField(QStringLiteral("sale_price"), host);
    // The hint only shapes the on-screen keyboard; save() still parses and checks the price.
    price_->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    sellerName_ = new FormField(QStringLiteral("sale_seller_name"), host);
    sellerPhone_ = new FormField(QStringLiteral("sale_seller_phone"), host);
    sellerPhone_->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    sellerId_ = new FormField(QStringLiteral("sale_seller_id"), host);
    for (FormField* f : {title_, note_, price_, sellerName_, sellerPhone_, sellerId_})
        column_->addWidget(f);
    owner_ = new QCheckBox(host);
    owner_->setObjectName(QStringLiteral("sale_owner"));
    column_->addWidget(owner_);
    errorLine_ = SP::errorLine(host, QStringLiteral("sale_error"));
    column_->addWidget(errorLine_);
    save_ = SP::button(host, QStringLiteral("save_sale"), "main");
    column_->addWidget(save_);
    column_->addStretch();

    connect(example_, &QPushButton::clicked, this, [this] {
        kind_ = QStringLiteral("motorcycle");
        title_->setText(QStringLiteral("Honda ADV 350"));
        refresh();
    });
    connect(save_, &QPushButton::clicked, this, &SellVehicleScreen::save);
    // The watch is handed a callback that reruns refresh(). The direct call fills the translated
    // texts now, because the constructor sets none of them.
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void SellVehicleScreen::save() {
    // An empty optional from typedPrice, or an amount _priced refuses, stops here with the
    // "sale_price" code, which refresh() places under price_. Returning early also keeps *usd from
    // being read when empty.
    const std::optional<double> usd = typedPrice(price_->text());
    if (!usd || !MivoState::_priced(*usd)) {
        error_ = QStringLiteral("sale_price");
        refresh();
        return;
    }
    // The argument order differs from the on-screen order: kind, note, owner, ID, name, price,
    // phone, title. An empty optional back means the sale was listed.
    error_ = state_.listSale(kind_, note_->text(), owner_->isChecked(), sellerId_->text(),
                             sellerName_->text(), *usd, sellerPhone_->text(), title_->text());
    if (!error_) {
        SP::closeRoute(this);
        return;
    }
    refresh();
}

void SellVehicleScreen::refresh() {
    // The literals are UTF-8 Khmer and English; state_.pick chooses between them by the state's
    // language.
    const auto pick = [this](const char* km, const char* en) {
        return state_.pick(QString::fromUtf8(km), QString::fromUtf8(en));
    };
    const AppLocalizations& l = AppLocalizations::of(state_.lang());
    bar_->setTitle(pick("លក់យាន", "Sell a vehicle"));
    notice_->setText(
        pick("ម៉ូតូ ឡាន ទូកទូក និងរ៉ឺម៉ក ដែលម្ចាស់ដាក់ឯង។ Mivo មិនកាន់កាប់យានទេ។ តម្លៃដែលដាក់ "
             "គឺតម្លៃដែលត្រូវបង់។",
             "Motorcycles, cars, tuk-tuks, and remorques an owner listed. Mivo does not own them. "
             "The listed price is what gets charged."));
    for (const auto& [chip, kind] : kinds_) {
        chip->setText(ListingWords::_kindLabel(l, kind));
        // kind_ starts as "motorcycle" and only ever takes one of the four chip words, so exactly
        // one chip is checked.
        chip->setChecked(kind == kind_);
    }
    title_->setLabel(pick("យាន", "Vehicle"));
    note_->setLabel(pick("ការពិពណ៌នាជាភាសាខ្មែរ", "Description in Khmer"));
    price_->setLabel(pick("តម្លៃ (USD)", "Price (USD)"));
    sellerName_->setLabel(pick("ឈ្មោះអ្នកលក់", "Seller name"));
    sellerPhone_->setLabel(pick("ទូរស័ព្ទអ្នកលក់", "Seller phone"));
    sellerId_->setLabel(pick("លេខអត្តសញ្ញាណអ្នកលក់", "Seller ID number"));
    owner_->setText(pick("ខ្ញុំជាម្ចាស់យាននេះ។ Mivo មិនមែនម្ចាស់។", "I own this vehicle. Mivo does not."));
    save_->setText(pick("រក្សាទុកយាន", "Save vehicle"));

    // With no error the line is hidden, and its position is left wherever the last error put it.
    errorLine_->setVisible(error_.has_value());
    if (error_) {
        errorLine_->setText(ListingWords::_saleError(l, *error_));
        // The words stand under what they are about; the chips always give a kind.
        const QString& code = *error_;
        // Any code not matched below, including "sale_price", keeps the line under price_. For
        // example, "seller_kyc" puts it directly under sellerId_.
        QWidget* after = price_;
        if (code == QLatin1String("sale_invalid"))
            after = title_;
        else if (code == QLatin1String("owner_required"))
            after = owner_;
        else if (code == QLatin1String("seller_kyc"))
            after = sellerId_;
        else if (code == QLatin1String("item_khmer"))
            after = note_;
        // Removing first means indexOf(after) counts only the fields. If the line sat under title_
        // and now belongs under owner_, owner_'s index is not shifted by the line's old slot.
        column_->removeWidget(errorLine_);
        column_->insertWidget(column_->indexOf(after) + 1, errorLine_);
    }
}
