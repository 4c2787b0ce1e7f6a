#pragma once

#include <QString>

class MivoState;
class QWidget;

// Tells the buyer, in a dialog over `parent`, why the market did not take
// their order (key "order_refused").
void showOrderRefusal(QWidget* parent, MivoState& state, const QString& code);
