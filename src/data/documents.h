#pragma once

#include <QString>

namespace pennaro {

// The user's documents folder, where the journal, its backups, exports and images live.
QString documentsDir();

} // namespace pennaro
