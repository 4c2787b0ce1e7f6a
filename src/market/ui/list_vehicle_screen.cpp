/*
 * Form for listing a vehicle. Kind chips fill the kind field, a switch sets whether a driver comes
 * along, and a checkbox affirms ownership. save awaits the state's listVehicle and closes the
 * route once no supply error remains. Busy and error display follow the state's supplyBusy and
 * supplyError on each refresh. The error line moves under the field it concerns.
 */
#include "market/ui/list_vehicle_screen.h"

#include "app/ui/flow_layout.h"
#include "app/ui/form_field.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/screen_bar.h"
#include "app/ui/screen_parts.h"
#include "app/ui/switch_button.h"
#include "market/listing_words.h"
#include "model/state.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace SP = ScreenParts;

ListVehicleScreen::ListVehicleScreen(MivoState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setObjectName(QStringLiteral("list_vehicle_screen"));
    bar_ = new ScreenBar(this);
    column_ = SP::routeColumn(this, bar_, 560);
    QWidget* host = column_->parentWidget();

    notice_ = SP::line(host);
    column_->addWidget(notice_);
    kind_ = new FormField(QStringLiteral("vehicle_kind"), host);
    auto* chips = new FlowLayout(nullptr, 6);
    // Each chip writes its English word into the kind field. Chip texts are set here once and are
    // not relocalized by refresh.
    for (const char* word : {"car", "motorcycle", "bicycle", "tuktuk", "boat"}) {
        QPushButton* chip = SP::chip(host, QStringLiteral("kind_") + QLatin1String(word), false);
        chip->setText(QString::fromLatin1(word));
        connect(chip, &QPushButton::clicked, this,
                [this, word] { kind_->setText(QString::fromLatin1(word)); });
        chips->addWidget(chip);
    }
    column_->addLayout(chips);
    column_->addWidget(kind_);
    withDriver_ = new SwitchButton(host);
    withDriver_->setObjectName(QStringLiteral("with_driver"));
    // Listing with a driver is the default.
    withDriver_->setChecked(true);
    column_->addWidget(withDriver_);
    owner_ = new QCheckBox(host);
    owner_->setObjectName(QStringLiteral("vehicle_owner"));
    column_->addWidget(owner_);
    note_ = new FormField(QStringLiteral("vehicle_note"), host);
    column_->addWidget(note_);
    busy_ = SP::busyBar(host, QStringLiteral("supply_busy"));
    column_->addWidget(busy_);
    error_ = SP::errorLine(host, QStringLiteral("supply_error"));
    column_->addWidget(error_);
    save_ = SP::button(host, QStringLiteral("save_vehicle"), "main");
    column_->addWidget(save_);
    column_->addStretch();

    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void ListVehicleScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // opened_ makes only the first show clear the error, so returning to the screen later keeps a
    // pending one.
    if (opened_)
        return;
    opened_ = true;
    // The clearing is queued on the event loop and runs after showEvent returns, not inside it.
    QTimer::singleShot(0, this, [this] { state_.clearSupplyError(); });
}

QCoro::Task<> ListVehicleScreen::save() {
    // A click while a save is in flight returns at once; save_ is also disabled then.
    if (state_.supplyBusy)
        co_return;
    const QPointer<ListVehicleScreen> self(this);
    co_await state_.listVehicle(kind_->text(), note_->text(), owner_->isChecked(),
                                withDriver_->isChecked());
    // The screen may be gone after the await. On an error it stays open and refresh shows the
    // words.
    if (self && !state_.supplyError)
        SP::closeRoute(this);
}

void ListVehicleScreen::refresh() {
    const auto pick = [this](const char* km, const char* en) {
        return state_.pick(QString::fromUtf8(km), QString::fromUtf8(en));
    };
    bar_->setTitle(pick("ដាក់យាន", "List a vehicle"));
    notice_->setText(pick("ដាក់យានដែលអ្នកជាម្ចាស់។ ប្រភេទស្របច្បាប់ណាក៏បាន មានអ្នកបើក ឬបើកផ្ទាល់។",
                          "List a vehicle you own. Any lawful kind, with a driver or self-drive."));
    kind_->setLabel(pick("ប្រភេទយាន", "Vehicle kind"));
    withDriver_->setText(pick("មានអ្នកបើក", "With a driver"));
    owner_->setText(pick("ខ្ញុំជាម្ចាស់យាននេះ។ Mivo មិនមែនម្ចាស់។", "I own this vehicle. Mivo does not."));
    note_->setLabel(pick("កំណត់ចំណាំការកម្មង់", "Order note"));
    save_->setText(pick("រក្សាទុកយាន", "Save vehicle"));

    busy_->setVisible(state_.supplyBusy);
    save_->setEnabled(!state_.supplyBusy);
    error_->setVisible(state_.supplyError.has_value());
    if (state_.supplyError) {
        const QString& code = *state_.supplyError;
        error_->setText(ListingWords::_vehicleError(AppLocalizations::of(state_.lang()), code));
        // "owner_required" goes under the ownership checkbox; every other code goes under the kind
        // field.
        QWidget* after = code == QLatin1String("owner_required") ? static_cast<QWidget*>(owner_)
                                                                 : static_cast<QWidget*>(kind_);
        // Removing before reading indexOf moves the line without adding it twice.
        column_->removeWidget(error_);
        column_->insertWidget(column_->indexOf(after) + 1, error_);
    }
}
