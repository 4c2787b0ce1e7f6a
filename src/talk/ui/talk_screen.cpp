/*
 * Builds the talk screen: a bar, a scrolling header of room facts and controls, the message list,
 * and an input row. Everything is arranged around one TalkRoom that the screen owns and one
 * TalkMessageModel that follows the state's message store. Which parts exist depends on the
 * TalkSetup: bar buttons with a market action, the reply mark, a fare block with a fare key, and
 * radius and face controls only in "front". Changes queue one refresh, which lets the model follow
 * the store and then rewrites every visible text. Sends, call toggles and price moves go out
 * through the room, which opens after the first frame.
 */
#include "talk/ui/talk_screen.h"

#include "app/ui/icon_name.h"
#include "app/ui/line_icons.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/screen_bar.h"
#include "app/ui/screen_parts.h"
#include "app/ui/scroll_column.h"
#include "model/state.h"
#include "net/peer_seat_io.h"
#include "pay/money.h"
#include "pay/ui/tip_choices.h"
#include "rides/fare_label.h"
#include "rides/ui/fare_negotiate.h"
#include "talk/talk_room.h"
#include "talk/talk_words.h"
#include "talk/ui/reply_mark.h"
#include "talk/ui/talk_card_delegate.h"
#include "talk/ui/talk_dial.h"
#include "talk/ui/talk_message_model.h"

#include <QAction>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The room name that turns on the radius, face and near-people parts and the hide rule for
// sending.
const QString kFront = QStringLiteral("front");

// A word-wrapped label. When an id is given it becomes the object name that styles and lookups
// select on.
QLabel* wrapped(QWidget* parent, const char* id = nullptr) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    if (id)
        label->setObjectName(QString::fromLatin1(id));
    return label;
}

QToolButton* barButton(QWidget* parent, const char* id, const QIcon& icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(id));
    b->setIcon(icon);
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    return b;
}

QPushButton* button(QWidget* parent, const char* id) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(id));
    return b;
}

} // namespace

// Each call of the returned maker opens a new seat.
SeatMaker appSeats() {
    return [] { return openSeat(); };
}

TalkScreen::TalkScreen(MivoState& state, TalkSetup setup, std::unique_ptr<PeerSeat> seat,
                       QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , setup_(std::move(setup)) {
    setObjectName(QStringLiteral("talk_screen"));
    // Chips take the filled look only while checked. The message list draws no background or
    // border of its own, so the cards sit on the screen's own background.
    setStyleSheet(QStringLiteral(
        "QPushButton[chip=\"true\"] { background: #FFFFFF; color: #1A1410; border-radius: 14px;"
        " border: 1px solid rgba(26,20,16,40); padding: 6px 12px; font-weight: bold; }"
        "QPushButton[chip=\"true\"]:checked { background: #B42318; color: #FFFFFF; border: none; "
        "}"
        "QListView#talk_messages { background: transparent; border: none; }"));
    // The room is a child of the screen and is destroyed with it. Its fare is set before any part
    // that reads the fare is built.
    room_ = new TalkRoom(state_, setup_.room, std::move(seat), this);
    room_->setFare(setup_.fareKey, setup_.basePrice);
    const bool front = setup_.room == kFront;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    bar_ = new ScreenBar(this);
    bar_->setTitle(setup_.title);
    outer->addWidget(bar_);
    // The market action alone decides whether the three bar buttons exist. Sign-in and account are
    // checked again on each click, since either may be unset.
    if (setup_.actions.market) {
        market_ = barButton(bar_, "open_market", LineIcons::storefront());
        signIn_ = barButton(bar_, "open_sign_in", LineIcons::login());
        account_ = barButton(bar_, "chat_account", LineIcons::person());
        bar_->addAction(market_);
        bar_->addAction(signIn_);
        bar_->addAction(account_);
        // Inside this branch the market action is known to be set, so it is called without a
        // check.
        connect(market_, &QToolButton::clicked, this, [this] { setup_.actions.market(); });
        connect(signIn_, &QToolButton::clicked, this, [this] {
            if (setup_.actions.signIn)
                setup_.actions.signIn();
        });
        connect(account_, &QToolButton::clicked, this, [this] {
            if (setup_.actions.account)
                setup_.actions.account();
        });
    }

    // The code below takes the last item of `outer` as the header's scroll area. Nothing may be
    // added to `outer` until that lookup has run.
    QVBoxLayout* column = addScrollColumn(this, outer, 640);
    QWidget* host = column->parentWidget();
    if (setup_.replyMark) {
        replyMark_ = new ReplyMark(state_, setup_.room, host);
        column->addWidget(replyMark_);
    }
    // The fare block exists only with a fare key. Its propose, allow and end choices each become a
    // price line sent through the room.
    if (setup_.fareKey) {
        price_ = wrapped(host, "talk_price");
        QFont f = price_->font();
        f.setBold(true);
        price_->setFont(f);
        bargainNote_ = wrapped(host);
        tips_ = new TipChoices(state_, {}, host);
        negotiate_ = new FareNegotiate(state_, *setup_.fareKey, setup_.basePrice, host);
        FareNegotiateModel& model = negotiate_->model();
        // A proposal carries the side the negotiator names. Allow and end always carry this user's
        // own role.
        model.onPropose = [this](double usd, const QString& side) {
            room_->_price(QStringLiteral("ask"), side, usd);
        };
        model.onAllow = [this](double usd) {
            room_->_price(QStringLiteral("allow"), localRole(), usd);
        };
        // An end line carries an amount of 0, which priceWords never shows.
        model.onEnd = [this] { room_->_price(QStringLiteral("end"), localRole(), 0); };
        order_ = button(host, "front_pay");
        order_->setProperty("role", QStringLiteral("main"));
        // order is called without a check. refreshHeader shows this button only when an order
        // action is set.
        connect(order_, &QPushButton::clicked, this, [this] { setup_.actions.order(); });
        for (QWidget* w : std::initializer_list<QWidget*>{price_, bargainNote_, tips_, negotiate_})
            column->addWidget(w);
        column->addWidget(order_, 0, Qt::AlignLeft);
    }
    link_ = wrapped(host);
    column->addWidget(link_);
    // The radius, face and hidden-note parts are built only for the "front" room. Every refresh
    // path that touches them is guarded by the same test.
    if (front) {
        frontBox_ = new QWidget(host);
        auto* box = new QVBoxLayout(frontBox_);
        box->setContentsMargins(0, 0, 0, 0);
        auto* radiusRow = new QHBoxLayout;
        radiusLabel_ = new QLabel(frontBox_);
        radius_ = new QLabel(frontBox_);
        radius_->setObjectName(QStringLiteral("chat_radius"));
        QFont f = radius_->font();
        f.setBold(true);
        radius_->setFont(f);
        radiusRow->addWidget(radiusLabel_);
        radiusRow->addStretch();
        radiusRow->addWidget(radius_);
        box->addLayout(radiusRow);
        radiusSlider_ = new QSlider(Qt::Horizontal, frontBox_);
        radiusSlider_->setObjectName(QStringLiteral("chat_radius_slider"));
        // The range is 1 to 101 km. 101 is where _radiusWords switches to the whole-country
        // wording.
        radiusSlider_->setRange(1, 101);
        radiusSlider_->setSingleStep(1);
        box->addWidget(radiusSlider_);
        // Each move stores the radius and republishes this user's place. refreshHeader sets the
        // value under a signal blocker, so its own updates do not come back here.
        connect(radiusSlider_, &QSlider::valueChanged, this, [this](int km) {
            state_.setChatRadius(km);
            room_->_publishPlace();
        });
        auto* faceRow = new QHBoxLayout;
        for (const char* face : {"anon", "name", "hide"}) {
            const QString id = QStringLiteral("chat_face_") + QString::fromLatin1(face);
            QPushButton* chip = ScreenParts::chip(frontBox_, id);
            const QString f = QString::fromLatin1(face);
            // Choosing a face stores it, republishes, and refreshes at once, so the chips and the
            // send buttons follow without waiting for the queued refresh.
            connect(chip, &QPushButton::clicked, this, [this, f] {
                state_.setChatFace(f);
                room_->_publishPlace();
                refresh();
            });
            faces_.emplace_back(chip, f);
            faceRow->addWidget(chip);
        }
        faceRow->addStretch();
        box->addLayout(faceRow);
        hidden_ = wrapped(frontBox_, "chat_hidden");
        box->addWidget(hidden_);
        column->addWidget(frontBox_);
    }
    proof_ = wrapped(host, "talk_proof");
    people_ = wrapped(host, "chat_people");
    names_ = wrapped(host, "chat_names");
    callNotice_ = wrapped(host, "talk_call");
    relayError_ = wrapped(host, "talk_relay_error");
    empty_ = wrapped(host, "talk_empty");
    for (QLabel* l : {proof_, people_, names_, callNotice_, relayError_, empty_})
        column->addWidget(l);
    // The header scrolls on its own and takes only the height it needs; the
    // messages fill the rest.
    header_ = qobject_cast<QScrollArea*>(outer->itemAt(outer->count() - 1)->widget());
    outer->setStretchFactor(header_, 0);
    header_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Watching the content's layout requests lets the header resize whenever its labels change
    // height.
    header_->widget()->installEventFilter(this);

    auto* listRow = new QWidget(this);
    auto* listLayout = new QHBoxLayout(listRow);
    listLayout->setContentsMargins(16, 0, 16, 0);
    messages_ = new QListView(listRow);
    messages_->setObjectName(QStringLiteral("talk_messages"));
    // The list matches the 640-wide column less its 16-pixel side margins.
    messages_->setMaximumWidth(640 - 32);
    messages_->setFrameShape(QFrame::NoFrame);
    messages_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messages_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    messages_->setResizeMode(QListView::Adjust);
    // Rows are measured a batch at a time between events, so a welcome of
    // thousands of lines never lays them all out at once.
    messages_->setLayoutMode(QListView::Batched);
    messages_->setBatchSize(200);
    messages_->setSpacing(3);
    messages_->setSelectionMode(QAbstractItemView::SingleSelection);
    messages_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model is a child of the list and keeps references to the state and the room. The
    // delegate is made after setModel because it connects to the model the list holds.
    model_ = new TalkMessageModel(state_, *room_, messages_);
    messages_->setModel(model_);
    messages_->setItemDelegate(new TalkCardDelegate(messages_));
    copy_ = new QAction(messages_);
    copy_->setShortcut(QKeySequence::Copy);
    // Copy acts only while the list has focus. The same action also fills the list's context menu.
    copy_->setShortcutContext(Qt::WidgetShortcut);
    connect(copy_, &QAction::triggered, this, [this] { copyMessage(); });
    messages_->addAction(copy_);
    messages_->setContextMenuPolicy(Qt::ActionsContextMenu);
    listLayout->addStretch();
    listLayout->addWidget(messages_, 100);
    listLayout->addStretch();
    outer->addWidget(listRow, 1);

    auto* bottom = new QWidget(this);
    auto* bottomRow = new QHBoxLayout(bottom);
    auto* inputs = new QWidget(bottom);
    inputs->setMaximumWidth(640);
    bottomRow->addStretch();
    bottomRow->addWidget(inputs, 100);
    bottomRow->addStretch();
    auto* inputBox = new QVBoxLayout(inputs);
    inputBox->setContentsMargins(16, 0, 16, 8);
    auto* inputRow = new QHBoxLayout;
    field_ = new QLineEdit(inputs);
    field_->setObjectName(QStringLiteral("talk_field"));
    field_->setMinimumHeight(36);
    send_ = button(inputs, "send_chat");
    send_->setProperty("role", QStringLiteral("main"));
    inputRow->addWidget(field_, 1);
    inputRow->addWidget(send_);
    inputBox->addLayout(inputRow);
    auto* actionRow = new QHBoxLayout;
    dial_ = button(inputs, "talk_dial");
    voice_ = button(inputs, "talk_voice");
    video_ = button(inputs, "talk_video");
    reply_ = button(inputs, "reply_chat");
    for (QPushButton* b : {dial_, voice_, video_, reply_})
        actionRow->addWidget(b);
    actionRow->addStretch();
    inputBox->addLayout(actionRow);
    outer->addWidget(bottom);

    connect(send_, &QPushButton::clicked, this, [this] { send(false); });
    // Return follows the Send button's enabled state, so a user who chose not to appear cannot
    // send by key either.
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (send_->isEnabled())
            send(false);
    });
    // Sends the field's text as the business. The button is shown only to the room's owner.
    connect(reply_, &QPushButton::clicked, this, [this] { send(true); });
    connect(voice_, &QPushButton::clicked, this, [this] { flip(false); });
    connect(video_, &QPushButton::clicked, this, [this] { flip(true); });
    connect(dial_, &QPushButton::clicked, this, [this] { call(); });

    // Both sources queue the same refresh, so a burst of changes costs one pass.
    MivoScope::watch(this, state_, [this] { scheduleRefresh(); });
    connect(room_, &TalkRoom::changed, this, [this] { scheduleRefresh(); });
    // The first refresh runs right away, so the screen's first frame is already filled in.
    refresh();
    // The room opens once the screen has drawn its first frame.
    QTimer::singleShot(0, room_, [room = room_] { room->_open(); });
}

TalkScreen::~TalkScreen() = default;

void TalkScreen::setTitle(const QString& title) {
    setup_.title = title;
    bar_->setTitle(title);
}

// Both strings are UTF-8 literals. Khmer is used for LocaleCode::km and English for every other
// language.
QString TalkScreen::pick(const char* km, const char* en) const {
    return state_.lang() == LocaleCode::km ? QString::fromUtf8(km) : QString::fromUtf8(en);
}

// driving decides which side this user speaks for in allow and end price lines.
QString TalkScreen::localRole() const {
    return state_.driving ? QStringLiteral("driver") : QStringLiteral("customer");
}

void TalkScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHeader();
}

// Queued so fitHeader runs after the content's layout has settled rather than inside its request.
bool TalkScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_->widget() && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(
            this, [this] { fitHeader(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// The header gets the height its content wants at the current width, capped at three fifths of the
// height below the bar. On a 700-pixel screen with a 56-pixel bar the cap is 386 pixels, and
// anything taller scrolls inside the header.
void TalkScreen::fitHeader() {
    QWidget* content = header_->widget();
    const int width = header_->viewport()->width();
    const int wanted = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                    : content->sizeHint().height();
    const int most = std::max(0, (height() - bar_->height()) * 3 / 5);
    const int given = std::min(wanted, most);
    // Only a changed height is set, so a header that has settled is left alone.
    if (header_->minimumHeight() != given)
        header_->setMinimumHeight(given);
}

// While one refresh is queued, further calls add nothing.
void TalkScreen::scheduleRefresh() {
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before refreshing, so changes made during the refresh can queue the next
            // one.
            refreshQueued_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void TalkScreen::refresh() {
    // follow() must come first, because the header reads rowCount, chainChecks and lastCall from
    // the model.
    model_->follow();
    refreshBar();
    refreshHeader();
    refreshMessages();

    // In "front" with the hide face the user may not send or toggle calls. Dialling depends only
    // on whether peer addresses are known.
    const bool hiding = setup_.room == kFront && state_.chatFace == QLatin1String("hide");
    field_->setPlaceholderText(pick("សារ", "Message"));
    field_->setAccessibleName(field_->placeholderText());
    send_->setText(pick("ផ្ញើ", "Send"));
    dial_->setText(pick("ហៅ", "Call"));
    voice_->setText(pick("សំឡេង", "Voice"));
    video_->setText(pick("វីដេអូ", "Video"));
    reply_->setText(pick("ឆ្លើយជាអាជីវកម្ម", "Reply as the business"));
    send_->setEnabled(!hiding);
    voice_->setEnabled(!hiding);
    video_->setEnabled(!hiding);
    dial_->setEnabled(!room_->peerAddresses().empty());
    // The business reply shows only for a room the user owns.
    reply_->setVisible(state_.owns(setup_.room));
}

void TalkScreen::refreshBar() {
    // Without a market action there are no bar buttons to name.
    if (!market_)
        return;
    const QString account = pick("គណនី", "Account");
    nameIconButton(market_, pick("ស្វែងរកម្ហូប ឬភោជនីយដ្ឋាន", "Search dishes or kitchens"));
    nameIconButton(signIn_, account);
    nameIconButton(account_, account);
    account_->setIcon(state_.driving ? LineIcons::car() : LineIcons::person());
    // When signed out, only sign-in shows. When signed in, only account shows, with the car icon
    // while driving.
    signIn_->setVisible(!state_.session);
    account_->setVisible(state_.session.has_value());
}

void TalkScreen::refreshHeader() {
    const LocaleCode lang = state_.lang();
    if (setup_.fareKey) {
        const QString& key = *setup_.fareKey;
        // The ask may be missing. fareLabel then gets none, and the order button stays hidden.
        const auto ask = state_.askFor(key);
        price_->setText(fareLabel(AppLocalizations::of(lang), ask) + QStringLiteral("  ") +
                        moneyUsd(state_.payable(key, setup_.basePrice)));
        bargainNote_->setText(pick("តម្លៃចរចានៅទីនេះ។ ម្ខាងស្នើ ម្ខាងទៀតយល់ព្រម។",
                                   "Price is negotiated here. Either side can propose; the other "
                                   "allows."));
        tips_->setVisible(state_.acceptsTip());
        order_->setText(pick("បញ្ជាទិញ", "Order"));
        // Order appears only when an order action is set and the ask has an agreed amount.
        order_->setVisible(setup_.actions.order && ask && ask->agreedUsd.has_value());
    }

    // The link text and the label's object name both follow whether the room's direct link is up.
    if (room_->linked()) {
        link_->setObjectName(QStringLiteral("peer_up"));
        link_->setText(
            pick("អ្នកប្រើទាក់ទងគ្នាតាមតំណផ្ទាល់រវាងឧបករណ៍។ ការជជែក សំឡេង និងវីដេអូនៅលើតំណនោះ។ "
                 "សោឧបករណ៍នេះជាអាសយដ្ឋានដែលអ្នកដទៃប្រើ។",
                 "People reach each other through the direct peer-to-peer link. Chat, voice, "
                 "and video stay on "
                 "that link. This device's key is how the others reach you."));
    } else {
        link_->setObjectName(QStringLiteral("peer_down"));
        link_->setText(
            pick("តំណផ្ទាល់រវាងឧបករណ៍នៅលើឧបករណ៍នេះមិនទាន់ដំណើរការ។ សារអាចនៅតែឆ្លងតាមបន្ទប់។",
                 "The direct peer-to-peer link is not up on this device. Words can still cross "
                 "the room relay."));
    }

    const bool front = setup_.room == kFront;
    if (front) {
        const QString radius = talk::_radiusWords(lang, state_.chatRadiusKm);
        radiusLabel_->setText(pick("រង្វង់ជជែក", "Chat radius"));
        radius_->setText(radius);
        {
            // Blocked so setting the value does not fire valueChanged, which would store the
            // radius and republish the place again.
            const QSignalBlocker quiet(radiusSlider_);
            // The slider holds whole kilometres, so 4.6 km in the state shows at 5.
            radiusSlider_->setValue(int(std::lround(state_.chatRadiusKm)));
        }
        radiusSlider_->setAccessibleName(radius);
        radiusSlider_->setToolTip(radius);
        for (const auto& [chip, face] : faces_) {
            if (face == QLatin1String("anon"))
                chip->setText(pick("ចម្ងាយប៉ុណ្ណោះ", "Distance only"));
            else if (face == QLatin1String("name"))
                chip->setText(pick("បង្ហាញឈ្មោះ", "Show my name"));
            else
                chip->setText(pick("មិនបង្ហាញខ្លួន", "Don't appear"));
            // Exactly one chip is checked when chatFace is one of the three faces, and none
            // otherwise.
            chip->setChecked(face == state_.chatFace);
        }
        hidden_->setText(pick("អ្នកមិននៅក្នុងការជជែកនេះទេ។", "You are not in this chat."));
        hidden_->setVisible(state_.chatFace == QLatin1String("hide"));
    }

    proof_->setText(pick("ការជជែកនេះផ្ទៀងផ្ទាត់បាន", "This chat checks out"));
    // The note needs at least one row. A room with rows but no proven lines also shows it, because
    // a chain with no links counts as whole.
    proof_->setVisible(model_->rowCount() > 0 && model_->chainChecks());

    const QString dot = QStringLiteral(" · ");
    // Near people show only in "front". Otherwise the room's names take the same place, so the two
    // are never shown together.
    const bool showPeople = front && !room_->nearPeople().isEmpty();
    people_->setVisible(showPeople);
    if (showPeople) {
        QStringList parts;
        for (const ChatNear& person : room_->nearPeople())
            parts << (person.name.isEmpty() ? talk::_away(lang, person.km) : person.name);
        people_->setText(parts.join(dot));
    }
    const bool showNames = !showPeople && !room_->names().isEmpty();
    names_->setVisible(showNames);
    if (showNames)
        names_->setText(room_->names().join(dot));

    // Only the model's last call line is passed in, so the notice shows while that call is open.
    std::vector<const ChatMessage*> calls;
    if (const ChatMessage* last = model_->lastCall())
        calls.push_back(last);
    const std::optional<QString> notice = talk::_callNotice(lang, calls);
    callNotice_->setVisible(notice.has_value());
    callNotice_->setText(notice.value_or(QString()));
    // The raw relay code is kept by the room and turned into words here, in the current language.
    const QString& relayError = room_->relayError();
    relayError_->setVisible(!relayError.isEmpty());
    relayError_->setText(relayError.isEmpty() ? QString()
                                              : talk::_relayErrorWords(lang, relayError));
}

void TalkScreen::refreshMessages() {
    empty_->setText(pick("មិនទាន់មានសារ។ អាចសរសេរបានតាំងពីថ្ងៃដំបូង។",
                         "No messages yet. You can write from day one."));
    // Shown only while the list has no rows.
    empty_->setVisible(model_->rowCount() == 0);
    const QString messages = pick("សារ", "Messages");
    messages_->setAccessibleName(messages);
    copy_->setText(pick("ចម្លង", "Copy"));
}

// Copies the row's shown text, speaker and marks included, not the raw message.
void TalkScreen::copyMessage() {
    const QModelIndex current = messages_->currentIndex();
    if (current.isValid())
        QGuiApplication::clipboard()->setText(current.data().toString());
}

// A blank or whitespace-only entry is left in the field and nothing is sent.
void TalkScreen::send(bool asBusiness) {
    const QString text = field_->text().trimmed();
    if (text.isEmpty())
        return;
    field_->clear();
    room_->_emit(asBusiness, QStringLiteral("text"), text);
}

// The open state is this screen's own toggle and does not read the room's call lines. Each press
// sends the opposite of the last state, starting with open.
void TalkScreen::flip(bool video) {
    bool& open = video ? videoOpen_ : voiceOpen_;
    open = !open;
    room_->_emit(false, video ? QStringLiteral("video") : QStringLiteral("voice"),
                 open ? QStringLiteral("open") : QStringLiteral("close"));
}

// Dials the first peer in the map's insertion order, using the name the room holds for that
// endpoint.
void TalkScreen::call() {
    const InsertionMap<QString>& peers = room_->peerAddresses();
    if (peers.empty())
        return;
    const auto& [endpoint, addr] = *peers.begin();
    PhoneAddress peer{endpoint, addr, room_->peerNames().value(endpoint)};
    dialPeer(this, peer, state_.session ? state_.session->displayName : QString());
}
