/*
 * Stores trade screenshots under numbered names, from picked files or from pasted PNG bytes, and
 * reads such bytes from the clipboard. Both writers create the folder first, build the name from
 * the caller's number and refuse to replace an existing file. The caller therefore has to supply
 * numbers that are still free.
 */
#include "ui/add_trade/image_store.h"

#include "data/documents.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <stdexcept>

namespace pennaro::images {
namespace {

// mkpath also succeeds when the folder already exists, so this can run before each write.
void ensureFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the images folder");
}

QString targetPath(const QString& folder, std::int64_t millis, const QString& extension)
{
    return QDir(folder).filePath(QStringLiteral("trade_") + QString::number(millis) + extension);
}

} // namespace

QString imagesFolder() { return QDir(documentsDir()).filePath(QStringLiteral("images")); }

// "shot.PNG" gives ".PNG" and "a.tar.gz" gives ".gz"; ".png" (dot at 0) and "photo" (no dot, -1)
// both give an empty text.
QString extensionOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? QString() : name.mid(dot);
}

// With firstMillis 1000, the list "a.png", " ", "b.jpg" becomes trade_1000.png and trade_1001.jpg.
QStringList copyPickedImages(const QStringList& files, const QString& folder, std::int64_t firstMillis)
{
    ensureFolder(folder);
    QStringList copies;
    std::int64_t millis = firstMillis;
    for (const QString& file : files) {
        if (file.trimmed().isEmpty())
            continue;
        const QString target = targetPath(folder, millis, extensionOf(file));
        // QFile::copy fails when the target exists, so a number already used with the same
        // extension throws instead of overwriting.
        if (!QFile::copy(file, target))
            throw std::runtime_error("cannot copy " + file.toStdString());
        copies << target;
        ++millis;
    }
    return copies;
}

QString writePastedPng(const QByteArray& png, const QString& folder, std::int64_t millis)
{
    ensureFolder(folder);
    const QString target = targetPath(folder, millis, QStringLiteral(".png"));
    QFile file(target);
    // NewOnly makes open fail on an existing file; a write shorter than the data counts as a
    // failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(png) != png.size())
        throw std::runtime_error("cannot write " + target.toStdString());
    return target;
}

std::optional<QByteArray> clipboardPng()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr)
        return std::nullopt;
    const QString png = QStringLiteral("image/png");
    // PNG data offered as such is passed on byte for byte. When it is absent or empty, the decoded
    // image is tried and encoded as PNG.
    if (data->hasFormat(png)) {
        const QByteArray bytes = data->data(png);
        if (!bytes.isEmpty())
            return bytes;
    }
    if (!data->hasImage())
        return std::nullopt;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace pennaro::images
