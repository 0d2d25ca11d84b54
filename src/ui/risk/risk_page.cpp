/*
 * Sizes a position from eight text fields and shows a stress table for the same capital. An edit
 * of a field calls rebuild, which reads all the texts, checks them and derives notes, figures, the
 * fee verdict and the table anew, so no result is kept between runs. Two asynchronous reads fill
 * the fields after construction: the inputs stored last time, then the account's own capital,
 * which gives way to a remembered one. The destructor stores the inputs again.
 */
#include "ui/risk/risk_page.h"

#include "data/app_database.h"
#include "domain/money/format.h"
#include "domain/trading/settings_keys.h"
#include "ui/insights/display_capital.h"
#include "ui/risk/stress_table.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/widgets/amount_label.h"
#include "ui/widgets/page_frame.h"
#include "ui/widgets/themed_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pennaro {
namespace {

// The name serves twice, as the object name of the line edit and as the key in the stored JSON.
// Changing one means inputs stored under the old key are no longer found.
struct FieldSpec {
    const char* name;
    QString label;
    QString hint;
    QString initial;
};

// In screen order: they stand in pairs, two to a row.
const std::array<FieldSpec, 8>& fieldSpecs()
{
    // A position in this table is also the index into _fields, _notes and the problems found by
    // the check, and Field values are compared with it. Reordering rows means reordering all of
    // these.
    static const std::array<FieldSpec, 8> specs{{
        {"capitalField", QStringLiteral("帳戶淨值"), {}, {}},
        {"riskPctField",
         QStringLiteral("單筆風險 %"),
         QStringLiteral("停損被打到時虧掉本金的幾 %，不是下單金額佔比"),
         QStringLiteral("1")},
        {"entryField", QStringLiteral("進場價"), {}, {}},
        {"stopField", QStringLiteral("停損價"), {}, {}},
        {"pointValueField",
         QStringLiteral("每點/每股價值"),
         QStringLiteral("股票填 1、大台 200、小台 50"),
         QStringLiteral("1")},
        {"feeRateField", QStringLiteral("單邊手續費率 %"), {}, QStringLiteral("0.1425")},
        {"feeDiscountField", QStringLiteral("手續費折數"), {}, QStringLiteral("0.6")},
        {"minFeeField", QStringLiteral("單邊低消"), {}, QStringLiteral("20")},
    }};
    return specs;
}

const std::array<QString, 6>& figureLabels()
{
    // Same order as figureTexts in rebuild, which fills the values by index; a label moved here
    // alone would stand above another figure.
    static const std::array<QString, 6> labels{QStringLiteral("每單位風險"),
                                               QStringLiteral("風險預算"),
                                               QStringLiteral("可買數量"),
                                               QStringLiteral("實際風險"),
                                               QStringLiteral("進場總額"),
                                               QStringLiteral("來回手續費")};
    return labels;
}

// Index of 可買數量 in figureLabels, the figure set larger and in the accent colour.
constexpr std::size_t kQuantityFigure = 2;
const QString kNoFigure = QStringLiteral("—");

// Makes a titled card and returns it, and hands its layout back through content so that the caller
// can append below the explanation.
QFrame* panel(QWidget* parent, const QString& title, const QString& explanation, QVBoxLayout*& content)
{
    auto* card = new QFrame(parent);
    card->setProperty("variant", QStringLiteral("card"));
    content = new QVBoxLayout(card);
    content->setContentsMargins(20, 16, 20, 18);
    content->setSpacing(10);
    content->addWidget(makeLabel(title, Colors::textPrimary, 17, true, card));
    QLabel* text = makeLabel(explanation, Colors::textMuted, 13, false, card);
    text->setWordWrap(true);
    content->addWidget(text);
    content->addSpacing(4);
    return card;
}

} // namespace

// _currency starts from the display currency, with anything but "USD" taken as "TWD", and is
// replaced once the account's capital is known. It reads the member, as the parameter has been
// moved from, so _displayCurrency has to be declared ahead of it.
RiskPage::RiskPage(AppDatabase& db, QString displayCurrency, QString selectedAccount, QWidget* parent)
    : QWidget(parent), _db(db), _displayCurrency(std::move(displayCurrency)),
      _selectedAccount(std::move(selectedAccount)),
      _currency(_displayCurrency == QLatin1String("USD") ? QStringLiteral("USD") : QStringLiteral("TWD"))
{
    setObjectName(QStringLiteral("RiskPage"));
    const PageFrame frame = makePageFrame(this, QStringLiteral("風控中心"));

    QVBoxLayout* sizing = nullptr;
    QFrame* sizingPanel = panel(frame.column,
                                QStringLiteral("部位大小計算機"),
                                QStringLiteral("下單前先算：這筆該買幾張／幾口，最多會虧多少。"),
                                sizing);
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(16);
    fields->setVerticalSpacing(12);
    for (std::size_t i = 0; i < fieldSpecs().size(); ++i) {
        const FieldSpec& spec = fieldSpecs()[i];
        auto* cell = new QWidget(sizingPanel);
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(4);
        auto* label = new QLabel(spec.label, cell);
        label->setProperty("variant", QStringLiteral("fieldLabel"));
        auto* edit = new QLineEdit(spec.initial, cell);
        edit->setObjectName(QString::fromLatin1(spec.name));
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        edit->setMinimumHeight(38);
        edit->setAccessibleName(spec.label);
        cellLayout->addWidget(label);
        cellLayout->addWidget(edit);
        // One line under every field, its hint or what is wrong with it: kept even when empty, so
        // that a message coming and going while typing moves nothing below it.
        QLabel* note = makeLabel(spec.hint, Colors::textMuted, 11, false, cell);
        note->setObjectName(QString::fromLatin1(spec.name) + QStringLiteral("Note"));
        note->setFixedHeight(note->fontMetrics().height() + 2);
        cellLayout->addWidget(note);
        // Two cells to a row: field 5 goes to row 2, column 1, counted from zero.
        fields->addWidget(cell, int(i / 2), int(i % 2), Qt::AlignTop);
        _fields[i] = edit;
        _notes[i] = note;
        // Connected after the edit has received its initial text, so building the form triggers no
        // rebuild. That matters because rebuild reads all the fields, and the later ones do not
        // exist yet.
        connect(edit, &QLineEdit::textChanged, this, &RiskPage::rebuild);
    }
    fields->setColumnStretch(0, 1);
    fields->setColumnStretch(1, 1);
    sizing->addLayout(fields);
    sizing->addSpacing(6);

    auto* figures = new QGridLayout;
    figures->setHorizontalSpacing(16);
    figures->setVerticalSpacing(14);
    for (std::size_t i = 0; i < figureLabels().size(); ++i) {
        auto* cell = new QWidget(sizingPanel);
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(3);
        cellLayout->addWidget(makeLabel(figureLabels()[i], Colors::textMuted, 11, false, cell));
        const bool quantity = i == kQuantityFigure;
        const QColor colour = quantity ? Colors::accent : Colors::textPrimary;
        auto* value = new AmountLabel(cell);
        value->setAmount(kNoFigure);
        restyleLabel(value, colour, quantity ? 22 : 16, true);
        // The three columns share the row alike, whatever the length of a figure.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Numbered from figure0 to figure5 in the order of the labels.
        value->setObjectName(QStringLiteral("figure%1").arg(i));
        cellLayout->addWidget(value);
        cellLayout->addStretch();
        // Three cells to a row: figure 4 goes to row 1, column 1.
        figures->addWidget(cell, int(i / 3), int(i % 3), Qt::AlignTop);
        _figures[i] = value;
    }
    for (int c = 0; c < 3; ++c)
        figures->setColumnStretch(c, 1);
    sizing->addLayout(figures);

    _verdict = new QFrame(sizingPanel);
    // The style sheet in rebuild selects the frame by this name, so the two have to match.
    _verdict->setObjectName(QStringLiteral("feeVerdict"));
    _verdictIcon = new QLabel(_verdict);
    _verdictIcon->setFixedSize(20, 20);
    _verdictText = makeLabel(QString(), Colors::profit, 13, false, _verdict);
    _verdictText->setWordWrap(true);
    auto* verdictRow = new QHBoxLayout(_verdict);
    verdictRow->setContentsMargins(14, 10, 14, 10);
    verdictRow->setSpacing(10);
    verdictRow->addWidget(_verdictIcon, 0, Qt::AlignTop);
    verdictRow->addWidget(_verdictText, 1);
    sizing->addSpacing(4);
    sizing->addWidget(_verdict);

    QVBoxLayout* stress = nullptr;
    QFrame* stressPanel = panel(
        frame.column,
        QStringLiteral("連敗壓力測試"),
        QStringLiteral(
            "「單筆風險」＝停損被打到時，這一筆會虧掉本金的百分之幾，不是下單金額佔本金的比例。\n"
            "例：本金 100 萬、單筆風險 1%，代表每次認賠 1 萬；連虧 10 次後剩下的錢就是下表的數字（複利遞減）。"),
        stress);
    _stress = new StressTable(stressPanel);
    stress->addWidget(_stress);

    frame.columnLayout->addWidget(sizingPanel);
    frame.columnLayout->addWidget(stressPanel);
    frame.columnLayout->addStretch();

    // Brings notes, figures and verdict in line with the default inputs before either read has
    // answered.
    rebuild();
    // Both reads are answered in the order asked: the last inputs first.
    _loadRemembered();
    _loadCapital();
}

// The line edits are children deleted by the QWidget base destructor, which runs after this body,
// so their texts can still be read here.
RiskPage::~RiskPage() { _remember(); }

void RiskPage::_loadRemembered()
{
    // A failed read also sets _rememberedRead, so that the inputs of this visit are stored on
    // closing all the same.
    _db.getSetting(QString::fromLatin1(keys::riskCalculatorInputs))
        .then(this,
              [this](const std::optional<QString>& stored) {
                  _rememberedRead = true;
                  // With nothing stored, or text that is not a JSON object, this is an empty
                  // object: the loop then finds no strings and leaves the defaults.
                  const QJsonObject inputs =
                      stored ? QJsonDocument::fromJson(stored->toUtf8()).object() : QJsonObject();
                  // The capital belongs to one account, so it is restored only for that account.
                  // The other inputs carry over between accounts.
                  const bool sameAccount =
                      inputs.value(QStringLiteral("account")).toString() == _selectedAccount;
                  for (std::size_t i = 0; i < fieldSpecs().size(); ++i) {
                      const QJsonValue text = inputs.value(QString::fromLatin1(fieldSpecs()[i].name));
                      if (!text.isString())
                          continue;
                      // An empty capital means that the account's own was in use. Skipping it
                      // leaves _capitalRemembered false, and _loadCapital may then fill the field.
                      if (i == std::size_t(Field::capital)) {
                          if (!sameAccount || text.toString().isEmpty())
                              continue;
                          _capitalRemembered = true;
                      }
                      // Emits textChanged if the text differs, and with it a rebuild; no explicit
                      // one is needed here.
                      _fields[i]->setText(text.toString());
                  }
              })
        .onFailed(this, [this] { _rememberedRead = true; });
}

void RiskPage::_remember()
{
    // Until the last inputs are read, the fields hold only the defaults: storing them would lose those.
    if (!_rememberedRead)
        return;
    QJsonObject inputs;
    inputs.insert(QStringLiteral("account"), _selectedAccount);
    for (std::size_t i = 0; i < fieldSpecs().size(); ++i) {
        // Trimmed first, so that stray spaces do not make the account's own capital look like an
        // amount typed by hand.
        QString text = _fields[i]->text().trimmed();
        // The account's own capital comes in anew each time, so that a change of it shows.
        if (i == std::size_t(Field::capital) && text == _accountCapitalText)
            text.clear();
        inputs.insert(QString::fromLatin1(fieldSpecs()[i].name), text);
    }
    _db.setSetting(QString::fromLatin1(keys::riskCalculatorInputs),
                   QString::fromUtf8(QJsonDocument(inputs).toJson(QJsonDocument::Compact)));
}

void RiskPage::_loadCapital()
{
    // The capital in its own currency: a TWD account sizes TWD prices even while the home screen
    // shows dollars.
    loadOwnCapital(_db, this, _selectedAccount, [this](const CapitalAmount& capital) {
        // Without a positive capital the page stays on the currency chosen in the constructor, and
        // the field keeps its text and its usual hint.
        if (!capital.amount || capital.amount->sign() <= 0)
            return;
        _currency = capital.currency;
        _capitalCurrencyKnown = true;
        // Rounded to whole units: 1000000.4 becomes "1000000". The exact text is kept because
        // _remember compares the field with it to tell the account's capital from another amount.
        _accountCapitalText = capital.amount->rounded(0).toString();
        if (!_capitalRemembered)
            field(Field::capital)->setText(_accountCapitalText);
        // Needed although setText may have caused a rebuild already: with a remembered capital or
        // an unchanged text there is no signal, yet the currency of the figures and the hint may
        // be new.
        rebuild();
    });
}

QString RiskPage::_money(const Decimal& amount) const { return format::money(amount, _currency, 0); }

void RiskPage::rebuild()
{
    std::array<QString, kRiskFieldCount> texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = _fields[i]->text();
    const RiskInputCheck check = checkRiskInputs(texts);
    const PositionInputs& in = check.inputs;
    // Calculated for invalid input as well; valid decides below whether any of it is shown.
    const PositionSize size = sizePosition(in);

    for (std::size_t i = 0; i < _notes.size(); ++i) {
        const QString& problem = check.problems[i];
        QString hint = fieldSpecs()[i].hint;
        // Once the currency is known, the capital's hint names it, as it may differ from the
        // display currency. A problem still takes the place of the hint.
        if (i == std::size_t(Field::capital) && _capitalCurrencyKnown)
            hint = QStringLiteral("以帳戶幣別 ") + _currency + QStringLiteral(" 計");
        _notes[i]->setText(problem.isEmpty() ? hint : problem);
        restyleLabel(_notes[i], problem.isEmpty() ? Colors::textMuted : Colors::loss, 11, false);
        // noteIsProblem reads this property back, so it has to be set to false again when the
        // problem is gone.
        _fields[i]->setProperty("invalid", !problem.isEmpty());
    }

    const bool valid = check.valid();
    struct Shown {
        QString whole;
        QString shortForm;
    };
    // Invalid input and amounts of zero or less both show the dash, so no figure is left over from
    // an earlier valid input. Otherwise the label gets the full amount and a compact form.
    const auto money = [this, valid](const Decimal& amount) -> Shown {
        if (!valid || amount.sign() <= 0)
            return {kNoFigure, {}};
        return {_money(amount), format::compactMoney(amount, _currency)};
    };
    // Less than one whole unit cannot be shown as a quantity to buy: 0.4 gives the dash.
    const bool units = valid && size.quantity >= Decimal::fromInt(1);
    const std::array<Shown, 6> figureTexts{
        money(size.riskPerUnit),
        money(size.riskBudget),
        units ? Shown{size.quantity.toString(), format::compactNumber(size.quantity)} : Shown{kNoFigure, {}},
        money(size.actualRisk),
        money(size.entryTotal),
        money(size.roundTripFee),
    };
    for (std::size_t i = 0; i < figureTexts.size(); ++i)
        _figures[i]->setAmount(figureTexts[i].whole, figureTexts[i].shortForm);

    // The verdict puts the fees in proportion to the risk budget, so it needs a positive budget,
    // and a positive quantity for there to be an order at all.
    const bool verdict = valid && size.riskBudget.sign() > 0 && size.quantity.sign() > 0;
    _verdict->setVisible(verdict);
    if (verdict) {
        // Strictly greater: a share exactly at the limit still counts as reasonable.
        _verdictWarning = size.feeShare > kMaxFeeShare;
        // The share is a fraction, so 0.125 reads 12.5 in front of the percent sign.
        const QString share = format::fixed(size.feeShare * 100, 1);
        const QColor colour = _verdictWarning ? Colors::loss : Colors::profit;
        _verdictText->setText(_verdictWarning
                                  ? QStringLiteral("手續費吃掉風險預算的 ") + share +
                                        QStringLiteral("%——這筆單太小了，不划算")
                                  : QStringLiteral("手續費佔風險預算 ") + share + QStringLiteral("%，合理"));
        restyleLabel(_verdictText, colour, 13, false);
        _verdictIcon->setPixmap(
            makeIcon(_verdictWarning ? Icon::warning : Icon::check, colour, 20).pixmap(20, 20));
        const QString tint = cssColor(withAlpha(colour, 0.10));
        const QString border = cssColor(withAlpha(colour, 0.35));
        // The selector carries the object name because QLabel derives from QFrame: a plain QFrame
        // rule would draw the border around the icon and the text as well.
        _verdict->setStyleSheet(QStringLiteral("QFrame#feeVerdict { background-color: %1;"
                                               " border: 1px solid %2; border-radius: 10px; }")
                                    .arg(tint, border));
    }
    // The stress table needs the capital alone.
    _stress->setCapital(check.capitalReadable ? in.capital : Decimal());
}

// The enum value is used as the index, so Figure has to follow the order of figureLabels.
QString RiskPage::figureText(Figure which) const { return _figures[std::size_t(which)]->text(); }

QString RiskPage::shownFigureText(Figure which) const { return _figures[std::size_t(which)]->shownText(); }

QString RiskPage::noteText(Field which) const { return _notes[std::size_t(which)]->text(); }

bool RiskPage::noteIsProblem(Field which) const
{
    return _fields[std::size_t(which)]->property("invalid").toBool();
}

QString RiskPage::verdictText() const
{
    // Hiding the verdict leaves its last text in the label, so the visibility is checked first.
    // isVisibleTo also works while the page itself is not on screen.
    return _verdict->isVisibleTo(this) ? _verdictText->text() : QString();
}

} // namespace pennaro
