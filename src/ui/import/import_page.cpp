#include "ui/import/import_page.h"

#include "data/storage_errors.h"
#include "ui/widgets/page_stack.h"
#include "ui/widgets/snack_bar.h"
#include "ui/theme/theme.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/page_bar.h"
#include "ui/widgets/page_frame.h"
#include "ui/widgets/scroll_column.h"
#include "ui/theme/icons.h"
#include "data/app_database.h"
#include "data/background_threads.h"
#include "data/import_run.h"
#include "domain/csv/csv_mapping.h"
#include "domain/trading/enums.h"
#include "domain/csv/import_source.h"
#include "domain/trading/large_pages.h"
#include "services/fx_service.h"
#include "ui/import/mapping_table.h"
#include "ui/import/notices_card.h"
#include "ui/import/switch_tile.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace pennaro {
namespace {

constexpr int kSampleRows = 20; // rows the guesser looks at
constexpr int kPreviewRows = 5;
constexpr int kProgressRows = 1000; // shorter runs end before a progress bar would be read
constexpr int kColumnWidth = 880;
constexpr int kSnackMs = 4000;

// Upper-cases the quote currency as it is typed or pasted.
class UpperCaseValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

QLabel* makeLabel(const QString& text, const char* variant, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("variant", QString::fromLatin1(variant));
    return label;
}

QString summaryText(const ImportCounts& counts)
{
    return QStringLiteral("成功匯入：%1 筆\n重複略過：%2 筆\n無法解析：%3 筆")
        .arg(counts.imported)
        .arg(counts.duplicates)
        .arg(counts.unparsable);
}

// Rows of a file long enough for its release to matter (see the destructor).
constexpr qsizetype kLargeFileRows = 20000;

} // namespace

struct ImportPage::State {
    std::optional<QString> fileName;
    QStringList headers;        // the first row's cells, trimmed
    QList<QStringList> rows;    // every later row with a non-blank cell, untrimmed
    QMap<QString, int> mapping; // what the import uses: the guess, then the user's changes
    std::optional<CsvMappingResult> guess;
    AssetClass assetClass = AssetClass::crypto;
    bool roundTrip = true;
    QByteArray fileZone;            // "檔案時區": empty for the local time
    importing::ColumnRules columns; // what the whole file decides for the mapping

    TaxCalculator taxCalc;
    QHash<QString, Decimal> pointValues;
    bool reading = false; // a picked file is being read
    bool importing = false;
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

    auto* options = new QFrame(_loaded);
    options->setProperty("variant", QStringLiteral("card"));
    _assetClass = new QComboBox(options);
    _assetClass->setObjectName(QStringLiteral("assetClassCombo"));
    for (const AssetClass value : AssetClassX::values)
        _assetClass->addItem(AssetClassX::label(value));
    _quote = new QLineEdit(QStringLiteral("USDT"), options);
    _quote->setObjectName(QStringLiteral("quoteEdit"));
    _quote->setValidator(new UpperCaseValidator(_quote));
    _fileZone = new QComboBox(options);
    _fileZone->setObjectName(QStringLiteral("fileZoneCombo"));
    _fileZone->setToolTip(QStringLiteral("檔案裡沒寫時區的時間，以此時區讀入"));
    for (const auto& choice : importing::fileZoneChoices())
        _fileZone->addItem(choice.label, QString::fromLatin1(choice.ianaId));
    _roundTrip =
        new SwitchTile(QStringLiteral("一趟進出（有進出場、已實現損益）"),
                       QStringLiteral("合約／當沖／波段都算。關閉＝單筆買賣（只記現金流，不進統計）"),
                       options);
    _roundTrip->toggle()->setObjectName(QStringLiteral("roundTripSwitch"));
    auto* divider = new QFrame(options);
    divider->setProperty("variant", QStringLiteral("divider"));
    auto* optionsGrid = new QGridLayout(options);
    optionsGrid->setContentsMargins(20, 16, 20, 14);
    optionsGrid->setHorizontalSpacing(16);
    optionsGrid->setVerticalSpacing(6);
    optionsGrid->addWidget(makeLabel(QStringLiteral("資產類別"), "fieldLabel", options), 0, 0);
    optionsGrid->addWidget(makeLabel(QStringLiteral("計價幣別"), "fieldLabel", options), 0, 1);
    optionsGrid->addWidget(makeLabel(QStringLiteral("檔案時區"), "fieldLabel", options), 0, 2);
    optionsGrid->addWidget(_assetClass, 1, 0);
    optionsGrid->addWidget(_quote, 1, 1);
    optionsGrid->addWidget(_fileZone, 1, 2);
    optionsGrid->setRowMinimumHeight(2, 8);
    optionsGrid->addWidget(divider, 3, 0, 1, 3);
    optionsGrid->setRowMinimumHeight(4, 4);
    optionsGrid->addWidget(_roundTrip, 5, 0, 1, 3);
    optionsGrid->setColumnStretch(0, 1);
    optionsGrid->setColumnStretch(1, 1);
    optionsGrid->setColumnStretch(2, 1);

    _notices = new NoticesCard(_loaded);
    _mappingTable = new MappingTable(_loaded);

    _previewCard = new QFrame(_loaded);
    _previewCard->setProperty("variant", QStringLiteral("card"));
    auto* previewLines = new QVBoxLayout(_previewCard);
    previewLines->setContentsMargins(20, 14, 20, 14);
    previewLines->setSpacing(8);
    for (int i = 0; i < kPreviewRows; ++i) {
        auto* label = new QLabel(_previewCard);
        label->setObjectName(QStringLiteral("previewLine"));
        label->setWordWrap(true);
        previewLines->addWidget(label);
        _previewLabels.append(label);
    }

    _importButton = new QPushButton(_loaded);
    _importButton->setObjectName(QStringLiteral("importButton"));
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
    loadedLayout->addWidget(options);
    loadedLayout->addWidget(_notices);
    loadedLayout->addWidget(sectionTitle(QStringLiteral("欄位對應（已自動猜測，可調整）"), _loaded));
    loadedLayout->addWidget(_mappingTable);
    loadedLayout->addWidget(sectionTitle(QStringLiteral("預覽（前 5 列）"), _loaded));
    loadedLayout->addWidget(_previewCard);
    loadedLayout->addSpacing(8);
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

    connect(_back, &QToolButton::clicked, this, &ImportPage::leave);
    closeOnEscape(this, [this] { leave(); });
    connect(_fileButton, &QPushButton::clicked, this, &ImportPage::pickFile);
    connect(_importButton, &QPushButton::clicked, this, &ImportPage::doImport);
    connect(_cancelButton, &QPushButton::clicked, this, &ImportPage::cancelImport);
    connect(_assetClass, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || index >= int(AssetClassX::values.size()))
            return;
        _state->assetClass = AssetClassX::values[std::size_t(index)];
        render();
    });
    connect(_fileZone, &QComboBox::currentIndexChanged, this, [this](int index) {
        _state->fileZone = _fileZone->itemData(index).toString().toLatin1();
        render();
    });
    connect(_roundTrip->toggle(), &QCheckBox::toggled, this, [this](bool on) {
        _state->roundTrip = on;
        guessMapping();
        render();
    });
    connect(_mappingTable, &MappingTable::columnChosen, this, [this](const QString& key, int column) {
        if (column < 0)
            _state->mapping.remove(key);
        else
            _state->mapping.insert(key, column);
        fitColumns();
        render();
    });

    // Both loads only refine the import; until they arrive the defaults serve.
    _db.getFeeSettings()
        .then(this,
              [this](const QMap<QString, QString>& fees) { _state->taxCalc = TaxCalculator::fromMap(fees); })
        .onFailed(this, [] {});
    _db.getInstruments()
        .then(this,
              [this](const QList<Instrument>& instruments) {
                  for (const Instrument& instrument : instruments)
                      if (const auto value = Decimal::parse(instrument.pointValue))
                          _state->pointValues.insert(instrument.symbol.toUpper(), *value);
              })
        .onFailed(this, [] {});

    render();
}

ImportPage::~ImportPage()
{
    // A long file's rows are millions of small blocks: freeing them here would stall the window for
    // a moment, and the allocator would keep the memory. A background thread frees them and gives the
    // memory back. (A run still going holds the rows too; the last holder frees them.)
    if (_state->rows.size() >= kLargeFileRows) {
        auto rows = std::make_shared<QList<QStringList>>(std::move(_state->rows));
        BackgroundThreads::instance().start([rows = std::move(rows)]() mutable {
            rows.reset();
            returnFreeMemory();
        });
    }
}

void ImportPage::pickFile()
{
    const QString path =
        QFileDialog::getOpenFileName(this,
                                     QStringLiteral("選擇 CSV 檔案"),
                                     QString(),
                                     QStringLiteral("試算表或 CSV (*.csv *.txt *.xlsx *.xls)"));
    if (!path.isEmpty())
        loadFile(path);
}

namespace {

// A picked file, read and split into rows.
struct FileRead {
    bool failed = false; // the file could not be read
    ImportSource source;
};

FileRead readFile(const QString& path)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = readAllLarge(file);
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        return {true, {}};
    return {false, importSourceFromBytes(bytes)};
}

} // namespace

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
                      } else if (!file.source.empty) { // an empty file leaves the loaded one in place
                          s.headers = std::move(file.source.headers);
                          s.rows = std::move(file.source.rows);
                          s.fileName = fileName;
                          guessMapping();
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
            read->addResult(readFile(path));
        } catch (...) {
            read->setException(std::current_exception());
        }
        read->finish();
    });
    return shown;
}

void ImportPage::guessMapping()
{
    State& s = *_state;
    s.mapping.clear();
    s.guess = guessCsvMapping(s.headers, s.rows.mid(0, kSampleRows));
    for (const auto& field : importing::fieldsFor(s.roundTrip))
        if (const auto column = s.guess->mapping.constFind(field.key); column != s.guess->mapping.cend())
            s.mapping.insert(field.key, column.value());
    fitColumns();
}

void ImportPage::fitColumns()
{
    State& s = *_state;
    s.columns = importing::columnRulesFor(
        s.headers, s.rows, s.mapping, s.guess ? s.guess->extraFeeColumns : QList<int>());
}

ImportSettings ImportPage::currentSettings() const
{
    const State& s = *_state;
    ImportSettings settings;
    settings.mapping = s.mapping;
    if (s.guess) {
        settings.extraFeeColumns = s.guess->extraFeeColumns;
        settings.sideIsClosing = s.guess->sideIsClosing;
    }
    settings.assetClass = s.assetClass;
    settings.roundTrip = s.roundTrip;
    settings.quoteCurrency = _quote->text().trimmed().toUpper();
    settings.taxCalc = s.taxCalc;
    settings.pointValues = s.pointValues;
    settings.fileZone = s.fileZone;
    settings.columns = s.columns;
    return settings;
}

void ImportPage::doImport()
{
    State& s = *_state;
    if (s.rows.isEmpty() || s.importing)
        return;
    s.importing = true;
    s.cancelling = false;
    s.cancel = std::make_shared<ImportCancel>();
    s.done = 0;
    s.total = int(s.rows.size());
    render();

    // The run is owned by the services, not by this page: leaving the page does not stop it, and
    // once the page is gone nothing reports back.
    const ImportSettings settings = currentSettings();
    const auto start =
        [self = QPointer<ImportPage>(this),
         db = &_db,
         rows = s.rows,
         settings,
         accountId = _accountId,
         cancel = std::shared_ptr<const ImportCancel>(s.cancel)](const std::optional<FxSnapshot>& rates) {
            const FxPair fx =
                rates ? FxPair{rates->toTwd, rates->toUsd} : importing::fallbackFx(settings.quoteCurrency);
            ImportPage* const page = self.data();
            const auto progress = [self](int done, int total) {
                if (self)
                    self->showProgress(done, total);
            };
            const QFuture<ImportCounts> run =
                runImport(*db, rows, settings, fx, accountId, page, progress, cancel);
            if (page)
                page->followRun(run);
        };
    _fx.ratesFor(settings.quoteCurrency)
        .onFailed(&_fx, [] { return std::optional<FxSnapshot>(); })
        .then(&_fx, start);
}

void ImportPage::followRun(const QFuture<ImportCounts>& run)
{
    QFuture<ImportCounts>(run)
        .then(this,
              [this](const ImportCounts& counts) {
                  endRun();
                  showSummary(counts);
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
    if (!s.importing)
        return;
    s.done = done;
    s.total = total;
    render();
}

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

void ImportPage::showSummary(const ImportCounts& counts)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("importSummaryDialog"));
    dialog->setWindowTitle(QStringLiteral("匯入完成"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(320);
    auto* title = makeLabel(QStringLiteral("匯入完成"), "title", dialog);
    auto* body = new QLabel(summaryText(counts), dialog);
    body->setObjectName(QStringLiteral("summaryText"));
    body->setTextFormat(Qt::PlainText);
    auto* ok = new QPushButton(QStringLiteral("好"), dialog);
    ok->setObjectName(QStringLiteral("summaryOk"));
    ok->setProperty("variant", QStringLiteral("filled"));
    ok->setMinimumWidth(88);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 22, 20, 14);
    layout->setSpacing(14);
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    const int imported = counts.imported;
    connect(dialog, &QDialog::finished, this, [this, imported] {
        if (imported > 0)
            leave();
    });
    dialog->open();
}

void ImportPage::leave()
{
    if (!PageStack::closePage(this))
        emit closeRequested();
}

void ImportPage::render()
{
    const State& s = *_state;
    const bool loaded = !s.headers.isEmpty();
    _fileButton->setText(s.reading    ? QStringLiteral("讀取中…")
                         : s.fileName ? QStringLiteral("已選：") + *s.fileName
                                      : QStringLiteral("選擇 CSV 檔案"));
    _fileButton->setEnabled(!s.reading);
    _help->setVisible(!loaded);
    _loaded->setVisible(loaded);
    if (!loaded)
        return;

    _rowCount->setText(QStringLiteral("共 %1 列資料").arg(s.rows.size()));
    {
        const QSignalBlocker assetBlocker(_assetClass);
        const auto at = std::find(AssetClassX::values.begin(), AssetClassX::values.end(), s.assetClass);
        _assetClass->setCurrentIndex(int(at - AssetClassX::values.begin()));
        const QSignalBlocker switchBlocker(_roundTrip->toggle());
        _roundTrip->toggle()->setChecked(s.roundTrip);
    }

    const bool hasNotices = s.guess && !s.guess->notices.isEmpty();
    if (hasNotices)
        _notices->setNotices(s.guess->notices, s.guess->looksLikeCashFlow);
    _notices->setVisible(hasNotices);

    _mappingTable->showMapping(importing::fieldsFor(s.roundTrip), s.headers, s.mapping);
    renderPreview(currentSettings());

    _importButton->setText(s.importing ? QStringLiteral("匯入中…") : QStringLiteral("開始匯入"));
    // Without a column for a required field no row could be read: every one would count as
    // unparsable.
    bool requiredUnmapped = false;
    for (const auto& field : importing::fieldsFor(s.roundTrip))
        requiredUnmapped = requiredUnmapped || (field.required && !importing::isMapped(s.mapping, field));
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

void ImportPage::renderPreview(const ImportSettings& settings)
{
    const auto& rows = _state->rows;
    for (qsizetype i = 0; i < _previewLabels.size(); ++i) {
        QLabel* const label = _previewLabels[i];
        label->setVisible(i < rows.size());
        if (i >= rows.size())
            continue;
        const QString line = importing::previewLine(rows[i], settings);
        if (label->property("line").toString() == line)
            continue;
        label->setProperty("line", line);
        if (line.startsWith(u'✕')) {
            label->setTextFormat(Qt::PlainText);
            label->setText(line);
            setVariant(label, "loss");
        } else {
            // The check mark in the profit green; pre-wrap keeps the double spaces between the parts.
            label->setTextFormat(Qt::RichText);
            label->setText(QStringLiteral("<span style=\"white-space:pre-wrap\">"
                                          "<span style=\"color:%1\">%2</span>%3</span>")
                               .arg(cssColor(Colors::profit),
                                    line.left(1).toHtmlEscaped(),
                                    line.mid(1).toHtmlEscaped()));
            setVariant(label, "");
        }
    }
    _previewCard->setVisible(!rows.isEmpty());
}

} // namespace pennaro
