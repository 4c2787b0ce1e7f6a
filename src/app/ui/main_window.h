#pragma once

#include "app/mivo_shell.h"

#include <QWidget>

class Navigator;
class PhoneShell;
class QtLanguage;

// MivoApp's window: the store's and the handset's scopes, the phone banner
// above every route, and the route stack starting at the front gate.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(PrefsVault vault, PhoneFactory phoneFactory = {},
                        QWidget* parent = nullptr);

    MivoShell& shell() { return shell_; }
    MivoState& state() { return shell_.state(); }
    Navigator& navigator() { return *navigator_; }
    PhoneShell& phoneShell() { return *phoneShell_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuild();

    MivoShell shell_;
    Navigator* navigator_;
    PhoneShell* phoneShell_;
    QtLanguage* language_;
};
