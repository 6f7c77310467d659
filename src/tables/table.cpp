/*
 * Stores a table as columns of values with label levels running alongside the rows, and changes it
 * by whole rows or columns. The constructors make sure that each column and label level has
 * `row_count_` values, and the row loops index by that count without checking again. Columns hold
 * their values through a shared pointer and clone them before a write when they are shared. The
 * row filters collect the positions to keep and rebuild the table through `select_rows`.
 */
#include "tables/table.h"

#include <stdexcept>

namespace sornela {

namespace {

// One level numbered from 0, for tables given no labels: three rows get 0, 1, 2.
std::vector<LabelLevel> positional_labels(std::size_t rows) {
    LabelLevel level;
    level.values.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) level.values.emplace_back(static_cast<std::int64_t>(i));
    return {std::move(level)};
}

std::size_t rows_of(const std::vector<Column>& columns, const std::vector<LabelLevel>& labels) {
    // The first column decides, and labels count only when there are no columns, so a table of
    // labels alone still has rows.
    if (!columns.empty()) return columns.front().size();
    return labels.empty() ? 0 : labels.front().values.size();
}

}  // namespace

Column::Column(Value name, std::vector<Value> values, ColumnKind kind)
    : Column(std::vector<Value>{std::move(name)}, std::move(values), kind) {}

Column::Column(std::vector<Value> name_levels, std::vector<Value> values, ColumnKind kind)
    : name_levels_(std::move(name_levels)),
      values_(std::make_shared<std::vector<Value>>(std::move(values))),
      kind_(kind) {
    // An empty list of levels becomes one default name, so a column has at least one level.
    if (name_levels_.empty()) name_levels_.emplace_back();
}

std::vector<Value>& Column::mutable_values() {
    // Another holder of the same values must not see the write, so it goes to a private copy.
    // References obtained from `values()` earlier may then refer to the old vector.
    if (values_.use_count() > 1) values_ = std::make_shared<std::vector<Value>>(*values_);
    return *values_;
}

Table::Table(std::vector<Column> columns) : Table(std::move(columns), {}) {}

Table::Table(std::vector<Column> columns, std::vector<LabelLevel> labels)
    : columns_(std::move(columns)), labels_(std::move(labels)) {
    row_count_ = rows_of(columns_, labels_);
    // The row count has to be known first, as it sets how many labels are made. The checks below
    // then hold columns and labels to that same count.
    if (labels_.empty()) labels_ = positional_labels(row_count_);
    for (const Column& c : columns_)
        if (c.size() != row_count_) throw std::invalid_argument("columns of unequal length");
    for (const LabelLevel& l : labels_)
        if (l.values.size() != row_count_) throw std::invalid_argument("labels of wrong length");
}

std::optional<std::size_t> Table::find_column_by_text(const std::string& name) const {
    // Names may repeat; the leftmost match wins.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name().to_text() == name) return i;
    return std::nullopt;
}

void Table::names_to_text() {
    for (Column& c : columns_) c.set_name(Value(c.name().to_text()));
}

// Rows come out in the order of `positions`, and a repeated position repeats its row. Each
// position must be below the row count. Labels travel with their rows and are not renumbered:
// positions {2, 0} of a table labelled 0, 1, 2 give the labels 2, 0.
Table Table::select_rows(const std::vector<std::size_t>& positions) const {
    std::vector<Column> columns;
    columns.reserve(columns_.size());
    for (const Column& c : columns_) {
        std::vector<Value> values;
        values.reserve(positions.size());
        for (std::size_t p : positions) values.push_back(c[p]);
        columns.emplace_back(c.name_levels(), std::move(values), c.kind());
    }
    std::vector<LabelLevel> labels;
    for (const LabelLevel& l : labels_) {
        LabelLevel level{l.name, {}};
        level.values.reserve(positions.size());
        for (std::size_t p : positions) level.values.push_back(l.values[p]);
        labels.push_back(std::move(level));
    }
    Table result(std::move(columns), std::move(labels));
    return result;
}

void Table::drop_blank_rows() {
    std::vector<std::size_t> kept;
    for (std::size_t row = 0; row < row_count_; ++row) {
        // A single present value keeps the row. In a table without columns nothing clears the
        // flag, so all its rows go.
        bool blank = true;
        for (const Column& c : columns_) blank = blank && c[row].is_missing();
        if (!blank) kept.push_back(row);
    }
    // The table is rebuilt only when a row was dropped, which spares copying all values otherwise.
    if (kept.size() != row_count_) *this = select_rows(kept);
}

void Table::drop_incomplete_rows() {
    std::vector<std::size_t> kept;
    for (std::size_t row = 0; row < row_count_; ++row) {
        // One missing value drops the row. Without columns the flag stays true, so here, unlike in
        // `drop_blank_rows`, all rows stay.
        bool complete = true;
        for (const Column& c : columns_) complete = complete && !c[row].is_missing();
        if (complete) kept.push_back(row);
    }
    if (kept.size() != row_count_) *this = select_rows(kept);
}

void Table::fill_missing(const Value& filler) {
    for (std::size_t i = 0; i < columns_.size(); ++i) fill_missing({i}, filler);
}

void Table::fill_missing(const std::vector<std::size_t>& columns, const Value& filler) {
    for (std::size_t index : columns) {
        const std::vector<Value>& values = columns_[index].values();
        // The read-only scan comes first because `mutable_values` would clone a shared column even
        // when there is nothing to fill. `values` is not used after that call, which may replace
        // the vector it refers to.
        bool any_missing = false;
        for (const Value& v : values) any_missing = any_missing || v.is_missing();
        if (!any_missing) continue;
        for (Value& v : columns_[index].mutable_values())
            if (v.is_missing()) v = filler;
    }
}

void Table::column_to_text(std::size_t column) {
    for (Value& v : columns_[column].mutable_values()) v = Value(v.to_text());
    // The old kind described the values before conversion, so it is reset along with them.
    columns_[column].set_kind(ColumnKind::Unspecified);
}

}  // namespace sornela
