#include "bench/HeapUsage.h"

#include <malloc.h>

size_t HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
