#pragma once

// The strategy and mistake tags every journal offers before the user's own.

#include <QStringList>

namespace pennaro {

const QStringList& builtInStrategyTags();
const QStringList& builtInMistakeTags();

} // namespace pennaro
