/*
 * Asks the user for files in a folder remembered from last time. askForFiles() runs the whole
 * path: it waits for the remembered folder, lets startFolder() settle where to begin, gets the
 * dialog from makeFileDialog(), runs it and hands on the result. FileListModel sits between Qt's
 * own dialog and its file system model and rewords two columns.
 */
#include "ui/widgets/file_dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QStandardPaths>
#include <QTreeView>

namespace pennaro {
namespace {

// Qt's own file dialog names a folder's type and formats its dates in the system's language (English
// on most Linux machines), and its Chinese translation lacks the type names: this model says them as
// the program does.
class FileListModel final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Replaces only the display text of the type and date columns; other roles and columns pass
    // through. "a.csv" reads "CSV 檔案", and a file without a suffix plain "檔案".
    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files == nullptr || role != Qt::DisplayRole || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        // The file system model understands only its own indexes, not those of this proxy.
        const QModelIndex source = mapToSource(index);
        if (index.column() == kTypeColumn) {
            const QFileInfo info = files->fileInfo(source);
            // Asked before isDir(), because a root is a directory too and would be named a folder.
            if (info.isRoot())
                return QStringLiteral("磁碟機");
            if (info.isDir())
                return QStringLiteral("資料夾");
            const QString suffix = info.suffix();
            return suffix.isEmpty() ? QStringLiteral("檔案") : suffix.toUpper() + QStringLiteral(" 檔案");
        }
        if (index.column() == kDateColumn) {
            const QDateTime modified = files->lastModified(source);
            return modified.isValid() ? modified.toString(QStringLiteral("yyyy/MM/dd HH:mm")) : QString();
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kTypeColumn = 2;
    static constexpr int kDateColumn = 3;
};

} // namespace

QString startFolder(const std::optional<QString>& remembered, const QString& fallback)
{
    // isDir() is also false for a path that no longer exists, so a deleted folder falls through to
    // the next choice.
    if (remembered && !remembered->trimmed().isEmpty() && QFileInfo(*remembered).isDir())
        return *remembered;
    if (!fallback.isEmpty() && QFileInfo(fallback).isDir())
        return fallback;
    return QDir::homePath();
}

QString downloadsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }

QFileDialog* makeFileDialog(QWidget* parent, const FileRequest& request, const QString& start)
{
    auto* dialog = new QFileDialog(parent, request.title, start, request.filter);
    dialog->setObjectName(request.objectName);
    switch (request.kind) {
    case FileRequest::Kind::openOne:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case FileRequest::Kind::openMany:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileRequest::Kind::save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // The full path keeps the dialog in the start folder: "/data" and "a.csv" give
        // "/data/a.csv".
        if (!request.proposedName.isEmpty())
            dialog->selectFile(QDir(start).filePath(request.proposedName));
        break;
    }
    // Only Qt's own dialog has a list of its own; the platform's dialog speaks the system's language.
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        dialog->setProxyModel(new FileListModel(dialog));
        // Section 3 is the date column that FileListModel fills.
        details->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    }
    return dialog;
}

void askForFiles(QWidget* parent, FileRequest request, QFuture<std::optional<QString>> remembered,
                 std::function<void(const QString& folder)> remember,
                 std::function<void(const QStringList& paths)> chosen)
{
    const QPointer<QWidget> guard(parent);
    // Everything is captured by value, since this runs after askForFiles() has returned.
    const auto ask = [guard, request, remember, chosen](const std::optional<QString>& folder) {
        if (!guard)
            return;
        const QPointer<QFileDialog> dialog =
            makeFileDialog(guard, request, startFolder(folder, request.fallbackFolder));
        const int result = dialog->exec();
        // If the dialog was deleted during exec(), the list is empty and nothing is handed on.
        const QStringList paths = dialog ? dialog->selectedFiles() : QStringList();
        delete dialog.data();
        if (!guard || result != QDialog::Accepted || paths.isEmpty())
            return;
        // remember may be left empty, but chosen is called unchecked and must be set. The first
        // path stands for all: "/data/in/a.csv" gives "/data/in".
        if (remember)
            remember(QFileInfo(paths.first()).absolutePath());
        chosen(paths);
    };
    // A failed read skips ask in then() and reaches onFailed(), which asks without a remembered
    // folder, so startFolder() turns to the fallback. With parent as context, both run in its
    // thread.
    remembered.then(parent, ask).onFailed(parent, [ask] { ask(std::nullopt); });
}

} // namespace pennaro
