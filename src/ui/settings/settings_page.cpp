#include "ui/settings/settings_page.h"

#include "data/app_database.h"
#include "data/storage_errors.h"
#include "domain/trading/settings_keys.h"
#include "ui/settings/collapsible_section.h"
#include "ui/settings/settings_fields.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/widgets/discard_dialog.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/page_bar.h"
#include "ui/widgets/page_stack.h"
#include "ui/widgets/path_label.h"
#include "ui/widgets/pointing_cursor.h"
#include "ui/widgets/scroll_column.h"
#include "ui/widgets/snack_bar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace pennaro {
namespace {

constexpr int kColumnWidth = 760;
constexpr int kSnackMs = 4000;

// Plain text is forced because some labels show text from outside, such as a database error
// message; Qt would otherwise guess the format and could render markup in it.
QLabel* variantLabel(const QString& text, const char* variant, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("variant", QString::fromLatin1(variant));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* cardTitle(const QString& text, QWidget* parent)
{
    auto* label = variantLabel(text, "", parent);
    QFont bold = label->font();
    bold.setWeight(QFont::DemiBold);
    bold.setPixelSize(15);
    label->setFont(bold);
    return label;
}

QPushButton* actionButton(const QString& text, Icon icon, const char* variant, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QString::fromLatin1(variant));
    // The icon is painted in a fixed colour when it is made and does not follow the style sheet,
    // so the ink has to be chosen here to suit the button's background.
    const QColor ink = qstrcmp(variant, "filled") == 0 ? Colors::onAccent : Colors::textPrimary;
    button->setIcon(makeIcon(icon, ink, 18));
    button->setIconSize(QSize(18, 18));
    button->setMinimumHeight(42);
    usePointingCursor(button);
    return button;
}

// The "%" inside the right end of a percentage field.
void addPercentSuffix(QLineEdit* edit)
{
    auto* suffix = variantLabel(QStringLiteral("%"), "muted", edit);
    suffix->setObjectName(QStringLiteral("percentSuffix"));
    auto* layout = new QHBoxLayout(edit);
    layout->setContentsMargins(0, 0, 14, 0);
    layout->addStretch();
    layout->addWidget(suffix);
    // Keeps typed digits from running under the percent sign, which lies on top of the input.
    edit->setTextMargins(0, 0, 18, 0);
}

} // namespace

SettingsPage::SettingsPage(AppDatabase& db, backup::JournalFiles files, QWidget* parent)
    : QWidget(parent), _db(db), _files(std::move(files)), _quit([] { QCoreApplication::quit(); })
{
    setObjectName(QStringLiteral("SettingsPage"));

    const ScrollColumn body =
        makeScrollColumn(this, kColumnWidth, QStringLiteral("settingsContent"), QMargins(24, 20, 24, 32));
    QWidget* const column = body.column;

    _loading = new QWidget(column);
    auto* spinner = new QProgressBar(_loading);
    spinner->setObjectName(QStringLiteral("settingsLoading"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    auto* loadingLayout = new QVBoxLayout(_loading);
    loadingLayout->setContentsMargins(0, 80, 0, 0);
    loadingLayout->addWidget(spinner, 0, Qt::AlignHCenter);

    _content = new QWidget(column);
    auto* note = variantLabel(QStringLiteral("此處費率只影響「之後新增」的交易，已存在的交易不會被改動。\n"
                                             "CSV 匯入時若檔案帶有手續費欄位，以檔案為準。"),
                              "secondary",
                              _content);
    note->setObjectName(QStringLiteral("settingsNote"));
    note->setWordWrap(true);
    note->setContentsMargins(4, 0, 4, 0);
    _loadErrorText = variantLabel(QString(), "caution", _content);
    _loadErrorText->setObjectName(QStringLiteral("settingsLoadError"));
    _loadErrorText->setWordWrap(true);
    _loadErrorText->setContentsMargins(4, 0, 4, 0);

    auto* contentLayout = new QVBoxLayout(_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(14);
    contentLayout->addWidget(note);
    contentLayout->addWidget(_loadErrorText);
    contentLayout->addWidget(_buildAccountsCard(_content));
    bool first = true;
    for (const FieldSection& section : fieldSections()) {
        auto* box = new CollapsibleSection(section.title, first, _content);
        first = false;
        for (const QString& key : section.keys) {
            for (const FeeField& field : allFeeFields())
                if (field.key == key)
                    box->addRow(_fieldRow(field, box));
        }
        _sections.append(box);
        contentLayout->addWidget(box);
    }
    contentLayout->addWidget(_buildBackupCard(_content));
    _saveButton = actionButton(QString(), Icon::save, "filled", _content);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setMinimumHeight(48);
    _saveButton->setToolTip(QStringLiteral("儲存（Ctrl+S）"));
    keepClearOfSnackBar(_saveButton);
    contentLayout->addSpacing(4);
    contentLayout->addWidget(_saveButton);

    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->addWidget(_loading);
    columnLayout->addWidget(_content);
    columnLayout->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildAppBar());
    layout->addWidget(body.scroll, 1);

    connect(_saveButton, &QPushButton::clicked, this, &SettingsPage::_save);
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, &SettingsPage::_save);
    render();
    _load();
    _loadAccountCount();
    _loadSecondFolder();
}

SettingsPage::~SettingsPage() = default;

// Usually called after the constructor has drawn the page once, so it draws again to enable the
// button that depends on the factory.
void SettingsPage::setAccountsPage(std::function<QWidget*()> factory)
{
    _accountsPage = std::move(factory);
    render();
}

void SettingsPage::setQuitAction(std::function<void()> quit) { _quit = std::move(quit); }

// ---- building ----------------------------------------------------------------------------------

QWidget* SettingsPage::_buildAppBar()
{
    auto* appBar = new QFrame(this);
    appBar->setProperty("variant", QStringLiteral("appBar"));
    appBar->setFixedHeight(64);
    _back = makeIconButton(Icon::chevronLeft, QStringLiteral("返回"), appBar);
    _back->setObjectName(QStringLiteral("backButton"));
    _resetButton = new QPushButton(QStringLiteral("恢復預設"), appBar);
    _resetButton->setObjectName(QStringLiteral("resetButton"));
    _resetButton->setProperty("variant", QStringLiteral("text"));
    usePointingCursor(_resetButton);
    auto* barLayout = new QHBoxLayout(appBar);
    barLayout->setContentsMargins(12, 0, 20, 0);
    barLayout->setSpacing(8);
    barLayout->addWidget(_back);
    barLayout->addWidget(variantLabel(QStringLiteral("手續費 / 稅率設定"), "title", appBar), 1);
    barLayout->addWidget(_resetButton);
    connect(_back, &QToolButton::clicked, this, &SettingsPage::_leave);
    // Escape takes the same path as the back button, so it also asks before unsaved changes are
    // dropped.
    closeOnEscape(this, [this] { _leave(); });
    connect(_resetButton, &QPushButton::clicked, this, &SettingsPage::_resetDefaults);
    return appBar;
}

QWidget* SettingsPage::_buildAccountsCard(QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("accountsCard"));
    card->setProperty("variant", QStringLiteral("card"));
    _accountCount = variantLabel(QString(), "accent", card);
    _accountCount->setObjectName(QStringLiteral("accountCount"));
    auto* text = variantLabel(
        QStringLiteral("台股券商、美股複委託、加密交易所各自的本金不同，分開記錄才算得出各自的報酬率。"),
        "secondary",
        card);
    text->setWordWrap(true);
    _manageAccounts = actionButton(QStringLiteral("管理帳戶"), Icon::wallet, "outlined", card);
    _manageAccounts->setObjectName(QStringLiteral("manageAccountsButton"));

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(cardTitle(QStringLiteral("帳戶管理"), card));
    titleRow->addStretch();
    titleRow->addWidget(_accountCount);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addLayout(titleRow);
    layout->addWidget(text);
    layout->addWidget(_manageAccounts, 0, Qt::AlignLeft);
    connect(_manageAccounts, &QPushButton::clicked, this, &SettingsPage::_openAccounts);
    return card;
}

QWidget* SettingsPage::_buildBackupCard(QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("backupCard"));
    card->setProperty("variant", QStringLiteral("card"));
    // The folder the daily copies really go to, as the platform writes paths.
    auto* text = new PathLabel(card);
    text->setPathText(QStringLiteral("App 每天開啟時會自動備份到「") +
                      QDir::toNativeSeparators(_files.backups) +
                      QStringLiteral("」（保留 7 份）。\n也可以手動匯出到隨身碟或雲端資料夾。"));
    text->setProperty("variant", QStringLiteral("secondary"));
    text->setObjectName(QStringLiteral("backupText"));
    _dailyBackupProblem = variantLabel(QString(), "loss", card);
    _dailyBackupProblem->setObjectName(QStringLiteral("dailyBackupProblem"));
    _dailyBackupProblem->setWordWrap(true);

    // The second copy: another disk, a USB drive or a synced folder, chosen once and kept as a setting.
    _secondFolderButton = actionButton(QStringLiteral("另存一份備份到…"), Icon::download, "outlined", card);
    _secondFolderButton->setObjectName(QStringLiteral("secondFolderButton"));
    _clearSecondFolder = new QPushButton(QStringLiteral("停止另存"), card);
    _clearSecondFolder->setObjectName(QStringLiteral("clearSecondFolderButton"));
    _clearSecondFolder->setProperty("variant", QStringLiteral("text"));
    usePointingCursor(_clearSecondFolder);
    _secondFolderPath = variantLabel(QString(), "muted", card);
    _secondFolderPath->setObjectName(QStringLiteral("secondFolderPath"));
    _secondFolderPath->setWordWrap(true);
    _secondFolderPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _secondFolderProblem = variantLabel(QString(), "caution", card);
    _secondFolderProblem->setObjectName(QStringLiteral("secondFolderProblem"));
    _secondFolderProblem->setWordWrap(true);
    auto* secondRow = new QHBoxLayout;
    secondRow->setSpacing(12);
    secondRow->addWidget(_secondFolderButton);
    secondRow->addWidget(_clearSecondFolder);
    secondRow->addStretch();

    _exportButton = actionButton(QStringLiteral("匯出備份"), Icon::upload, "outlined", card);
    _exportButton->setObjectName(QStringLiteral("exportBackupButton"));
    _restoreButton = actionButton(QStringLiteral("還原備份"), Icon::pending, "outlined", card);
    _restoreButton->setObjectName(QStringLiteral("restoreBackupButton"));
    keepClearOfSnackBar(_exportButton);
    keepClearOfSnackBar(_restoreButton);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(_exportButton, 1);
    buttons->addWidget(_restoreButton, 1);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(10);
    layout->addWidget(cardTitle(QStringLiteral("資料備份"), card));
    layout->addWidget(text);
    layout->addWidget(_dailyBackupProblem);
    layout->addSpacing(2);
    layout->addLayout(secondRow);
    layout->addWidget(_secondFolderPath);
    layout->addWidget(_secondFolderProblem);
    layout->addSpacing(2);
    layout->addLayout(buttons);
    connect(_exportButton, &QPushButton::clicked, this, &SettingsPage::_exportBackup);
    connect(_restoreButton, &QPushButton::clicked, this, &SettingsPage::_restoreBackup);
    connect(_secondFolderButton, &QPushButton::clicked, this, &SettingsPage::_chooseSecondFolder);
    connect(_clearSecondFolder, &QPushButton::clicked, this, [this] { setSecondFolder(QString()); });
    return card;
}

QWidget* SettingsPage::_fieldRow(const FeeField& field, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(field.key + QStringLiteral("Row"));
    auto* caption =
        variantLabel(field.label + (field.percent ? QStringLiteral("（%）") : QString()), "fieldLabel", row);
    caption->setObjectName(QStringLiteral("fieldLabel"));
    auto* edit = new QLineEdit(row);
    // The input is named after its settings key, which is how _applyLoaded finds it again. The
    // row's name has "Row" added and so cannot be confused with it.
    edit->setObjectName(field.key);
    edit->setMinimumHeight(40);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    caption->setBuddy(edit);
    if (field.percent)
        addPercentSuffix(edit);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption);
    layout->addWidget(edit);
    if (!field.hint.isEmpty()) {
        auto* hint = variantLabel(field.hint, "muted", row);
        hint->setObjectName(QStringLiteral("fieldHint"));
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("font-size: 12px;"));
        layout->addWidget(hint);
    }
    // Return in any field saves the whole page. It does not pass through the save button, so _save
    // has to check for itself whether saving is allowed at that moment.
    connect(edit, &QLineEdit::returnPressed, this, &SettingsPage::_save);
    return row;
}

// ---- loading -----------------------------------------------------------------------------------

void SettingsPage::_load()
{
    const QString daily = QString::fromLatin1(keys::riskDailyLossLimit);
    const QString streak = QString::fromLatin1(keys::riskLossStreak);
    // The worker answers in the order asked: when the last answer is back, the others are too.
    const QFuture<QMap<QString, QString>> fees = _db.getFeeSettings();
    const QFuture<std::optional<QString>> dailyText = _db.getSetting(daily);
    _db.getSetting(streak)
        .then(this,
              [this, fees, dailyText, daily, streak](const std::optional<QString>& streakText) {
                  // A missing, empty or blank setting gives the fallback, and other text loses its
                  // surrounding spaces: no value or "  " becomes "3" for the streak, while " 5 "
                  // becomes "5".
                  const auto stored = [](const std::optional<QString>& text, const QString& fallback) {
                      const QString trimmed = text.value_or(QString()).trimmed();
                      return trimmed.isEmpty() ? fallback : trimmed;
                  };
                  // If one of the earlier requests failed, result() throws its exception here,
                  // inside the continuation, and the handler below takes over. One handler thus
                  // covers all three requests.
                  QMap<QString, QString> values = fees.result();
                  values.insert(daily, stored(dailyText.result(), QStringLiteral("0")));
                  values.insert(streak, stored(streakText, QStringLiteral("3")));
                  _applyLoaded(values);
              })
        .onFailed(this, [this](const std::exception& error) {
            _s._loadError = QString::fromUtf8(error.what());
            render();
        });
}

// Fills the inputs and makes the page editable. A key missing from the map falls back to the
// field's default, which is in the stored form like the loaded values, so both pass through the
// same conversion: "0.001425" is shown as "0.1425".
void SettingsPage::_applyLoaded(const QMap<QString, QString>& values)
{
    for (const FeeField& field : allFeeFields()) {
        auto* edit = findChild<QLineEdit*>(field.key);
        const QString text = values.value(field.key, field.defaultText);
        edit->setText(field.percent ? rateToPct(text) : text);
        _ctrls.insert(field.key, edit);
    }
    // Taken from the inputs after they are filled, not from the loaded map, because the map holds
    // fractions while the fields show percentages. Compared with the map, an untouched page would
    // look changed.
    _s._storedTexts = _fieldTexts();
    _s._loaded = true;
    render();
}

void SettingsPage::_loadAccountCount()
{
    // Runs independently of the settings, so the accounts card works even when they cannot be
    // read. A failure is ignored on purpose of display: the count last shown simply stays.
    // _openAccounts also hands this method to the page stack, to refresh the number.
    _db.getAccounts()
        .then(this,
              [this](const QList<Account>& accounts) {
                  _s._accountCount = int(accounts.size());
                  render();
              })
        .onFailed(this, [] {});
}

// ---- actions -----------------------------------------------------------------------------------

void SettingsPage::_save()
{
    if (!_s._loaded || _s._saving)
        return;
    QList<std::pair<QString, QString>> values;
    for (const FeeField& field : allFeeFields()) {
        const FieldEntry entry = readField(field, _ctrls.value(field.key)->text().trimmed());
        if (!entry.stored) {
            showSnackBar(this, entry.problem, kSnackMs);
            _showField(field.key);
            return;
        }
        values.append({field.key, *entry.stored});
    }
    _s._saving = true;
    render();
    // One transaction: a failure part-way stores none of the new values, never half of them.
    _db.setSettings(values)
        .then(this,
              [this] {
                  _s._saving = false;
                  _s._storedTexts = _fieldTexts();
                  render();
                  showSnackBar(this, QStringLiteral("已儲存，之後新增的交易會用新費率計算"), kSnackMs);
                  _leave();
              })
        .onFailed(this, [this](const std::exception& error) {
            _s._saving = false;
            render();
            showSnackBar(this, failureText(QStringLiteral("儲存失敗"), error), kSnackMs);
        });
}

void SettingsPage::_showField(const QString& key)
{
    for (qsizetype i = 0; i < _sections.size(); ++i) {
        if (fieldSections().at(i).keys.contains(key))
            _sections[i]->setOpen(true);
    }
    QLineEdit* edit = _ctrls.value(key);
    edit->setFocus();
    // Once the opened section is laid out, and high enough that the snack bar leaves it in sight.
    QMetaObject::invokeMethod(
        this,
        [this, edit] { findChild<QScrollArea*>()->ensureWidgetVisible(edit, 24, 120); },
        Qt::QueuedConnection);
}

void SettingsPage::_resetDefaults()
{
    for (const FeeField& field : allFeeFields()) {
        if (QLineEdit* edit = _ctrls.value(field.key))
            edit->setText(field.percent ? rateToPct(field.defaultText) : field.defaultText);
    }
    showSnackBar(this, QStringLiteral("已恢復預設值（尚未儲存）"), kSnackMs);
}

void SettingsPage::_openAccounts()
{
    PageStack* stack = PageStack::of(this);
    // The accounts page can be opened only with a factory and inside a page stack; without either,
    // the click does nothing. The factory may also return null, in which case no page is pushed.
    if (!_accountsPage || stack == nullptr)
        return;
    if (QWidget* page = _accountsPage())
        stack->pushPage(page, this, [this] { _loadAccountCount(); });
}

// The single way out, shared by the back button, Escape and a finished save. The question is
// skipped while a save is running and when the fields match the stored texts.
void SettingsPage::_leave()
{
    // Edits under way are stored by the save; those left behind would be lost without a word.
    if (!_s._saving && _hasUnsavedChanges()) {
        const QPointer<SettingsPage> guard(this);
        const bool discard =
            confirmDiscard(this, QStringLiteral("設定的變更還沒儲存，離開後剛才的修改不會保留。"));
        // The guard is tested first because the page may be destroyed while the question is open.
        // If the user chose to stay, the page and its edits remain as they are.
        if (!guard || !discard)
            return;
    }
    // When closePage reports that it closed nothing, the signal leaves the closing to whoever
    // holds the page.
    if (!PageStack::closePage(this))
        emit closeRequested();
}

// Texts are trimmed as they are in _save, so an added space does not count as a change. The
// comparison is by text, not by number: "1" changed to "1.0" does count.
QMap<QString, QString> SettingsPage::_fieldTexts() const
{
    QMap<QString, QString> texts;
    for (auto it = _ctrls.cbegin(); it != _ctrls.cend(); ++it)
        texts.insert(it.key(), it.value()->text().trimmed());
    return texts;
}

bool SettingsPage::_hasUnsavedChanges() const { return _s._loaded && _fieldTexts() != _s._storedTexts; }

// ---- drawing -----------------------------------------------------------------------------------

void SettingsPage::render()
{
    const bool failed = _s._loadError.has_value();
    _loading->setVisible(!_s._loaded && !failed);
    _content->setVisible(_s._loaded || failed);
    // Without the settings the fields stay hidden, but accounts and backups still work.
    _loadErrorText->setVisible(failed && !_s._loaded);
    _loadErrorText->setText(failed ? QStringLiteral("無法讀取設定：") + *_s._loadError : QString());
    for (CollapsibleSection* section : _sections)
        section->setVisible(_s._loaded);
    _saveButton->setVisible(_s._loaded);
    _saveButton->setText(_s._saving ? QStringLiteral("儲存中…") : QStringLiteral("儲存設定"));
    _saveButton->setEnabled(!_s._saving);
    _resetButton->setEnabled(_s._loaded && !_s._saving);
    _accountCount->setText(QString::number(_s._accountCount) + QStringLiteral(" 個帳戶"));
    _manageAccounts->setEnabled(bool(_accountsPage));
    _renderBackup();
}

} // namespace pennaro
