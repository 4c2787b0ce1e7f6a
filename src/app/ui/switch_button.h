#pragma once

#include <QCheckBox>

// An on/off switch: a rounded track with a sliding knob, its text beside it.
// It is a check box to the keyboard (Space) and to screen readers.
class SwitchButton : public QCheckBox {
    Q_OBJECT

public:
    explicit SwitchButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    static constexpr int kTrackWidth = 40;
    static constexpr int kTrackHeight = 22;
    static constexpr int kGap = 10;
};
