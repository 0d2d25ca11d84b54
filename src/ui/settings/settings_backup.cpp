// The backup card of the settings screen: exporting a backup, scheduling a restore, the second backup
// folder and the notices of a failed daily backup.
#include "ui/settings/settings_page.h"

#include "data/app_database.h"
#include "data/storage_errors.h"
#include "domain/trading/settings_keys.h"
#include "ui/theme/theme.h"
#include "ui/widgets/file_dialogs.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/themed_dialog.h"

#include <QDateTime>
#include <QBoxLayout>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtConcurrent>

namespace pennaro {
namespace {

constexpr int kSnackMs = 4000;

// Runs a dialog made by makeDialog modally and deletes it, unless its parent took it along meanwhile.
int runDialog(QDialog* dialog)
{
    // exec() runs an event loop of its own, in which the parent can be destroyed together with the
    // dialog. The guard is null then and deleting it does nothing, where the plain pointer would
    // be freed twice.
    const QPointer<QDialog> guard(dialog);
    const int result = dialog->exec();
    delete guard.data();
    return result;
}

bool confirmRestore(QWidget* parent)
{
    const DialogFrame frame = makeDialog(parent, QStringLiteral("確認還原"), 380);
    frame.dialog->setObjectName(QStringLiteral("restoreConfirmDialog"));
    auto* text = makeLabel(QStringLiteral("還原會以備份檔「完全取代」目前的所有交易資料，\n"
                                          "且需要重新啟動 App 才會生效。\n\n確定要還原嗎？"),
                           Colors::textSecondary,
                           14,
                           false,
                           frame.dialog);
    text->setWordWrap(true);
    frame.body->addWidget(text);
    QPushButton* cancel = addDialogButton(frame, QStringLiteral("取消"), "text");
    QPushButton* restore = addDialogButton(frame, QStringLiteral("確定還原"), "danger");
    restore->setObjectName(QStringLiteral("confirmRestoreButton"));
    QObject::connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    QObject::connect(restore, &QPushButton::clicked, frame.dialog, &QDialog::accept);
    // Only the restore button accepts. Cancelling, pressing Escape or closing the window all count
    // as a no.
    return runDialog(frame.dialog) == QDialog::Accepted;
}

// True when the user asked to close the program now.
bool askToRestart(QWidget* parent)
{
    const DialogFrame frame = makeDialog(parent, QStringLiteral("已排定還原"), 380);
    frame.dialog->setObjectName(QStringLiteral("restoreScheduledDialog"));
    auto* text = makeLabel(QStringLiteral("請重新啟動 App 完成還原。\n（下次啟動時會自動套用備份檔）"),
                           Colors::textSecondary,
                           14,
                           false,
                           frame.dialog);
    text->setWordWrap(true);
    frame.body->addWidget(text);
    QPushButton* later = addDialogButton(frame, QStringLiteral("稍後自己重啟"), "text");
    later->setObjectName(QStringLiteral("restartLaterButton"));
    QPushButton* quit = addDialogButton(frame, QStringLiteral("立即關閉 App"), "filled");
    quit->setObjectName(QStringLiteral("quitNowButton"));
    QObject::connect(later, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    QObject::connect(quit, &QPushButton::clicked, frame.dialog, &QDialog::accept);
    // The restore is already scheduled when this is asked, so the answer decides only whether the
    // program closes now.
    return runDialog(frame.dialog) == QDialog::Accepted;
}

} // namespace

void SettingsPage::_setBackupRunning(bool running)
{
    // Export and restore share this flag, and _renderBackup disables both buttons while it is set.
    // A path that ended a job without clearing it would leave both disabled.
    _s._backupRunning = running;
    render();
}

void SettingsPage::_exportBackup()
{
    FileRequest request;
    request.kind = FileRequest::Kind::save;
    request.title = QStringLiteral("匯出備份");
    request.filter = QStringLiteral("SQLite (*.sqlite)");
    request.fallbackFolder = exportFolder();
    // The time goes down to the minute, so two exports within the same minute are proposed the
    // same name.
    request.proposedName = QStringLiteral("pennaro_backup_") +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmm")) +
                           QStringLiteral(".sqlite");
    request.objectName = QStringLiteral("exportBackupDialog");
    const QString key = QString::fromLatin1(keys::folderBackupExport);
    // The folder is read and written back under one key, and the restore dialog uses another, so
    // the two remember their folders apart. Only the first of the chosen paths is used.
    askForFiles(
        this,
        request,
        _db.getSetting(key),
        [this, key](const QString& folder) { _db.setSetting(key, folder); },
        [this](const QStringList& paths) { exportBackupTo(paths.first()); });
}

void SettingsPage::exportBackupTo(const QString& path)
{
    _setBackupRunning(true);
    // Passing this as context runs the handlers on the page's thread and drops them once the page
    // is gone. The order of the two failure handlers matters: a StorageError shows its own text,
    // and any other exception falls through to the last one, which takes no argument and so
    // catches everything.
    _db.backupTo(path)
        .then(this,
              [this, path] {
                  _setBackupRunning(false);
                  showSnackBar(this, QStringLiteral("備份完成：") + QDir::toNativeSeparators(path), kSnackMs);
              })
        .onFailed(this,
                  [this](const StorageError& error) {
                      _setBackupRunning(false);
                      showSnackBar(this, QString::fromUtf8(error.what()), kSnackMs);
                  })
        .onFailed(this, [this] {
            _setBackupRunning(false);
            showSnackBar(this, QStringLiteral("備份失敗"), kSnackMs);
        });
}

QString SettingsPage::exportFolder() const
{
    // Without a second folder, exports start in the folder that holds the journal file.
    return _s._secondFolder.isEmpty() ? QFileInfo(_files.journal).absolutePath() : _s._secondFolder;
}

void SettingsPage::setDailyBackupStatus(std::shared_ptr<const backup::DailyBackupStatus> status)
{
    _dailyStatus = std::move(status);
    // _s keeps the report as it stands now, and _loadSecondFolder and setSecondFolder fetch it
    // again later. A null status clears an earlier report, and with it the notices drawn from it.
    _s._dailyBackup = _dailyStatus ? _dailyStatus->report() : std::nullopt;
    render();
}

void SettingsPage::_loadSecondFolder()
{
    // A failed read changes nothing on the page and shows no message.
    _db.getSetting(QString::fromLatin1(keys::backupSecondFolder))
        .then(this,
              [this](const std::optional<QString>& stored) {
                  // A missing setting and one made of blanks both become the empty string, which
                  // stands for no second folder. The path is held with forward slashes and turned
                  // into the native form only for display.
                  _s._secondFolder = QDir::fromNativeSeparators(stored.value_or(QString()).trimmed());
                  // The daily backup may have ended since the page opened.
                  if (_dailyStatus)
                      _s._dailyBackup = _dailyStatus->report();
                  render();
                  // Comes after render(), so the path is on screen at once and the probe's answer
                  // follows with a render of its own.
                  _probeSecondFolder();
              })
        .onFailed(this, [] {});
}

void SettingsPage::_probeSecondFolder()
{
    // The worker gets its own copy and never reads _s. The copy also tells a late answer apart: if
    // folder A is being probed when B is set, A's answer no longer matches and is dropped.
    const QString folder = _s._secondFolder;
    if (folder.isEmpty())
        return;
    // An unplugged network drive can take seconds to answer: off the interface thread.
    QtConcurrent::run([folder] {
        return backup::folderWritable(folder);
    }).then(this, [this, folder](bool writable) {
        if (folder != _s._secondFolder)
            return; // chosen again meanwhile
        _s._secondFolderWritable = writable;
        render();
    });
}

void SettingsPage::_chooseSecondFolder()
{
    const QString start =
        _s._secondFolder.isEmpty() ? QFileInfo(_files.journal).absolutePath() : _s._secondFolder;
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("另存一份備份到…"), start);
    // A cancelled dialog returns an empty string. Passed on, it would clear the setting, because
    // setSecondFolder takes an empty path to mean no second folder.
    if (!folder.isEmpty())
        setSecondFolder(folder);
}

void SettingsPage::setSecondFolder(const QString& folder)
{
    const QString chosen = QDir::fromNativeSeparators(folder.trimmed());
    // The page's state changes only after the write succeeded, so a failed save goes on showing
    // the folder that is still stored.
    _db.setSetting(QString::fromLatin1(keys::backupSecondFolder), chosen)
        .then(this,
              [this, chosen] {
                  _s._secondFolder = chosen;
                  // Assumed writable until the probe answers, so a problem found with the former
                  // folder is not shown against the new one.
                  _s._secondFolderWritable = true;
                  if (_dailyStatus)
                      _s._dailyBackup = _dailyStatus->report();
                  render();
                  _probeSecondFolder();
              })
        .onFailed(this, [this](const std::exception& error) {
            showSnackBar(this, failureText(QStringLiteral("儲存失敗"), error), kSnackMs);
        });
}

void SettingsPage::_renderBackup()
{
    _exportButton->setEnabled(!_s._backupRunning);
    _restoreButton->setEnabled(!_s._backupRunning);

    const QString& second = _s._secondFolder;
    _clearSecondFolder->setVisible(!second.isEmpty());
    _secondFolderPath->setVisible(!second.isEmpty());
    _secondFolderPath->setText(QStringLiteral("每天另存一份到：") + QDir::toNativeSeparators(second));
    // The folder as probed now, and as this run's daily copy found it: a drive that fills up still
    // takes a probe's empty file.
    const auto& daily = _s._dailyBackup;
    // The report names the folder that the daily copy went to, which may have been replaced since.
    // A failure counts only if both paths agree once cleaned, so D:/copies/ matches D:/copies
    // while a former folder's failure is not blamed on the current one.
    const bool secondFailed = daily && daily->second && !daily->second->ok &&
                              QDir::cleanPath(daily->second->folder) == QDir::cleanPath(second);
    // The test for empty keeps the warning hidden when no folder is set, whatever an earlier probe
    // left in the flag.
    const bool unusable = !second.isEmpty() && (!_s._secondFolderWritable || secondFailed);
    _secondFolderProblem->setVisible(unusable);
    _secondFolderProblem->setText(QStringLiteral("備份資料夾無法寫入：") + QDir::toNativeSeparators(second));

    // Without a report no failure is known, so the notice stays hidden.
    const bool mainFailed = daily && !daily->main.ok;
    _dailyBackupProblem->setVisible(mainFailed);
    if (mainFailed) {
        // Empty when there is no intact backup yet; the text then says so instead of giving a
        // date.
        const std::optional<QDate>& good = daily->main.lastGood;
        _dailyBackupProblem->setText(QStringLiteral("最近一次自動備份失敗") +
                                     (good ? QStringLiteral("（最近一份完好的備份：%1）")
                                                 .arg(good->toString(QStringLiteral("yyyy-MM-dd")))
                                           : QStringLiteral("（還沒有完好的備份）")));
    }
}

void SettingsPage::_restoreBackup()
{
    // The kind keeps its default here, unlike in _exportBackup, which asks for a save dialog.
    FileRequest request;
    request.title = QStringLiteral("選擇備份檔");
    request.filter = QStringLiteral("SQLite (*.sqlite *.db)");
    // The daily copies are where a restore is most often taken from.
    request.fallbackFolder =
        QFileInfo(_files.backups).isDir() ? _files.backups : QFileInfo(_files.journal).absolutePath();
    request.objectName = QStringLiteral("restoreBackupDialog");
    const QString key = QString::fromLatin1(keys::folderBackupRestore);
    askForFiles(
        this,
        request,
        _db.getSetting(key),
        [this, key](const QString& folder) { _db.setSetting(key, folder); },
        [this](const QStringList& paths) { restoreBackupFrom(paths.first()); });
}

void SettingsPage::restoreBackupFrom(const QString& path)
{
    // Set before the check and kept through the confirmation, so the buttons cannot start an
    // export or a second restore while this one is under way.
    _setBackupRunning(true);
    // The full check reads the whole file: off the interface thread, on its own read-only connection.
    QtConcurrent::run([path] {
        return backup::validateBackup(path);
    }).then(this, [this, path](const std::optional<QString>& problem) {
        // A value is the text of what is wrong with the file; no value lets the restore go on to
        // the confirmation.
        if (problem) {
            _setBackupRunning(false);
            showSnackBar(this, *problem, kSnackMs);
            return;
        }
        _confirmAndSchedule(path);
    });
}

void SettingsPage::_confirmAndSchedule(const QString& path)
{
    // The dialogs wait in an event loop of their own: the page may be gone when they return.
    const QPointer<SettingsPage> self(this);
    const bool confirmed = confirmRestore(this);
    // Tested before the answer is looked at, because the cancel branch works on the page as well.
    if (!self)
        return;
    if (!confirmed) {
        _setBackupRunning(false);
        return;
    }
    // Reached only with a file that passed the check and a confirmed question; up to here nothing
    // has been scheduled.
    backup::scheduleRestore(_db, path, _files, QDateTime::currentDateTime())
        .then(this,
              [this](const backup::ScheduledRestore&) {
                  // Cleared before the dialog opens: the work is done, and the page may no longer
                  // exist when the dialog returns.
                  _setBackupRunning(false);
                  // A local copy outlives the page. If the page is destroyed while the dialog
                  // waits, _quit goes with it, but quit can still be called; nothing after the
                  // dialog touches a member.
                  const std::function<void()> quit = _quit;
                  if (askToRestart(this))
                      quit();
              })
        .onFailed(this, [this](const std::exception& error) {
            _setBackupRunning(false);
            showSnackBar(this, backup::message::cannotStage + QString::fromUtf8(error.what()), kSnackMs);
        });
}

} // namespace pennaro
