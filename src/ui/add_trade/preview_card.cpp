/*
 * Draws two live previews, one of costs or results and one of stop and target rows, each as a grid
 * of labels rebuilt from a list. Each card remembers the list it shows and rebuilds only when a
 * new one differs, so repeated updates while typing cost little. Room is a separate matter:
 * setRoom fills the grid with sample rows, measures it, restores the remembered rows and fixes the
 * height. From then on the card keeps that height whether it is full, partly filled or hidden.
 */
#include "ui/add_trade/preview_card.h"

#include "ui/theme/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace pennaro {
namespace {

// Taking an item from a layout deletes neither the item nor its widget, so both are deleted here.
// This happens at once, so no old label is left over when the grid is refilled.
void clearGrid(QGridLayout* grid)
{
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QLabel* cell(const QString& text, const QColor& colour, bool bold, QWidget* parent, int pixelSize = 14)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
            .arg(cssColor(colour))
            .arg(pixelSize)
            .arg(bold ? 700 : 400));
    // Shown now: a child added to a visible card would otherwise only appear after the next event loop pass.
    label->show();
    return label;
}

// Keeps or frees the room of a widget while it is hidden.
void retainRoom(QWidget* widget, bool retain)
{
    QSizePolicy policy = widget->sizePolicy();
    // Setting a policy makes the surrounding layout recompute, so an unchanged one is left alone.
    if (policy.retainSizeWhenHidden() == retain)
        return;
    policy.setRetainSizeWhenHidden(retain);
    widget->setSizePolicy(policy);
}

// The height widget's layout asks for with what it holds now.
int naturalHeight(QWidget* widget)
{
    // Polishing applies the style sheet fonts before anything is measured, and invalidate drops
    // size hints cached for the previous rows. Without these steps the height could belong to
    // older content.
    widget->ensurePolished();
    widget->layout()->invalidate();
    widget->layout()->activate();
    return widget->layout()->totalSizeHint().height();
}

} // namespace

PreviewCard::PreviewCard(QWidget* parent) : QFrame(parent), _title(new QLabel(this)), _grid(new QGridLayout)
{
    setObjectName(QStringLiteral("previewCard"));
    setProperty("variant", QStringLiteral("card"));
    _title->setObjectName(QStringLiteral("previewTitle"));
    _title->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: transparent;")
                              .arg(cssColor(Colors::accent2)));
    _grid->setHorizontalSpacing(16);
    _grid->setVerticalSpacing(6);
    _grid->setColumnStretch(0, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 16);
    column->setSpacing(10);
    column->addWidget(_title);
    column->addLayout(_grid);
    // The room kept for lines not shown stays empty at the bottom.
    column->addStretch(1);
    hide();
}

void PreviewCard::showExecution(const QString& quoteCurrency, const FeeTax& cost)
{
    show(QStringLiteral("稅費預覽（") + quoteCurrency + QStringLiteral("）"),
         {{QStringLiteral("手續費："), cost.fee.toString(), Colors::textPrimary},
          {QStringLiteral("稅："), cost.tax.toString(), Colors::textPrimary}});
}

void PreviewCard::showRoundTrip(const QString& quoteCurrency, AssetClass assetClass,
                                const entry::RoundTripPreview& preview)
{
    QList<Line> lines{{QStringLiteral("毛損益："), preview.gross.toString(), Colors::textPrimary},
                      {QStringLiteral("來回手續費："), preview.fee.toString(), Colors::textPrimary}};
    // The tax line appears only for a positive tax, so a round trip has three lines without tax
    // and four with it.
    if (preview.tax.sign() > 0) {
        const QString label = assetClass == AssetClass::stockTw ? QStringLiteral("證交稅（賣出）：")
                                                                : QStringLiteral("交易稅：");
        lines.append({label, preview.tax.toString(), Colors::textPrimary});
    }
    // A net result of exactly zero takes the profit colour.
    _netColour = preview.net.sign() >= 0 ? Colors::profit : Colors::loss;
    lines.append({QStringLiteral("已實現損益："), preview.net.toString(), _netColour, true});
    show(QStringLiteral("損益預覽（") + quoteCurrency + QStringLiteral("）"), lines);
}

// Emptying _lines makes title() and lines() report nothing, and makes the next non-empty show
// refill the grid.
void PreviewCard::showNothing()
{
    _lines.clear();
    clearGrid(_grid);
    hide();
}

void PreviewCard::setRoom(int lines)
{
    // _room starts at -1, so a first call with 0 is not mistaken for a repeat.
    if (lines == _room)
        return;
    _room = lines;
    retainRoom(this, lines > 0);
    if (lines <= 0) {
        // Undoes an earlier setFixedHeight, which had set both the minimum and the maximum.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // Measured with stand-in lines of the tallest kind (the last one bold, as a result is), then
    // the lines shown are put back.
    QList<Line> standIn;
    for (int i = 0; i < lines; ++i)
        standIn.append({QStringLiteral("預覽："), QStringLiteral("0"), Colors::textPrimary, i == lines - 1});
    // An empty title would make the measured height too small, so a sample text stands in for it
    // and the real one, even if empty, is put back afterwards.
    const QString title = _title->text();
    if (title.isEmpty())
        _title->setText(QStringLiteral("預覽"));
    fill(standIn);
    const int height = naturalHeight(this);
    _title->setText(title);
    // _lines was not touched by the measuring, so it still describes what the card has to show.
    // With room for four lines and three shown, the spare height falls to the stretch at the
    // bottom.
    fill(_lines);
    setFixedHeight(height);
}

// Leaves _lines alone, which is what lets setRoom call it with sample lines.
void PreviewCard::fill(const QList<Line>& lines)
{
    clearGrid(_grid);
    for (int row = 0; row < lines.size(); ++row) {
        const Line& line = lines.at(row);
        const QColor labelColour = line.bold ? Colors::textPrimary : Colors::textSecondary;
        _grid->addWidget(cell(line.label, labelColour, line.bold, this), row, 0);
        QLabel* value = cell(line.value, line.colour, line.bold, this, line.bold ? 18 : 14);
        value->setObjectName(QStringLiteral("previewValue"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _grid->addWidget(value, row, 1, Qt::AlignRight);
    }
}

void PreviewCard::show(const QString& title, const QList<Line>& lines)
{
    if (_title->text() != title)
        _title->setText(title);
    // Bold is not compared: in this class it goes with one label only, so equal labels imply equal
    // weight.
    const bool same =
        lines.size() == _lines.size() &&
        std::equal(lines.begin(), lines.end(), _lines.begin(), [](const Line& a, const Line& b) {
            return a.label == b.label && a.value == b.value && a.colour == b.colour;
        });
    if (!same) {
        _lines = lines;
        fill(lines);
    }
    // The base name is needed because the two-argument show hides QFrame's own.
    QFrame::show();
}

// The title label keeps its last text after showNothing, so the answer depends on whether there
// are lines.
QString PreviewCard::title() const { return _lines.isEmpty() ? QString() : _title->text(); }

QStringList PreviewCard::lines() const
{
    QStringList texts;
    for (const Line& line : _lines)
        texts << line.label + line.value;
    return texts;
}

RiskRewardPreview::RiskRewardPreview(QWidget* parent) : QFrame(parent), _grid(new QGridLayout)
{
    setObjectName(QStringLiteral("riskReward"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#riskReward { background-color: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(cssColor(Colors::card), cssColor(Colors::hairline))
            .arg(Radius::control));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->addLayout(_grid);
    // The room kept for rows not shown stays empty at the bottom.
    column->addStretch(1);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setHorizontalSpacing(14);
    _grid->setVerticalSpacing(6);
    _grid->setColumnStretch(1, 1);
    hide();
}

void RiskRewardPreview::setRows(const QList<entry::RiskRewardRow>& rows)
{
    const auto same = [](const entry::RiskRewardRow& a, const entry::RiskRewardRow& b) {
        return a.isStop == b.isStop && a.label == b.label && a.amount == b.amount && a.ratio == b.ratio;
    };
    // Visibility is set even for unchanged rows: the first call with an empty list matches the
    // initial state and still has to leave the card hidden.
    if (rows.size() == _rows.size() && std::equal(rows.begin(), rows.end(), _rows.begin(), same)) {
        setVisible(!rows.isEmpty());
        return;
    }
    _rows = rows;
    fill(rows);
    setVisible(!rows.isEmpty());
}

void RiskRewardPreview::setRoom(int rows)
{
    if (rows == _room)
        return;
    _room = rows;
    retainRoom(this, rows > 0);
    if (rows <= 0) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // Measured with stand-in rows that carry a ratio badge, the tallest kind, then the rows shown are
    // put back.
    QList<entry::RiskRewardRow> standIn;
    // The first sample row is a stop and the others are targets; that changes only their colour,
    // not the measured height.
    for (int i = 0; i < rows; ++i)
        standIn.append({i == 0, QStringLiteral("止盈 TP"), QStringLiteral("0"), QStringLiteral("RR 0")});
    fill(standIn);
    const int height = naturalHeight(this);
    fill(_rows);
    setFixedHeight(height);
}

void RiskRewardPreview::fill(const QList<entry::RiskRewardRow>& rows)
{
    clearGrid(_grid);
    for (int i = 0; i < rows.size(); ++i) {
        const entry::RiskRewardRow& row = rows.at(i);
        const QColor colour = row.isStop ? Colors::loss : Colors::profit;
        _grid->addWidget(cell(row.label, colour, true, this, 13), i, 0);
        _grid->addWidget(cell(row.amount, colour, false, this), i, 1);
        // Without a ratio no badge is made and the third column stays empty in that row.
        if (!row.ratio.isEmpty()) {
            QLabel* badge = cell(row.ratio, Colors::textPrimary, true, this, 12);
            badge->setObjectName(QStringLiteral("rrBadge"));
            QColor tint = Colors::accent;
            tint.setAlphaF(0.25);
            // The badge's declarations are appended to those from cell(), so the later
            // background-color wins over the transparent background while font and text colour
            // remain.
            badge->setStyleSheet(badge->styleSheet() +
                                 QStringLiteral("background-color: %1; border-radius: 8px; padding: 2px 8px;")
                                     .arg(cssColor(tint)));
            _grid->addWidget(badge, i, 2, Qt::AlignRight);
        }
    }
}

} // namespace pennaro
