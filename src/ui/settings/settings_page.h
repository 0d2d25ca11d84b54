#pragma once

#include "data/backup.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace pennaro {

class AppDatabase;
class CollapsibleSection;
struct FeeField;

// The fee, tax and risk-warning settings, shown as percentages where they are rates, with the ways to
// account management and to backup export and restore. It also opens when the journal cannot be
// read, so that a backup can still be restored: the backup card works without the settings.
class SettingsPage final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(AppDatabase& db, backup::JournalFiles files = backup::JournalFiles::inDocuments(),
                          QWidget* parent = nullptr);
    ~SettingsPage() override;

    // The accounts screen that "管理帳戶" opens; without one the button is disabled.
    void setAccountsPage(std::function<QWidget*()> factory);
    // What "立即關閉 App" does: ends the application unless told otherwise.
    void setQuitAction(std::function<void()> quit);

    // How this run's daily backup went, for the notice when it failed.
    void setDailyBackupStatus(std::shared_ptr<const backup::DailyBackupStatus> status);

    // The export and the restore once their file dialogs have given a file.
    void exportBackupTo(const QString& path);
    void restoreBackupFrom(const QString& path);
    // The second backup folder once its dialog has given one; an empty path stops the second copy.
    void setSecondFolder(const QString& folder);
    // Where the export's file dialog opens: the second backup folder when one is chosen.
    QString exportFolder() const;

signals:
    // The page asks to be closed; inside a main window it is popped instead.
    void closeRequested();

private:
    struct State {
        bool _loaded = false;
        bool _saving = false;
        std::optional<QString> _loadError;
        int _accountCount = 0;
        bool _backupRunning = false;
        QString _secondFolder;             // empty: no second copy
        bool _secondFolderWritable = true; // as last probed
        std::optional<backup::DailyBackupReport> _dailyBackup;
        QMap<QString, QString> _storedTexts; // each field's text as loaded or last saved
    };

    void _load();
    void _applyLoaded(const QMap<QString, QString>& values);
    void _loadAccountCount();
    void _save();
    // Opens the section of a field that stopped the save and puts the cursor in it.
    void _showField(const QString& key);
    void _resetDefaults();
    void _openAccounts();
    void _exportBackup();
    void _restoreBackup();
    void _confirmAndSchedule(const QString& path);
    void _setBackupRunning(bool running);
    void _loadSecondFolder();
    void _probeSecondFolder();
    void _chooseSecondFolder();
    void _renderBackup();
    // Asks before dropping edits that were not saved; closes the page unless the user stays.
    void _leave();
    bool _hasUnsavedChanges() const;
    QMap<QString, QString> _fieldTexts() const;
    void render();

    QWidget* _buildAppBar();
    QWidget* _buildAccountsCard(QWidget* parent);
    QWidget* _buildBackupCard(QWidget* parent);
    QWidget* _fieldRow(const FeeField& field, QWidget* parent);

    AppDatabase& _db;
    const backup::JournalFiles _files;
    State _s;
    std::function<QWidget*()> _accountsPage;
    std::function<void()> _quit;
    QMap<QString, QLineEdit*> _ctrls;

    QToolButton* _back = nullptr;
    QPushButton* _resetButton = nullptr;
    QWidget* _loading = nullptr;
    QWidget* _content = nullptr;
    QLabel* _loadErrorText = nullptr;
    QLabel* _accountCount = nullptr;
    QPushButton* _manageAccounts = nullptr;
    QList<CollapsibleSection*> _sections;
    std::shared_ptr<const backup::DailyBackupStatus> _dailyStatus;
    QLabel* _dailyBackupProblem = nullptr;
    QPushButton* _secondFolderButton = nullptr;
    QPushButton* _clearSecondFolder = nullptr;
    QLabel* _secondFolderPath = nullptr;
    QLabel* _secondFolderProblem = nullptr;
    QPushButton* _exportButton = nullptr;
    QPushButton* _restoreButton = nullptr;
    QPushButton* _saveButton = nullptr;
};

} // namespace pennaro
