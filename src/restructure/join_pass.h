#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "restructure/join_plan.h"
#include "tables/table.h"
#include "tables/text_pool.h"

namespace sornela::joining {

const char* const kJoinId = "ID_объединения";
const char* const kMergeColumn = "_merge";
const char* const kFromFirst = "Данные из первой таблицы";
const char* const kFromSecond = "Данные из второй таблицы";
const char* const kMatched = "Совпадающие данные";

//! What tells the two passes apart: how keys become identifiers, and the names of their files.
struct Pass {
    bool loose;  //!< keys trimmed, joined without separator, spaces removed, upper case
    const char* duplicates_file;
    const char* join_file;
    const char* updated_file;
    const char* name;  //!< as the size message names it
};

//! A table as the join writes it: column names, cells as numbers of pooled texts row by row,
//! and the join identifier of each row.
struct JoinSide {
    std::vector<std::string> names;
    std::size_t width = 0;
    std::vector<std::uint32_t> cells;
    std::vector<std::uint32_t> ids;

    std::size_t rows() const { return ids.size(); }
    const std::uint32_t* row(std::size_t r) const { return cells.data() + r * width; }
};

using PooledColumns = std::vector<std::vector<std::uint32_t>>;

//! A table read for the join, kept in as little memory as the join needs: its names (as text),
//! every cell pooled once for both passes (blanks and unreadable cells empty), and as read only
//! the columns that key numbers may name.
struct JoinTable {
    std::vector<std::string> names;
    std::size_t rows = 0;
    PooledColumns cells;
    std::map<std::size_t, Column> key_columns;  //!< by position
};

//! Adds the next column of a table read in text mode keeping blanks, its cells pooled; the column
//! itself is kept only where `key_numbers` (1-based column numbers) name it.
void add_join_column(JoinTable& table, Column column, const std::vector<std::int64_t>& key_numbers,
                     TextPool& pool);

bool is_reserved(const std::string& name);

//! The pooled texts the sheets put around the tables' own.
struct FixedTexts {
    std::uint32_t join_id, merge, from_first, from_second, matched, one_space;

    explicit FixedTexts(TextPool& pool)
        : join_id(pool.add(kJoinId)),
          merge(pool.add(kMergeColumn)),
          from_first(pool.add(kFromFirst)),
          from_second(pool.add(kFromSecond)),
          matched(pool.add(kMatched)),
          one_space(pool.add(" ")) {}
};

struct PassData {
    const Pass* pass = nullptr;
    JoinSide first, second;
    JoinPlan plan;
    std::vector<std::uint32_t> first_names, second_names;            // own names, pooled
    std::vector<std::uint32_t> first_side_names, second_side_names;  // names side by side, pooled
    std::vector<std::ptrdiff_t>
        partner;  // for each first-table column, the same-named second one or -1
    std::vector<std::ptrdiff_t>
        first_column;  // for each second-table column, the same-named first one or -1
    std::vector<std::size_t> second_only;  // second-table columns whose names the first lacks
};

struct Inputs {
    JoinTable first, second;
    std::vector<std::size_t> first_keys, second_keys;
    std::string first_base, second_base;
};

PassData prepare_pass(const Pass& pass, const Inputs& in, TextPool& pool);

}  // namespace sornela::joining
