#pragma once
// A small cache that keeps the most recently used entries and forgets the
// oldest once it holds Capacity of them. Lookups scan linearly: it is meant
// for a few dozen entries, where that beats hashing.

#include <cstddef>
#include <utility>
#include <vector>

namespace gdi {

template <class Key, class Value, std::size_t Capacity> class RecentCache {
public:
    // The entry for key, moved to the front; null if there is none.
    Value* Find(const Key& key) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].first == key) {
                MoveToFront(i);
                return &entries_.front().second;
            }
        }
        return nullptr;
    }

    Value& Insert(Key key, Value value) {
        if (entries_.size() == Capacity) {
            entries_.pop_back();
        }
        entries_.emplace(entries_.begin(), std::move(key), std::move(value));
        return entries_.front().second;
    }

private:
    void MoveToFront(std::size_t i) {
        for (; i > 0; --i) {
            std::swap(entries_[i], entries_[i - 1]);
        }
    }

    std::vector<std::pair<Key, Value>> entries_;
};

} // namespace gdi
