#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class MivoState;
class QLabel;

// How fast a place replies: a coloured dot, the status, the reply time in
// minutes when known, and the working hours.
class ReplyMark : public QWidget {
    Q_OBJECT

public:
    ReplyMark(MivoState& state, QString placeId, QWidget* parent = nullptr);

    QString text() const;
    QColor dot() const { return dot_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    MivoState& state_;
    QString placeId_;
    QColor dot_;
    QLabel* label_;
};
