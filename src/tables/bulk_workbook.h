#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/atomic_file.h"
#include "tables/result_workbook.h"

namespace sornela {

//! Most rows and columns a sheet holds.
inline constexpr std::uint32_t kMaxSheetRows = 1'048'576;
inline constexpr std::uint32_t kMaxSheetColumns = 16'384;

//! The distinct texts of a run, each numbered once, so that very large sheets refer to their
//! texts by number and every workbook lists each text once. Number 0 is the empty text.
class TextPool {
  public:
    static constexpr std::uint32_t kEmpty = 0;

    TextPool();
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    //! Room for this many texts without growing.
    void reserve(std::size_t texts);
    //! The number of the text, given on its first addition.
    std::uint32_t add(std::string_view text);
    std::string_view text(std::uint32_t number) const {
        return std::string_view(bytes_.data() + ends_[number], ends_[number + 1] - ends_[number]);
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(hashes_.size()); }

  private:
    void grow();

    // All texts one after another; text n spans [ends_[n], ends_[n + 1]).
    std::string bytes_;
    std::vector<std::size_t> ends_;
    std::vector<std::size_t> hashes_;
    // Open addressing: a slot holds a text's number + 1, or 0 when free.
    std::vector<std::uint32_t> slots_;
};

//! The rows of the sheet being written, from row 1: the cells of a row left to right, then
//! end_row().
class SheetRows {
  public:
    //! A text by its pool number; the empty text gives an empty cell (a blank one when styled).
    void text(std::uint32_t column, std::uint32_t text, int style = -1);
    void whole(std::uint32_t column, std::int64_t number, int style = -1);
    void end_row();

  private:
    friend class BulkWorkbook;
    struct Sink;
    explicit SheetRows(Sink& sink) : sink_(sink) {}
    // Longest cell: "<c r=\"XFD1048576\" s=\"…\" t=\"s\"><v>…</v></c>".
    static constexpr std::size_t kCellBytes = 96;
    char* cell_start(char* cell, std::uint32_t column, int style);
    void flush_if_full();

    Sink& sink_;
    std::uint32_t row_ = 1;
    bool row_open_ = false;
    char row_digits_[12] = {};
    std::size_t row_digits_length_ = 0;
};

//! A workbook of very large sheets of texts and whole numbers, written in one pass with little
//! memory: each sheet is compressed as its rows are made, and its texts go into one
//! shared-string table written at the end. The texts come from a pool that must not change
//! while the workbook is open. The file appears at its path only when closed without failure.
class BulkWorkbook {
  public:
    BulkWorkbook(const std::string& path, const TextPool& texts);
    ~BulkWorkbook();
    BulkWorkbook(const BulkWorkbook&) = delete;
    BulkWorkbook& operator=(const BulkWorkbook&) = delete;

    //! Index of a style for the cells of SheetRows; equal styles share one index.
    int add_style(const CellStyle& style);
    //! Adds the next sheet and has `fill` write its rows.
    void add_sheet(const std::string& name, const std::function<void(SheetRows&)>& fill);
    //! Writes the workbook out and leaves it under its temporary name until committed.
    WrittenFile close_pending();
    //! Writes the workbook out and puts it at its path; the first failure met, if any.
    std::optional<SaveError> close();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sornela
