#pragma once

#include <QFuture>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace pennaro {

class FlowLayout;
class MenuPopup;

// The trade's screenshots: a title with their count, a 92 × 92 thumbnail per file (a tap opens the
// image viewer there, the corner badge removes it from the trade) and a tile that adds more, by
// picking files or by pasting the clipboard's image. Added images are copied into the images folder
// at once; the owner keeps the list of paths.
class ScreenshotSection final : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenshotSection(QWidget* parent = nullptr);

    // Rebuilds the thumbnails only when the list changes.
    void setPaths(const QStringList& paths);
    QStringList paths() const { return _paths; }
    QWidget* addTile() const { return _addTile; }
    MenuPopup* addMenu() const { return _menu; }

    // Where the image dialog was last used: read when it opens, written when files are picked.
    void setFolderMemory(std::function<QFuture<std::optional<QString>>()> read,
                         std::function<void(const QString&)> write);
    // Asks for image files and copies them into the images folder.
    void pickImages();
    // Copies the clipboard's image into the images folder as PNG.
    void pasteImage();

signals:
    void imagesAdded(const QStringList& paths);
    void removeRequested(int index);

private:
    void showAddMenu();

    QLabel* _title;
    FlowLayout* _flow;
    QWidget* _box;
    QWidget* _addTile;
    MenuPopup* _menu;
    QList<QWidget*> _thumbs;
    QStringList _paths;
    std::function<QFuture<std::optional<QString>>()> _readFolder;
    std::function<void(const QString&)> _writeFolder;
};

} // namespace pennaro
