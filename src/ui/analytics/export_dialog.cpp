/*
 * Tells the user where a finished CSV export was saved, in a dialog that offers to open the
 * folder. One button hands the folder to the desktop and then accepts the dialog, the other just
 * accepts it. The function returns while the dialog is still on screen, so the caller gets no
 * result back.
 */
#include "ui/analytics/export_dialog.h"

#include "ui/theme/theme.h"
#include "ui/widgets/path_label.h"
#include "ui/widgets/themed_dialog.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace pennaro {

void showExportDone(QWidget* parent, const QString& filePath, const QString& folderPath)
{
    const DialogFrame frame = makeDialog(parent, QStringLiteral("已匯出 CSV"), 460);
    frame.dialog->setObjectName(QStringLiteral("ExportDoneDialog"));
    frame.dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* text = new PathLabel(frame.dialog);
    text->setPathText(QStringLiteral("檔案已存到：\n") + QDir::toNativeSeparators(filePath) +
                      QStringLiteral("\n\n可用 Excel 開啟研究。"));
    restyleLabel(text, Colors::textSecondary, 14, false);
    text->setObjectName(QStringLiteral("exportText"));
    frame.body->addWidget(text);
    QPushButton* open = addDialogButton(frame, QStringLiteral("開啟資料夾"), "text");
    open->setObjectName(QStringLiteral("openFolderButton"));
    QPushButton* ok = addDialogButton(frame, QStringLiteral("好"), "filled");
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    QDialog* dialog = frame.dialog;
    // The folder path is captured by value because the click comes after this function has
    // returned, when the caller's string may be gone.
    QObject::connect(open, &QPushButton::clicked, dialog, [dialog, folderPath] {
        // The desktop's own file browser (explorer on Windows); a failure to start it changes nothing.
        QDesktopServices::openUrl(QUrl::fromLocalFile(folderPath));
        dialog->accept();
    });
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // open() does not block as exec() would, which is why deletion is left to WA_DeleteOnClose.
    dialog->open();
}

} // namespace pennaro
