// Bounds-checked array of owned elements. Each element is allocated on its own
// and the block holds only pointers, so an element never moves in memory while
// the array grows, shrinks, inserts or sorts. The elements sit in the middle of
// the block: prepending costs as little as appending.
#pragma once
#include <algorithm>
#include <new>
#include <utility>

#include "core/fatal.h"
#include "core/memory.h"
#include "core/type_name.h"
#include "core/types.h"

template <class T>
class Vector {
 public:
  Vector() : count_(0), start_(0), capacity_(0), block_(nullptr) {}
  Vector(const Vector& other) : Vector() { CopyFrom(other); }
  Vector(Vector&& other) noexcept : Vector() { TakeFrom(other); }
  Vector& operator=(const Vector& other) {
    if (this != &other) {
      SetCount(0);
      CopyFrom(other);
    }
    return *this;
  }
  Vector& operator=(Vector&& other) noexcept {
    if (this != &other) {
      SetCount(0);
      TakeFrom(other);
    }
    return *this;
  }
  ~Vector() { SetCount(0); }

  int32_t Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  // The slot layout, for callers that tune their growth.
  int32_t Start() const { return start_; }
  int32_t Capacity() const { return capacity_; }

  T& operator[](int32_t i) {
    Check(i);
    return *block_[start_ + i];
  }
  const T& operator[](int32_t i) const {
    Check(i);
    return *block_[start_ + i];
  }
  T& Last() { return (*this)[count_ - 1]; }
  const T& Last() const { return (*this)[count_ - 1]; }

  // n <= 0 empties the vector and releases the block; otherwise elements are
  // destroyed or default-constructed at the end.
  void SetCount(int32_t n) {
    if (n <= 0) {
      DestroyRange(0, count_);
      Release(block_);
      block_ = nullptr;
      count_ = start_ = capacity_ = 0;
      return;
    }
    if (n < count_) {
      DestroyRange(n, count_);
      count_ = n;
      Reserve(n);
      return;
    }
    Reserve(n);
    while (count_ < n) {
      block_[start_ + count_] = New();
      ++count_;
    }
  }

  // Makes room for n elements (see the growth rule in Grow).
  void Reserve(int32_t n) { Grow(n < count_ ? count_ : n); }

  // Destroys every element and lays the block out for n new ones.
  void Reset(int32_t n) {
    DestroyRange(0, count_);
    count_ = 0;
    if (n < 0) n = 0;
    if (n <= capacity_) {
      start_ = (capacity_ - n) / 2;
      return;
    }
    int64_t slots = std::max<int64_t>(6, int64_t(n) * 2);
    Release(block_);
    block_ = NewBlock(slots);
    capacity_ = int32_t(slots);
    start_ = capacity_ / 4;
  }

  // i is clamped to 0..Count(). Returns the stored element.
  T& Insert(int32_t i, const T& element) { return *InsertPointer(i, New(element)); }
  T& Insert(int32_t i, T&& element) { return *InsertPointer(i, New(std::move(element))); }
  T& Append(const T& element) { return Insert(count_, element); }
  T& Append(T&& element) { return Insert(count_, std::move(element)); }
  T& Prepend(const T& element) { return Insert(0, element); }
  T& Prepend(T&& element) { return Insert(0, std::move(element)); }
  // Appends a default-constructed element.
  T& AppendNew() { return *InsertPointer(count_, New()); }

  // Closes the gap from the shorter side.
  void Remove(int32_t i) {
    Check(i);
    T** slots = block_ + start_;
    Destroy(slots[i]);
    if (i < count_ / 2) {
      std::move_backward(slots, slots + i, slots + i + 1);
      ++start_;
    } else {
      std::move(slots + i + 1, slots + count_, slots + i);
    }
    --count_;
  }

  // False when either index is outside or both are the same.
  bool Swap(int32_t i, int32_t j) {
    if (i == j || i < 0 || j < 0 || i >= count_ || j >= count_) return false;
    std::swap(block_[start_ + i], block_[start_ + j]);
    return true;
  }

  // Element k moves to index 0; k is taken modulo Count().
  void RotateLeft(int32_t k) {
    if (count_ < 2 || k < 1) return;
    k %= count_;
    if (k == 0) return;
    T** slots = block_ + start_;
    std::rotate(slots, slots + k, slots + count_);
  }

  // Orders the pointers by compare(a, b) < 0 (a before b), keeping equal
  // elements in their order; the elements themselves stay where they are.
  // A merge sort of the pointers, runs of 1, 2, 4... through a second block
  // as large: far less code than the standard library's adaptive one.
  template <class Compare>
  void Sort(Compare compare) {
    if (count_ < 2) return;
    T** from = block_ + start_;
    T** to = static_cast<T**>(Allocate(sizeof(T*) * size_t(count_)));
    for (int32_t run = 1; run < count_; run *= 2) {
      for (int32_t low = 0; low < count_; low += 2 * run) {
        int32_t middle = std::min(low + run, count_), high = std::min(middle + run, count_);
        int32_t i = low, j = middle, k = low;
        // The right run's element goes first only when it is strictly
        // before: equal elements keep their order.
        while (i < middle && j < high) to[k++] = compare(*from[j], *from[i]) < 0 ? from[j++] : from[i++];
        while (i < middle) to[k++] = from[i++];
        while (j < high) to[k++] = from[j++];
      }
      std::swap(from, to);
    }
    if (from != block_ + start_) {
      for (int32_t i = 0; i < count_; ++i) block_[start_ + i] = from[i];
      to = from;
    }
    Release(to);
  }

  template <class E>
  class Iterator {
   public:
    explicit Iterator(T* const* slot) : slot_(slot) {}
    E& operator*() const { return **slot_; }
    E* operator->() const { return *slot_; }
    Iterator& operator++() {
      ++slot_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return slot_ != other.slot_; }

   private:
    T* const* slot_;
  };
  Iterator<T> begin() { return Iterator<T>(block_ + start_); }
  Iterator<T> end() { return Iterator<T>(block_ + start_ + count_); }
  Iterator<const T> begin() const { return Iterator<const T>(block_ + start_); }
  Iterator<const T> end() const { return Iterator<const T>(block_ + start_ + count_); }

 private:
  void Check(int32_t i) const {
    if (i < 0 || i >= count_) Fatal("Vector<%s>[%d]\r\nmax_index = %d", TypeName<T>(), int(i), int(count_ - 1));
  }

  template <class... A>
  static T* New(A&&... args) {
    return new (Allocate(sizeof(T))) T(std::forward<A>(args)...);
  }
  static void Destroy(T* element) {
    element->~T();
    Release(element);
  }
  void DestroyRange(int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) Destroy(block_[start_ + i]);
  }

  static T** NewBlock(int64_t slots) {
    // A block beyond the 32-bit slot count is a caller's fault, not a lack
    // of memory.
    if (slots > int64_t(0x7FFFFFFF) / int64_t(sizeof(T*))) CORE_FATAL();
    return static_cast<T**>(Allocate(size_t(slots) * sizeof(T*)));
  }

  // A too small block, or one more than four times too large once past 500
  // elements, is replaced by one of 1.5 n slots with the elements a quarter
  // in; otherwise the elements move only when they would run past the end.
  void Grow(int32_t n) {
    if (capacity_ < n || (n > 500 && n < capacity_ / 4)) {
      int64_t slots = int64_t(n) + n / 2;
      T** block = NewBlock(slots);
      std::copy(block_ + start_, block_ + start_ + count_, block + n / 4);
      Release(block_);
      block_ = block;
      capacity_ = int32_t(slots);
      start_ = n / 4;
    } else if (start_ + n > capacity_) {
      int32_t start = (capacity_ - n) / 2;
      std::move(block_ + start_, block_ + start_ + count_, block_ + start);
      start_ = start;
    }
  }

  T* InsertPointer(int32_t i, T* element) {
    if (i < 0) i = 0;
    if (i > count_) i = count_;
    if (count_ < capacity_ && (capacity_ - count_) / 2 < start_) {
      // More room in front: the elements before i step towards the front.
      std::move(block_ + start_, block_ + start_ + i, block_ + start_ - 1);
      --start_;
    } else {
      if (count_ == capacity_) Grow(count_ + 1);
      T** slots = block_ + start_;
      std::move_backward(slots + i, slots + count_, slots + count_ + 1);
    }
    block_[start_ + i] = element;
    ++count_;
    return element;
  }

  void CopyFrom(const Vector& other) {
    Reset(other.count_);
    for (int32_t i = 0; i < other.count_; ++i) {
      block_[start_ + i] = New(*other.block_[other.start_ + i]);
      ++count_;
    }
  }
  void TakeFrom(Vector& other) {
    std::swap(count_, other.count_);
    std::swap(start_, other.start_);
    std::swap(capacity_, other.capacity_);
    std::swap(block_, other.block_);
  }

  int32_t count_;
  int32_t start_;
  int32_t capacity_;
  T** block_;
};

// The same array under its other name; its bounds text says Vector as well.
template <class T>
using Array = Vector<T>;
