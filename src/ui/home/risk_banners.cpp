/*
 * Works out from today's closed results whether to warn about the day's loss or a losing streak,
 * and shows those warnings and the notice of a scheduled restore as tinted boxes. The texts come
 * from a free function that takes the time as an argument, so the decision depends on its inputs
 * and not on a widget or the clock. RiskBanners turns each text, or its absence, into the
 * visibility of one box. RestoreBanner follows a file on disk instead: it looks again when the
 * path is set, when refresh is called and after its button is clicked.
 */
#include "ui/home/risk_banners.h"

#include "ui/theme/theme.h"
#include "ui/theme/icons.h"
#include "domain/money/format.h"
#include "ui/home/panel_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pennaro {

namespace {

// A full-width box tinted with its colour, with an icon and a bold text in that colour.
class Banner final : public QWidget
{
public:
    // The text starts empty and is filled through setText. It takes all the spare width (stretch
    // 1) and wraps, while the icon keeps its 20 by 20 size, centred vertically.
    Banner(const QColor& colour, Icon icon, QWidget* parent) : QWidget(parent), _colour(colour)
    {
        auto* glyph = new QLabel(this);
        glyph->setPixmap(makeIcon(icon, colour, 20).pixmap(20, 20));
        glyph->setFixedSize(20, 20);
        glyph->setStyleSheet(QStringLiteral("background: transparent;"));
        _text = makeLabel(QString(), colour, 14, true, this);
        _text->setObjectName(QStringLiteral("BannerText"));
        _text->setWordWrap(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(10);
        row->addWidget(glyph, 0, Qt::AlignVCenter);
        row->addWidget(_text, 1);
    }

    void setText(const QString& text) { _text->setText(text); }
    QString text() const { return _text->text(); }
    // A button at the end of the banner's row.
    void addAction(QPushButton* button)
    {
        // The cast holds because the constructor installs a QHBoxLayout and nothing replaces it.
        // The button lands after the text, at the right end in a left-to-right layout.
        static_cast<QHBoxLayout*>(layout())->addWidget(button, 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = _colour;
        fill.setAlphaF(0.14);
        QColor border = _colour;
        border.setAlphaF(0.55);
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        // A one-pixel pen is centred on the path, so the half-pixel inset keeps the outline inside
        // the widget; without it the outer half of the line would be clipped at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    QColor _colour;
    QLabel* _text = nullptr;
};

} // namespace

// Gathers today's trades with a result, sorts them by time, then applies two independent tests, so
// both texts, one or neither may be set.
RiskBannerTexts riskBannerTexts(const HomeContext& context, TradeRange filtered, const QDateTime& now)
{
    RiskBannerTexts texts;
    const QDate today = now.date();
    QList<Trade> todays;
    for (const Trade& trade : filtered) {
        if (trade.realizedPnl && resultDate(trade).date() == today)
            todays.append(trade);
    }
    if (todays.isEmpty())
        return texts;
    // The streak test below needs the latest trade last. The sort is stable, so trades with the
    // same result time keep their order from the range.
    std::stable_sort(todays.begin(), todays.end(), [](const Trade& a, const Trade& b) {
        return resultDate(a) < resultDate(b);
    });

    const QString usd = QStringLiteral("USD");
    // A limit of zero or less switches this test off. Gains offset losses, since it is the net sum
    // that counts: with a limit of 500, results of -700 and +150 give -550 and set the text, while
    // -700 and +250 give -450 and do not. Exactly -500 also sets it. Rows without a readable
    // amount are left out of the sum.
    if (context.dailyLossLimit > 0) {
        Decimal sum;
        for (const Trade& trade : std::as_const(todays)) {
            if (const std::optional<Decimal> value = displayValue(trade, usd))
                sum += *value;
        }
        if (sum.toDouble() <= -context.dailyLossLimit) {
            texts.dailyLoss = QStringLiteral("今日已實現虧損 $") + format::fixed(sum.abs(), 2) +
                              QStringLiteral("，達到你設定的上限 $") +
                              format::fixed(context.dailyLossLimit, 0) + QStringLiteral("——建議今天停手");
        }
    }
    // Walks back from the latest trade and stops at the first result of zero or more. With a limit
    // of 2, results of -30, +50, -20 and -10 in time order count -10 and -20, stop at +50 and give
    // a streak of 2, which sets the text; the earlier -30 no longer matters.
    if (context.lossStreakLimit > 0) {
        int streak = 0;
        for (auto it = todays.crbegin(); it != todays.crend(); ++it) {
            const std::optional<Decimal> value = displayValue(*it, usd);
            if (!value)
                continue; // a damaged row neither extends nor breaks the streak
            if (value->sign() >= 0)
                break;
            ++streak;
        }
        if (streak >= context.lossStreakLimit) {
            texts.lossStreak = QStringLiteral("今日已連續虧損 ") + QString::number(streak) +
                               QStringLiteral(" 筆——休息一下，避免報復性交易");
        }
    }
    return texts;
}

RiskBanners::RiskBanners(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RiskBanners"));
    auto* daily = new Banner(Colors::loss, Icon::block, this);
    daily->setObjectName(QStringLiteral("DailyLossBanner"));
    auto* streak = new Banner(Colors::caution, Icon::warning, this);
    streak->setObjectName(QStringLiteral("LossStreakBanner"));
    // The members are plain QWidget pointers because Banner is local to this file. They are
    // assigned nothing but Banner objects, which is what makes the static casts in setData and
    // texts valid.
    _daily = daily;
    _streak = streak;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(daily);
    column->addWidget(streak);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Both boxes and the container start hidden, so nothing shows before the first setData.
    daily->hide();
    streak->hide();
    hide();
}

void RiskBanners::setData(const HomeContext& context, TradeRange filtered)
{
    const RiskBannerTexts texts = riskBannerTexts(context, filtered, QDateTime::currentDateTime());
    auto* daily = static_cast<Banner*>(_daily);
    auto* streak = static_cast<Banner*>(_streak);
    daily->setText(texts.dailyLoss.value_or(QString()));
    streak->setText(texts.lossStreak.value_or(QString()));
    daily->setVisible(texts.dailyLoss.has_value());
    streak->setVisible(texts.lossStreak.has_value());
    // The container must be hidden as well, or an empty widget would still take part in the
    // parent's layout.
    setVisible(texts.dailyLoss || texts.lossStreak);
}

QStringList RiskBanners::texts() const
{
    QStringList result;
    for (QWidget* banner : {_daily, _streak}) {
        // isHidden tells whether the box itself was hidden, whereas isVisible would also be false
        // while a parent window is not yet shown.
        if (!banner->isHidden())
            result << static_cast<Banner*>(banner)->text();
    }
    return result;
}

RestoreBanner::RestoreBanner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RestoreBanner"));
    auto* banner = new Banner(Colors::caution, Icon::warning, this);
    banner->setText(QStringLiteral(
        "已排定還原：下次啟動時會以備份檔取代目前的交易紀錄，之後新增的交易只保留在安全備份中"));
    _cancel = new QPushButton(QStringLiteral("取消還原"), banner);
    _cancel->setObjectName(QStringLiteral("cancelRestoreButton"));
    setVariant(_cancel, "outlined");
    banner->addAction(_cancel);
    _banner = banner;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(banner);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    connect(_cancel, &QPushButton::clicked, this, [this] {
        // QFile::remove returns false when there is no such file, so the second test counts a file
        // that has already gone as removed. Just a file that is still there gives false.
        const bool removed = QFile::remove(_pending) || !QFileInfo::exists(_pending);
        // Refreshing before the signal means listeners find the banner up to date: hidden once the
        // file is gone, still shown if it could not be removed.
        refresh();
        emit cancelled(removed);
    });
    hide();
}

void RestoreBanner::setPendingFile(const QString& path)
{
    _pending = path;
    refresh();
}

// Asks the disk on each call and keeps no state, so a file that appears or vanishes later is
// noticed at the next refresh, not by itself.
void RestoreBanner::refresh() { setVisible(!_pending.isEmpty() && QFileInfo::exists(_pending)); }

QString RestoreBanner::text() const { return static_cast<Banner*>(_banner)->text(); }

} // namespace pennaro
