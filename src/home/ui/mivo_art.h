#pragma once

#include "home/mivo_scene.h"

#include <QWidget>

// A picture of one scene that fills its box, clipped to rounded corners.
class MivoArt : public QWidget {
    Q_OBJECT

public:
    explicit MivoArt(MivoScene scene, double radius = 0, QWidget* parent = nullptr);

    MivoScene scene() const { return scene_; }
    // Repaints only when the scene differs.
    void setScene(MivoScene scene);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MivoScene scene_;
    double radius_;
};
