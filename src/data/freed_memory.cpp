#include "data/freed_memory.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pennaro {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    // glibc keeps freed blocks in its arenas; this hands their whole free pages back.
    malloc_trim(0);
#endif
    // The Windows heap gives back the pages of large freed blocks by itself.
}

} // namespace pennaro
