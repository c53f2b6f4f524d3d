#pragma once
// Windows-1252, the code page of the proposal files; independent of ICU.
#include <QByteArray>
#include <QString>

namespace tavo::cp1252 {

QString decode(const char *data, qsizetype size);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }

// A character the code page cannot hold becomes '?'.
QByteArray encode(const QString &text);
// Appends the encoded text to `out`.
void appendEncoded(QByteArray &out, const QString &text);

// One byte and one UTF-16 unit; a unit outside the code page (a surrogate too) gives '?'.
char16_t decodeByte(unsigned char byte);
unsigned char encodeUnit(char16_t unit);
// Encodes `size` units into `out`, which has room for `size` bytes; returns the bytes written.
qsizetype encodeTo(char *out, const QChar *text, qsizetype size);

} // namespace tavo::cp1252
