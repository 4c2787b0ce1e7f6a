/*
 * Builds a fixed-height strip of six Door widgets that scrolls sideways only. Each door gets a
 * scene, an object name and a callback that calls a Routes function with the shared MivoState.
 * Doors start with an empty label, and their two label texts are kept in doors_. rebuild() sets
 * each label from state_.pick, once at the end of construction and again each time the callback
 * passed to MivoScope::watch runs.
 */
#include "home/ui/super_rail.h"

#include "app/ui/mivo_scope.h"
#include "home/ui/door.h"
#include "home/ui/routes.h"
#include "model/state.h"

#include <QHBoxLayout>

SuperRail::SuperRail(MivoState& state, QWidget* parent)
    : QScrollArea(parent)
    , state_(state) {
    setObjectName(QStringLiteral("super_rail"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(118);
    auto* strip = new QWidget(this);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    // Raw pointers are captured so each open callback stays valid after the local rows vector is
    // gone. self is the rail, which owns the doors through strip.
    MivoState* s = &state_;
    QWidget* self = this;
    struct Row {
        MivoScene scene;
        const char* id;
        QString km;
        QString en;
        std::function<void()> open;
    };
    const std::vector<Row> rows = {
        {MivoScene::care, "door_care", QStringLiteral("សង្គ្រោះ"), QStringLiteral("Care"),
         [s, self] { Routes::openCare(self, *s); }},
        {MivoScene::fiber, "door_link", QStringLiteral("បណ្តាញ"), QStringLiteral("Link"),
         [s, self] { Routes::openLink(self, *s); }},
        {MivoScene::bus, "door_travel", QStringLiteral("ធ្វើដំណើរ"), QStringLiteral("Travel"),
         [s, self] { Routes::openTravel(self, *s); }},
        {MivoScene::market, "door_trade", QStringLiteral("ទិញ"), QStringLiteral("Trade"),
         [s, self] { Routes::openTrade(self, *s); }},
        {MivoScene::seal, "door_charter", QStringLiteral("ខ្មែរ"), QStringLiteral("Charter"),
         [s, self] { Routes::openCharter(self, *s); }},
        {MivoScene::map, "door_map", QStringLiteral("ផែនទី"), QStringLiteral("Map"),
         [s, self] { Routes::openMap(self, *s); }},
    };
    for (const Row& r : rows) {
        auto* door = new Door(r.scene, QString(), r.open, strip);
        door->setObjectName(QString::fromLatin1(r.id));
        layout->addWidget(door);
        // The two texts are stored beside each door because Door gets no label when it is created;
        // rebuild reads them from here.
        doors_.push_back({door, r.km, r.en});
    }
    // The trailing stretch packs the doors to the left when the strip is wider than they need.
    layout->addStretch();
    setWidget(strip);
    // rebuild also runs directly after the watch is registered, so the labels are filled in before
    // any callback fires.
    MivoScope::watch(this, state_, [this] { rebuild(); });
    rebuild();
}

void SuperRail::rebuild() {
    for (const Entry& e : doors_)
        e.door->setLabel(state_.pick(e.km, e.en));
}
