/*
 * Drives the passkey PIN prompt the way a user would. askPin opens a PinDialog under the rig's
 * window, and the test types into it or cancels it by object name. The returned task then resolves
 * to the PIN, or to nothing. A second test checks that the dialog text follows the app's locale.
 */
#include "identity/ui/pin_dialog.h"
#include "model/state.h"

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Declaration order matters here. state comes after dir because its prefs path lies inside dir,
// and prompt comes after window because its dialogs are looked up among window's children.
struct PinRig {
    QTemporaryDir dir;
    MivoState state{
        PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("m.ini")))};
    QWidget window;
    DialogPinPrompt prompt{state, &window};

    // The open dialog; an answered one may linger until its deferred delete.
    PinDialog* dialog() const {
        // Only a visible dialog counts, so an earlier answered dialog still waiting for deletion
        // is skipped.
        for (PinDialog* d : window.findChildren<PinDialog*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
};

} // namespace

TEST(PinDialog, GivesTheTypedPinOnceAndNothingWhenCancelled) {
    PinRig rig;
    // The dialog is looked up right after this call, so askPin must show it before its task first
    // suspends.
    QCoro::Task<std::optional<QString>> asked = rig.prompt.askPin(false);
    PinDialog* dialog = rig.dialog();
    ASSERT_TRUE(dialog);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("passkey_pin"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // The wrong-PIN label is absent when askPin is passed false.
    EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("passkey_pin_wrong")));
    field->setText(QStringLiteral("4821"));
    dialog->findChild<QPushButton*>(QStringLiteral("passkey_pin_continue"))->click();
    EXPECT_EQ(QCoro::waitFor(std::move(asked)), QStringLiteral("4821"));
    // Reading the PIN clears the field, so the entered PIN does not remain in the widget.
    EXPECT_TRUE(field->text().isEmpty());

    QCoro::Task<std::optional<QString>> again = rig.prompt.askPin(true);
    // Passing true adds the wrong-PIN label.
    ASSERT_TRUE(rig.dialog()->findChild<QLabel*>(QStringLiteral("passkey_pin_wrong")));
    rig.dialog()
        ->findChild<QLineEdit*>(QStringLiteral("passkey_pin"))
        ->setText(QStringLiteral("1"));
    rig.dialog()->findChild<QPushButton*>(QStringLiteral("passkey_pin_cancel"))->click();
    // Cancel resolves to nullopt even though text was typed.
    EXPECT_FALSE(QCoro::waitFor(std::move(again)));
}

TEST(PinDialog, SpeaksTheAppsLanguage) {
    for (const auto& [khmer, title, button] : {std::tuple{true, "លេខ PIN របស់សោសុវត្ថិភាព", "បន្ត"},
                                               std::tuple{false, "Security key PIN", "Continue"}}) {
        PinRig rig;
        // toggleLocale flips between the two languages, so it is called only when the current
        // language differs from the one wanted.
        if ((rig.state.lang() == LocaleCode::km) != khmer)
            rig.state.toggleLocale();
        // Built directly with the same flag askPin takes, so no task is needed to read its texts.
        PinDialog dialog(rig.state, true);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(title));
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("passkey_pin_continue"))->text(),
                  QString::fromUtf8(button));
    }
}
