/*
 * Numbers the groups of a full outer join and lists each table's rows under them. One lookup from
 * identifier to group serves both sides, so a group index means the same identifier in either; a
 * counting sort then lays out the rows, and the group counts give the size of the join. The same
 * offsets later show which rows repeat an identifier.
 */
#include "restructure/join_plan.h"

namespace sornela::joining {

namespace {

constexpr std::uint32_t kNoGroup = 0xFFFFFFFF;

// Row positions per group, in table order: `start` gets the offsets, `rows` the positions.
void rows_by_group(const std::vector<std::uint32_t>& group_of_row, std::size_t groups,
                   std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& rows) {
    // Counts go one slot up so that the running sum turns them into offsets: rows in groups 0, 1,
    // 0 give 0, 2, 1 and then 0, 2, 3.
    start.assign(groups + 1, 0);
    for (const std::uint32_t g : group_of_row) ++start[g + 1];
    for (std::size_t g = 0; g < groups; ++g) start[g + 1] += start[g];
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    rows.resize(group_of_row.size());
    for (std::size_t row = 0; row < group_of_row.size(); ++row)
        rows[next[group_of_row[row]]++] = static_cast<std::uint32_t>(row);
}

}  // namespace

JoinPlan plan_join(const std::vector<std::uint32_t>& first_ids,
                   const std::vector<std::uint32_t>& second_ids, std::uint32_t pool_size) {
    std::vector<std::uint32_t> group_of_id(pool_size, kNoGroup);
    std::uint32_t groups = 0;
    const auto group_rows = [&](const std::vector<std::uint32_t>& ids) {
        std::vector<std::uint32_t> group_of_row;
        group_of_row.reserve(ids.size());
        for (const std::uint32_t id : ids) {
            // Identifiers index this table unchecked, so each must be below pool_size.
            if (group_of_id[id] == kNoGroup) group_of_id[id] = groups++;
            group_of_row.push_back(group_of_id[id]);
        }
        return group_of_row;
    };
    JoinPlan plan;
    plan.first_group = group_rows(first_ids);
    // Numbered second, so identifiers new here get groups after those of the first table.
    plan.second_group = group_rows(second_ids);
    rows_by_group(plan.first_group, groups, plan.first_start, plan.first_rows);
    rows_by_group(plan.second_group, groups, plan.second_start, plan.second_rows);
    for (std::size_t g = 0; g < groups; ++g) plan.rows += plan.join_rows(g);
    return plan;
}

// Rows of a table whose identifier it holds more than once, in table order.
std::vector<std::uint32_t> repeated_rows(const std::vector<std::uint32_t>& group_of_row,
                                         const std::vector<std::uint32_t>& start) {
    std::vector<std::uint32_t> rows;
    for (std::size_t row = 0; row < group_of_row.size(); ++row) {
        const std::uint32_t g = group_of_row[row];
        if (start[g + 1] - start[g] > 1) rows.push_back(static_cast<std::uint32_t>(row));
    }
    return rows;
}

}  // namespace sornela::joining
