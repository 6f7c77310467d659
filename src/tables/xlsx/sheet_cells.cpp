#include "tables/xlsx/sheet_cells.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>

#include "package/read_failure.h"
#include "package/xml_reader.h"
#include "tables/xlsx/shared_strings.h"
#include "tables/xlsx/styles.h"

namespace sornela::xlsx {

using package::ReadFailure;
using package::XmlReader;

namespace {

constexpr std::int64_t kMillisPerDay = 86'400'000;

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

double parse_double(std::string_view text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw ReadFailure("a number cell holds no number");
    return value;
}

Value number_value(std::string_view raw, NumberKind kind, bool date1904) {
    const std::string_view text = trim(raw);
    if (kind == NumberKind::Plain && text.find_first_of(".eE") == std::string_view::npos) {
        std::int64_t whole = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
        if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) return whole;
    }
    const double number = parse_double(text);
    // No workbook program stores "NaN": such a cell holds no number, as an empty one.
    if (std::isnan(number)) return Value();
    if (kind == NumberKind::TimeOfDay && number >= 0 && number < 1) {
        const std::int64_t millis =
            std::min<std::int64_t>(std::llround(number * kMillisPerDay), kMillisPerDay - 1);
        return TimeOfDay{millis * 1000};
    }
    if (kind != NumberKind::Plain) {
        if (const auto dt = date_time_from_serial(number, date1904)) return *dt;
    }
    return number;
}

// An ISO 8601 date, date-time or time as stored in cells of type "d".
Value iso_date_value(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    const std::string copy(text);
    if (copy.find('-') == std::string::npos) {
        if (std::sscanf(copy.c_str(), "%2d:%2d:%lf", &h, &mi, &s) != 3 || h < 0 || h > 23 ||
            mi < 0 || mi > 59 || !(s >= 0 && s < 60))
            throw ReadFailure("a date cell holds no date");
        return TimeOfDay{TimeOfDay::from_parts(h, mi, 0).micros + std::llround(s * 1000) * 1000};
    }
    const int n = std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf", &y, &mo, &d, &h, &mi, &s);
    if (n < 3 || !is_valid_date(y, mo, d) || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        !(s >= 0 && s < 60))
        throw ReadFailure("a date cell holds no date");
    return DateTime{DateTime::from_parts(y, mo, d, h, mi).micros + std::llround(s * 1000) * 1000};
}

struct FormulaCell {
    std::string text;
    bool shared = false;
    std::string shared_index;
};

struct MasterFormula {
    std::string text;
    std::uint32_t row, column;
};

//! A merged range of a sheet, 0-based and inclusive.
struct MergedArea {
    std::uint32_t first_row, first_column, last_row, last_column;
};

// Only the top-left cell of a merged range holds its value; whatever else the range stores is
// hidden by the merge. One sweep down the rows keeps the ranges that reach the current row by
// their first column (ranges of a sheet do not overlap).
void drop_cells_hidden_by_merges(std::vector<CellEntry>& cells, std::vector<MergedArea> merges) {
    if (merges.empty() || cells.empty()) return;
    std::sort(merges.begin(), merges.end(),
              [](const MergedArea& a, const MergedArea& b) { return a.first_row < b.first_row; });
    std::map<std::uint32_t, MergedArea> reaching;  // by first column
    std::size_t next = 0;
    const auto hidden = [&](const CellEntry& cell) {
        while (next < merges.size() && merges[next].first_row <= cell.row) {
            const MergedArea& m = merges[next++];
            if (m.last_row >= cell.row) reaching[m.first_column] = m;
        }
        for (auto it = reaching.upper_bound(cell.column); it != reaching.begin();) {
            --it;
            if (it->second.last_row < cell.row) {  // ended above this row
                it = reaching.erase(it);
                continue;
            }
            const MergedArea& m = it->second;
            return cell.column <= m.last_column &&
                   !(cell.row == m.first_row && cell.column == m.first_column);
        }
        return false;
    };
    cells.erase(std::remove_if(cells.begin(), cells.end(), hidden), cells.end());
}

//! Sheets at least this large are parsed in two halves at once.
constexpr std::size_t kSplitSheetBytes = std::size_t{4} << 20;
//! Bytes of sheet XML per stored cell, a low guess, for reserving room ahead.
constexpr std::size_t kBytesPerCellGuess = 30;

class RestOfSheet;

//! What a parser of the rows after a split point found.
struct RestOfSheetResult {
    std::vector<CellEntry> cells;
    std::vector<MergedArea> merges;
    bool in_order = true;
    //! The part does not go on with a numbered row at the split point: the split is not used.
    bool misplaced = false;
    std::exception_ptr failure;
    std::size_t cells_before_failure = 0;
};

class SheetParser {
  public:
    SheetParser(std::string_view xml, const SheetContext& context)
        : xml_(xml), reader_(xml), context_(context) {}
    //! A parser of the rows from `position` on, inside the elements `open`.
    SheetParser(std::string_view xml, std::size_t position, std::vector<std::string_view> open,
                const SheetContext& context, const std::atomic<bool>& abandoned)
        : xml_(xml),
          reader_(xml, position, std::move(open)),
          context_(context),
          abandoned_(&abandoned) {}
    ~SheetParser();

    std::vector<CellEntry> parse();
    RestOfSheetResult parse_rest();
    //! Parses up to the first value after the row `last_row`.
    std::vector<CellEntry> parse_rows_to(std::uint32_t last_row);

  private:
    void read_events();
    void read_element();
    void start_rest();
    std::optional<std::size_t> split_point() const;
    void join_rest();

    void start_row() {
        const std::string_view r = reader_.attribute("r");
        if (r.empty()) {
            ++row_;
        } else {
            std::uint32_t number = 0;
            auto [end, ec] = std::from_chars(r.data(), r.data() + r.size(), number);
            if (ec != std::errc() || end != r.data() + r.size() || number < 1 || number > kMaxRows)
                throw ReadFailure("row number out of range");
            row_ = static_cast<std::int64_t>(number) - 1;
        }
        if (row_ >= kMaxRows) throw ReadFailure("row number out of range");
        next_column_ = 0;
        if (abandoned_ != nullptr && abandoned_->load(std::memory_order_relaxed)) throw Abandoned{};
    }

    void read_cell() {
        std::uint32_t row = static_cast<std::uint32_t>(std::max<std::int64_t>(row_, 0));
        std::uint32_t column = next_column_;
        const std::string_view ref = reader_.attribute("r");
        if (!ref.empty() && !parse_cell_reference(ref, row, column))
            throw ReadFailure("cell reference out of range");
        if (column >= kMaxColumns) throw ReadFailure("cell reference out of range");
        if (!ref.empty() || row_ < 0) row_ = row;
        next_column_ = column + 1;
        const std::string type(reader_.attribute("t"));
        const std::string_view style = reader_.attribute("s");
        std::size_t style_index = 0;
        if (!style.empty()) {
            auto [end, ec] =
                std::from_chars(style.data(), style.data() + style.size(), style_index);
            if (ec != std::errc() || end != style.data() + style.size())
                throw ReadFailure("bad cell format index");
        }
        const NumberKind number_kind = context_.formats.kind(style_index);

        std::optional<std::string> stored;
        std::optional<std::string> inline_text;
        std::optional<FormulaCell> formula;
        const std::size_t level = reader_.depth();
        while (true) {
            const XmlReader::Event e = reader_.next();
            if (e == XmlReader::Event::EndElement && reader_.depth() < level) break;
            if (e != XmlReader::Event::StartElement) continue;
            if (reader_.name() == "v") {
                stored = reader_.element_text();
            } else if (reader_.name() == "is") {
                inline_text = read_string_item(reader_);
            } else if (reader_.name() == "f") {
                formula = FormulaCell{};
                formula->shared = reader_.attribute("t") == "shared";
                formula->shared_index = reader_.attribute("si");
                formula->text = reader_.element_text();
            } else {
                reader_.skip_element();
            }
        }
        if (context_.formulas && formula) {
            if (auto text = formula_text(*formula, row, column)) {
                add(row, column, false, Value("=" + *text));
                return;
            }
        }
        add_value(row, column, type, number_kind, stored, inline_text);
    }

    // A range that names no cells of the grid hides nothing.
    void read_merge() {
        const std::string_view ref = reader_.attribute("ref");
        const std::size_t colon = ref.find(':');
        if (colon == std::string_view::npos) return;
        MergedArea m{};
        if (!parse_cell_reference(ref.substr(0, colon), m.first_row, m.first_column) ||
            !parse_cell_reference(ref.substr(colon + 1), m.last_row, m.last_column))
            return;
        if (m.last_row < m.first_row) std::swap(m.first_row, m.last_row);
        if (m.last_column < m.first_column) std::swap(m.first_column, m.last_column);
        merges_.push_back(m);
    }

    std::optional<std::string> formula_text(const FormulaCell& f, std::uint32_t row,
                                            std::uint32_t column) {
        if (!f.shared) return f.text.empty() ? std::nullopt : std::optional(f.text);
        if (!f.text.empty()) {
            masters_[f.shared_index] = MasterFormula{f.text, row, column};
            return f.text;
        }
        const auto master = masters_.find(f.shared_index);
        if (master == masters_.end()) return std::nullopt;
        return shift_formula(master->second.text, std::int64_t{row} - master->second.row,
                             std::int64_t{column} - master->second.column);
    }

    void add_value(std::uint32_t row, std::uint32_t column, const std::string& type,
                   NumberKind number_kind, const std::optional<std::string>& stored,
                   const std::optional<std::string>& inline_text) {
        if (type == "inlineStr") {
            if (inline_text)
                add_text(row, column, *inline_text);
            else if (stored)
                add_text(row, column, *stored);
            return;
        }
        if (!stored) return;  // no saved value: an empty cell
        if (type == "str") {
            add_text(row, column, unescape_ooxml(*stored));
            return;
        }
        if (trim(*stored).empty()) return;
        if (type == "s") {
            const std::string_view text = trim(*stored);
            std::size_t index = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
            if (ec != std::errc() || end != text.data() + text.size())
                throw ReadFailure("shared string index out of range");
            if (index >= context_.shared_strings.size()) {
                if (context_.shared_strings_partial) throw SharedStringsShort();
                throw ReadFailure("shared string index out of range");
            }
            add_text(row, column, context_.shared_strings[index]);
        } else if (type == "b") {
            const std::string_view text = trim(*stored);
            add(row, column, false, Value(text == "1" || text == "true" || text == "TRUE"));
        } else if (type == "e") {
            add(row, column, true, Value(std::string(trim(*stored))));
        } else if (type == "d") {
            add(row, column, false, iso_date_value(trim(*stored)));
        } else {
            add(row, column, false, number_value(*stored, number_kind, context_.date1904));
        }
    }

    void add_text(std::uint32_t row, std::uint32_t column, const std::string& text) {
        if (!text.empty()) add(row, column, false, Value(text));
    }

    void add(std::uint32_t row, std::uint32_t column, bool error, Value value) {
        if (cells_.size() >= kMaxStoredCells) throw ReadFailure("sheet too large");
        if (!cells_.empty()) {
            const CellEntry& last = cells_.back();
            in_order_ = in_order_ && (last.row < row || (last.row == row && last.column < column));
        }
        cells_.push_back(CellEntry{row, column, error, std::move(value)});
        // The first value past the rows wanted is kept: it shows that the sheet goes on.
        if (last_row_ && row > *last_row_) throw RowsEnough{};
    }

    // Cells normally come in order; out-of-order or repeated cells are sorted, the last kept.
    void normalise_order() {
        if (in_order_) return;
        std::stable_sort(cells_.begin(), cells_.end(), [](const CellEntry& a, const CellEntry& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        std::vector<CellEntry> unique;
        unique.reserve(cells_.size());
        for (CellEntry& cell : cells_) {
            if (!unique.empty() && unique.back().row == cell.row &&
                unique.back().column == cell.column)
                unique.back() = std::move(cell);
            else
                unique.push_back(std::move(cell));
        }
        cells_ = std::move(unique);
    }

    //! Thrown inside a parser of the rest of a sheet whose result is no longer wanted.
    struct Abandoned {};
    //! Thrown at the first value after the last row wanted.
    struct RowsEnough {};

    std::string_view xml_;
    XmlReader reader_;
    const SheetContext& context_;
    const std::atomic<bool>* abandoned_ = nullptr;
    std::vector<CellEntry> cells_;
    std::unordered_map<std::string, MasterFormula> masters_;
    std::vector<MergedArea> merges_;
    std::int64_t row_ = -1;
    std::uint32_t next_column_ = 0;
    bool in_order_ = true;
    bool tried_split_ = false;
    std::optional<std::uint32_t> last_row_;
    std::unique_ptr<RestOfSheet> rest_;
};

//! The rows after a split point, parsed on a second thread; abandoned (and waited for) when the
//! result is not taken.
class RestOfSheet {
  public:
    RestOfSheet(std::string_view xml, std::size_t position, std::vector<std::string_view> open,
                const SheetContext& context)
        : open_(open), thread_([this, xml, position, open = std::move(open), &context]() mutable {
              SheetParser parser(xml, position, std::move(open), context, abandoned_);
              result_ = parser.parse_rest();
          }) {}
    RestOfSheet(const RestOfSheet&) = delete;
    RestOfSheet& operator=(const RestOfSheet&) = delete;
    ~RestOfSheet() {
        abandoned_ = true;
        if (thread_.joinable()) thread_.join();
    }

    const std::vector<std::string_view>& open_elements() const { return open_; }
    RestOfSheetResult take() {
        thread_.join();
        return std::move(result_);
    }

  private:
    std::vector<std::string_view> open_;
    std::atomic<bool> abandoned_ = false;
    RestOfSheetResult result_;
    std::thread thread_;
};

SheetParser::~SheetParser() = default;

void SheetParser::read_events() {
    for (auto e = reader_.next(); e != XmlReader::Event::End; e = reader_.next())
        if (e == XmlReader::Event::StartElement) read_element();
}

// worksheet > sheetData > row > c; extensions may reuse these names deeper down.
void SheetParser::read_element() {
    if (reader_.name() == "row" && reader_.depth() == 3) {
        if (!tried_split_) start_rest();
        start_row();
    } else if (reader_.name() == "c" && reader_.depth() == 4) {
        read_cell();
    } else if (reader_.name() == "mergeCell" && reader_.depth() == 3) {
        read_merge();
    }
}

std::vector<CellEntry> SheetParser::parse() {
    cells_.reserve(std::min(xml_.size() / kBytesPerCellGuess, kMaxStoredCells));
    read_events();
    if (rest_ != nullptr) {
        const bool split_holds =
            reader_.paused_exactly() && reader_.open_elements() == rest_->open_elements();
        reader_.pause_at(std::string_view::npos, 0);
        if (split_holds) {
            join_rest();
        } else {
            rest_.reset();
            read_events();
        }
    }
    normalise_order();
    drop_cells_hidden_by_merges(cells_, std::move(merges_));
    return std::move(cells_);
}

// Merged ranges stand after the rows, so only those met before the stop count.
std::vector<CellEntry> SheetParser::parse_rows_to(std::uint32_t last_row) {
    last_row_ = last_row;
    try {
        read_events();
    } catch (const RowsEnough&) {
    }
    normalise_order();
    drop_cells_hidden_by_merges(cells_, std::move(merges_));
    return std::move(cells_);
}

// A large sheet is split at a row start past its middle, found by its text alone; the split
// holds when this parser, reading on, pauses exactly there in the same open elements, and the
// rest begins with a numbered row (the rows after it then read the same from there). Shared
// formulas carry state across rows, so a sheet read for its formulas is not split.
void SheetParser::start_rest() {
    tried_split_ = true;
    if (abandoned_ != nullptr || context_.formulas || last_row_ || xml_.size() < kSplitSheetBytes)
        return;
    const std::optional<std::size_t> split = split_point();
    if (!split) return;
    std::vector<std::string_view> open = reader_.open_elements();
    open.pop_back();  // the row just started
    reader_.pause_at(*split, open.size());
    cells_.reserve(std::min(*split / kBytesPerCellGuess, kMaxStoredCells));
    rest_ = std::make_unique<RestOfSheet>(xml_, *split, std::move(open), context_);
}

std::optional<std::size_t> SheetParser::split_point() const {
    constexpr std::string_view kRowStart = "<row";
    std::size_t at = std::max(reader_.position(), xml_.size() / 2);
    while ((at = xml_.find(kRowStart, at)) != std::string_view::npos) {
        const std::size_t after = at + kRowStart.size();
        if (after < xml_.size() && (xml_[after] == ' ' || xml_[after] == '>')) return at;
        at = after;
    }
    return std::nullopt;
}

// The cells after the split follow these; a failure after the split counts only if reading
// in one go would have met it before exceeding the cell bound.
void SheetParser::join_rest() {
    RestOfSheetResult rest = rest_->take();
    rest_.reset();
    if (rest.misplaced) {
        read_events();
        return;
    }
    const std::size_t rest_cells = rest.failure ? rest.cells_before_failure : rest.cells.size();
    if (cells_.size() + rest_cells > kMaxStoredCells) throw ReadFailure("sheet too large");
    if (rest.failure) std::rethrow_exception(rest.failure);
    if (!cells_.empty() && !rest.cells.empty()) {
        const CellEntry& last = cells_.back();
        const CellEntry& next = rest.cells.front();
        in_order_ = in_order_ &&
                    (last.row < next.row || (last.row == next.row && last.column < next.column));
    }
    in_order_ = in_order_ && rest.in_order;
    cells_.insert(cells_.end(), std::make_move_iterator(rest.cells.begin()),
                  std::make_move_iterator(rest.cells.end()));
    merges_.insert(merges_.end(), rest.merges.begin(), rest.merges.end());
}

RestOfSheetResult SheetParser::parse_rest() {
    RestOfSheetResult result;
    try {
        cells_.reserve(
            std::min((xml_.size() - reader_.position()) / kBytesPerCellGuess, kMaxStoredCells));
        const auto first = reader_.next();
        const bool numbered_row = first == XmlReader::Event::StartElement &&
                                  reader_.name() == "row" && reader_.depth() == 3 &&
                                  !reader_.attribute("r").empty();
        if (!numbered_row) {
            result.misplaced = true;
            return result;
        }
        read_element();
        read_events();
    } catch (...) {
        result.failure = std::current_exception();
        result.cells_before_failure = cells_.size();
    }
    result.cells = std::move(cells_);
    result.merges = std::move(merges_);
    result.in_order = in_order_;
    return result;
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) {
    return is_upper(c) || is_digit(c) || (c >= 'a' && c <= 'z') || c == '_' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

bool parse_column_letters(std::string_view letters, std::uint32_t& column) {
    if (letters.empty() || letters.size() > 3) return false;
    std::uint32_t number = 0;
    for (char c : letters) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!is_upper(c)) return false;
        number = number * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
    }
    if (number > kMaxColumns) return false;
    column = number - 1;
    return true;
}

bool parse_cell_reference(std::string_view reference, std::uint32_t& row, std::uint32_t& column) {
    std::size_t split = 0;
    while (split < reference.size() && !is_digit(reference[split])) ++split;
    std::uint32_t number = 0;
    const std::string_view digits = reference.substr(split);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || number < 1 ||
        number > kMaxRows)
        return false;
    if (!parse_column_letters(reference.substr(0, split), column)) return false;
    row = number - 1;
    return true;
}

std::string column_letters(std::uint32_t column) {
    std::string letters;
    for (std::uint32_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

std::optional<DateTime> date_time_from_serial(double serial, bool date1904) {
    constexpr double kLastSerial = 2958466.0;  // 10000-01-01 in the 1900 system
    if (!std::isfinite(serial) || serial < 0 || serial >= kLastSerial) return std::nullopt;
    // The 1900 system counts a 29 February 1900 that never was: serials before it are a day late,
    // and the serials of that day name no date at all, so such a cell keeps its number.
    if (!date1904 && serial >= 60 && serial < 61) return std::nullopt;
    const std::int64_t epoch_days =
        date1904 ? days_from_civil(1904, 1, 1) : days_from_civil(1899, 12, serial < 60 ? 31 : 30);
    const std::int64_t millis = std::llround(serial * kMillisPerDay);
    return DateTime{(epoch_days * kMillisPerDay + millis) * 1000};
}

std::vector<CellEntry> parse_sheet_cells(std::string_view xml, const SheetContext& context) {
    return SheetParser(xml, context).parse();
}

std::vector<CellEntry> parse_sheet_rows(std::string_view xml, const SheetContext& context,
                                        std::uint32_t last_row) {
    return SheetParser(xml, context).parse_rows_to(last_row);
}

std::string shift_formula(std::string_view formula, std::int64_t rows, std::int64_t columns) {
    std::string out;
    std::size_t i = 0;
    while (i < formula.size()) {
        const char c = formula[i];
        if (c == '"' || c == '\'') {  // string literal or quoted sheet name, copied as is
            const std::size_t end = formula.find(c, i + 1);
            const std::size_t stop = end == std::string_view::npos ? formula.size() : end + 1;
            out.append(formula.substr(i, stop - i));
            i = stop;
            continue;
        }
        if (i > 0 && is_name_char(formula[i - 1])) {
            out += c;
            ++i;
            continue;
        }
        // Try a reference [$]COL[$]ROW at this position.
        std::size_t j = i;
        const bool column_fixed = j < formula.size() && formula[j] == '$';
        if (column_fixed) ++j;
        const std::size_t letters_start = j;
        while (j < formula.size() && is_upper(formula[j])) ++j;
        const std::string_view letters = formula.substr(letters_start, j - letters_start);
        const bool row_fixed = j < formula.size() && formula[j] == '$';
        if (row_fixed) ++j;
        const std::size_t digits_start = j;
        while (j < formula.size() && is_digit(formula[j])) ++j;
        const std::string_view digits = formula.substr(digits_start, j - digits_start);
        std::uint32_t column = 0;
        std::uint32_t row = 0;
        const bool followed_by_name =
            j < formula.size() && (is_name_char(formula[j]) || formula[j] == '(');
        if (letters.empty() || digits.empty() || followed_by_name ||
            !parse_cell_reference(std::string(letters) + std::string(digits), row, column)) {
            out += c;
            ++i;
            continue;
        }
        const std::int64_t new_column = column_fixed ? column : column + columns;
        const std::int64_t new_row = row_fixed ? row : row + rows;
        if (new_column < 0 || new_column >= kMaxColumns || new_row < 0 || new_row >= kMaxRows) {
            out += "#REF!";
        } else {
            if (column_fixed) out += '$';
            out += column_letters(static_cast<std::uint32_t>(new_column));
            if (row_fixed) out += '$';
            out += std::to_string(new_row + 1);
        }
        i = j;
    }
    return out;
}

}  // namespace sornela::xlsx
