#pragma once

// Gives the memory a long job has let go back to the system, where the allocator keeps it otherwise:
// a large import frees hundreds of megabytes of small blocks, made on several threads, which would
// stay resident until the program ends.

namespace pennaro {

void returnFreedMemory();

} // namespace pennaro
