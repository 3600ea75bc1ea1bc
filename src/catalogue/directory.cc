/*
 * Storage for the directory table that MakeEntry fills, and its two counters.
 */
#include "catalogue/directory.h"

namespace catalogue {

std::array<DirEntry, kMaxEntries + 1> Dirty = {};
uint8_t Dp = 0;
uint8_t BDp = 0;

}  // namespace catalogue
