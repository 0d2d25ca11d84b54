#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace pennaro {

// Big5 through the operating system's own converter, for a Qt built without ICU (Qt on Windows knows
// no Big5 then): code page 950, the form of Big5 that Taiwanese brokers' exports use. Linux offers
// none here, where Qt's own converter serves.
bool systemCodePage950Available();
// The text, or nothing when the bytes are not code page 950 or the system has no converter. Characters
// that the converter maps to U+FFFD or the private use area are returned as they come; the caller
// decides whether such a text is clean.
std::optional<QString> decodeSystemCodePage950(QByteArrayView bytes);

} // namespace pennaro
