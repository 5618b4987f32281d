// Advances an integer by a/b per step without drifting: after k steps the
// value is start + floor(k * a / b). Used to spread a range over a number of
// steps, as progress bars do.
#pragma once
#include "core/fatal.h"
#include "core/types.h"

class FractionStepper {
 public:
  // A zero denominator is the caller's fault.
  FractionStepper(int32_t start, int32_t numerator, int32_t denominator) : value_(start), carry_(0) {
    if (denominator == 0) CORE_FATAL();
    int64_t a = numerator, b = denominator;
    if (b < 0) {
      a = -a;
      b = -b;
    }
    whole_ = a / b;
    remainder_ = a % b;
    if (remainder_ < 0) {  // floor, so that the carry only ever counts up
      remainder_ += b;
      --whole_;
    }
    denominator_ = b;
  }

  int32_t Value() const { return int32_t(value_); }

  // Returns the new value.
  int32_t Step() {
    value_ += whole_;
    carry_ += remainder_;
    if (carry_ >= denominator_) {
      carry_ -= denominator_;
      ++value_;
    }
    return int32_t(value_);
  }

 private:
  int64_t value_;
  int64_t whole_;
  int64_t remainder_;
  int64_t carry_;
  int64_t denominator_;
};
