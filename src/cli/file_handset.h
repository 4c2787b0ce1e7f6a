#pragma once

#include "model/records.h"
#include "phone/handset.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// What a headless handset speaks and where it records what it hears.
struct CallFiles {
    QString play;
    QString record;
};

// Takes "--NAME VALUE" out of args; none when NAME is absent or has no value.
std::optional<QString> takeOption(QStringList& args, const QString& name);
// Takes "--play IN.wav" and "--record OUT.wav" out of args; none when either is
// missing or when the play file is not a 16-bit PCM WAV (with a message on
// standard error).
std::optional<CallFiles> takeCallFiles(QStringList& args);

// A handset over the app's peer hub with the file gear; every finished call
// goes to logCall.
std::unique_ptr<Handset> fileHandset(const CallFiles& files,
                                     std::function<void(const CallRecord&)> logCall);
