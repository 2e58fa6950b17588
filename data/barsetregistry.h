// The registry's side that only bar sets use. User-interface thread only.
#pragma once

#include <cstdint>

class CBarSet;

// Gives `set` the next free id (never 0; ids are not reused until the 16-bit counter wraps,
// and then ids still in use are skipped).
uint16_t RegisterBarSet(CBarSet* set);
void UnregisterBarSet(uint16_t id);
