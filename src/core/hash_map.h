// Hash map: one List<Bucket<K,V>> per bucket, plus a chain through all
// entries in insertion order, which is the order of iteration. Entries never
// move in memory, so a found entry stays valid until it is removed.
#pragma once
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/list.h"
#include "core/memory.h"
#include "core/vector.h"

// Each key kind provides Hash and Equal. Integers, booleans and enums are
// built in, and NUL-terminated 8-bit strings (the map keeps the pointer, not
// a copy of the text).
template <class K, class Enable = void>
struct KeyTraits;

template <class K>
struct KeyTraits<K, typename std::enable_if<std::is_integral<K>::value || std::is_enum<K>::value>::type> {
  static uint32_t Hash(K key) {
    uint64_t v = uint64_t(key);
    return uint32_t(v) ^ uint32_t(v >> 32);
  }
  static bool Equal(K a, K b) { return a == b; }
};

struct CStringKeyTraits {
  static uint32_t Hash(const char* key) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p) h = (h ^ *p) * 16777619u;
    return h;
  }
  static bool Equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
};
template <>
struct KeyTraits<const char*> : CStringKeyTraits {};
template <>
struct KeyTraits<char*> : CStringKeyTraits {};

template <class K, class V, class Traits = KeyTraits<K>>
class HashMap {
 public:
  typedef Bucket<K, V> Entry;

  // Buckets for a map expected to hold about `hint` entries.
  explicit HashMap(int32_t hint = 0) : count_(0), first_(nullptr), last_(nullptr) {
    int64_t n = (int64_t(hint) + 1) * 5 / 4;  // (hint + 1) * 1.25, truncated
    buckets_.SetCount(int32_t(std::min<int64_t>(std::max<int64_t>(n, 1), 0x7FFFFFFF / 16)));
  }
  HashMap(const HashMap& other) : HashMap(0) { CopyFrom(other); }
  // The moved-from map is left empty with one bucket.
  HashMap(HashMap&& other) noexcept : HashMap(0) { Swap(other); }
  HashMap& operator=(HashMap&& other) noexcept {
    Swap(other);
    return *this;
  }
  HashMap& operator=(const HashMap& other) {
    if (this != &other) {
      Clear();
      CopyFrom(other);
    }
    return *this;
  }

  int32_t Count() const { return count_; }
  int32_t BucketCount() const { return buckets_.Count(); }
  Entry* First() const { return first_; }
  Entry* Last() const { return last_; }

  Entry* Find(const K& key) const {
    typename List<Entry>::Node* node = FindNode(key);
    return node ? &node->value : nullptr;
  }
  V* FindValue(const K& key) const {
    Entry* entry = Find(key);
    return entry ? &entry->value : nullptr;
  }

  // True when a new entry was made, false when an existing value was replaced.
  bool Set(const K& key, const V& value) { return Store(key, value); }
  bool Set(const K& key, V&& value) { return Store(key, std::move(value)); }

  // False when there was no such key.
  bool Remove(const K& key) {
    List<Entry>& list = buckets_[Slot(key)];
    for (typename List<Entry>::Node* node = list.Head(); node; node = node->next) {
      if (!Traits::Equal(node->value.key, key)) continue;
      Entry& entry = node->value;
      if (entry.previous) entry.previous->next = entry.next; else first_ = entry.next;
      if (entry.next) entry.next->previous = entry.previous; else last_ = entry.previous;
      list.Remove(node);
      --count_;
      Resize(0);
      return true;
    }
    return false;
  }

  // Keeps the bucket count.
  void Clear() {
    for (List<Entry>& list : buckets_) list.Clear();
    count_ = 0;
    first_ = last_ = nullptr;
  }

  // Orders the chain by compare(a, b) < 0 (a before b); equal entries keep
  // their order. The entries stay in their buckets.
  template <class Compare>
  void Sort(Compare compare) {
    if (count_ < 2) return;
    Entry** order = static_cast<Entry**>(Allocate(size_t(count_) * sizeof(Entry*)));
    int32_t n = 0;
    for (Entry* e = first_; e; e = e->next) order[n++] = e;
    std::stable_sort(order, order + n, [&compare](const Entry* a, const Entry* b) { return compare(*a, *b) < 0; });
    for (int32_t i = 0; i < n; ++i) {
      order[i]->previous = i > 0 ? order[i - 1] : nullptr;
      order[i]->next = i + 1 < n ? order[i + 1] : nullptr;
    }
    first_ = order[0];
    last_ = order[n - 1];
    Release(order);
  }

  // n > 0 rebuilds at exactly n buckets. n <= 0 grows when there are four
  // entries per bucket, shrinks a map of 400 buckets or more once it is down
  // to one entry per 16 buckets, and then aims at 1.6 buckets per entry (at
  // least 16). The chain keeps its order.
  void Resize(int32_t n) {
    if (n <= 0) {
      int64_t c = count_, b = BucketCount();
      if (!(c >= 4 * b || (b >= 400 && 16 * c <= b))) return;
      n = int32_t(std::max<int64_t>(16, c * 8 / 5));
      if (n == b) return;
    }
    Vector<List<Entry>> old(std::move(buckets_));
    buckets_.SetCount(n);
    for (List<Entry>& list : old) {
      while (typename List<Entry>::Node* node = list.Head()) {
        list.Unlink(node);
        buckets_[Slot(node->value.key)].LinkBack(node);
      }
    }
  }

  class Iterator {
   public:
    explicit Iterator(Entry* entry) : entry_(entry) {}
    Entry& operator*() const { return *entry_; }
    Entry* operator->() const { return entry_; }
    Iterator& operator++() {
      entry_ = entry_->next;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return entry_ != other.entry_; }

   private:
    Entry* entry_;
  };
  Iterator begin() const { return Iterator(first_); }
  Iterator end() const { return Iterator(nullptr); }

 private:
  int32_t Slot(const K& key) const { return int32_t(Traits::Hash(key) % uint32_t(buckets_.Count())); }

  typename List<Entry>::Node* FindNode(const K& key) const {
    for (typename List<Entry>::Node* node = buckets_[Slot(key)].Head(); node; node = node->next)
      if (Traits::Equal(node->value.key, key)) return node;
    return nullptr;
  }

  template <class U>
  bool Store(const K& key, U&& value) {
    if (typename List<Entry>::Node* node = FindNode(key)) {
      node->value.value = std::forward<U>(value);
      return false;
    }
    Entry& entry = buckets_[Slot(key)].Append(key, std::forward<U>(value))->value;
    entry.previous = last_;
    if (last_) last_->next = &entry; else first_ = &entry;
    last_ = &entry;
    ++count_;
    // Only growth here: shrinking on insertion would undo the size hint of a
    // map that is still filling up.
    if (count_ >= 4 * int64_t(BucketCount())) Resize(0);
    return true;
  }

  void Swap(HashMap& other) {
    std::swap(count_, other.count_);
    std::swap(buckets_, other.buckets_);
    std::swap(first_, other.first_);
    std::swap(last_, other.last_);
  }

  void CopyFrom(const HashMap& other) {
    if (other.BucketCount() != BucketCount()) Resize(other.BucketCount());
    for (Entry* e = other.first_; e; e = e->next) Set(e->key, e->value);
  }

  int32_t count_;
  Vector<List<Entry>> buckets_;
  Entry* first_;
  Entry* last_;
};
