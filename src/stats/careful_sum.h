#pragma once

#include <cmath>

namespace sornela {

//! Adds numbers carrying the rounding error of every step along (Neumaier), so that long
//! columns sum as exactly as a double can hold.
class CarefulSum {
  public:
    void add(double x) {
        const double next = sum_ + x;
        carried_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - next) + x : (x - next) + sum_;
        sum_ = next;
    }
    double value() const { return sum_ + carried_; }

  private:
    double sum_ = 0;
    double carried_ = 0;
};

}  // namespace sornela
