#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace pennaro {

// What a file dialog asks for. Every purpose (importing, images, backups) remembers the folder it
// was last used in: the caller keeps it, in the settings, under a key of its own.
struct FileRequest {
    enum class Kind { openOne, openMany, save };
    Kind kind = Kind::openOne;
    QString title;
    QString filter;         // as QFileDialog takes it: "CSV (*.csv)"
    QString fallbackFolder; // where to start when no folder is remembered or it has gone
    QString proposedName;   // a save dialog's file name
    QString objectName;     // of the dialog, so that tests can find it
};

// The folder a dialog starts in: the remembered one while it still exists, else the fallback, else
// the home folder; never the program's own folder, where a dialog given no folder opens on Windows.
QString startFolder(const std::optional<QString>& remembered, const QString& fallback);

// The user's Downloads folder, where the broker files to import usually are.
QString downloadsFolder();

// The dialog for a request, starting in `start`: the platform's own where it has one; otherwise
// Qt's own, whose folder and date columns then read as the rest of the program (Chinese type names,
// dates as yyyy/MM/dd HH:mm) rather than in the system's language.
QFileDialog* makeFileDialog(QWidget* parent, const FileRequest& request, const QString& start);

// Once the remembered folder has been read (`remembered`, a settings read that may fail), asks with a
// modal dialog and hands the chosen paths to `chosen` and their folder to `remember`; nothing when
// the dialog is cancelled or parent has gone.
void askForFiles(QWidget* parent, FileRequest request, QFuture<std::optional<QString>> remembered,
                 std::function<void(const QString& folder)> remember,
                 std::function<void(const QStringList& paths)> chosen);

} // namespace pennaro
