#pragma once

#include <QList>
#include <QWidget>

class ScreenBar;
class QVBoxLayout;

// A titled route: a title bar with a back button, then the given elements in
// one scrolling column with insets, at most 720 wide.
class Page : public QWidget {
    Q_OBJECT

public:
    explicit Page(const QString& title, const QList<QWidget*>& elements = {},
                  QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void addElement(QWidget* element);

private:
    ScreenBar* bar_;
    QVBoxLayout* column_;
};
