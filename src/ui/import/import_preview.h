#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

#include <functional>

class QLabel;

namespace pennaro {

struct ImportCounts;

// The first rows as the import would take them: "✓" and the trade, "✕" and why it cannot be read,
// or "略過：" and why it is no trade.
class ImportPreviewCard final : public QFrame
{
    Q_OBJECT

public:
    ImportPreviewCard(int lines, QWidget* parent = nullptr);
    // One line per row shown; an empty list shows "檔案沒有資料列".
    void showLines(const QStringList& lines);

private:
    QList<QLabel*> _lines;
    QLabel* _empty;
};

// The finishing dialog of a run, "匯入完成" with its counts; `closed` runs when it is closed.
void showImportSummary(QWidget* parent, const ImportCounts& counts, std::function<void()> closed);

} // namespace pennaro
