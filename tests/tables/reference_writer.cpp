/*
 * Writes a ResultWorkbook to an .xlsx file with libxlsxwriter. The workbook is created in a
 * scratch folder, each sheet receives its column widths, merged ranges and cells in that order,
 * and the closed file is then moved to the requested path. One Formats object serves the whole
 * workbook, so cells that look alike share a format. Errors travel up as text, and an empty
 * optional means success.
 */
#include "reference_writer.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <map>

namespace sornela::testing {

namespace {

// Serves as a byte count for the quick test and as a character count for the cut. A UTF-8
// character takes at least one byte, so a text within this many bytes is also within this many
// characters.
constexpr std::size_t kMaxCellTextBytes = 32767;

enum class NumberFormat { None, Date, DateTime, Time };

// Printing 16 significant digits and reading them back drops noise in the last place:
// 0.30000000000000004 becomes 0.3. If reading back failed, the value would be returned as it came.
// The caller has already turned away infinities and NaN.
double sixteen_digits(double value) {
    char buffer[32];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
    double rounded = value;
    std::from_chars(buffer, end, rounded);
    return rounded;
}

NumberFormat number_format_of(const Value& value) {
    if (value.kind() == ValueKind::Time) return NumberFormat::Time;
    if (value.kind() != ValueKind::DateTime) return NumberFormat::None;
    // The remainder is 0 at midnight before the epoch as well as after it. The choice is made for
    // each value, so one column may mix both formats.
    return value.date_time().micros % (86'400'000'000LL) == 0 ? NumberFormat::Date
                                                              : NumberFormat::DateTime;
}

// Keeps one format for each pair of style index and number format, so a thousand date cells in one
// style add a single format to the workbook. The workbook owns the formats and frees them on
// closing, so the pointers must not be used after that. The style list is held by reference and
// must outlive this object.
class Formats {
  public:
    Formats(lxw_workbook* workbook, const std::vector<CellStyle>& styles)
        : workbook_(workbook), styles_(styles) {}

    lxw_format* get(int style, NumberFormat number) {
        // A negative index means no style. With no number format either, a null pointer leaves the
        // cell with the default look.
        if (style < 0 && number == NumberFormat::None) return nullptr;
        const auto key = std::pair{style, number};
        if (auto found = cache_.find(key); found != cache_.end()) return found->second;
        lxw_format* format = workbook_add_format(workbook_);
        // An index past the end of the list throws here. The number format is set after the style,
        // on the same object.
        if (style >= 0) apply(format, styles_.at(static_cast<std::size_t>(style)));
        if (number == NumberFormat::Date) format_set_num_format(format, "dd.mm.yyyy");
        if (number == NumberFormat::DateTime) format_set_num_format(format, "dd.mm.yyyy hh:mm:ss");
        if (number == NumberFormat::Time) format_set_num_format(format, "hh:mm:ss");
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
        if (style.horizontal == CellStyle::Align::Left) format_set_align(format, LXW_ALIGN_LEFT);
        if (style.horizontal == CellStyle::Align::Center)
            format_set_align(format, LXW_ALIGN_CENTER);
        if (style.horizontal == CellStyle::Align::Right) format_set_align(format, LXW_ALIGN_RIGHT);
        // The library keeps horizontal and vertical alignment apart, so this call does not undo
        // the one above.
        if (style.vertical_center) format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        if (style.wrap) format_set_text_wrap(format);
    }

    lxw_workbook* workbook_;
    const std::vector<CellStyle>& styles_;
    std::map<std::pair<int, NumberFormat>, lxw_format*> cache_;
};

lxw_error write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const std::string& text,
                     lxw_format* format) {
    if (text.size() <= kMaxCellTextBytes)
        return worksheet_write_string(sheet, row, column, text.c_str(), format);
    // Steps over whole characters by skipping continuation bytes, those of the form 10xxxxxx, so
    // the cut never splits one. 20,000 Cyrillic letters take 40,000 bytes and are written in full,
    // while 40,000 letters are cut to 32,767, or 65,534 bytes.
    std::size_t end = 0, characters = 0;
    while (end < text.size() && characters < kMaxCellTextBytes) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++characters;
    }
    return worksheet_write_string(sheet, row, column, text.substr(0, end).c_str(), format);
}

lxw_error write_cell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const Value& v,
                     int style, Formats& formats) {
    lxw_format* format = formats.get(style, number_format_of(v));
    switch (v.kind()) {
        // A missing value still needs a cell when it has a style, or its fill and border would not
        // show.
        case ValueKind::Missing:
            return style >= 0 ? worksheet_write_blank(sheet, row, column, format) : LXW_NO_ERROR;
        case ValueKind::Text:
            return write_text(sheet, row, column, v.text(), format);
        case ValueKind::Whole:
            return worksheet_write_number(sheet, row, column, static_cast<double>(v.whole()),
                                          format);
        case ValueKind::Fractional:
            // A sheet cannot hold NaN or infinity as a number, so these become blank cells.
            if (!std::isfinite(v.fractional()))
                return worksheet_write_blank(sheet, row, column, format);
            return worksheet_write_number(sheet, row, column, sixteen_digits(v.fractional()),
                                          format);
        case ValueKind::DateTime: {
            const std::int64_t micros = v.date_time().micros;
            const std::int64_t day_micros = 86'400'000'000LL;
            // Rounds down to the day before for moments ahead of the epoch, since plain division
            // rounds towards zero. For -1 microsecond the day is -1, and the time left is
            // 23:59:59.999999, not a negative one.
            const std::int64_t days =
                micros >= 0 ? micros / day_micros : (micros - day_micros + 1) / day_micros;
            const CivilDate date = civil_from_days(days);
            const double seconds_of_day = static_cast<double>(micros - days * day_micros) / 1e6;
            // The time is split from the seconds of the day: 45,015.5 gives 12 hours, 30 minutes
            // and 15.5 seconds, with the fraction kept in the seconds.
            lxw_datetime dt{date.year,
                            date.month,
                            date.day,
                            static_cast<int>(seconds_of_day / 3600),
                            static_cast<int>(std::fmod(seconds_of_day, 3600) / 60),
                            std::fmod(seconds_of_day, 60)};
            return worksheet_write_datetime(sheet, row, column, &dt, format);
        }
        case ValueKind::Time:
            // A time is stored as a fraction of a day, so 12:30 becomes about 0.5208.
            return worksheet_write_number(sheet, row, column,
                                          static_cast<double>(v.time().micros) / 86'400'000'000.0,
                                          format);
        case ValueKind::Boolean:
            return worksheet_write_boolean(sheet, row, column, v.boolean(), format);
    }
    return LXW_NO_ERROR;
}

std::optional<std::string> write_sheet(lxw_workbook* workbook, const ResultSheet& sheet,
                                       Formats& formats) {
    lxw_worksheet* out = workbook_add_worksheet(workbook, sheet.name().c_str());
    if (out == nullptr) return "cannot add sheet " + sheet.name();
    for (const auto& [column, width] : sheet.column_widths())
        worksheet_set_column(out, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                             width, nullptr);
    // The range is declared with empty text and no format; its value and style come from the cell
    // loop below.
    for (const MergedRange& m : sheet.merged())
        worksheet_merge_range(out, m.first_row, static_cast<lxw_col_t>(m.first_column), m.last_row,
                              static_cast<lxw_col_t>(m.last_column), "", nullptr);
    const auto& rows = sheet.rows();
    // Rows go out from top to bottom because in constant-memory mode the library flushes a row
    // once a later one begins, and it can no longer be changed.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (const lxw_error error =
                    write_cell(out, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                               rows[r][c].value, rows[r][c].style, formats))
                return lxw_strerror(error);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> write_with_reference(const ResultWorkbook& book,
                                                const std::string& path) {
    QTemporaryDir scratch;
    const std::string scratch_path = scratch.path().toStdString();
    // A merged range touches several rows at once, which constant-memory mode cannot do, so a
    // merge on any sheet switches the whole workbook to the ordinary mode.
    bool merged = false;
    for (const ResultSheet& sheet : book.sheets()) merged = merged || !sheet.merged().empty();
    lxw_workbook_options options{};
    options.constant_memory = merged ? LXW_FALSE : LXW_TRUE;
    // The library receives a bare pointer, so scratch_path has to live until the workbook is
    // closed.
    options.tmpdir = const_cast<char*>(scratch_path.c_str());
    // libxlsxwriter opens its file through the narrow C library, which on Windows cannot name
    // every path (Cyrillic folder names): it writes in the scratch folder, and the finished file
    // is moved to its place by Qt.
    const std::string written = scratch_path + "/reference.xlsx";
    lxw_workbook* workbook = workbook_new_opt(written.c_str(), &options);
    if (workbook == nullptr) return "cannot create " + path;
    Formats formats(workbook, book.styles());
    std::optional<std::string> failure;
    for (const ResultSheet& sheet : book.sheets()) {
        failure = write_sheet(workbook, sheet, formats);
        if (failure) break;
    }
    // Closing also frees the workbook, so it runs after a failed sheet too. The earlier failure is
    // the one reported, as it is the cause.
    const lxw_error closed = workbook_close(workbook);
    if (failure) return failure;
    if (closed != LXW_NO_ERROR) return std::string(lxw_strerror(closed));
    const QString target = QString::fromUtf8(path);
    // Qt's rename does not replace an existing file, so the old one goes first. If it cannot be
    // removed, the rename fails and is reported below.
    QFile::remove(target);
    if (!QFile::rename(QString::fromStdString(written), target)) return "cannot write " + path;
    return std::nullopt;
}

}  // namespace sornela::testing
