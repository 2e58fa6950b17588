// A first-in first-out queue shared by two threads. Its one mutex is held only to add or remove
// one entry, never while an entry is being made or handled. Any thread.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

template <typename T>
class CLockedQueue {
 public:
  // Appends; true when the queue was empty before, so the producer knows the consumer needs a
  // fresh notice (a consumer drains until empty, so one notice per non-empty stretch is enough).
  bool Push(T item) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool wasEmpty = m_items.empty();
    m_items.push_back(std::move(item));
    return wasEmpty;
  }
  // Removes the head; empty when there is none.
  std::optional<T> Pop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_items.empty()) return std::nullopt;
    std::optional<T> item(std::move(m_items.front()));
    m_items.pop_front();
    return item;
  }
  size_t Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_items.size();
  }

 private:
  mutable std::mutex m_mutex;
  std::deque<T> m_items;
};
