#include "tables/xlsx/sheet_cells.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_map>

#include "package/read_failure.h"
#include "package/utf8.h"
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

//! Sheets at least this large are parsed in two halves at once.
constexpr std::size_t kSplitSheetBytes = std::size_t{4} << 20;
//! Bytes of sheet XML per stored cell, a low guess, for reserving room ahead.
constexpr std::size_t kBytesPerCellGuess = 30;

class RestOfSheet;

//! What a parser of the rows after a split point found.
struct RestOfSheetResult {
    ParsedSheet cells;
    std::vector<MergedArea> merges;
    //! The part does not go on with a numbered row at the split point: the split is not used.
    bool misplaced = false;
    std::exception_ptr failure;
    std::size_t cells_before_failure = 0;
};

class SheetParser {
  public:
    SheetParser(std::string_view xml, const SheetContext& context)
        : xml_(xml), reader_(xml), context_(context), cells_(context.shared_strings) {}
    //! A parser of the rows from `position` on, inside the elements `open`.
    SheetParser(std::string_view xml, std::size_t position, std::vector<std::string_view> open,
                const SheetContext& context, const std::atomic<bool>& abandoned)
        : xml_(xml),
          reader_(xml, position, std::move(open)),
          context_(context),
          abandoned_(&abandoned),
          cells_(context.shared_strings) {}
    ~SheetParser();

    //! `release_xml`, when given, is called as soon as the part is read to its end (perhaps twice).
    ParsedSheet parse(const std::function<void()>& release_xml = {});
    RestOfSheetResult parse_rest();
    //! Parses up to the first value after the row `last_row`.
    ParsedSheet parse_rows_to(std::uint32_t last_row);

  private:
    void read_events();
    void read_element();
    void start_rest();
    std::optional<std::size_t> split_point() const;
    void join_rest(const std::function<void()>& release_xml);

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
                add_unescaped_text(row, column, "=" + *text);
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
                add_unescaped_text(row, column, *stored);
            return;
        }
        if (!stored) return;  // no saved value: an empty cell
        if (type == "str") {
            add_text(row, column, unescape_ooxml(*stored));
            return;
        }
        if (trim(*stored).empty()) return;
        if (type == "s") {
            add_shared_string(row, column, trim(*stored));
        } else if (type == "b") {
            const std::string_view text = trim(*stored);
            add(row, column, Value(text == "1" || text == "true" || text == "TRUE"));
        } else if (type == "e") {
            add_unescaped_text(row, column, trim(*stored), StoredKind::Error);
        } else if (type == "d") {
            add(row, column, iso_date_value(trim(*stored)));
        } else {
            add(row, column, number_value(*stored, number_kind, context_.date1904));
        }
    }

    void add_shared_string(std::uint32_t row, std::uint32_t column, std::string_view number) {
        std::size_t index = 0;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), index);
        if (ec != std::errc() || end != number.data() + number.size())
            throw ReadFailure("shared string index out of range");
        if (index >= context_.shared_strings->size()) {
            if (context_.shared_strings_partial) throw SharedStringsShort();
            throw ReadFailure("shared string index out of range");
        }
        if (context_.shared_strings->text(index).empty()) return;
        make_room();
        cells_.add_shared_string(row, column, index);
        stop_past_last_row(row);
    }

    void add_text(std::uint32_t row, std::uint32_t column, std::string_view text,
                  StoredKind kind = StoredKind::Text) {
        if (text.empty() && kind == StoredKind::Text) return;
        make_room();
        cells_.add_text(row, column, text, kind);
        stop_past_last_row(row);
    }

    // A text that spells nothing in escapes (a formula, an error, the value of an inline string
    // cell): only bytes that are not UTF-8 are replaced.
    void add_unescaped_text(std::uint32_t row, std::uint32_t column, std::string_view text,
                            StoredKind kind = StoredKind::Text) {
        if (package::is_valid_utf8(text)) return add_text(row, column, text, kind);
        add_text(row, column, package::valid_utf8(text), kind);
    }

    void add(std::uint32_t row, std::uint32_t column, const Value& value) {
        make_room();
        cells_.add(row, column, value);
        stop_past_last_row(row);
    }

    void make_room() const {
        if (cells_.size() >= kMaxStoredCells) throw ReadFailure("sheet too large");
    }

    // The first value past the rows wanted is kept: it shows that the sheet goes on.
    void stop_past_last_row(std::uint32_t row) const {
        if (last_row_ && row > *last_row_) throw RowsEnough{};
    }

    void finish() {
        cells_.sort_and_drop_repeats();
        cells_.drop_cells_hidden_by(std::move(merges_));
    }

    //! Thrown inside a parser of the rest of a sheet whose result is no longer wanted.
    struct Abandoned {};
    //! Thrown at the first value after the last row wanted.
    struct RowsEnough {};

    std::string_view xml_;
    XmlReader reader_;
    const SheetContext& context_;
    const std::atomic<bool>* abandoned_ = nullptr;
    ParsedSheet cells_;
    std::unordered_map<std::string, MasterFormula> masters_;
    std::vector<MergedArea> merges_;
    std::int64_t row_ = -1;
    std::uint32_t next_column_ = 0;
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

ParsedSheet SheetParser::parse(const std::function<void()>& release_xml) {
    cells_.reserve(std::min(xml_.size() / kBytesPerCellGuess, kMaxStoredCells));
    read_events();
    if (rest_ != nullptr) {
        const bool split_holds =
            reader_.paused_exactly() && reader_.open_elements() == rest_->open_elements();
        reader_.pause_at(std::string_view::npos, 0);
        if (split_holds) {
            join_rest(release_xml);
        } else {
            rest_.reset();
            read_events();
        }
    }
    if (release_xml) release_xml();
    finish();
    return std::move(cells_);
}

// Merged ranges stand after the rows, so only those met before the stop count.
ParsedSheet SheetParser::parse_rows_to(std::uint32_t last_row) {
    last_row_ = last_row;
    try {
        read_events();
    } catch (const RowsEnough&) {
    }
    finish();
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
void SheetParser::join_rest(const std::function<void()>& release_xml) {
    RestOfSheetResult rest = rest_->take();
    rest_.reset();
    if (rest.misplaced) {
        read_events();
        return;
    }
    // The two halves of the cells and the part need not be held at once.
    if (release_xml) release_xml();
    const std::size_t rest_cells = rest.failure ? rest.cells_before_failure : rest.cells.size();
    if (cells_.size() + rest_cells > kMaxStoredCells) throw ReadFailure("sheet too large");
    if (rest.failure) std::rethrow_exception(rest.failure);
    cells_.append(std::move(rest.cells));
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
    return result;
}

}  // namespace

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

ParsedSheet parse_sheet_cells(std::string_view xml, const SheetContext& context) {
    return SheetParser(xml, context).parse();
}

ParsedSheet parse_sheet_part(std::string xml, const SheetContext& context) {
    return SheetParser(xml, context).parse([&xml] { std::string().swap(xml); });
}

ParsedSheet parse_sheet_rows(std::string_view xml, const SheetContext& context,
                             std::uint32_t last_row) {
    return SheetParser(xml, context).parse_rows_to(last_row);
}

}  // namespace sornela::xlsx
