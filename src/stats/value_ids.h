#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/value.h"

namespace sornela {

//! Hash of a cell value that agrees with its equality: the same kind and the same value.
struct ValueHash {
    std::size_t operator()(const Value& value) const;
};

//! The distinct values of a sequence numbered in the order of their first appearance.
struct DistinctValues {
    //! The number of each position's value.
    std::vector<std::uint32_t> ids;
    //! The position where each numbered value first appears.
    std::vector<std::size_t> first_positions;

    std::size_t count() const { return first_positions.size(); }
    //! How many positions hold each numbered value.
    std::vector<std::size_t> occurrences() const;
};

//! Numbers the distinct values (missing values are one value like any other).
DistinctValues number_distinct_values(const std::vector<Value>& values);

}  // namespace sornela
