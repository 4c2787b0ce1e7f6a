#pragma once

#include "market/kitchen.h"

#include <QFrame>
#include <functional>

class MivoState;

// One kitchen of a list: the bowl badge with the name's first character, the
// name, area · minutes · delivery price, its reply mark, a chat button and the
// rating. The whole tile opens the kitchen.
class KitchenTile : public QFrame {
    Q_OBJECT

public:
    KitchenTile(const Kitchen& kitchen, MivoState& state, std::function<void()> onTap,
                std::function<void()> onChat, QWidget* parent = nullptr);
};
