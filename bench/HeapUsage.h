#pragma once

#include <cstddef>

/// Bytes the C heap has handed out and not taken back, chunk overhead included (small blocks and
/// the large ones it maps directly): what a data structure built with new really costs.
size_t HeapBytesInUse();
