/*
 * Helpers for headless calls: they pull option pairs out of an argument list and build a Handset
 * whose audio is played from one WAV file and recorded into another. takeCallFiles is where the
 * play file is checked to be readable as 16-bit PCM before any handset is built from it.
 */
#include "cli/file_handset.h"

#include "cli/cli_command.h"
#include "phone/file_gear.h"
#include "phone/phone_peer_link.h"
#include "phone/wav_file.h"

// Only the first occurrence is taken. A name in last position, with no value after it, is left in
// args.
std::optional<QString> takeOption(QStringList& args, const QString& name) {
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return std::nullopt;
    const QString value = args[at + 1];
    args.remove(at, 2);
    return value;
}

std::optional<CallFiles> takeCallFiles(QStringList& args) {
    // Both lookups always run, so each option is removed from args even when the other one is
    // missing.
    const auto play = takeOption(args, QStringLiteral("--play"));
    const auto record = takeOption(args, QStringLiteral("--record"));
    if (!play || !record)
        return std::nullopt;
    if (!readWav(*play)) {
        err(QStringLiteral("cannot read %1 as 16-bit PCM WAV").arg(*play));
        return std::nullopt;
    }
    return CallFiles{*play, *record};
}

std::unique_ptr<Handset> fileHandset(const CallFiles& files,
                                     std::function<void(const CallRecord&)> logCall) {
    // Only the third PhoneHooks member is filled, with the call log; the first two are left
    // default-constructed.
    return std::make_unique<Handset>(std::make_unique<FileGear>(files.play, files.record),
                                     std::make_unique<PhonePeerLink>(),
                                     PhoneHooks{{}, {}, std::move(logCall)});
}
