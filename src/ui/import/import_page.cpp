#include "ui/import/import_page.h"

#include "data/storage_errors.h"
#include "data/app_database.h"
#include "data/background_threads.h"
#include "data/import_run.h"
#include "domain/csv/import_setup.h"
#include "domain/csv/import_source.h"
#include "domain/trading/large_pages.h"
#include "ui/import/import_loading.h"
#include "ui/import/import_options.h"
#include "ui/import/import_preview.h"
#include "ui/import/mapping_table.h"
#include "ui/import/notices_card.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/widgets/icon_button.h"
#include "domain/trading/settings_keys.h"
#include "ui/widgets/discard_dialog.h"
#include "ui/widgets/file_dialogs.h"
#include "ui/widgets/page_bar.h"
#include "ui/widgets/page_frame.h"
#include "ui/widgets/page_stack.h"
#include "ui/widgets/scroll_column.h"
#include "ui/widgets/snack_bar.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pennaro {
namespace {

constexpr int kPreviewRows = 5;
constexpr int kProgressRows = 1000; // shorter runs end before a progress bar would be read
constexpr int kColumnWidth = 880;
constexpr int kSnackMs = 4000;
// Rows of a file long enough for its release to matter (see the destructor).
constexpr qsizetype kLargeFileRows = 20000;

QLabel* makeLabel(const QString& text, const char* variant, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("variant", QString::fromLatin1(variant));
    return label;
}

} // namespace

struct ImportPage::State {
    std::optional<QString> fileName;
    ImportTable table;
    ImportGuess guess;
    ImportSettings settings; // what the import uses: the guess, then the user's changes
    bool quoteTyped = false; // the quote currency no longer follows the asset class
    bool byHand = false;     // the user changed the mapping or an option: remembered after the run
    bool remembered = false; // a mapping remembered for this header applies
    QList<Account> accounts;
    std::optional<std::int64_t> account;
    std::optional<ImportSummary> summary; // of every row, worked out off the interface thread
    int summaryGeneration = 0;
    bool reading = false; // a picked file is being read
    bool importing = false;
    // Progress of the run in rows. doImport sets the starting values and showProgress replaces
    // both with what the run reports.
    int done = 0;
    int total = 0;
    std::shared_ptr<ImportCancel> cancel; // of the run going on
    bool cancelling = false;              // the user asked the run to stop; it has not ended yet
};

ImportPage::ImportPage(AppDatabase& db, FxService& fx, std::optional<std::int64_t> accountId, QWidget* parent)
    : QWidget(parent), _db(db), _fx(fx), _accountId(accountId), _state(std::make_unique<State>())
{
    setObjectName(QStringLiteral("ImportPage"));

    auto* appBar = new QFrame(this);
    appBar->setProperty("variant", QStringLiteral("appBar"));
    appBar->setFixedHeight(64);
    _back = makeIconButton(Icon::chevronLeft, QStringLiteral("返回"), appBar);
    _back->setObjectName(QStringLiteral("backButton"));
    auto* barLayout = new QHBoxLayout(appBar);
    barLayout->setContentsMargins(12, 0, 24, 0);
    barLayout->setSpacing(8);
    barLayout->addWidget(_back);
    barLayout->addWidget(makeLabel(QStringLiteral("匯入 CSV"), "title", appBar), 1);

    const ScrollColumn body =
        makeScrollColumn(this, kColumnWidth, QStringLiteral("importContent"), QMargins(24, 24, 24, 32));
    QWidget* const column = body.column;

    _fileButton = new QPushButton(column);
    _fileButton->setObjectName(QStringLiteral("fileButton"));
    _fileButton->setIcon(makeIcon(Icon::upload, Colors::textPrimary, 20));
    _fileButton->setIconSize(QSize(20, 20));
    _fileButton->setMinimumHeight(48);
    _fileButton->setCursor(Qt::PointingHandCursor);

    _help =
        makeLabel(QStringLiteral(
                      "支援任何交易所／券商匯出的 CSV。\n選好檔案後會自動猜測欄位對應，你確認一下即可匯入。\n"
                      "手續費與交易稅若分成多欄會自動相加；重複的交易會自動略過。"),
                  "secondary",
                  column);
    _help->setObjectName(QStringLiteral("helpText"));
    _help->setWordWrap(true);
    _help->setContentsMargins(4, 4, 4, 0);

    _loaded = new QWidget(column);
    _rowCount = makeLabel(QString(), "secondary", _loaded);
    _rowCount->setObjectName(QStringLiteral("rowCount"));
    _options = new ImportOptionsCard(_loaded);
    _notices = new NoticesCard(_loaded);
    _mappingTable = new MappingTable(_loaded);
    _preview = new ImportPreviewCard(kPreviewRows, _loaded);
    _summary = makeLabel(QString(), "secondary", _loaded);
    _summary->setObjectName(QStringLiteral("summaryLine"));
    _summary->setAlignment(Qt::AlignHCenter);

    _importButton = new QPushButton(_loaded);
    _importButton->setObjectName(QStringLiteral("importButton"));
    keepClearOfSnackBar(_importButton);
    _importButton->setProperty("variant", QStringLiteral("filled"));
    _importButton->setIcon(makeIcon(Icon::check, Colors::onAccent, 20));
    _importButton->setIconSize(QSize(20, 20));
    _importButton->setMinimumHeight(48);
    _importButton->setCursor(Qt::PointingHandCursor);

    _progress = new QWidget(_loaded);
    _progressBar = new QProgressBar(_progress);
    _progressBar->setObjectName(QStringLiteral("importProgress"));
    _progressBar->setTextVisible(false);
    _progressBar->setFixedHeight(12);
    _progressText = makeLabel(QString(), "muted", _progress);
    _progressText->setObjectName(QStringLiteral("importProgressText"));
    _cancelButton = new QPushButton(QStringLiteral("取消匯入"), _progress);
    _cancelButton->setObjectName(QStringLiteral("cancelImportButton"));
    _cancelButton->setProperty("variant", QStringLiteral("outlined"));
    _cancelButton->setMinimumHeight(40);
    _cancelButton->setMinimumWidth(140);
    _cancelButton->setCursor(Qt::PointingHandCursor);
    auto* progressLayout = new QVBoxLayout(_progress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(6);
    progressLayout->addWidget(_progressBar);
    progressLayout->addWidget(_progressText, 0, Qt::AlignHCenter);
    progressLayout->addSpacing(4);
    progressLayout->addWidget(_cancelButton, 0, Qt::AlignHCenter);

    auto* loadedLayout = new QVBoxLayout(_loaded);
    loadedLayout->setContentsMargins(0, 0, 0, 0);
    loadedLayout->setSpacing(12);
    loadedLayout->addWidget(_rowCount);
    loadedLayout->addWidget(_options);
    loadedLayout->addWidget(_notices);
    loadedLayout->addWidget(sectionTitle(QStringLiteral("欄位對應（已自動猜測，可調整）"), _loaded));
    loadedLayout->addWidget(_mappingTable);
    loadedLayout->addWidget(sectionTitle(QStringLiteral("預覽（前 5 列）"), _loaded));
    loadedLayout->addWidget(_preview);
    loadedLayout->addSpacing(8);
    loadedLayout->addWidget(_summary);
    loadedLayout->addWidget(_importButton);
    _requiredHint =
        makeLabel(QStringLiteral("請先為標示 * 的必填欄位選擇對應的欄，才能開始匯入"), "loss", _loaded);
    _requiredHint->setObjectName(QStringLiteral("requiredHint"));
    _requiredHint->setWordWrap(true);
    _requiredHint->setAlignment(Qt::AlignHCenter);
    _requiredHint->hide();
    loadedLayout->addWidget(_requiredHint);
    loadedLayout->addWidget(_progress);

    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(16);
    columnLayout->addWidget(_fileButton);
    columnLayout->addWidget(_help);
    columnLayout->addWidget(_loaded);
    columnLayout->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    layout->addWidget(body.scroll, 1);

    connect(_back, &QToolButton::clicked, this, &ImportPage::leaveAsking);
    closeOnEscape(this, [this] { leaveAsking(); });
    connect(_fileButton, &QPushButton::clicked, this, &ImportPage::pickFile);
    connect(_importButton, &QPushButton::clicked, this, &ImportPage::doImport);
    connect(_cancelButton, &QPushButton::clicked, this, &ImportPage::cancelImport);
    connect(_options, &ImportOptionsCard::assetClassChosen, this, [this](AssetClass value) {
        _state->settings.assetClass = value;
        if (!_state->quoteTyped)
            _state->settings.quoteCurrency = defaultQuote(value);
        changedByHand();
    });
    connect(_options, &ImportOptionsCard::quoteTyped, this, [this](const QString& text) {
        _state->settings.quoteCurrency = text.trimmed().toUpper();
        _state->quoteTyped = true;
        changedByHand();
    });
    connect(_options, &ImportOptionsCard::fileZoneChosen, this, [this](const QByteArray& zone) {
        _state->settings.fileZone = zone;
        changedByHand();
    });
    connect(_options, &ImportOptionsCard::roundTripToggled, this, [this](bool on) {
        State& s = *_state;
        s.settings.mode = on ? ImportMode::roundTrip
                             : (s.guess.mode == ImportMode::fills ? ImportMode::fills : ImportMode::single);
        applyMapping(s.settings, s.guess);
        fitColumns();
        changedByHand();
    });
    connect(_options, &ImportOptionsCard::fillsToggled, this, [this](bool on) {
        State& s = *_state;
        s.settings.mode = on ? ImportMode::fills : ImportMode::single;
        applyMapping(s.settings, s.guess);
        fitColumns();
        changedByHand();
    });
    connect(_options, &ImportOptionsCard::accountChosen, this, [this](std::int64_t id) {
        _state->account = id;
        render();
    });
    connect(_options, &ImportOptionsCard::guessAgain, this, &ImportPage::guessAgain);
    connect(_mappingTable, &MappingTable::columnChosen, this, [this](const QString& key, int column) {
        QMap<QString, int>& mapping = _state->settings.mapping;
        for (const QString& field : key == u"side" || key == u"direction"
                                        ? QStringList{QStringLiteral("side"), QStringLiteral("direction")}
                                        : QStringList{key}) {
            if (column < 0)
                mapping.remove(field);
            else
                mapping.insert(field, column);
        }
        fitColumns();
        changedByHand();
    });

    // The loads only refine the import; until they arrive the defaults serve.
    _db.getFeeSettings()
        .then(this,
              [this](const QMap<QString, QString>& fees) {
                  _state->settings.taxCalc = TaxCalculator::fromMap(fees);
              })
        .onFailed(this, [] {});
    _db.getInstruments()
        .then(this,
              [this](const QList<Instrument>& instruments) {
                  for (const Instrument& instrument : instruments)
                      if (const auto value = Decimal::parse(instrument.pointValue))
                          _state->settings.pointValues.insert(instrument.symbol.toUpper(), *value);
              })
        .onFailed(this, [] {});
    _db.getAccounts()
        .then(this,
              [this](const QList<Account>& accounts) {
                  State& s = *_state;
                  s.accounts = accounts;
                  const bool preferred =
                      _accountId && std::any_of(accounts.begin(), accounts.end(), [&](const Account& a) {
                          return a.id == *_accountId;
                      });
                  s.account = preferred            ? _accountId
                              : accounts.isEmpty() ? std::nullopt
                                                   : std::optional(accounts.first().id);
                  render();
              })
        .onFailed(this, [] {});

    render();
}

ImportPage::~ImportPage()
{
    // A long file's rows are millions of small blocks: freeing them here would stall the window for
    // a moment, and the allocator would keep the memory. A background thread frees them and gives the
    // memory back. (A run still going holds the rows too; the last holder frees them.)
    if (_state->table.rows.size() >= kLargeFileRows) {
        auto rows = std::make_shared<QList<QStringList>>(std::move(_state->table.rows));
        BackgroundThreads::instance().start([rows = std::move(rows)]() mutable {
            rows.reset();
            returnFreeMemory();
        });
    }
}

void ImportPage::pickFile()
{
    FileRequest request;
    request.title = QStringLiteral("選擇 CSV 檔案");
    request.filter = QStringLiteral("試算表或 CSV (*.csv *.txt *.xlsx *.xls)");
    // A broker's export is most often where the browser saved it.
    request.fallbackFolder = downloadsFolder();
    request.objectName = QStringLiteral("importFileDialog");
    const QString key = QString::fromLatin1(keys::folderImport);
    askForFiles(
        this,
        request,
        _db.getSetting(key),
        [this, key](const QString& folder) { _db.setSetting(key, folder); },
        [this](const QStringList& paths) { loadFile(paths.first()); });
}

QFuture<void> ImportPage::loadFile(const QString& path)
{
    // A broker's export of years of trades is tens of megabytes: reading and splitting it takes a
    // second or more, which the window spends on a background thread, its file button saying so.
    _state->reading = true;
    render();
    const QString fileName = QFileInfo(path).fileName();
    // What follows the read is attached before the read starts, so that it always comes back to this
    // thread as an event: the page shows the file after this call returns, however fast the read.
    auto read = std::make_shared<QPromise<FileRead>>();
    QFuture<void> shown =
        read->future()
            .then(this,
                  [this, fileName](FileRead file) {
                      State& s = *_state;
                      s.reading = false;
                      if (file.failed) {
                          showSnackBar(this, QStringLiteral("讀取檔案失敗"), kSnackMs);
                      } else if (!file.source.error.isEmpty()) {
                          showSnackBar(this, file.source.error, kSnackMs); // a spreadsheet it cannot read
                      } else if (file.source.notText) {
                          // An archive or an image would otherwise become a mapping of garbage headers.
                          showSnackBar(
                              this,
                              QStringLiteral("這不是 CSV 文字檔，請選擇券商或交易所匯出的 .csv 檔案"),
                              kSnackMs);
                      } else if (file.source.empty) { // the loaded file stays in place
                          showSnackBar(this, noDataRowsMessage, kSnackMs);
                      } else {
                          s.table = std::move(file.table);
                          s.guess = std::move(file.guess);
                          s.fileName = fileName;
                          s.quoteTyped = false;
                          s.byHand = false;
                          s.remembered = false;
                          applyFileGuess(s.settings, s.guess, s.table);
                          fitColumns();
                          refreshSummary();
                          // A mapping remembered for this header replaces the guess when it comes.
                          const QStringList headers = s.table.headers;
                          _db.getSetting(rememberedKey(headers))
                              .then(this,
                                    [this, headers](const std::optional<QString>& stored) {
                                        State& st = *_state;
                                        if (!stored || st.table.headers != headers)
                                            return;
                                        bool typed = false;
                                        if (!applyRemembered(st.settings, *stored, &typed))
                                            return;
                                        st.quoteTyped = typed;
                                        st.remembered = true;
                                        fitColumns();
                                        refreshSummary();
                                        render();
                                    })
                              .onFailed(this, [] {});
                      }
                      render();
                  })
            .onFailed(this, [this] {
                // Out of memory for a huge file, say: nothing of it is kept.
                _state->reading = false;
                showSnackBar(this, QStringLiteral("讀取檔案失敗"), kSnackMs);
                render();
            });
    read->start();
    BackgroundThreads::instance().start([read, path] {
        try {
            read->addResult(readImportFile(path));
        } catch (...) {
            read->setException(std::current_exception());
        }
        read->finish();
    });
    return shown;
}

void ImportPage::changedByHand()
{
    _state->byHand = true;
    refreshSummary();
    render();
}

void ImportPage::guessAgain()
{
    State& s = *_state;
    _db.setSetting(rememberedKey(s.table.headers), QString()).onFailed(this, [] {});
    s.remembered = false;
    s.byHand = false;
    s.quoteTyped = false;
    applyFileGuess(s.settings, s.guess, s.table);
    fitColumns();
    refreshSummary();
    render();
}

// The rules of whole columns (the order of slashed dates, the decimal mark, the header's zone) follow
// the mapping.
void ImportPage::fitColumns()
{
    State& s = *_state;
    importing::fitToFile(s.settings, s.table.headers, s.table.rows);
}

// Every row checked, off the interface thread: a long file takes longer than a frame.
void ImportPage::refreshSummary()
{
    State& s = *_state;
    const int generation = ++s.summaryGeneration;
    s.summary.reset();
    auto done = std::make_shared<QPromise<ImportSummary>>();
    done->future()
        .then(this,
              [this, generation](const ImportSummary& summary) {
                  if (_state->summaryGeneration != generation)
                      return;
                  _state->summary = summary;
                  render();
              })
        .onFailed(this, [] {});
    done->start();
    BackgroundThreads::instance().start([done, table = s.table, settings = s.settings] {
        done->addResult(summarizeRows(table, settings));
        done->finish();
    });
}

void ImportPage::doImport()
{
    State& s = *_state;
    if (s.table.rows.isEmpty() || s.importing)
        return;
    s.importing = true;
    s.cancelling = false;
    s.cancel = std::make_shared<ImportCancel>();
    s.done = 0;
    s.total = int(s.table.rows.size());
    render();

    // The run is owned by the services, not by this page: leaving the page, even while the rates
    // are still being asked for, does not stop it, and once the page is gone nothing reports back.
    // So the run starts from what it needs, taken now, and not from the page.
    fetchImportRates(_fx,
                     quoteCurrencies(s.table, s.settings),
                     &_db,
                     [db = &_db,
                      rows = s.table.rows,
                      settings = s.settings,
                      account = s.account ? s.account : _accountId,
                      cancel = std::shared_ptr<const ImportCancel>(s.cancel),
                      marks = s.table.marks,
                      self = QPointer<ImportPage>(this)](const ImportRates& rates) {
                         const auto progress = [self](int done, int total) {
                             if (self)
                                 self->showProgress(done, total);
                         };
                         QFuture<ImportCounts> run =
                             runImport(*db, rows, settings, rates, account, db, progress, cancel, marks);
                         if (self)
                             self->followRun(run);
                     });
}

void ImportPage::followRun(const QFuture<ImportCounts>& run)
{
    const QString rememberKey = rememberedKey(_state->table.headers);
    QFuture<ImportCounts>(run)
        .then(this,
              [this, rememberKey](const ImportCounts& counts) {
                  State& s = *_state;
                  // A mapping the user corrected is kept for the next file with these headers.
                  if (s.byHand)
                      _db.setSetting(rememberKey, encodeRemembered(s.settings, s.quoteTyped))
                          .onFailed(this, [] {});
                  endRun();
                  const int imported = counts.imported;
                  showImportSummary(this, counts, [this, imported] {
                      if (imported > 0)
                          leave();
                  });
              })
        .onFailed(this,
                  [this](const ImportCancelled&) {
                      endRun();
                      showSnackBar(this, QStringLiteral("已取消匯入，沒有儲存任何交易"), kSnackMs);
                  })
        .onFailed(this,
                  [this](const NoAccountError&) {
                      endRun();
                      showSnackBar(this, noAccountMessage, kSnackMs);
                  })
        .onFailed(this,
                  [this](const std::exception& error) {
                      // The database gave up a whole batch: say so rather than report counts that
                      // are not true.
                      endRun();
                      showSnackBar(this, failureText(QStringLiteral("匯入失敗"), error), kSnackMs);
                  })
        .onFailed(this, [this] {
            endRun();
            showSnackBar(this, QStringLiteral("匯入失敗"), kSnackMs);
        });
}

void ImportPage::showProgress(int done, int total)
{
    State& s = *_state;
    // A report that arrives after endRun() is dropped, so it cannot overwrite the counts of a
    // finished run.
    if (!s.importing)
        return;
    s.done = done;
    s.total = total;
    render();
}

// Only asks the run to stop. importing stays true until the run's future ends and followRun()
// calls endRun(), so no second run can start in between. Further presses do nothing.
void ImportPage::cancelImport()
{
    State& s = *_state;
    if (!s.importing || !s.cancel || s.cancelling)
        return;
    s.cancel->cancel();
    s.cancelling = true;
    render();
}

void ImportPage::endRun()
{
    _state->importing = false;
    _state->cancelling = false;
    _state->cancel.reset();
    render();
}

void ImportPage::leaveAsking()
{
    // A run under way goes on without the page, so leaving it loses nothing then.
    if (_state->fileName && !_state->importing) {
        const QPointer<ImportPage> guard(this);
        const bool discard = confirmDiscard(this,
                                            QStringLiteral("離開後，這個檔案的欄位對應與選項不會保留。"),
                                            QStringLiteral("放棄這個檔案的匯入設定？"));
        if (!guard || !discard)
            return;
    }
    leave();
}

void ImportPage::leave()
{
    // When the page stack does not close the page, the signal leaves that to whoever holds it.
    if (!PageStack::closePage(this))
        emit closeRequested();
}

void ImportPage::render()
{
    const State& s = *_state;
    const bool loaded = s.fileName.has_value();
    _fileButton->setText(s.reading    ? QStringLiteral("讀取中…")
                         : s.fileName ? QStringLiteral("已選：") + *s.fileName
                                      : QStringLiteral("選擇 CSV 檔案"));
    _fileButton->setEnabled(!s.reading);
    _help->setVisible(!loaded);
    _loaded->setVisible(loaded);
    if (!loaded)
        return;

    _rowCount->setText(QStringLiteral("共 %1 列資料").arg(s.table.rows.size()));
    _options->show({s.settings.assetClass,
                    s.settings.quoteCurrency,
                    s.settings.fileZone,
                    s.settings.roundTrips(),
                    s.settings.mode == ImportMode::fills,
                    s.accounts,
                    s.account,
                    s.remembered});

    QStringList notices = s.guess.notices;
    if (s.remembered)
        notices.prepend(rememberedNotice);
    if (s.summary) {
        if (const QString options = optionNotice(*s.summary); !options.isEmpty())
            notices << options;
        notices << fillsNotices(*s.summary);
    }
    if (!notices.isEmpty())
        _notices->setNotices(notices, s.guess.columns.looksLikeCashFlow);
    _notices->setVisible(!notices.isEmpty());

    _mappingTable->showMapping(importing::fieldsFor(s.settings.mode), s.table.headers, s.settings.mapping);
    QStringList lines;
    for (int i = 0; i < std::min<int>(kPreviewRows, int(s.table.rows.size())); ++i)
        lines << previewLineOf(s.table, s.settings, s.summary, i);
    _preview->showLines(lines);
    _summary->setText(s.summary ? summaryLine(*s.summary) : QString());
    _summary->setVisible(s.summary.has_value() && !s.table.rows.isEmpty());

    _importButton->setText(s.importing ? QStringLiteral("匯入中…") : QStringLiteral("開始匯入"));
    // Without a column for a required field no row could be read: every one would count as
    // unparsable. The program's own export is read by its own headers.
    bool requiredUnmapped = false;
    if (s.settings.journalColumns.isEmpty())
        for (const auto& field : importing::fieldsFor(s.settings.mode))
            requiredUnmapped =
                requiredUnmapped || (field.required && !importing::isMapped(s.settings.mapping, field));
    // Not while another file is read: the rows shown would be replaced under the run.
    _importButton->setEnabled(!s.importing && !s.reading && !requiredUnmapped);
    _requiredHint->setVisible(requiredUnmapped && !s.importing);
    const bool showProgressBar = s.importing && s.total > kProgressRows;
    _progress->setVisible(showProgressBar);
    if (showProgressBar) {
        _progressBar->setRange(0, s.total);
        _progressBar->setValue(s.done);
        _progressText->setText(QStringLiteral("已處理 %1 / %2 列").arg(s.done).arg(s.total));
        _cancelButton->setText(s.cancelling ? QStringLiteral("取消中…") : QStringLiteral("取消匯入"));
        _cancelButton->setEnabled(!s.cancelling);
    }
}

} // namespace pennaro
