/*
 * Reads and writes the preferences format: a header line, then for each entry the key, a tab, the
 * value's byte length and a newline, then the value bytes and a newline. format() registers read
 * and write with QSettings once. entries() parses a whole buffer, and find() walks a device entry
 * by entry, seeking past values.
 */
#include "app/prefs_format.h"

#include <QByteArrayView>

namespace {
const QByteArray kHeader = QByteArrayLiteral("mivo-prefs 1\n");
}

namespace PrefsFormat {

QSettings::Format format() {
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("prefs"), &read, &write, Qt::CaseSensitive);
    return registered;
}

bool entries(const QByteArray& data,
             const std::function<void(QByteArrayView key, QByteArrayView value)>& take) {
    // A file without the header is accepted only when it is empty, and then yields no entries.
    if (!data.startsWith(kHeader))
        return data.isEmpty();
    qsizetype at = kHeader.size();
    while (at < data.size()) {
        const qsizetype tab = data.indexOf('\t', at);
        const qsizetype newline = tab < 0 ? -1 : data.indexOf('\n', tab);
        if (tab < 0 || newline < 0)
            return false;
        bool ok = false;
        // With "theme\t4\ndark\n", counted from the entry's start, the tab is at 5, the newline at
        // 7 and the length is 4. The value is bytes 8 to 11, byte 12 must be a newline, and the
        // next entry starts at 13.
        const qlonglong length = data.mid(tab + 1, newline - tab - 1).toLongLong(&ok);
        // Compared with what is left, so that a huge length cannot wrap around.
        if (!ok || length < 0 || length >= data.size() - newline - 1 ||
            data.at(newline + 1 + length) != '\n')
            return false;
        take(QByteArrayView(data.constData() + at, tab - at),
             QByteArrayView(data.constData() + newline + 1, length));
        at = newline + 1 + length + 1;
    }
    return true;
}

bool read(QIODevice& device, QSettings::SettingsMap& map) {
    return entries(device.readAll(), [&](QByteArrayView key, QByteArrayView value) {
        map.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    });
}

bool write(QIODevice& device, const QSettings::SettingsMap& map) {
    if (device.write(kHeader) != kHeader.size())
        return false;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QString key = it.key();
        // Tabs and newlines are dropped from keys so a key cannot break the line structure; values
        // need no escaping because their length is written.
        key.remove(QLatin1Char('\t')).remove(QLatin1Char('\n'));
        const QByteArray value = it.value().toString().toUtf8();
        const QByteArray head = key.toUtf8() + '\t' + QByteArray::number(value.size()) + '\n';
        if (device.write(head) != head.size() || device.write(value) != value.size() ||
            !device.putChar('\n'))
            return false;
    }
    return true;
}

std::optional<QString> find(QIODevice& device, const QString& key) {
    if (device.read(kHeader.size()) != kHeader)
        return std::nullopt;
    const QByteArray wanted = key.toUtf8();
    // A key line longer than this is not one the app wrote.
    constexpr qint64 kLongestKeyLine = 4096;
    while (!device.atEnd()) {
        // A line cut short by the limit or by the end of the file lacks its newline and ends the
        // search.
        const QByteArray line = device.readLine(kLongestKeyLine);
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0 || !line.endsWith('\n'))
            return std::nullopt;
        bool ok = false;
        const qint64 length = line.mid(tab + 1, line.size() - tab - 2).toLongLong(&ok);
        // Compared with what is left, so that a huge length cannot wrap around.
        if (!ok || length < 0 || length >= device.size() - device.pos())
            return std::nullopt;
        if (line.left(tab) == wanted) {
            const QByteArray value = device.read(length);
            if (value.size() != length)
                return std::nullopt;
            return QString::fromUtf8(value);
        }
        // Skips the value and its closing newline to land on the next key line.
        if (!device.seek(device.pos() + length + 1))
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace PrefsFormat
