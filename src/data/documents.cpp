#include "data/documents.h"

#include <QStandardPaths>

namespace pennaro {

QString documentsDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace pennaro
