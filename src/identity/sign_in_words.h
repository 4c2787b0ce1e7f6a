#pragma once

#include <QString>

// The words the sign-in screen shows for a failure code.
struct SignInWords {
    QString en;
    QString km;
};

// Every code the sign-in flows can end with; any other code, "failed"
// included, gives "Could not sign in."
SignInWords signInWords(const QString& code);
