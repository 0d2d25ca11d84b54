/*
 * Supplies two fixed tag lists, one for strategies and one for mistakes, as references to
 * function-local statics built on first use.
 */
#include "domain/trading/trade_tags.h"

namespace pennaro {

const QStringList& builtInStrategyTags()
{
    // Initialised once, even if threads race for it; the returned reference stays valid until
    // static objects are destroyed at exit.
    static const QStringList tags{QStringLiteral("突破"),
                                  QStringLiteral("回踩"),
                                  QStringLiteral("順勢"),
                                  QStringLiteral("逆勢"),
                                  QStringLiteral("區間"),
                                  QStringLiteral("搶反彈")};
    return tags;
}

const QStringList& builtInMistakeTags()
{
    static const QStringList tags{
        QStringLiteral("追單"),
        QStringLiteral("凹單"),
        QStringLiteral("不守停損"),
        QStringLiteral("過度槓桿"),
        QStringLiteral("提前出場"),
        QStringLiteral("無計畫進場"),
        QStringLiteral("重倉"),
        QStringLiteral("報復性交易"),
    };
    return tags;
}

} // namespace pennaro
