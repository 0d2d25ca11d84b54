/*
 * Ties program start to the backup code, with the journal's file paths worked out from the
 * documents folder. The restore has to run before the database opens; its result is turned into a
 * text, or none, and main shows that text once the window is up.
 */
#include "app/startup.h"

#include "data/app_database.h"
#include "data/backup.h"
#include "ui/theme/theme.h"
#include "ui/widgets/themed_dialog.h"

#include <QDate>
#include <QDateTime>
#include <QBoxLayout>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace pennaro {

namespace {

backup::JournalFiles journalIn(const QString& documents)
{
    return backup::JournalFiles::of(QDir(documents).filePath(QStringLiteral("pennaro.sqlite")));
}

} // namespace

backup::AppliedRestore applyPendingRestore(const QString& documents)
{
    return backup::applyScheduledRestore(journalIn(documents), QDateTime::currentDateTime());
}

std::optional<QString> restoreNotice(const backup::AppliedRestore& restore)
{
    if (restore.outcome != backup::SwapOutcome::applied)
        return std::nullopt;
    QString text = QStringLiteral("已還原備份");
    // Either part can be absent: with 12 trades and no safety copy the text is 已還原備份（12 筆交易）.
    if (restore.trades)
        text += QStringLiteral("（%1 筆交易）").arg(*restore.trades);
    if (restore.safetyCopy)
        text += QStringLiteral("，原本的交易紀錄已另存為 ") + QDir::toNativeSeparators(*restore.safetyCopy);
    return text;
}

void startAutoBackup(AppDatabase& db, const QString& documents,
                     std::shared_ptr<backup::DailyBackupStatus> status)
{
    // The date is read at the call, not when the queued work runs.
    backup::startAutoBackup(db, journalIn(documents).backups, QDate::currentDate(), std::move(status));
}

void showRestoreNotice(QWidget* parent, const QString& text)
{
    const DialogFrame frame = makeDialog(parent, QStringLiteral("已還原備份"), 420);
    frame.dialog->setObjectName(QStringLiteral("restoreAppliedDialog"));
    auto* body = makeLabel(text, Colors::textSecondary, 14, false, frame.dialog);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    frame.body->addWidget(body);
    QPushButton* ok = addDialogButton(frame, QStringLiteral("知道了"), "filled");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, frame.dialog, &QDialog::accept);
    // exec runs its own event loop until the dialog closes; the delete then keeps it from staying
    // on as a child of the parent.
    frame.dialog->exec();
    delete frame.dialog;
}

} // namespace pennaro
