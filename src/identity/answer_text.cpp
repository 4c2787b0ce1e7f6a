/*
 * Turns a response body into text using the charset parameter of its Content-Type, falling back to
 * UTF-8 for JSON and to Latin-1 otherwise.
 */
#include "identity/answer_text.h"

#include <QStringDecoder>
#include <QStringList>

namespace {

bool isJsonType(const QString& mediaType) {
    return mediaType == QLatin1String("application/json") ||
           mediaType.endsWith(QLatin1String("+json"));
}

} // namespace

QString answerText(const QByteArray& body, const QString& contentType) {
    const QStringList parts = contentType.split(QLatin1Char(';'));
    // Example: `Application/JSON; charset="utf-8"` gives the media type application/json, and the
    // loop below gives charset utf-8 with the quotes removed. If several charset parameters
    // appear, the last one wins.
    const QString mediaType = parts.front().trimmed().toLower();
    QString charset;
    for (const QString& part : parts.mid(1)) {
        const QString p = part.trimmed();
        if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
            charset = p.mid(8).remove(QLatin1Char('"')).trimmed();
    }
    if (charset.isEmpty())
        return isJsonType(mediaType) ? QString::fromUtf8(body) : QString::fromLatin1(body);
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        return QString::fromLatin1(body);
    return decoder.decode(body);
}
