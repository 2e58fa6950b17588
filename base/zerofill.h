// Clearing a record that a pass over many bars clears once per bar. Header only; any thread.
#pragma once

#include <cstring>
#include <type_traits>

// Sets every byte of `object` to zero with plain stores. The compiler turns a memset of a
// record of a hundred bytes or so into `rep stos`, whose start-up costs more than the stores
// themselves (8% of a trend kind's pass over a million bars); a copy from zeros of the same
// size becomes a handful of 16-byte stores.
template <class T>
inline void ZeroFill(T& object) {
  static_assert(std::is_trivially_copyable_v<T>);
  alignas(T) static constexpr unsigned char kZeros[sizeof(T)] = {};
  std::memcpy(static_cast<void*>(&object), kZeros, sizeof(T));
}
