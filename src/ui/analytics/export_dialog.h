#pragma once

#include <QString>

class QWidget;

namespace pennaro {

// "已匯出 CSV": where the file went, with "開啟資料夾" (the folder in the desktop's own file browser)
// and "好". Opens window-modal and deletes itself when closed.
void showExportDone(QWidget* parent, const QString& filePath, const QString& folderPath);

} // namespace pennaro
