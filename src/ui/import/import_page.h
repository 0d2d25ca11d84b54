#pragma once

#include "domain/csv/import_rows.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace pennaro {

class AppDatabase;
class FxService;
class ImportOptionsCard;
class ImportPreviewCard;
class MappingTable;
class NoticesCard;
struct ImportCounts;

// Turns a broker's or exchange's export into trades: reads the file, finds its trade table, proposes
// the column mapping and the options, lets the user correct them, previews the first rows and stores
// every row without duplicates.
class ImportPage final : public QWidget
{
    Q_OBJECT

public:
    // accountId is the preferred target account; rows go to the first account when it is gone.
    ImportPage(AppDatabase& db, FxService& fx, std::optional<std::int64_t> accountId,
               QWidget* parent = nullptr);
    ~ImportPage() override;

    // Reads the file at path on a background thread, then guesses its mapping; the file button's
    // dialog ends here. The future finishes once the page shows the file (or the reason it could not).
    QFuture<void> loadFile(const QString& path);

signals:
    // The page asks to be closed; inside a main window it is popped instead.
    void closeRequested();

private:
    struct State;

    void pickFile();
    void changedByHand();
    void fitColumns();
    void guessAgain();
    void doImport();
    void followRun(const QFuture<ImportCounts>& run);
    void cancelImport();
    void showProgress(int done, int total);
    void endRun();
    void leave();
    void refreshSummary();
    // The back arrow and Esc: with a file loaded (and no run going on), asks before its mapping and
    // choices are lost.
    void leaveAsking();
    void render();

    AppDatabase& _db;
    FxService& _fx;
    const std::optional<std::int64_t> _accountId;
    std::unique_ptr<State> _state;

    QToolButton* _back;
    QPushButton* _fileButton;
    QLabel* _help;
    QWidget* _loaded;
    QLabel* _rowCount;
    ImportOptionsCard* _options;
    NoticesCard* _notices;
    MappingTable* _mappingTable;
    ImportPreviewCard* _preview;
    QLabel* _summary;
    QPushButton* _importButton;
    QLabel* _requiredHint; // why the import button is disabled
    QWidget* _progress;
    QProgressBar* _progressBar;
    QLabel* _progressText;
    QPushButton* _cancelButton;
};

} // namespace pennaro
