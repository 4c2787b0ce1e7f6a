/*
 * A form for opening a business through MivoState. The one-tap button fills in a kind and name
 * when they are blank, while the save button sends the fields as typed. Busy and error state live
 * in MivoState, so refresh() reads supplyBusy and supplyError on each state change to lock the
 * buttons and place the error line. The first show clears any earlier error and fills in the
 * seller name from the state's key name. The screen closes its route once openBusiness ends
 * without an error.
 */
#include "market/ui/open_business_screen.h"

#include "app/ui/flow_layout.h"
#include "app/ui/form_field.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/screen_bar.h"
#include "app/ui/screen_parts.h"
#include "home/ui/mivo_art.h"
#include "market/listing_words.h"
#include "model/state.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace SP = ScreenParts;

namespace {

// Suggested kinds, shown as chips. Each chip's key is kind_ plus the word, and the word itself is
// what goes into the kind field. Any other kind can still be typed.
const char* const kKinds[] = {"restaurant", "computers", "baby",    "pharmacy",
                              "grocery",    "clinic",    "clothes", "hardware"};

} // namespace

OpenBusinessScreen::OpenBusinessScreen(MivoState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setObjectName(QStringLiteral("open_business_screen"));
    bar_ = new ScreenBar(this);
    column_ = SP::routeColumn(this, bar_, 560);
    QWidget* host = column_->parentWidget();

    auto* art = new MivoArt(MivoScene::shop, 16, host);
    art->setFixedHeight(140);
    column_->addWidget(art);
    oneTap_ = SP::line(host);
    column_->addWidget(oneTap_);
    openNow_ = SP::button(host, QStringLiteral("open_shop_now"), "main");
    column_->addWidget(openNow_);
    kinds_ = SP::line(host);
    column_->addWidget(kinds_);
    kind_ = new FormField(QStringLiteral("business_kind"), host);
    auto* chips = new FlowLayout(nullptr, 6);
    for (const char* word : kKinds) {
        QPushButton* chip = SP::chip(host, QStringLiteral("kind_") + QLatin1String(word), false);
        chip->setText(QString::fromLatin1(word));
        // The lambda keeps a pointer to a string literal from the static table, which lives for
        // the whole program.
        connect(chip, &QPushButton::clicked, this,
                [this, word] { kind_->setText(QString::fromLatin1(word)); });
        chips->addWidget(chip);
    }
    column_->addLayout(chips);
    name_ = new FormField(QStringLiteral("business_name"), host);
    sellerName_ = new FormField(QStringLiteral("seller_name"), host);
    sellerPhone_ = new FormField(QStringLiteral("seller_phone"), host);
    // Asks the input method to offer only dialable characters for the phone field.
    sellerPhone_->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    sellerId_ = new FormField(QStringLiteral("seller_id"), host);
    note_ = new FormField(QStringLiteral("business_note"), host);
    for (FormField* f : {kind_, name_, sellerName_, sellerPhone_, sellerId_, note_})
        column_->addWidget(f);
    busy_ = SP::busyBar(host, QStringLiteral("supply_busy"));
    column_->addWidget(busy_);
    error_ = SP::errorLine(host, QStringLiteral("supply_error"));
    column_->addWidget(error_);
    save_ = SP::button(host, QStringLiteral("save_business"), "main");
    column_->addWidget(save_);
    column_->addStretch();

    connect(openNow_, &QPushButton::clicked, this, [this] { save(true); });
    connect(save_, &QPushButton::clicked, this, [this] { save(false); });
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void OpenBusinessScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (opened_)
        return;
    opened_ = true;
    // A zero-delay timer runs opened() from the event loop after the show event returns, once per
    // screen because of opened_.
    QTimer::singleShot(0, this, &OpenBusinessScreen::opened);
}

void OpenBusinessScreen::opened() {
    // Clears a supply error left from an earlier attempt, so the new form does not open showing
    // it.
    state_.clearSupplyError();
    // Fills in only an empty seller name, so anything typed before the first show is kept.
    if (sellerName_->text().isEmpty() && !state_.keyName.isEmpty())
        sellerName_->setText(state_.keyName);
}

QCoro::Task<> OpenBusinessScreen::save(bool oneTap) {
    // A second tap while a save is running does nothing.
    if (state_.supplyBusy)
        co_return;
    QString kind = kind_->text();
    QString name = name_->text();
    // One tap turns a blank kind (for example "  ") into shop. A blank name becomes the trimmed
    // seller name, or the Khmer word for shop when that is blank too. Values that are not blank
    // are sent untrimmed.
    if (oneTap) {
        if (kind.trimmed().isEmpty())
            kind = QStringLiteral("shop");
        if (name.trimmed().isEmpty())
            name = sellerName_->text().trimmed().isEmpty() ? QStringLiteral("ហាង")
                                                           : sellerName_->text().trimmed();
    }
    const QPointer<OpenBusinessScreen> self(this);
    // The note and the seller ID, name and phone are always sent exactly as typed.
    co_await state_.openBusiness(kind, name, note_->text(), sellerId_->text(), sellerName_->text(),
                                 sellerPhone_->text());
    // Closes only if the screen still exists and the state holds no error after the call. On an
    // error the screen stays open and refresh() shows the message.
    if (self && !state_.supplyError)
        SP::closeRoute(this);
}

void OpenBusinessScreen::refresh() {
    const auto pick = [this](const char* km, const char* en) {
        return state_.pick(QString::fromUtf8(km), QString::fromUtf8(en));
    };
    bar_->setTitle(pick("បើកអាជីវកម្ម", "Open a business"));
    oneTap_->setText(
        pick("ចុចម្តងបើកហាង។ ដាក់ឈ្មោះបើចង់ឈ្មោះផ្សេង។ ប្រភេទនៅហាង រហូតដល់អ្នកប្តូរ។",
             "One tap opens a shop. Add a name if you want a different one. Kind stays "
             "shop until you change it."));
    openNow_->setText(pick("បើកហាងឥឡូវ", "Open a shop now"));
    kinds_->setText(pick("ភោជនីយដ្ឋាន កុំព្យូទ័រ ទំនិញទារក ឱសថស្ថាន ឬប្រភេទស្របច្បាប់ណាក៏បាន។ "
                         "មិនមែនបញ្ជីបិទ។",
                         "Restaurant, computers, baby items, pharmacy, or any lawful kind. Not a "
                         "closed list."));
    kind_->setLabel(pick("ប្រភេទអាជីវកម្ម", "Business kind"));
    name_->setLabel(pick("ឈ្មោះអាជីវកម្ម", "Business name"));
    sellerName_->setLabel(pick("ឈ្មោះអ្នកលក់", "Seller name"));
    sellerPhone_->setLabel(pick("ទូរស័ព្ទអ្នកលក់", "Seller phone"));
    sellerId_->setLabel(pick("លេខអត្តសញ្ញាណអ្នកលក់", "Seller ID number"));
    note_->setLabel(pick("កំណត់ចំណាំការកម្មង់", "Order note"));
    save_->setText(pick("រក្សាទុកអាជីវកម្ម", "Save business"));

    // All three follow supplyBusy, so the progress bar shows and both buttons lock while
    // openBusiness runs.
    busy_->setVisible(state_.supplyBusy);
    openNow_->setEnabled(!state_.supplyBusy);
    save_->setEnabled(!state_.supplyBusy);
    error_->setVisible(state_.supplyError.has_value());
    if (state_.supplyError) {
        const QString& code = *state_.supplyError;
        error_->setText(ListingWords::_businessError(AppLocalizations::of(state_.lang()), code));
        // The words stand under the fields they are about.
        QWidget* after = code == QLatin1String("seller_kyc") ? sellerId_ : name_;
        // Removing error_ before taking the index of after keeps the index right wherever error_
        // stood. seller_kyc goes under the ID field; any other code goes under the business name.
        column_->removeWidget(error_);
        column_->insertWidget(column_->indexOf(after) + 1, error_);
    }
}
