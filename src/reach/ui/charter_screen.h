/*
 * Declares a page listing the clearances, keeping a card of ministry, text and status labels for
 * each one, which refresh fills in the current language.
 */
#pragma once

#include "app/ui/page.h"

#include <vector>

class MivoState;
class QLabel;

// The clearances the operator runs with, each cleared.
class CharterScreen : public Page {
    Q_OBJECT

public:
    explicit CharterScreen(MivoState& state, QWidget* parent = nullptr);

private:
    struct Card {
        QLabel* ministry;
        QLabel* text;
        QLabel* status;
    };

    void refresh();

    MivoState& state_;
    QLabel* headline_;
    QLabel* notice_;
    std::vector<Card> cards_;
};
