/*
 * Builds the account screen: a bar, then a scroll column holding the signed-in person, an earning
 * section with two action buttons, lists of the user's businesses and vehicles, and a sign-out
 * button. The constructor creates and places the widgets once and wires the buttons. refresh runs
 * at construction and again whenever MivoScope reports a state change; it rewrites every text and
 * rebuilds both lists from scratch. All text goes through pick, which chooses the km or en literal
 * by state_.lang().
 */
#include "identity/ui/account_screen.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "app/ui/screen_bar.h"
#include "app/ui/scroll_column.h"
#include "home/ui/routes.h"
#include "model/state.h"
#include "talk/ui/chat_screen.h"
#include "talk/ui/reply_mark.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Labels wrap, so long texts break across lines instead of widening the column.
QLabel* wrapped(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    return label;
}

QLabel* heading(QWidget* parent) {
    QLabel* label = wrapped(parent);
    QFont f = label->font();
    f.setBold(true);
    // For example, a 10-point font becomes 12 points.
    f.setPointSizeF(f.pointSizeF() * 1.2);
    label->setFont(f);
    return label;
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setProperty("card", true);
    return frame;
}

// Empties a list layout. Each widget is scheduled with deleteLater rather than deleted at once,
// and each layout item is deleted. The layout is empty at once, even though the old widgets linger
// until the event loop runs.
void clear(QVBoxLayout* list) {
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace

AccountScreen::AccountScreen(MivoState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setObjectName(QStringLiteral("account_screen"));
    // Zero margins and spacing put the bar and the scroll column directly against each other and
    // the screen's edges.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    bar_ = new ScreenBar(this);
    outer->addWidget(bar_);
    QVBoxLayout* column = addScrollColumn(this, outer, 840);
    // Widgets take the column's parent widget as their parent; fillBusinesses and fillVehicles
    // later find the same widget through a heading's parentWidget().
    QWidget* host = column->parentWidget();

    who_ = wrapped(host);
    who_->setObjectName(QStringLiteral("account_name"));
    QFont wf = who_->font();
    wf.setPointSize(20);
    wf.setBold(true);
    who_->setFont(wf);
    how_ = wrapped(host);
    how_->setObjectName(QStringLiteral("account_how"));
    earnHeading_ = heading(host);
    earnText_ = wrapped(host);
    partnersText_ = wrapped(host);
    openBusiness_ = new QPushButton(host);
    openBusiness_->setObjectName(QStringLiteral("open_business"));
    openBusiness_->setProperty("role", QStringLiteral("main"));
    listVehicle_ = new QPushButton(host);
    listVehicle_->setObjectName(QStringLiteral("list_vehicle"));
    listVehicle_->setProperty("role", QStringLiteral("outlined"));
    businessHeading_ = heading(host);
    // The two list layouts start without a parent and are adopted when added to the column below;
    // refresh refills them.
    businessList_ = new QVBoxLayout;
    vehicleHeading_ = heading(host);
    vehicleList_ = new QVBoxLayout;
    signOut_ = new QPushButton(host);
    signOut_->setObjectName(QStringLiteral("sign_out"));
    signOut_->setProperty("role", QStringLiteral("text"));

    // The order of these calls is the top-to-bottom order on screen.
    column->addWidget(who_);
    column->addWidget(how_);
    column->addSpacing(8);
    column->addWidget(earnHeading_);
    column->addWidget(earnText_);
    column->addWidget(partnersText_);
    auto* earnRow = new QHBoxLayout;
    earnRow->addWidget(openBusiness_);
    earnRow->addWidget(listVehicle_);
    earnRow->addStretch();
    column->addLayout(earnRow);
    column->addSpacing(8);
    column->addWidget(businessHeading_);
    column->addLayout(businessList_);
    column->addSpacing(8);
    column->addWidget(vehicleHeading_);
    column->addLayout(vehicleList_);
    column->addWidget(signOut_, 0, Qt::AlignLeft);
    column->addStretch();

    connect(openBusiness_, &QPushButton::clicked, this,
            [this] { Routes::openOpenBusiness(this, state_); });
    connect(listVehicle_, &QPushButton::clicked, this,
            [this] { Routes::openListVehicle(this, state_); });
    // state_.signOut() runs first, then the screen returns to the first page when a Navigator is
    // found; without a Navigator the screen stays.
    connect(signOut_, &QPushButton::clicked, this, [this] {
        state_.signOut();
        if (Navigator* nav = Navigator::of(this))
            nav->popToFirst();
    });

    // refresh runs once now, so the texts and lists exist before the first change notification.
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

QString AccountScreen::pick(const char* km, const char* en) const {
    return state_.lang() == LocaleCode::km ? QString::fromUtf8(km) : QString::fromUtf8(en);
}

void AccountScreen::refresh() {
    bar_->setTitle(pick("គណនី", "Account"));
    const auto& session = state_.session;
    // Without a session, the name line shows the failure text and the method line is hidden.
    who_->setText(session ? session->displayName : pick("មិនអាចចូលបានទេ។", "Could not sign in."));
    how_->setVisible(session.has_value());
    if (session)
        how_->setText(session->method + QStringLiteral(" · ") + session->handle);
    earnHeading_->setText(pick("រកប្រាក់ជាមួយ Mivo", "Earn with Mivo"));
    earnText_->setText(pick("បើកអាជីវកម្មស្របច្បាប់ណាក៏បាន បើកបរ ឬដាក់យានឲ្យជួល។ មួយកម្មវិធី — "
                            "មិនមែនកម្មវិធីអ្នកបើកដាច់ដោយឡែក។",
                            "Open any lawful business, drive, or list a vehicle. One app — not a "
                            "separate driver app."));
    partnersText_->setText(pick("អ្នកបើកជាដៃគូកម្ពុជាឯករាជ្យ។ Mivo មិនកាន់កាប់តាក់ស៊ី រ៉ឺម៉ក "
                                "ឬយានសាធារណៈផ្សេងទេ។",
                                "Drivers are independent Cambodian partners. Mivo does not own "
                                "taxis, tuk-tuks, or other public-transport vehicles."));
    openBusiness_->setText(pick("បើកអាជីវកម្ម", "Open a business"));
    listVehicle_->setText(pick("ដាក់យាន", "List a vehicle"));
    businessHeading_->setText(pick("អាជីវកម្មរបស់ខ្ញុំ", "My businesses"));
    vehicleHeading_->setText(pick("យានរបស់ខ្ញុំ", "My vehicles"));
    signOut_->setText(pick("ចាកចេញ", "Sign out"));
    // Both lists are rebuilt on every refresh, so a language change also renews the texts of the
    // card buttons.
    fillBusinesses();
    fillVehicles();
}

void AccountScreen::fillBusinesses() {
    clear(businessList_);
    QWidget* host = businessHeading_->parentWidget();
    // An empty list shows a single placeholder label instead of cards.
    if (state_.businesses.empty()) {
        QLabel* none = wrapped(host);
        none->setObjectName(QStringLiteral("no_businesses"));
        none->setText(pick("មិនទាន់មានអាជីវកម្ម។", "No businesses yet."));
        businessList_->addWidget(none);
        return;
    }
    for (const BusinessListing& b : state_.businesses) {
        QFrame* frame = card(host);
        frame->setObjectName(QStringLiteral("business_") + b.id);
        auto* layout = new QVBoxLayout(frame);
        QLabel* name = wrapped(frame);
        QFont f = name->font();
        f.setBold(true);
        name->setFont(f);
        name->setText(b.name);
        QLabel* kind = wrapped(frame);
        kind->setText(b.kind + QStringLiteral(" · ") + b.cityId);
        layout->addWidget(name);
        layout->addWidget(kind);
        layout->addWidget(new ReplyMark(state_, b.id, frame));
        auto* row = new QHBoxLayout;
        auto* addItem = new QPushButton(pick("បន្ថែមទំនិញ", "Add item"), frame);
        addItem->setObjectName(QStringLiteral("add_item_") + b.id);
        addItem->setProperty("role", QStringLiteral("text"));
        auto* chat = new QPushButton(pick("ជជែក", "Chat"), frame);
        chat->setObjectName(QStringLiteral("business_chat_") + b.id);
        chat->setProperty("role", QStringLiteral("text"));
        // The id and name are copied for the lambdas, because b is a reference into
        // state_.businesses and the lambdas outlive this loop.
        const QString id = b.id;
        const QString title = b.name;
        connect(addItem, &QPushButton::clicked, this,
                [this, id] { Routes::openShop(this, state_, id); });
        connect(chat, &QPushButton::clicked, this,
                [this, id, title] { openChatScreen(this, id, title, std::nullopt, 0); });
        row->addWidget(addItem);
        row->addWidget(chat);
        row->addStretch();
        layout->addLayout(row);
        businessList_->addWidget(frame);
    }
}

void AccountScreen::fillVehicles() {
    clear(vehicleList_);
    QWidget* host = vehicleHeading_->parentWidget();
    // As with businesses, an empty list gets one placeholder label.
    if (state_.vehicles.empty()) {
        QLabel* none = wrapped(host);
        none->setObjectName(QStringLiteral("no_vehicles"));
        none->setText(pick("មិនទាន់មានយានដាក់។", "No vehicles listed yet."));
        vehicleList_->addWidget(none);
        return;
    }
    for (const ListedVehicle& v : state_.vehicles) {
        QFrame* frame = card(host);
        frame->setObjectName(QStringLiteral("vehicle_") + v.id);
        auto* layout = new QVBoxLayout(frame);
        QLabel* kind = wrapped(frame);
        kind->setText(v.kind);
        // For example, withDriver false and autonomous true give "Self-drive · No driver — the
        // vehicle drives itself." in English.
        QString how =
            v.withDriver ? pick("មានអ្នកបើក", "With a driver") : pick("បើកផ្ទាល់", "Self-drive");
        if (v.autonomous)
            how += QStringLiteral(" · ") +
                   pick("គ្មានអ្នកបើក — រថយន្តបើកដោយខ្លួនឯង។", "No driver — the vehicle drives itself.");
        QLabel* mode = wrapped(frame);
        mode->setText(how);
        layout->addWidget(kind);
        layout->addWidget(mode);
        vehicleList_->addWidget(frame);
    }
}
