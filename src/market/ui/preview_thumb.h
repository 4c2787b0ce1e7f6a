#pragma once

#include <QString>
#include <QWidget>

class PreviewCache;

// A published photo's preview, cut to fill its box, with rounded corners; it
// asks the shared cache at each paint, so it holds no picture of its own.
class PreviewThumb : public QWidget {
    Q_OBJECT

public:
    PreviewThumb(PreviewCache& cache, double radius, QWidget* parent = nullptr);

    void setPhoto(const QString& photoId);
    const QString& photoId() const { return photoId_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PreviewCache& cache_;
    double radius_;
    QString photoId_;
};
