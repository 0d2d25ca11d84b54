#pragma once

// Turns the bytes of an imported text file into text. Broker exports arrive as UTF-8 (with or without
// a byte-order mark), as UTF-16 from spreadsheet programs, or as Big5 (code page 950) from Taiwanese
// brokers, and none of them says which.

#include <QByteArrayView>
#include <QString>

namespace pennaro {

enum class TextEncoding { utf8, utf16le, utf16be, big5 };

struct DecodedText {
    QString text; // without the byte-order mark
    TextEncoding encoding = TextEncoding::utf8;
};

// A UTF-16 byte-order mark (either order) selects UTF-16; a UTF-8 byte-order mark selects UTF-8; bytes
// that are not valid UTF-8 but are clean Big5 text are read as Big5; everything else is read as UTF-8
// with malformed sequences replaced by U+FFFD. Never fails.
DecodedText decodeText(QByteArrayView bytes);

// The bytes in an encoding the file declares (an HTML page's meta tag): a byte-order mark still wins;
// else UTF-8 or Big5 as told, bytes that do not fit it replaced by U+FFFD. Never fails.
DecodedText decodeTextAs(QByteArrayView bytes, TextEncoding encoding);

// Whether this build can decode Big5 at all; without it such files are read as UTF-8 with replacements.
bool big5DecodingAvailable();

} // namespace pennaro
