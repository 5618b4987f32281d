// The lock and the atomics of the few globals that any thread may reach: the
// fatal path and the memory rules. A thin layer over the system's own lock,
// so that the engine needs neither the C++ library's mutex nor a thread
// library behind it.
#pragma once

// Zero bits are an unlocked lock, so a global Lock is ready before any
// constructor has run: a fatal error raised while the program is still being
// initialised must find it usable.
class Lock {
 public:
  constexpr Lock() {}
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Acquire();
  void Release();

 private:
  void* state_ = nullptr;  // the system's lock, or a pointer to it
};

// Holds a lock for the rest of the scope.
class Locked {
 public:
  explicit Locked(Lock& lock) : lock_(lock) { lock_.Acquire(); }
  ~Locked() { lock_.Release(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  Lock& lock_;
};

// Sequentially consistent loads, stores and read-modify-writes of plain
// variables, through the compiler's builtins.
template <typename T>
T AtomicLoad(const T& variable) {
  return __atomic_load_n(&variable, __ATOMIC_SEQ_CST);
}
template <typename T>
void AtomicStore(T& variable, T value) {
  __atomic_store_n(&variable, value, __ATOMIC_SEQ_CST);
}
template <typename T>
T AtomicExchange(T& variable, T value) {
  return __atomic_exchange_n(&variable, value, __ATOMIC_SEQ_CST);
}
// Answers the new value.
template <typename T>
T AtomicIncrement(T& variable) {
  return __atomic_add_fetch(&variable, 1, __ATOMIC_SEQ_CST);
}
