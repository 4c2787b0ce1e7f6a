#include "app/prefs_format.h"
#include "fuzz_input.h"

#include <QBuffer>

// The preferences reader on any file content: it either reads a map or refuses,
// and what it reads writes back as a file it reads again. (Keys the writer
// would never write, with a line feed inside, may merge on the way.)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray input = fuzz::bytes(data, size);
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    QSettings::SettingsMap map;
    if (!PrefsFormat::read(in, map))
        return 0;
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    fuzz::require(PrefsFormat::write(out, map));
    out.close();
    out.open(QIODevice::ReadOnly);
    QSettings::SettingsMap again;
    fuzz::require(PrefsFormat::read(out, again));
    fuzz::require(again.size() <= map.size());
    return 0;
}
