#pragma once

namespace pennaro::cli {

// Sets the process up for the command line before Qt starts. Its output is UTF-8 bytes, exactly as
// written, on every platform: on Windows stdout and stderr are switched to binary (no CR added before
// each LF) and a console is told to read UTF-8, since its own code page (1252 or 950) would turn the
// Chinese texts into "?" or mojibake. On glibc, see the local-time note in the source.
void prepareProcess();

} // namespace pennaro::cli
