/*
 * Declares the sign-in screen. It holds a reference to the shared state, three flags that steer
 * refresh, and raw pointers to child widgets that Qt's parent ownership deletes along with the
 * screen.
 */
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class MivoState;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Every way in on one scrolling page, fastest first. Closes itself once a
// session exists.
class SignInScreen : public QWidget {
    Q_OBJECT

public:
    SignInScreen(MivoState& state, QWidget* parent = nullptr);

private:
    void refresh();
    // The optional parts default to none, so each caller passes only what its method needs.
    void start(const QString& handle, const QString& method, std::optional<QString> code = {},
               std::optional<QString> name = {}, std::optional<QString> password = {},
               bool registering = false);
    QString pick(const char* km, const char* en) const;

    MivoState& state_;
    // Switches the email form between sign-in and account creation, and decides whether the name
    // field shows.
    bool registering_ = false;
    // Set once the saved key name has been copied into the field, so it is filled at most once.
    bool keyNameFilled_ = false;
    // Set once a pop has been scheduled after a session appeared.
    bool closing_ = false;

    QLineEdit* phone_;
    QLineEdit* code_;
    QLineEdit* email_;
    QLineEdit* password_;
    QLineEdit* name_;
    QLineEdit* keyName_;
    QLineEdit* country_;

    QLabel* line_;
    QLabel* fastest_;
    QProgressBar* spinner_;
    QLabel* error_;
    QPushButton* face_;
    QPushButton* passkey_;
    QLabel* otherWays_;
    QLabel* emailLabel_;
    QPushButton* emailSubmit_;
    QPushButton* registerToggle_;
    QLabel* deviceHeading_;
    QLabel* deviceText_;
    QPushButton* key_;
    QLabel* devCode_;
    QPushButton* phoneSubmit_;
    // Each provider button with its display label, kept for refresh.
    std::vector<std::pair<QPushButton*, QString>> providers_;
    QPushButton* locale_;
};
