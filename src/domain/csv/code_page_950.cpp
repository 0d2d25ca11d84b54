/*
 * Decodes code page 950 bytes with the Windows converter; elsewhere it compiles to stubs that
 * report no converter and return nothing.
 */
#include "domain/csv/code_page_950.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace pennaro {

#ifdef Q_OS_WIN

bool systemCodePage950Available() { return true; }

std::optional<QString> decodeSystemCodePage950(QByteArrayView bytes)
{
    // The API rejects a zero length, so empty input returns here.
    if (bytes.isEmpty())
        return QString();
    if (bytes.size() > 0x7FFFFFFF)
        return std::nullopt;
    const int size = static_cast<int>(bytes.size());
    // This call only measures. The flag makes invalid bytes fail instead of being replaced.
    const int units = MultiByteToWideChar(950, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    QString text(units, Qt::Uninitialized);
    if (MultiByteToWideChar(
            950, MB_ERR_INVALID_CHARS, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()), units) !=
        units)
        return std::nullopt;
    return text;
}

#else

bool systemCodePage950Available() { return false; }

std::optional<QString> decodeSystemCodePage950(QByteArrayView) { return std::nullopt; }

#endif

} // namespace pennaro
