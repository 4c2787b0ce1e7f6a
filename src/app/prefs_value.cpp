#include "app/prefs_value.h"

#include "app/prefs_format.h"

#include <QByteArrayView>
#include <QString>
#include <simdjson.h>
#include <utility>

std::optional<QByteArray> prefsValueUtf8(QByteArray data, const QString& key) {
    // As PrefsFormat::read keeps it: a repeated key gives its last value.
    std::optional<std::pair<qsizetype, qsizetype>> found;
    const bool whole = PrefsFormat::entries(data, [&](QByteArrayView k, QByteArrayView value) {
        if (QString::fromUtf8(k) == key)
            found = std::pair(value.data() - data.constData(), value.size());
    });
    if (!whole || !found)
        return std::nullopt;
    // Cutting the front off only moves where the array begins.
    data.remove(0, found->first);
    data.truncate(found->second);
    if (!simdjson::validate_utf8(data.constData(), std::size_t(data.size())))
        // Bad sequences become replacement characters, as PrefsFormat::read decodes them.
        return QString::fromUtf8(data).toUtf8();
    if (data.startsWith("\xEF\xBB\xBF"))
        // That decoding also drops a leading byte order mark.
        data.remove(0, 3);
    return data;
}
