#pragma once

#include "home/mivo_scene.h"

#include <QWidget>
#include <functional>

class QLabel;

// A 96-wide tile of the rail: the scene's picture and a one-line label; a tap
// opens its screen.
class Door : public QWidget {
    Q_OBJECT

public:
    Door(MivoScene scene, const QString& label, std::function<void()> open,
         QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const;

private:
    QLabel* label_;
};
