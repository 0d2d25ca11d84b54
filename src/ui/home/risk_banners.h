#pragma once

#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"
#include "ui/home/home_context.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;

#include <optional>

namespace pennaro {

// The texts of the two risk banners for a list of trades at a moment; none where a banner is off.
struct RiskBannerTexts {
    std::optional<QString> dailyLoss;  // red: today's realised loss reached the daily limit
    std::optional<QString> lossStreak; // amber: today's latest trades are a losing streak
};

// Today is the local date of now. Only trades with a realised result whose result date is today
// count; results are compared in US dollars through each trade's stored rate.
RiskBannerTexts riskBannerTexts(const HomeContext& context, TradeRange filtered, const QDateTime& now);

// The banners above the home screen's panels: the daily-loss banner first, then the losing-streak
// banner. The widget hides itself when neither applies. It reads the clock only in setData, so the
// home screen recomputes it whenever it redraws.
class RiskBanners final : public QWidget
{
    Q_OBJECT

public:
    explicit RiskBanners(QWidget* parent = nullptr);

    // filtered: the trades of the account filter.
    void setData(const HomeContext& context, TradeRange filtered);
    // The texts of the banners shown, in order.
    QStringList texts() const;

private:
    QWidget* _daily = nullptr;
    QWidget* _streak = nullptr;
};

// The banner over the home screen while a restore waits for the next start: whatever is added until then
// lives on only in the safety copy taken at that start. "取消還原" removes the pending file.
class RestoreBanner final : public QWidget
{
    Q_OBJECT

public:
    explicit RestoreBanner(QWidget* parent = nullptr);

    // The pending restore file this banner speaks of.
    void setPendingFile(const QString& path);
    // Shows the banner while the pending file exists, hides it otherwise.
    void refresh();
    QString text() const;
    QPushButton* cancelButton() const { return _cancel; }

signals:
    // After "取消還原": whether the pending file is gone.
    void cancelled(bool removed);

private:
    QString _pending;
    QWidget* _banner = nullptr;
    QPushButton* _cancel = nullptr;
};

} // namespace pennaro
