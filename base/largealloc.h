// An allocator for arrays of a million records and more (per-bar results over long
// histories). Small arrays come from the ordinary heap; large ones are mapped on their own and
// marked for huge pages, so filling them costs a few hundred page faults instead of one per
// 4 KiB. Any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

// Maps `bytes` (rounded up to whole huge pages) and returns null when the system refuses.
void* MapLargeBlock(size_t bytes);
void UnmapLargeBlock(void* block, size_t bytes);
inline constexpr size_t kLargeBlockThreshold = size_t{4} << 20;

template <class T>
struct CLargeAllocator {
  using value_type = T;

  CLargeAllocator() = default;
  template <class U>
  CLargeAllocator(const CLargeAllocator<U>&) {}

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes >= kLargeBlockThreshold) {
      if (void* block = MapLargeBlock(bytes)) return static_cast<T*>(block);
      throw std::bad_alloc();
    }
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes >= kLargeBlockThreshold) {
      UnmapLargeBlock(p, bytes);
    } else {
      std::allocator<T>().deallocate(p, n);
    }
  }
  template <class U>
  bool operator==(const CLargeAllocator<U>&) const {
    return true;
  }
};
