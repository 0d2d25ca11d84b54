#pragma once

#include "domain/csv/import_rows.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace pennaro {

class AppDatabase;
class FxService;
class MappingTable;
class NoticesCard;
class SwitchTile;
struct ImportCounts;

// Turns a broker's or exchange's CSV export into trades: reads the file, proposes the column mapping,
// lets the user correct it, previews the first rows and stores every row without duplicates.
class ImportPage final : public QWidget
{
    Q_OBJECT

public:
    // accountId is the preferred target account; rows go to the first account when it is gone.
    ImportPage(AppDatabase& db, FxService& fx, std::optional<std::int64_t> accountId,
               QWidget* parent = nullptr);
    ~ImportPage() override;

    // Reads the CSV file at path on a background thread, then guesses its mapping; the file button's
    // dialog ends here. The future finishes once the page shows the file (or the reason it could not).
    QFuture<void> loadFile(const QString& path);

signals:
    // The page asks to be closed; inside a main window it is popped instead.
    void closeRequested();

private:
    struct State;

    void pickFile();
    void guessMapping();
    void fitColumns();
    void doImport();
    void followRun(const QFuture<ImportCounts>& run);
    void cancelImport();
    void showProgress(int done, int total);
    void endRun();
    void showSummary(const ImportCounts& counts);
    void leave();
    ImportSettings currentSettings() const;
    void render();
    void renderPreview(const ImportSettings& settings);

    AppDatabase& _db;
    FxService& _fx;
    const std::optional<std::int64_t> _accountId;
    std::unique_ptr<State> _state;

    QToolButton* _back;
    QPushButton* _fileButton;
    QLabel* _help;
    QWidget* _loaded;
    QLabel* _rowCount;
    QComboBox* _assetClass;
    QLineEdit* _quote;
    QComboBox* _fileZone;
    SwitchTile* _roundTrip;
    NoticesCard* _notices;
    MappingTable* _mappingTable;
    QFrame* _previewCard;
    QList<QLabel*> _previewLabels;
    QPushButton* _importButton;
    QLabel* _requiredHint; // why the import button is disabled
    QWidget* _progress;
    QProgressBar* _progressBar;
    QLabel* _progressText;
    QPushButton* _cancelButton;
};

} // namespace pennaro
