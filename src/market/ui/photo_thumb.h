#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

// A picture from stored bytes, cut to fill its box, with rounded corners.
class PhotoThumb : public QWidget {
    Q_OBJECT

public:
    explicit PhotoThumb(double radius, QWidget* parent = nullptr);

    // Decodes only when the bytes differ from the shown ones.
    void setPhoto(const QByteArray& bytes);
    bool hasPicture() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    QByteArray bytes_;
    QPixmap picture_;
};
