#pragma once

#include <QString>
#include <QWidget>

class MivoState;

// A titled route with nothing on it yet, in the store's language.
class PlaceholderPage : public QWidget {
    Q_OBJECT

public:
    PlaceholderPage(MivoState& state, QString km, QString en, QWidget* parent = nullptr);
};
