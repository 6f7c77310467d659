#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sornela::joining {

//! The full outer join on the identifiers: groups of equal identifiers in join order (first
//! table order, then the identifiers only the second table has), with the rows of each table
//! per group in table order.
struct JoinPlan {
    std::vector<std::uint32_t> first_start, second_start;  // group g: rows [start[g], start[g + 1])
    std::vector<std::uint32_t> first_rows, second_rows;
    std::vector<std::uint32_t> first_group, second_group;  // the group of each row
    std::uint64_t rows = 0;                                // rows of the full join

    std::size_t groups() const { return first_start.size() - 1; }
    std::uint32_t first_count(std::size_t g) const { return first_start[g + 1] - first_start[g]; }
    std::uint32_t second_count(std::size_t g) const {
        return second_start[g + 1] - second_start[g];
    }
    std::uint64_t join_rows(std::size_t g) const {
        const std::uint64_t first = first_count(g), second = second_count(g);
        return first > 0 && second > 0 ? first * second : first + second;
    }
};

JoinPlan plan_join(const std::vector<std::uint32_t>& first_ids,
                   const std::vector<std::uint32_t>& second_ids, std::uint32_t pool_size);

enum class Origin { First, Second, Both };

//! Calls `visit(origin, first_row, second_row)` for each row of the join, in join order; the row
//! of a side the join row lacks is 0.
template <class Visit>
void for_each_join_row(const JoinPlan& plan, Visit&& visit) {
    for (std::size_t g = 0; g < plan.groups(); ++g) {
        const std::uint32_t* first = plan.first_rows.data() + plan.first_start[g];
        const std::uint32_t* second = plan.second_rows.data() + plan.second_start[g];
        const std::uint32_t first_count = plan.first_count(g), second_count = plan.second_count(g);
        if (first_count > 0 && second_count > 0) {
            for (std::uint32_t i = 0; i < first_count; ++i)
                for (std::uint32_t j = 0; j < second_count; ++j)
                    visit(Origin::Both, first[i], second[j]);
        } else {
            for (std::uint32_t i = 0; i < first_count; ++i) visit(Origin::First, first[i], 0u);
            for (std::uint32_t j = 0; j < second_count; ++j) visit(Origin::Second, 0u, second[j]);
        }
    }
}

// Rows of a table whose identifier it holds more than once, in table order.
std::vector<std::uint32_t> repeated_rows(const std::vector<std::uint32_t>& group_of_row,
                                         const std::vector<std::uint32_t>& start);

}  // namespace sornela::joining
