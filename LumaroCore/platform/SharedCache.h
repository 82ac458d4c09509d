// Answers kept by key and read by many threads at once: readers share the lock, the rare
// first computation of a key takes it alone. Past its capacity the cache keeps nothing more
// and computes each further answer, so keys from outside cannot make it grow without bound.
// The computation must give the same answer for a key every time.
#pragma once

#include <cstddef>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace lumaro {

template <class Value>
class SharedCache {
public:
    explicit SharedCache(std::size_t capacity) : capacity_(capacity) { }

    template <class Compute>
    [[nodiscard]] Value get(const std::string& key, Compute&& compute)
    {
        {
            std::shared_lock lock(mutex_);
            if (const auto found = answers_.find(key); found != answers_.end())
                return found->second;
        }
        // Computed outside the lock: two threads may both compute a new key, with one answer.
        Value value = std::forward<Compute>(compute)();
        std::unique_lock lock(mutex_);
        if (answers_.size() < capacity_)
            answers_.emplace(key, value);
        return value;
    }

private:
    std::size_t capacity_;
    std::shared_mutex mutex_;
    std::unordered_map<std::string, Value> answers_;
};

} // namespace lumaro
