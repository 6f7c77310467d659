/*
 * Writes the three workbooks of a join pass and later puts them in place. The sheet fillers walk
 * one join plan, keep the rows whose origin they want, and send pool numbers through a row writer
 * that tracks the column to a wrapper that looks up the text. Each closed workbook waits in the
 * pass result as a pending file until publish commits it. A failure while writing is kept in that
 * result too, and publish throws it only after committing the workbooks finished before it.
 */
#include "restructure/join_sheets.h"

#include "tables/sheet_rules.h"
#include "tables/value.h"

namespace sornela::joining {

namespace {

const char* const kFirstOnlySheet = "Таблица 1";
const char* const kSecondOnlySheet = "Таблица 2";
const char* const kMatchedSheet = "Совпадающие данные";
const char* const kUpdatedSheet = "Обновленная таблица";
const char* const kCombinedSheet = "Объединённая таблица";
const char* const kFirstDuplicatesSheet = "1 таблица Дубликаты";
const char* const kSecondDuplicatesSheet = "2 таблица Дубликаты";
const char* const kExportSheet = "Sheet1";

//! The rows of the sheet being written, with the run's texts by their pool numbers.
class PooledSheet {
  public:
    // Keeps references only, so the workbook and the pool must outlive this object.
    PooledSheet(StreamingWorkbook& book, const TextPool& pool) : book_(book), pool_(pool) {}

    //! The empty text leaves the cell empty (blank when styled).
    void text(std::uint32_t column, std::uint32_t number, int style = -1) {
        book_.write_text(column, pool_.text(number), style);
    }
    void whole(std::uint32_t column, std::int64_t number, int style = -1) {
        book_.write_cell(column, Value(number), style);
    }
    void end_row() { book_.end_row(); }

  private:
    StreamingWorkbook& book_;
    const TextPool& pool_;
};

//! Writes pooled texts from a column on: names, or the cells of one row.
class RowWriter {
  public:
    // One writer serves one row: the column starts at 0 and is never reset, so the next row needs
    // a new writer.
    explicit RowWriter(PooledSheet& rows) : rows_(rows) {}

    RowWriter& texts(const std::vector<std::uint32_t>& numbers, int style = -1) {
        // The column advances for an empty text too, which keeps the later cells under their
        // headers.
        for (const std::uint32_t n : numbers) rows_.text(column_++, n, style);
        return *this;
    }
    // The row must be one the side really has: the join walk passes 0 for a missing side, and that
    // would be read here as the table's first row.
    RowWriter& cells(const JoinSide& side, std::uint32_t row) {
        const std::uint32_t* cells = side.row(row);
        for (std::size_t c = 0; c < side.width; ++c) rows_.text(column_++, cells[c]);
        return *this;
    }
    RowWriter& text(std::uint32_t number, int style = -1) {
        rows_.text(column_++, number, style);
        return *this;
    }
    RowWriter& skip(std::size_t columns) {
        // Moves on without writing cells, for the columns of a side that the join row lacks.
        column_ += static_cast<std::uint32_t>(columns);
        return *this;
    }
    RowWriter& whole(std::int64_t number, int style = -1) {
        rows_.whole(column_++, number, style);
        return *this;
    }
    // Nothing ends the row on destruction, so each chain of calls has to finish with this one.
    void end() { rows_.end_row(); }

  private:
    PooledSheet& rows_;
    std::uint32_t column_ = 0;
};

void fill_first_only(PooledSheet& rows, const PassData& d, const FixedTexts& fixed) {
    RowWriter(rows).texts(d.first_names).text(fixed.join_id).end();
    // Only groups without rows in the second table get here, one sheet row for each row of the
    // first. The identifier goes last, as in the header.
    for_each_join_row(d.plan, [&](Origin origin, std::uint32_t first, std::uint32_t) {
        if (origin == Origin::First)
            RowWriter(rows).cells(d.first, first).text(d.first.ids[first]).end();
    });
}

void fill_second_only(PooledSheet& rows, const PassData& d, const FixedTexts& fixed) {
    // The identifier leads on this sheet, in the header and in the rows alike, while the first
    // table's sheet has it last.
    RowWriter(rows).text(fixed.join_id).texts(d.second_names).end();
    for_each_join_row(d.plan, [&](Origin origin, std::uint32_t, std::uint32_t second) {
        if (origin == Origin::Second)
            RowWriter(rows).text(d.second.ids[second]).cells(d.second, second).end();
    });
}

void fill_matched(PooledSheet& rows, const PassData& d, const FixedTexts& fixed) {
    RowWriter(rows).texts(d.first_side_names).text(fixed.join_id).texts(d.second_side_names).end();
    // A group gives each pairing of its rows: an identifier held by 2 rows of the first table and
    // 3 of the second fills 6 rows here. Both rows of a pair share the identifier, so it is
    // written once, from the first.
    for_each_join_row(d.plan, [&](Origin origin, std::uint32_t first, std::uint32_t second) {
        if (origin == Origin::Both)
            RowWriter(rows)
                .cells(d.first, first)
                .text(d.first.ids[first])
                .cells(d.second, second)
                .end();
    });
}

void fill_combined(PooledSheet& rows, const PassData& d, const FixedTexts& fixed) {
    RowWriter(rows)
        .texts(d.first_side_names)
        .text(fixed.join_id)
        .texts(d.second_side_names)
        .text(fixed.merge)
        .end();
    // Skipped widths come from the names, written ones from the side's width; the two must be
    // equal for the columns to line up. With widths 3 and 2, counted from 0, the identifier is in
    // column 3, the second table in 4 and 5 and the origin mark in 6, whichever side is missing.
    const std::size_t first_width = d.first.names.size(), second_width = d.second.names.size();
    for_each_join_row(d.plan, [&](Origin origin, std::uint32_t first, std::uint32_t second) {
        RowWriter row(rows);
        switch (origin) {
            case Origin::First:
                row.cells(d.first, first)
                    .text(d.first.ids[first])
                    .skip(second_width)
                    .text(fixed.from_first);
                break;
            case Origin::Second:
                row.skip(first_width)
                    .text(d.second.ids[second])
                    .cells(d.second, second)
                    .text(fixed.from_second);
                break;
            case Origin::Both:
                row.cells(d.first, first)
                    .text(d.first.ids[first])
                    .cells(d.second, second)
                    .text(fixed.matched);
                break;
        }
        row.end();
    });
}

// The first table refreshed from the second: in a matched pair a clashing column takes the
// second table's value unless that is empty or one space; rows only the second table has are
// added under the same-named columns. Join order puts those rows last already.
void fill_updated(PooledSheet& rows, const PassData& d, const FixedTexts& fixed, int header_style) {
    RowWriter header(rows);
    header.texts(d.first_names, header_style);
    // These are column positions in the second table; the rows below write their cells in the same
    // order.
    for (const std::size_t s : d.second_only) header.text(d.second_names[s], header_style);
    header.end();
    const std::size_t first_width = d.first.names.size();
    for_each_join_row(d.plan, [&](Origin origin, std::uint32_t first, std::uint32_t second) {
        // A null pointer marks the missing side, because its row number 0 would otherwise pass for
        // a real row.
        const std::uint32_t* first_cells = origin == Origin::Second ? nullptr : d.first.row(first);
        const std::uint32_t* second_cells =
            origin == Origin::First ? nullptr : d.second.row(second);
        for (std::size_t f = 0; f < first_width; ++f) {
            // The same-named column's position in the second table, negative when there is none.
            const std::ptrdiff_t s = d.partner[f];
            std::uint32_t value = first_cells ? first_cells[f] : TextPool::kEmpty;
            if (s >= 0 && second_cells) {
                const std::uint32_t newer = second_cells[s];
                // The tests compare pool numbers, not texts. In a matched pair, "old" against one
                // space stays "old", and against "new" becomes "new". A row only the second table
                // has takes its value as it is, a lone space included.
                if (!first_cells || (newer != TextPool::kEmpty && newer != fixed.one_space))
                    value = newer;
            }
            rows.text(static_cast<std::uint32_t>(f), value);
        }
        // The added columns follow the first table's; a row only the first table has gets no cells
        // there.
        if (second_cells)
            for (std::size_t i = 0; i < d.second_only.size(); ++i)
                rows.text(static_cast<std::uint32_t>(first_width + i),
                          second_cells[d.second_only[i]]);
        rows.end_row();
    });
}

void fill_duplicates(PooledSheet& rows, const JoinSide& side,
                     const std::vector<std::uint32_t>& names,
                     const std::vector<std::uint32_t>& repeated, const FixedTexts& fixed,
                     int header_style, int number_style) {
    // The empty styled cell heads the column of row numbers.
    RowWriter(rows)
        .text(TextPool::kEmpty, header_style)
        .texts(names, header_style)
        .text(fixed.join_id, header_style)
        .end();
    // Position 0 is written as 2 and position 5 as 7, which is the row's place when counted from 1
    // below one header line. The position is widened before the addition, so it cannot wrap.
    for (const std::uint32_t row : repeated)
        RowWriter(rows)
            .whole(std::int64_t{row} + 2, number_style)
            .cells(side, row)
            .text(side.ids[row])
            .end();
}

CellStyle row_number_style() {
    CellStyle style;
    style.bold = true;
    style.border = true;
    return style;
}

}  // namespace

WrittenPass PassWriter::write(const PassData& d, const PassFiles& files) const {
    WrittenPass written;
    // The workbooks are held in this order, and publish commits them in it.
    const std::function<void()> workbooks[] = {
        [&] { write_duplicates(d, files.duplicates, written); },
        [&] { write_join(d, files.join, written); },
        [&] { write_updated(d, files.updated, written); }};
    try {
        for (const auto& write_workbook : workbooks) {
            // A failed close is recorded by hold rather than thrown, so it has to be looked for
            // before the next workbook.
            if (written.stop) break;
            stop_if_cancelled(reporter_);
            write_workbook();
        }
    } catch (const OperationCancelled&) {
        // Only the flag is set: the workbooks already held stay in the result, and stop stays
        // empty.
        written.cancelled = true;
    } catch (const std::exception& failure) {
        written.stop = OperationStop{kGeneralFailure, failure.what()};
    }
    return written;
}

void PassWriter::hold(StreamingWorkbook& book, const std::string& name,
                      WrittenPass& written) const {
    // Closing gives either the pending file, which moves into the result, or the save error.
    WrittenFile file = book.close_pending();
    if (auto* pending = std::get_if<std::unique_ptr<PendingFile>>(&file)) {
        written.workbooks.push_back({std::move(*pending), name});
        return;
    }
    try {
        // Called for the stop it throws, which carries the message for this file; catching it at
        // once lets write return the workbooks held so far.
        stop_on_save_failure(std::get<SaveError>(file), name, folder_.texts());
    } catch (const OperationStop& stop) {
        written.stop = stop;
    }
}

template <class Fill>
void PassWriter::add_sheet(StreamingWorkbook& book, const char* name, Fill&& fill) const {
    // The sheet is not filled when refused; hold meets the failure on closing.
    if (!book.add_sheet(name)) return;
    PooledSheet rows(book, pool_);
    fill(rows);
}

void PassWriter::write_duplicates(const PassData& d, const std::string& name,
                                  WrittenPass& written) const {
    StreamingWorkbook book(folder_.path(name));
    const int header = book.add_style(header_style()), number = book.add_style(row_number_style());
    // Groups and offsets must come from the same table. An identifier that each table holds once
    // is matched, not repeated, and is not listed.
    const auto first_repeated = repeated_rows(d.plan.first_group, d.plan.first_start);
    add_sheet(book, kFirstDuplicatesSheet, [&](PooledSheet& rows) {
        fill_duplicates(rows, d.first, d.first_names, first_repeated, fixed_, header, number);
    });
    const auto second_repeated = repeated_rows(d.plan.second_group, d.plan.second_start);
    add_sheet(book, kSecondDuplicatesSheet, [&](PooledSheet& rows) {
        fill_duplicates(rows, d.second, d.second_names, second_repeated, fixed_, header, number);
    });
    hold(book, name, written);
}

void PassWriter::write_join(const PassData& d, const std::string& name,
                            WrittenPass& written) const {
    StreamingWorkbook book(folder_.path(name));
    add_sheet(book, kFirstOnlySheet, [&](PooledSheet& rows) { fill_first_only(rows, d, fixed_); });
    add_sheet(book, kSecondOnlySheet,
              [&](PooledSheet& rows) { fill_second_only(rows, d, fixed_); });
    add_sheet(book, kMatchedSheet, [&](PooledSheet& rows) { fill_matched(rows, d, fixed_); });
    // The same filler writes the separate updated workbook, so the two agree in content; -1 leaves
    // the header here without a style.
    add_sheet(book, kUpdatedSheet, [&](PooledSheet& rows) { fill_updated(rows, d, fixed_, -1); });
    add_sheet(book, kCombinedSheet, [&](PooledSheet& rows) { fill_combined(rows, d, fixed_); });
    hold(book, name, written);
}

void PassWriter::write_updated(const PassData& d, const std::string& name,
                               WrittenPass& written) const {
    StreamingWorkbook book(folder_.path(name));
    const int header = book.add_style(header_style());
    add_sheet(book, kExportSheet,
              [&](PooledSheet& rows) { fill_updated(rows, d, fixed_, header); });
    hold(book, name, written);
}

//! Puts the workbooks of a pass in place in their order; then the failure that stopped the
//! pass, if any, ends the run.
void publish(Reporter& reporter, WrittenPass& written, const OutputFolder& folder,
             std::size_t& done) {
    for (HeldWorkbook& held : written.workbooks) {
        // A failed commit ends the loop by throwing, so the later workbooks are not committed and
        // the progress does not count this one.
        stop_on_save_failure(held.file->commit(), held.name, folder.texts());
        // The count runs on across calls through the caller's variable. The total is one above the
        // number of workbooks, so committing all 6 gives 6 of 7.
        reporter.progress(++done, kWorkbooks + 1);
    }
    // The cancelled flag is not read here; acting on it is left to the caller.
    if (written.stop) throw *written.stop;
}

PassFiles pass_files(const Pass& pass, OutputFolder& folder, const std::string& first_time,
                     const std::string& later_time) {
    const auto name = [&](const char* pattern, const std::string& time) {
        return folder.fresh_name(fill_in(pattern, "time", time), "xlsx");
    };
    // A braced list is evaluated from left to right, so the folder is asked for the names in this
    // order.
    return {name(pass.duplicates_file, first_time), name(pass.join_file, later_time),
            name(pass.updated_file, later_time)};
}

}  // namespace sornela::joining
