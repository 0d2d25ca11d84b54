#include "ui/home/panel_support.h"

#include "ui/widgets/snack_bar.h"
#include "ui/theme/theme.h"
#include "domain/trading/enums.h"
#include "domain/trading/tax_calculator.h"
#include "domain/trading/trade_service.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pennaro {

QDateTime resultDate(const Trade& trade) { return trade.closedAt ? *trade.closedAt : trade.openedAt; }

std::optional<Decimal> displayValue(const Trade& trade, const QString& currency)
{
    try {
        return TradeMath::valueIn(trade, currency);
    } catch (const DecimalFormatError&) {
        return std::nullopt;
    }
}

QString assetLabel(const Trade& trade)
{
    return AssetClassX::label(AssetClassX::fromCode(trade.assetClass));
}

QString fixedDecimal(const Decimal& value, int places)
{
    QString text = value.rounded(places).toString();
    if (places <= 0)
        return text;
    qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) {
        text += QLatin1Char('.');
        point = text.size() - 1;
    }
    const qsizetype have = text.size() - point - 1;
    if (have < places)
        text += QString(places - have, QLatin1Char('0'));
    return text;
}

QColor resultColour(const Decimal& value) { return value.sign() >= 0 ? Colors::profit : Colors::loss; }

void restyleLabel(QLabel* label, const QColor& colour, int pixelSize, bool bold)
{
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(colour)));
}

QLabel* makeLabel(const QString& text, const QColor& colour, int pixelSize, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    restyleLabel(label, colour, pixelSize, bold);
    return label;
}

DialogFrame makeDialog(QWidget* parent, const QString& title, int width)
{
    DialogFrame frame;
    frame.dialog = new QDialog(parent);
    frame.dialog->setWindowTitle(title);
    frame.dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* column = new QVBoxLayout(frame.dialog);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto* heading = new QLabel(title, frame.dialog);
    heading->setObjectName(QStringLiteral("DialogTitle"));
    heading->setProperty("variant", QStringLiteral("title"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    frame.body = new QVBoxLayout;
    frame.body->setSpacing(10);
    column->addLayout(frame.body);
    frame.buttons = new QHBoxLayout;
    frame.buttons->setSpacing(8);
    frame.buttons->addStretch();
    column->addSpacing(4);
    column->addLayout(frame.buttons);
    frame.dialog->setMinimumWidth(width);
    frame.dialog->setMaximumWidth(std::max(width, 460));
    return frame;
}

QPushButton* addDialogButton(const DialogFrame& frame, const QString& text, const char* variant)
{
    auto* button = new QPushButton(text, frame.dialog);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    frame.buttons->addWidget(button);
    return button;
}

void showWriteFailure(QWidget* anchor, const QString& prefix, const std::exception& error)
{
    showSnackBar(anchor, prefix + QStringLiteral("：") + QString::fromUtf8(error.what()), 4000);
}

} // namespace pennaro
