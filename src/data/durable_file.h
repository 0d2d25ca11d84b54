#pragma once

// File steps that survive a crash or a power cut: a file written under a temporary name, flushed to
// the disk and then renamed over its target, so that the target's name holds either its old content
// or the complete new one at every instant.

#include <QString>

#include <functional>

namespace pennaro::durable {

// The points of the steps below where a test may stop or fail the work; production passes none.
enum class Step {
    copyChunk,   // after each chunk written to the temporary file
    syncCopy,    // before the temporary file is flushed to the disk
    placeCopy,   // before the temporary file is renamed over the target
    moveAside,   // before one of the journal's side files is set aside
    syncAside,   // before the folder is flushed after the side files were set aside
    replace,     // before the pending file is renamed over the journal
    syncFolder,  // before the folder is flushed after a rename
    removeAside, // before one set-aside side file is deleted
};
// Called at each step; throwing fails the step as a failing disk would.
using StepHook = std::function<void(Step)>;

// Copies source to target through target + ".partial": the copy is written and flushed there, then
// renamed over target. Throws std::runtime_error with the reason; a failed copy leaves target as it
// was and removes the temporary file.
void copyFile(const QString& source, const QString& target, const StepHook& hook = {});

// Renames from over to, replacing an existing file in one step. Throws on failure.
void replaceFile(const QString& from, const QString& to);

// Flushes a written file to the disk. Throws on failure.
void syncFile(const QString& path);

// Flushes the folder's entries (renames, new files) to the disk where the platform allows it.
void syncFolder(const QString& folder);

// The temporary name a file is written under before it is renamed into place.
QString partialName(const QString& target);

} // namespace pennaro::durable
