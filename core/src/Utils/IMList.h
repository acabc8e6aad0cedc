// Singly linked list of the engine, used for polygon rings that are cut down
// node by node during triangulation.
#pragma once

#include <stdint.h>

namespace tessaryn_indoor {

template <class T>
struct node {
  T value;
  node* next;
};

template <class T>
class list {
 public:
  typedef uint32_t u32;

  list() : head_(nullptr), size_(0) {}
  list(const list& other) : list() { *this = other; }
  ~list() { clear(); }

  list& operator=(const list& other) {
    if (this == &other) return *this;
    clear();
    node<T>* tail = nullptr;
    for (const node<T>* n = other.head_; n != nullptr; n = n->next)
      tail = insert_after(tail, n->value);
    return *this;
  }

  node<T>* head() const { return head_; }
  u32 size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Inserts value as the new head and returns its node.
  node<T>* push_front(const T& value) {
    node<T>* n = new node<T>{value, head_};
    head_ = n;
    ++size_;
    return n;
  }

  // Appends value after the last node (walks the list) and returns its node.
  node<T>* push_back(const T& value) {
    node<T>* tail = head_;
    while (tail != nullptr && tail->next != nullptr) tail = tail->next;
    return insert_after(tail, value);
  }

  // Inserts value after pos (as the head when pos is null) and returns its node.
  node<T>* insert_after(node<T>* pos, const T& value) {
    if (pos == nullptr) return push_front(value);
    node<T>* n = new node<T>{value, pos->next};
    pos->next = n;
    ++size_;
    return n;
  }

  // Unlinks and frees n. Returns the new head when n was the head, otherwise
  // n's predecessor (ring walkers continue from there); null when the list is
  // empty or n is not in it.
  node<T>* erase(node<T>* n) {
    if (head_ == nullptr || n == nullptr) return nullptr;
    if (n == head_) {
      head_ = n->next;
      delete n;
      --size_;
      return head_;
    }
    for (node<T>* prev = head_; prev->next != nullptr; prev = prev->next) {
      if (prev->next == n) {
        prev->next = n->next;
        delete n;
        --size_;
        return prev;
      }
    }
    return nullptr;
  }

  // Frees every node; the values themselves are not deleted.
  void clear() {
    while (head_ != nullptr) {
      node<T>* next = head_->next;
      delete head_;
      head_ = next;
    }
    size_ = 0;
  }

 private:
  node<T>* head_;
  u32 size_;
};

}  // namespace tessaryn_indoor
