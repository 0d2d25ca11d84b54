#pragma once

#include <QString>

namespace pennaro {

// True when `path` names a file on a disk of this machine, the only place trade images are opened
// from. A path stored in a journal (or in a restored backup) may name a network share
// ("\\host\share\a.png", "//host/share/a.png"), a drive mapped to one, or a URL; opening such a path
// on Windows connects to the host and hands it the user's credentials, so these are never opened.
bool isLocalFile(const QString& path);

} // namespace pennaro
