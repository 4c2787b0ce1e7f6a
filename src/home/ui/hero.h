#pragma once

#include "home/mivo_scene.h"

#include <QWidget>

class MivoArt;
class QLabel;

// A scene across the full width, 150 high with rounded corners, and a caption
// under it (none when empty).
class Hero : public QWidget {
    Q_OBJECT

public:
    explicit Hero(MivoScene scene, const QString& caption = QString(), QWidget* parent = nullptr);

    void setCaption(const QString& caption);

private:
    MivoArt* art_;
    QLabel* caption_;
};
