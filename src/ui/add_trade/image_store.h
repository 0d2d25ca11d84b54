#pragma once

// The screenshot files of trades: copies kept in the folder "images" of the documents folder, named
// "trade_" and a number of milliseconds since the epoch, so that a trade never points at a file the
// user may move or delete.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pennaro::images {

// The folder "images" beside the journal database.
QString imagesFolder();

// The extension of a file name with its dot and letter case, or an empty text when it has none
// (a leading dot starts a name, not an extension).
QString extensionOf(const QString& path);

// Copies the files, in order, to folder as "trade_" + (firstMillis + i) + their extension, creating the
// folder when missing. Blank paths are skipped and use no number. Throws std::runtime_error at the
// first failure; copies already made stay.
QStringList copyPickedImages(const QStringList& files, const QString& folder, std::int64_t firstMillis);

// Writes PNG bytes to folder as "trade_" + millis + ".png". Throws std::runtime_error on failure.
QString writePastedPng(const QByteArray& png, const QString& folder, std::int64_t millis);

// The clipboard's image as PNG bytes, or nothing when it holds none.
std::optional<QByteArray> clipboardPng();

} // namespace pennaro::images
