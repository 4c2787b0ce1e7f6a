#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

// A picture from stored bytes, cut to fill its box, with rounded corners. It
// is decoded at the box's size when first painted, and shared with every
// other thumb showing the same bytes at that size (photo_preview.h).
class PhotoThumb : public QWidget {
    Q_OBJECT

public:
    explicit PhotoThumb(double radius, QWidget* parent = nullptr);

    void setPhoto(const QByteArray& bytes);
    bool hasPicture() const { return readable_; }
    // What the thumb paints, decoded now if not yet.
    QPixmap picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    QByteArray bytes_;
    bool readable_ = false;
    QPixmap picture_;
};
