#pragma once

#include "app/mivo_shell.h"

#include <QWidget>

class Navigator;
class QtLanguage;

// MivoApp's window: the store's scope, the phone banner's place above every
// route, and the route stack starting at the front gate.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(PrefsVault vault, PhoneFactory phoneFactory = {},
                        QWidget* parent = nullptr);

    MivoShell& shell() { return shell_; }
    MivoState& state() { return shell_.state(); }
    Navigator& navigator() { return *navigator_; }
    QWidget& bannerSlot() { return *bannerSlot_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuild();

    MivoShell shell_;
    Navigator* navigator_;
    QWidget* bannerSlot_;
    QtLanguage* language_;
};
