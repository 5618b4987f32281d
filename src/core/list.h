// Doubly linked list of owned values, and the map entry that hash maps keep
// in such lists. Nodes can be moved between lists without copying their
// values, which keeps entry addresses stable while a map rebuilds.
#pragma once
#include <new>
#include <utility>

#include "core/memory.h"
#include "core/types.h"

template <class T>
class List {
 public:
  struct Node {
    template <class... A>
    explicit Node(A&&... args) : value(std::forward<A>(args)...), next(nullptr), previous(nullptr) {}
    T value;
    Node* next;
    Node* previous;
  };

  List() : head_(nullptr), tail_(nullptr), count_(0) {}
  List(const List& other) : List() { CopyFrom(other); }
  List(List&& other) noexcept : List() { TakeFrom(other); }
  List& operator=(const List& other) {
    if (this != &other) {
      Clear();
      CopyFrom(other);
    }
    return *this;
  }
  List& operator=(List&& other) noexcept {
    if (this != &other) {
      Clear();
      TakeFrom(other);
    }
    return *this;
  }
  ~List() { Clear(); }

  int32_t Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  Node* Head() const { return head_; }
  Node* Tail() const { return tail_; }

  template <class... A>
  Node* Append(A&&... args) {
    Node* node = new (Allocate(sizeof(Node))) Node(std::forward<A>(args)...);
    LinkBack(node);
    return node;
  }
  template <class... A>
  Node* Prepend(A&&... args) {
    Node* node = new (Allocate(sizeof(Node))) Node(std::forward<A>(args)...);
    node->next = head_;
    if (head_) head_->previous = node; else tail_ = node;
    head_ = node;
    ++count_;
    return node;
  }

  // The node must belong to this list.
  void Remove(Node* node) {
    Unlink(node);
    node->~Node();
    Release(node);
  }
  void Clear() {
    while (head_) Remove(head_);
  }

  // Moving nodes between lists without touching their values.
  void Unlink(Node* node) {
    if (node->previous) node->previous->next = node->next; else head_ = node->next;
    if (node->next) node->next->previous = node->previous; else tail_ = node->previous;
    node->next = node->previous = nullptr;
    --count_;
  }
  void LinkBack(Node* node) {
    node->previous = tail_;
    node->next = nullptr;
    if (tail_) tail_->next = node; else head_ = node;
    tail_ = node;
    ++count_;
  }

 private:
  void CopyFrom(const List& other) {
    for (Node* n = other.head_; n; n = n->next) Append(n->value);
  }
  void TakeFrom(List& other) {
    std::swap(head_, other.head_);
    std::swap(tail_, other.tail_);
    std::swap(count_, other.count_);
  }

  Node* head_;
  Node* tail_;
  int32_t count_;
};

// One map entry. next and previous form the map's insertion-ordered chain;
// they and the key belong to the map, only the value is the user's to change.
template <class K, class V>
struct Bucket {
  Bucket(const K& k, const V& v) : key(k), value(v), next(nullptr), previous(nullptr) {}
  Bucket(const K& k, V&& v) : key(k), value(std::move(v)), next(nullptr), previous(nullptr) {}
  Bucket(const Bucket&) = delete;
  Bucket& operator=(const Bucket&) = delete;

  K key;
  V value;
  Bucket* next;
  Bucket* previous;
};
