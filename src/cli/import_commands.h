#pragma once

// `pennaro-cli import` and `preview`: the import screen's pipeline, from the file's bytes to the rows
// stored, without the screen.

#include <QStringList>

namespace pennaro {
class AppDatabase;
}

namespace pennaro::cli {

// The arguments after the command's name.
int importCommand(AppDatabase& db, const QStringList& args);
// Needs no journal: nothing is opened.
int previewCommand(const QStringList& args);

} // namespace pennaro::cli
