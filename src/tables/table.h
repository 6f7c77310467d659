#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tables/value.h"

namespace sornela {

//! The kind a typed-mode reading gives a column; other readings leave it Unspecified.
enum class ColumnKind { Unspecified, Numeric, DateTime, Boolean, Mixed };

//! A named column. The values are shared between copies until one of them is changed.
class Column {
  public:
    Column(Value name, std::vector<Value> values, ColumnKind kind = ColumnKind::Unspecified);
    //! A column whose name has several levels (top level first), as grouped tables have.
    Column(std::vector<Value> name_levels, std::vector<Value> values,
           ColumnKind kind = ColumnKind::Unspecified);

    //! The name; the top level of a name with several levels.
    const Value& name() const { return name_levels_.front(); }
    const std::vector<Value>& name_levels() const { return name_levels_; }
    void set_name(Value name) { name_levels_ = {std::move(name)}; }
    ColumnKind kind() const { return kind_; }
    void set_kind(ColumnKind kind) { kind_ = kind; }

    const std::vector<Value>& values() const { return *values_; }
    //! Values for changing; detaches them from other copies first.
    std::vector<Value>& mutable_values();
    const Value& operator[](std::size_t row) const { return (*values_)[row]; }
    std::size_t size() const { return values_->size(); }

  private:
    std::vector<Value> name_levels_;
    std::shared_ptr<std::vector<Value>> values_;
    ColumnKind kind_;
};

//! One level of row labels: a label per row and an optional level name.
struct LabelLevel {
    std::optional<Value> name;
    std::vector<Value> values;
};

//! Ordered named columns of equal length with row labels (one or more levels).
class Table {
  public:
    Table() = default;
    //! Columns of equal length, labelled 0, 1, 2, ...
    explicit Table(std::vector<Column> columns);
    Table(std::vector<Column> columns, std::vector<LabelLevel> labels);

    std::size_t row_count() const { return row_count_; }
    std::size_t column_count() const { return columns_.size(); }
    const std::vector<Column>& columns() const { return columns_; }
    const Column& column(std::size_t index) const { return columns_[index]; }
    Column& column(std::size_t index) { return columns_[index]; }
    const std::vector<LabelLevel>& labels() const { return labels_; }
    //! The single-level label of a row (the first level where there are several).
    const Value& label(std::size_t row) const { return labels_.front().values[row]; }

    //! Index of the first column whose name in text form equals the text.
    std::optional<std::size_t> find_column_by_text(const std::string& name) const;

    void names_to_text();
    //! The rows at the given positions, in that order, with their labels.
    Table select_rows(const std::vector<std::size_t>& positions) const;
    void drop_blank_rows();
    void drop_incomplete_rows();
    void fill_missing(const Value& filler);
    void fill_missing(const std::vector<std::size_t>& columns, const Value& filler);
    void column_to_text(std::size_t column);

  private:
    std::vector<Column> columns_;
    std::vector<LabelLevel> labels_;
    std::size_t row_count_ = 0;
};

}  // namespace sornela
