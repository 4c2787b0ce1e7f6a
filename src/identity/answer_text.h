#pragma once

#include <QByteArray>
#include <QString>

// The text of an answer's body by the charset its content type names. Without
// a charset a JSON media type is read as UTF-8 (JSON's own encoding, so Khmer
// names arrive intact) and any other as Latin-1. An unknown charset reads as
// Latin-1.
QString answerText(const QByteArray& body, const QString& contentType);
