#include "tables/result_workbook.h"

#include <xlsxwriter.h>

#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>

#include "tables/atomic_file.h"

namespace sornela {

namespace {

constexpr std::size_t kMaxCellTextBytes = 32767;  // characters a cell can hold, as UTF-8 bound
constexpr const char* kDateFormat = "dd.mm.yyyy";
constexpr const char* kDateTimeFormat = "dd.mm.yyyy hh:mm:ss";
constexpr const char* kTimeFormat = "hh:mm:ss";


// Sheet names are compared without regard to letter case, Cyrillic included.
std::string name_key(const std::string& name) {
    return QString::fromUtf8(name).toLower().toStdString();
}

// Numbers are stored with at most 16 significant digits: 33.300000000000004 is stored as 33.3.
double sixteen_digits(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
    double rounded = value;
    std::from_chars(buffer, end, rounded);
    return rounded;
}

// Text cut at a character boundary to what a cell holds.
std::string cell_text(const std::string& text) {
    if (text.size() <= kMaxCellTextBytes && text_length(text) <= kMaxCellTextBytes) return text;
    std::size_t end = 0, characters = 0;
    while (end < text.size() && characters < kMaxCellTextBytes) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++characters;
    }
    return text.substr(0, end);
}

enum class NumberFormat { None, Date, DateTime, Time };

NumberFormat number_format_of(const Value& value) {
    if (value.kind() == ValueKind::Time) return NumberFormat::Time;
    if (value.kind() != ValueKind::DateTime) return NumberFormat::None;
    return value.date_time().micros % (86'400'000'000LL) == 0 ? NumberFormat::Date
                                                             : NumberFormat::DateTime;
}

class XlsxFormats {
public:
    XlsxFormats(lxw_workbook* workbook, const std::vector<CellStyle>& styles)
        : workbook_(workbook), styles_(styles) {}

    lxw_format* get(int style, NumberFormat number) {
        if (style < 0 && number == NumberFormat::None) return nullptr;
        const auto key = std::pair{style, number};
        if (auto found = cache_.find(key); found != cache_.end()) return found->second;
        lxw_format* format = workbook_add_format(workbook_);
        if (style >= 0) apply(format, styles_.at(static_cast<std::size_t>(style)));
        if (number == NumberFormat::Date) format_set_num_format(format, kDateFormat);
        if (number == NumberFormat::DateTime) format_set_num_format(format, kDateTimeFormat);
        if (number == NumberFormat::Time) format_set_num_format(format, kTimeFormat);
        cache_[key] = format;
        return format;
    }

private:
    static void apply(lxw_format* format, const CellStyle& style) {
        if (style.bold) format_set_bold(format);
        if (style.font_color) format_set_font_color(format, *style.font_color);
        if (style.fill_color) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, *style.fill_color);
        }
        if (style.border) format_set_border(format, LXW_BORDER_THIN);
        switch (style.horizontal) {
            case CellStyle::Align::Left: format_set_align(format, LXW_ALIGN_LEFT); break;
            case CellStyle::Align::Center: format_set_align(format, LXW_ALIGN_CENTER); break;
            case CellStyle::Align::Right: format_set_align(format, LXW_ALIGN_RIGHT); break;
            case CellStyle::Align::General: break;
        }
        if (style.vertical_center) format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        if (style.wrap) format_set_text_wrap(format);
    }

    lxw_workbook* workbook_;
    const std::vector<CellStyle>& styles_;
    std::map<std::pair<int, NumberFormat>, lxw_format*> cache_;
};

lxw_error write_cell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const ResultCell& cell,
                     XlsxFormats& formats) {
    const Value& v = cell.value;
    lxw_format* format = formats.get(cell.style, number_format_of(v));
    switch (v.kind()) {
        case ValueKind::Missing:
            return cell.style >= 0 ? worksheet_write_blank(sheet, row, column, format) : LXW_NO_ERROR;
        case ValueKind::Text:
            return worksheet_write_string(sheet, row, column, cell_text(v.text()).c_str(), format);
        case ValueKind::Whole:
            return worksheet_write_number(sheet, row, column, static_cast<double>(v.whole()), format);
        case ValueKind::Fractional:
            if (!std::isfinite(v.fractional())) return worksheet_write_blank(sheet, row, column, format);
            return worksheet_write_number(sheet, row, column, sixteen_digits(v.fractional()), format);
        case ValueKind::DateTime: {
            const std::int64_t micros = v.date_time().micros;
            const std::int64_t day_micros = 86'400'000'000LL;
            const std::int64_t days = micros >= 0 ? micros / day_micros : (micros - day_micros + 1) / day_micros;
            const CivilDate date = civil_from_days(days);
            const double seconds_of_day = static_cast<double>(micros - days * day_micros) / 1e6;
            lxw_datetime dt{date.year, date.month, date.day,
                            static_cast<int>(seconds_of_day / 3600),
                            static_cast<int>(std::fmod(seconds_of_day, 3600) / 60),
                            std::fmod(seconds_of_day, 60)};
            return worksheet_write_datetime(sheet, row, column, &dt, format);
        }
        case ValueKind::Time:
            return worksheet_write_number(sheet, row, column,
                                          static_cast<double>(v.time().micros) / 86'400'000'000.0, format);
        case ValueKind::Boolean: return worksheet_write_boolean(sheet, row, column, v.boolean(), format);
    }
    return LXW_NO_ERROR;
}

std::optional<std::string> write_sheet(lxw_workbook* workbook, const ResultSheet& sheet,
                                       XlsxFormats& formats) {
    lxw_worksheet* out = workbook_add_worksheet(workbook, sheet.name().c_str());
    if (out == nullptr) return "cannot add sheet " + sheet.name();
    for (const auto& [column, width] : sheet.column_widths())
        worksheet_set_column(out, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), width, nullptr);
    for (const MergedRange& m : sheet.merged()) {
        worksheet_merge_range(out, m.first_row, static_cast<lxw_col_t>(m.first_column), m.last_row,
                              static_cast<lxw_col_t>(m.last_column), "", nullptr);
    }
    const auto& rows = sheet.rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const lxw_error error = write_cell(out, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                               rows[r][c], formats);
            if (error != LXW_NO_ERROR) return lxw_strerror(error);
        }
    }
    return std::nullopt;
}

}  // namespace

std::size_t text_length(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

void ResultSheet::set(std::uint32_t row, std::uint32_t column, Value value) {
    if (rows_.size() <= row) rows_.resize(row + 1);
    auto& cells = rows_[row];
    if (cells.size() <= column) cells.resize(column + 1);
    cells[column].value = std::move(value);
}

void ResultSheet::set_style(std::uint32_t row, std::uint32_t column, int style) {
    if (rows_.size() <= row) rows_.resize(row + 1);
    auto& cells = rows_[row];
    if (cells.size() <= column) cells.resize(column + 1);
    cells[column].style = style;
}

const ResultCell* ResultSheet::cell(std::uint32_t row, std::uint32_t column) const {
    if (row >= rows_.size() || column >= rows_[row].size()) return nullptr;
    return &rows_[row][column];
}

void ResultSheet::delete_rows(std::uint32_t first, std::uint32_t count) {
    if (first >= rows_.size()) return;
    const auto end = std::min<std::size_t>(rows_.size(), std::size_t{first} + count);
    rows_.erase(rows_.begin() + first, rows_.begin() + static_cast<std::ptrdiff_t>(end));
}

ResultWorkbook::ResultWorkbook() { sheets_.emplace_back(kDefaultSheet); }

ResultSheet& ResultWorkbook::create_sheet(const std::string& name, std::optional<std::size_t> position) {
    if (has_sheet(name)) throw std::invalid_argument("sheet name taken: " + name);
    const std::size_t at = std::min(position.value_or(sheets_.size()), sheets_.size());
    return *sheets_.emplace(sheets_.begin() + static_cast<std::ptrdiff_t>(at), name);
}

ResultSheet* ResultWorkbook::sheet(const std::string& name) {
    for (ResultSheet& s : sheets_)
        if (s.name() == name) return &s;
    return nullptr;
}

bool ResultWorkbook::has_sheet(const std::string& name) const {
    const std::string key = name_key(name);
    return std::any_of(sheets_.begin(), sheets_.end(),
                       [&](const ResultSheet& s) { return name_key(s.name()) == key; });
}

void ResultWorkbook::remove_sheet(const std::string& name) {
    sheets_.erase(std::remove_if(sheets_.begin(), sheets_.end(),
                                 [&](const ResultSheet& s) { return s.name() == name; }),
                  sheets_.end());
}

int ResultWorkbook::add_style(const CellStyle& style) {
    const auto found = std::find(styles_.begin(), styles_.end(), style);
    if (found != styles_.end()) return static_cast<int>(found - styles_.begin());
    styles_.push_back(style);
    return static_cast<int>(styles_.size() - 1);
}

std::optional<SaveError> ResultWorkbook::save(const std::string& path) const {
    return save_atomically(path, [this](const std::string& temporary) -> std::optional<std::string> {
        QTemporaryDir scratch;  // libxlsxwriter's own temporary files
        const std::string scratch_path = scratch.path().toStdString();
        lxw_workbook_options options{};
        options.tmpdir = scratch.isValid() ? const_cast<char*>(scratch_path.c_str()) : nullptr;
        lxw_workbook* workbook = workbook_new_opt(temporary.c_str(), &options);
        if (workbook == nullptr) return "cannot create " + temporary;
        XlsxFormats formats(workbook, styles_);
        std::optional<std::string> failure;
        for (const ResultSheet& sheet : sheets_) {
            failure = write_sheet(workbook, sheet, formats);
            if (failure) break;
        }
        const lxw_error closed = workbook_close(workbook);
        if (failure) return failure;
        if (closed != LXW_NO_ERROR) return std::string(lxw_strerror(closed));
        return std::nullopt;
    });
}

}  // namespace sornela
