/*
 * Turns cell values into the XML parts of an xlsx workbook and packs them into a zip archive. The
 * calling thread builds XML in State's buffer, while shared strings and cell formats collect
 * across the sheets and become parts only in close(). Compression and archive writes run as queued
 * jobs on one thread, so parts enter the archive in the order they were submitted. The expected
 * calls are begin_sheet, optional column widths, cells row by row, end_sheet, and finally close().
 * Bad sheet names and failed jobs don't throw to the caller; the first failure is kept and close()
 * returns it.
 */
#include "tables/xlsx_output.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "package/zip_writer.h"

namespace sornela::xlsx {

namespace {

using package::DeflatedPart;
using package::PartDeflater;
using package::ZipWriter;

// A sheet's XML is held whole and compressed at once up to this size; a larger sheet goes into
// the archive in pieces of kPieceBytes as it is generated.
constexpr std::size_t kWholePartLimit = 32u << 20;
constexpr std::size_t kPieceBytes = 4u << 20;
// Parts waiting for the compressing thread; the generating thread waits beyond this.
constexpr std::size_t kMaxWaitingJobs = 2;
// A column of exactly this width is written without the customWidth mark.
constexpr double kDefaultColumnWidth = 8.43;
constexpr double kMaxColumnWidth = 255;
// Format codes for the three NumberFormat values that need one. In such a code "mm" means months,
// except beside hours or seconds, where it means minutes.
constexpr const char* kDateFormat = "dd.mm.yyyy";
constexpr const char* kDateTimeFormat = "dd.mm.yyyy hh:mm:ss";
constexpr const char* kTimeFormat = "hh:mm:ss";
constexpr std::int64_t kDayMicros = 86'400'000'000LL;

constexpr const char* kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// ---- Text into XML -------------------------------------------------------------------------

void append_number(std::string& out, std::uint64_t number) {
    // A 64-bit number has at most 20 digits, so to_chars cannot run out of room and its error code
    // needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

// Accepts both letter cases, because an escape spelt in lower case would be decoded by a reader
// too.
bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "_xHHHH_" is how a workbook spells a character XML cannot hold; a text that holds those seven
// characters literally has its "_" spelt so too, to come back unchanged.
bool starts_escape(std::string_view text, std::size_t at) {
    // The length test comes first so that the indexing after it stays inside the text. The
    // subtraction is unsigned, so at must not be greater than text.size().
    return text.size() - at >= 7 && text[at + 1] == 'x' && is_hex(text[at + 2]) &&
           is_hex(text[at + 3]) && is_hex(text[at + 4]) && is_hex(text[at + 5]) &&
           text[at + 6] == '_';
}

// Writes the low 16 bits of code as four upper-case hex digits: 0x01 becomes _x0001_, and "_"
// (0x5F) becomes _x005F_.
void append_character_escape(std::string& out, unsigned code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char escape[] = {'_',
                           'x',
                           kHex[(code >> 12) & 0xF],
                           kHex[(code >> 8) & 0xF],
                           kHex[(code >> 4) & 0xF],
                           kHex[code & 0xF],
                           '_'};
    out.append(escape, sizeof escape);
}

//! Text as element content: markup characters as entities, control characters (NUL included)
//! as `_xHHHH_`, a literal `_xHHHH_` kept by escaping its "_".
void append_text(std::string& out, std::string_view text) {
    // Start of the run of bytes not yet copied. Plain bytes are appended in runs, not singly: for
    // "a<b" the "a" is flushed at index 1, the entity follows, plain moves to 2, and the final
    // flush copies "b".
    std::size_t plain = 0;
    const auto flush = [&](std::size_t at) { out.append(text.data() + plain, at - plain); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up could compare as negative, fall
        // below 0x20 and be escaped as control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        const char* entity = nullptr;
        if (c == '&') entity = "&amp;";
        if (c == '<') entity = "&lt;";
        if (c == '>') entity = "&gt;";
        // Tab and newline stay as they are. A carriage return is escaped to _x000D_, since an XML
        // parser would turn a raw one into a newline.
        const bool control = c < 0x20 && c != '\t' && c != '\n';
        const bool literal_escape = c == '_' && starts_escape(text, i);
        if (!entity && !control && !literal_escape) continue;
        flush(i);
        plain = i + 1;
        if (entity) out += entity;
        if (control) append_character_escape(out, c);
        // Replacing the "_" alone is enough: the literal text _x0041_ becomes _x005F_x0041_, which
        // reads back as "_" followed by the untouched "x0041_".
        if (literal_escape) append_character_escape(out, '_');
    }
    // Copies the tail after the last escape, or the whole text when nothing needed escaping.
    flush(text.size());
}

//! Text as an attribute value in double quotes.
void append_attribute(std::string& out, std::string_view text) {
    // Apostrophes pass through, which is valid only because the callers put the value in double
    // quotes.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
}

// Whitespace at either end of a text may be dropped by a reader unless the element says to
// preserve it. Whitespace inside the text does not count here.
bool needs_space_preserved(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return !text.empty() && (space(text.front()) || space(text.back()));
}

// ---- Cell values -----------------------------------------------------------------------------

void append_column_letters(std::string& out, std::uint32_t column) {
    // Four letters reach far past XFD, the last column of the format, which needs three.
    char letters[4];
    int count = 0;
    // Bijective base 26, with no zero digit, hence the n - 1 in both places. The letters come out
    // last first and are then emitted backwards: column 27 gives n = 28, so "B", then n = 1, so
    // "A", which reads "AB".
    for (std::uint32_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters[count++] = static_cast<char>('A' + (n - 1) % 26);
    while (count > 0) out += letters[--count];
}

// Takes a zero-based row and column and writes the one-based form: row 9, column 3 becomes D10.
// The row is widened before the addition so that the largest 32-bit value cannot wrap to 0.
void append_reference(std::string& out, std::uint32_t row, std::uint32_t column) {
    append_column_letters(out, column);
    append_number(out, std::uint64_t{row} + 1);
}

//! The shortest decimal that reads back as the same double; callers keep it finite.
void append_double(std::string& out, double value) {
    // The shortest form of a double takes at most 24 characters, sign and exponent included.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void append_whole(std::string& out, std::int64_t value) {
    // Beyond 16 digits a whole number is stored as the double a spreadsheet holds of it.
    if (value >= 10'000'000'000'000'000LL || value <= -10'000'000'000'000'000LL)
        return append_double(out, static_cast<double>(value));
    // The values that reach this point have at most 16 digits and a sign, so the buffer is large
    // enough.
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The spreadsheet serial of a date and time: days counted as spreadsheet programs count them
// (1900 taken as a leap year), the time of day as a fraction.
double serial_of(const DateTime& value) {
    const std::int64_t micros = value.micros;
    // Rounds down for negative values too, where plain division would round towards zero: -1
    // microsecond gives day -1, not day 0, and so the time of day computed below is never
    // negative.
    const std::int64_t days =
        micros >= 0 ? micros / kDayMicros : (micros - kDayMicros + 1) / kDayMicros;
    const CivilDate date = civil_from_days(days);
    const double seconds_of_day = static_cast<double>(micros - days * kDayMicros) / 1e6;
    const int hour = static_cast<int>(seconds_of_day / 3600);
    const int minute = static_cast<int>(std::fmod(seconds_of_day, 3600) / 60);
    const double second = std::fmod(seconds_of_day, 60);
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // The day before 1 January 1900 is serial 0, so the time of day is all that remains.
    if (date.year == 1899 && date.month == 12 && date.day == 31) return fraction;
    static constexpr int kMonthDays[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int range = date.year - 1900;
    const int leap = date.year % 4 == 0 && (date.year % 100 > 0 || date.year % 400 == 0) ? 1 : 0;
    int serial = 0;
    // Entry 0 of the table is 0, so the sum covers the months before this one: for March it adds 0
    // + 31 + 28.
    for (int m = 0; m < date.month; ++m) serial += kMonthDays[m];
    if (date.month > 2) serial += leap;
    // range / 4 - range / 100 + (range + 300) / 400 counts leap days up to and including this
    // year. The final - leap takes this year's back out, and the line above adds it only after
    // February. For 1 January 2000: 1 + 36500 + 25 - 1 + 1 - 1 = 36525, which the next step raises
    // to 36526.
    serial += date.day + range * 365 + range / 4 - range / 100 + (range + 300) / 400 - leap;
    // 28 February 1900 keeps serial 59, while 1 March 1900 moves from 60 to 61, leaving 60 for the
    // day that never existed.
    if (serial > 59) ++serial;  // the day 29 February 1900 that spreadsheet programs count
    return serial + fraction;
}

// Serves as part of the key in CellFormats. None needs no number format element, while the other
// three get an id from 164 up when the styles part is built.
enum class NumberFormat { None, Date, DateTime, Time };

NumberFormat number_format_of(const Value& value) {
    if (value.kind() == ValueKind::Time) return NumberFormat::Time;
    if (value.kind() != ValueKind::DateTime) return NumberFormat::None;
    // A date and time at exactly midnight is shown as a bare date, so in a column of timestamps
    // that one cell appears without its time. The remainder is 0 for whole days before the epoch
    // as well.
    return value.date_time().micros % kDayMicros == 0 ? NumberFormat::Date : NumberFormat::DateTime;
}

// ---- Shared strings --------------------------------------------------------------------------

//! The texts of a workbook, each once, in the order of first use.
class SharedStrings {
  public:
    // Returns the position of the text in the shared table, adding it on first use. Repeated texts
    // raise uses_ but not the table size: "a", "b", "a" returns 0, 1, 0, with three uses of two
    // texts.
    std::uint32_t index(std::string_view text) {
        ++uses_;
        if (auto found = indexes_.find(text); found != indexes_.end()) return found->second;
        const auto index = static_cast<std::uint32_t>(texts_.size());
        texts_.emplace_back(text);
        // The key must view the stored copy, not the argument, whose characters may be gone after
        // the call.
        indexes_.emplace(texts_.back(), index);
        return index;
    }

    // The position in this list is the number that cells refer to, so the texts must be written in
    // the order of texts_.
    std::string part() const {
        std::string xml = kXmlDeclaration;
        xml += "<sst xmlns=\"";
        xml += kMainNamespace;
        xml += "\" count=\"";
        append_number(xml, uses_);
        xml += "\" uniqueCount=\"";
        append_number(xml, texts_.size());
        xml += "\">";
        for (const std::string& text : texts_) {
            xml += needs_space_preserved(text) ? "<si><t xml:space=\"preserve\">" : "<si><t>";
            append_text(xml, text);
            xml += "</t></si>";
        }
        xml += "</sst>";
        return xml;
    }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    // Appending to a deque leaves its existing elements where they are. A vector would move the
    // strings as it grows, and views of short strings stored inside the objects would dangle.
    // Nothing may be erased from it either, as that would shift the numbers already written into
    // cells.
    std::deque<std::string> texts_;  // stable, so the index can view them
    std::unordered_map<std::string_view, std::uint32_t, Hash, std::equal_to<>> indexes_;
    std::uint64_t uses_ = 0;
};

// ---- Styles ----------------------------------------------------------------------------------

//! The cell formats a workbook uses: one per style and number format, in the order of first
//! use after the default format 0.
class CellFormats {
  public:
    explicit CellFormats(const std::vector<CellStyle>& styles) : styles_(styles) {}

    // Returns the number a cell puts in its s attribute. The first combination stored gets 1,
    // because the size is read after the push and 0 belongs to the default format. Numbers already
    // handed out are in generated XML, so used_ may only grow at its end.
    std::uint32_t index(int style, NumberFormat number) {
        if (style < 0 && number == NumberFormat::None) return 0;
        const auto key = std::pair{style, number};
        if (auto found = indexes_.find(key); found != indexes_.end()) return found->second;
        used_.push_back(key);
        const auto index = static_cast<std::uint32_t>(used_.size());
        indexes_.emplace(key, index);
        return index;
    }

    std::string part() const;

  private:
    struct Font {
        bool bold;
        std::optional<std::uint32_t> color;
        bool operator==(const Font&) const = default;
    };

    // Finds an equal item or appends it, and returns its position either way. The search is
    // linear, which suits lists as short as those of distinct fonts, fills and formats.
    static std::uint32_t position(auto& list, const auto& item) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == item) return static_cast<std::uint32_t>(i);
        list.push_back(item);
        return static_cast<std::uint32_t>(list.size() - 1);
    }
    static void append_rgb(std::string& out, std::uint32_t rgb) {
        char digits[9];
        // FF is the alpha byte, fully opaque, and the mask keeps the colour to six digits:
        // 0xFF0000 becomes FFFF0000. Eight digits and the terminator fill the buffer exactly.
        std::snprintf(digits, sizeof digits, "FF%06X", rgb & 0xFFFFFF);
        out += digits;
    }
    static void append_font(std::string& out, const Font& font);
    static void append_fill(std::string& out, std::optional<std::uint32_t> color);
    static void append_alignment(std::string& out, const CellStyle& style);

    // A reference, not a copy: the caller's vector has to stay alive until part() has run, which
    // is when the styles are read.
    const std::vector<CellStyle>& styles_;
    std::map<std::pair<int, NumberFormat>, std::uint32_t> indexes_;
    std::vector<std::pair<int, NumberFormat>> used_;
};

void CellFormats::append_font(std::string& out, const Font& font) {
    out += "<font>";
    if (font.bold) out += "<b/>";
    out += "<sz val=\"11\"/>";
    if (font.color) {
        out += "<color rgb=\"";
        append_rgb(out, *font.color);
        out += "\"/>";
    } else {
        out += "<color theme=\"1\"/>";
    }
    out += "<name val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font>";
}

void CellFormats::append_fill(std::string& out, std::optional<std::uint32_t> color) {
    // The two leading entries of the fills list have no colour; part() writes those itself.
    if (!color) return;
    out += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"";
    append_rgb(out, *color);
    out += "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
}

void CellFormats::append_alignment(std::string& out, const CellStyle& style) {
    // Indexed by the numeric value of CellStyle::Align, so the entries must follow the order of
    // that enum.
    static constexpr const char* kHorizontal[] = {"", "left", "center", "right"};
    out += "<alignment";
    if (style.horizontal != CellStyle::Align::General) {
        out += " horizontal=\"";
        out += kHorizontal[static_cast<int>(style.horizontal)];
        out += '"';
    }
    if (style.vertical_center) out += " vertical=\"center\"";
    if (style.wrap) out += " wrapText=\"1\"";
    out += "/>";
}

// Walks the used combinations once, building the cell formats in xfs while gathering the distinct
// fonts, fills, borders and number formats they point to. The style sheet lists those before the
// cell formats, which is why xfs is kept apart and appended late.
std::string CellFormats::part() const {
    // Starts with the default font, so a style that is neither bold nor coloured resolves to font
    // 0.
    std::vector<Font> fonts{{false, std::nullopt}};
    // Positions 0 and 1 are the fills "none" and "gray125" that spreadsheet programs reserve, so
    // the first coloured fill gets id 2.
    std::vector<std::optional<std::uint32_t>> fills{std::nullopt, std::nullopt};
    // Works as a set of at most two entries, no border and thin border, so border ids are 0 or 1.
    std::vector<bool> borders{false};
    std::string xfs = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    std::vector<NumberFormat> custom_formats;
    for (const auto& [style_index, number] : used_) {
        // A negative index means no style of its own, so the defaults apply. An index past the end
        // makes at() throw, and that happens here, in close(), not when the cell is written.
        const CellStyle style =
            style_index >= 0 ? styles_.at(static_cast<std::size_t>(style_index)) : CellStyle{};
        std::uint32_t format_id = 0;
        // Ids follow first use: if times appear before dates, the time format gets 164 and the
        // date format 165. The numFmts loop below derives the same ids from the same list, so both
        // must change together.
        if (number != NumberFormat::None) format_id = 164 + position(custom_formats, number);
        const std::uint32_t font = position(fonts, Font{style.bold, style.font_color});
        // A style without a colour skips the search, which leaves fill 0 for it.
        const std::uint32_t fill = style.fill_color ? position(fills, style.fill_color) : 0;
        const std::uint32_t border = style.border ? position(borders, true) : 0;
        const bool aligned =
            style.horizontal != CellStyle::Align::General || style.vertical_center || style.wrap;
        xfs += "<xf numFmtId=\"";
        append_number(xfs, format_id);
        xfs += "\" fontId=\"";
        append_number(xfs, font);
        xfs += "\" fillId=\"";
        append_number(xfs, fill);
        xfs += "\" borderId=\"";
        append_number(xfs, border);
        xfs += "\" xfId=\"0\"";
        // The apply flags tell a reader to take the setting from this cell format, not from the
        // base style that xfId 0 names.
        if (format_id != 0) xfs += " applyNumberFormat=\"1\"";
        if (font != 0) xfs += " applyFont=\"1\"";
        if (fill != 0) xfs += " applyFill=\"1\"";
        if (border != 0) xfs += " applyBorder=\"1\"";
        if (!aligned) {
            xfs += "/>";
            continue;
        }
        xfs += " applyAlignment=\"1\">";
        append_alignment(xfs, style);
        xfs += "</xf>";
    }

    std::string xml = kXmlDeclaration;
    xml += "<styleSheet xmlns=\"";
    xml += kMainNamespace;
    xml += "\">";
    // With no dates or times in the workbook the whole numFmts element is left out.
    if (!custom_formats.empty()) {
        xml += "<numFmts count=\"";
        append_number(xml, custom_formats.size());
        xml += "\">";
        for (std::size_t i = 0; i < custom_formats.size(); ++i) {
            xml += "<numFmt numFmtId=\"";
            append_number(xml, 164 + i);
            xml += "\" formatCode=\"";
            xml += custom_formats[i] == NumberFormat::Date       ? kDateFormat
                   : custom_formats[i] == NumberFormat::DateTime ? kDateTimeFormat
                                                                 : kTimeFormat;
            xml += "\"/>";
        }
        xml += "</numFmts>";
    }
    xml += "<fonts count=\"";
    append_number(xml, fonts.size());
    xml += "\">";
    for (const Font& font : fonts) append_font(xml, font);
    xml += "</fonts><fills count=\"";
    append_number(xml, fills.size());
    xml +=
        "\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill>";
    // Starts at 2 because the two reserved fills have just been written literally.
    for (std::size_t i = 2; i < fills.size(); ++i) append_fill(xml, fills[i]);
    xml += "</fills><borders count=\"";
    append_number(xml, borders.size());
    xml += "\"><border><left/><right/><top/><bottom/><diagonal/></border>";
    if (borders.size() > 1) {
        xml += "<border>";
        for (const char* side : {"left", "right", "top", "bottom"}) {
            xml += '<';
            xml += side;
            xml += " style=\"thin\"><color auto=\"1\"/></";
            xml += side;
            xml += '>';
        }
        xml += "<diagonal/></border>";
    }
    xml +=
        "</borders><cellStyleXfs count=\"1\">"
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"";
    // One more than used_ holds, for the default format at the head of xfs.
    append_number(xml, used_.size() + 1);
    xml += "\">";
    xml += xfs;
    xml +=
        "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
        "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\" "
        "defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>"
        "</styleSheet>";
    return xml;
}

// ---- The compressing thread ------------------------------------------------------------------

//! Runs jobs one after another, in order, on a thread of its own.
class JobThread {
  public:
    // The thread starts running at once, so the other members have to exist by then. They do,
    // because thread_ is declared last.
    JobThread() : thread_([this] { run(); }) {}
    ~JobThread() {
        {
            // The flag is set under the lock, so the worker cannot test its wait condition and go
            // to sleep between the change and the notification.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    //! Queues a job; waits while too many are queued.
    void submit(std::function<void()> job) {
        std::unique_lock lock(mutex_);
        // Bounds memory: beside the job being run, at most two more sit in the queue with the XML
        // they carry, and a caller that generates faster waits here.
        changed_.wait(lock, [&] { return jobs_.size() < kMaxWaitingJobs; });
        jobs_.push_back(std::move(job));
        changed_.notify_all();
    }

    //! Waits until every queued job has run; the first failure of one, if any.
    std::optional<std::string> drain() {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough, since a job leaves the queue before it runs; busy_ covers
        // that time.
        changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
        // The failure is copied and kept, so a later drain would report it again.
        return failure_;
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // Tests the queue, not stopping_, so that jobs still queued at destruction run before
            // the thread ends.
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            // Wakes a submit waiting for room. Submitters, drain and the worker share one
            // condition variable with different conditions, hence notify_all throughout.
            changed_.notify_all();
            // The job runs without the lock, so the generating thread can go on queuing meanwhile.
            lock.unlock();
            std::optional<std::string> failure = run_one(job);
            lock.lock();
            // Keeps the first failure. The jobs queued after a failed one still run.
            if (failure && !failure_) failure_ = std::move(failure);
            busy_ = false;
            changed_.notify_all();
        }
    }

    // A job that cannot finish (memory ran out) fails the workbook, not the program.
    static std::optional<std::string> run_one(const std::function<void()>& job) {
        try {
            job();
            return std::nullopt;
        } catch (const std::exception& failure) {
            return std::string("cannot compress the workbook: ") + failure.what();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    std::optional<std::string> failure_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// Sheets are numbered from 1. This name is used for the archive entry and in the content types,
// and workbook_relationships spells the same file relative to xl/, so the three must agree.
std::string sheet_part_name(std::size_t number) {
    return "xl/worksheets/sheet" + std::to_string(number) + ".xml";
}

// Sheet names are compared without regard to case, so "Data" and "DATA" give the same key and
// cannot both be used.
std::string name_key(const std::string& name) {
    return QString::fromUtf8(name).toLower().toStdString();
}

}  // namespace

// Returns the reason a name is refused, or nothing if it passes. Whether the name is already taken
// is checked in begin_sheet, which knows the others.
std::optional<std::string> sheet_name_problem(const std::string& name) {
    const QString text = QString::fromUtf8(name);
    if (text.isEmpty()) return "a sheet name is empty";
    // Counts Unicode code points, not UTF-8 bytes, so a 20-letter Cyrillic name of 40 bytes
    // passes.
    if (static_cast<std::size_t>(text.toUcs4().size()) > kMaxSheetNameCharacters)
        return "the sheet name " + name + " is longer than 31 characters";
    for (QChar c : text)
        if (QStringLiteral("[]:*?/\\").contains(c))
            return "the sheet name " + name + " holds a character a workbook refuses";
    if (text.startsWith(QLatin1Char('\'')) || text.endsWith(QLatin1Char('\'')))
        return "the sheet name " + name + " begins or ends with an apostrophe";
    return std::nullopt;
}

// ---- The package -----------------------------------------------------------------------------

struct PackageWriter::State {
    State(const std::string& path, const std::vector<CellStyle>& styles)
        : zip(path), formats(styles) {}

    // Everything the compressing thread touches: the archive and the part being streamed.
    ZipWriter zip;
    std::unique_ptr<PartDeflater> deflater;

    CellFormats formats;
    SharedStrings strings;
    // Grows together with sheet_keys, one entry per accepted sheet. Its size doubles as the number
    // of the current sheet.
    std::vector<std::string> sheet_names;
    std::vector<std::string> sheet_keys;
    // The first failure seen by the calling thread. A job's failure stays in JobThread until
    // close() fetches it.
    std::optional<std::string> failure;

    // The sheet being written.
    bool in_sheet = false;
    // The header is put off until the first cell or the end of the sheet, which leaves time for
    // set_column_width.
    bool header_written = false;
    std::map<std::uint32_t, double> widths;
    // Zero-based row and column of the last cell, in that order.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> extent;
    bool streamed = false;  // its first pieces already went into the archive
    std::string xml;
    // Wider than a row number, so that -1 for "no row open" cannot collide with a real row.
    std::int64_t open_row = -1;
    std::uint32_t last_column = 0;  // of the open row, plus one (0: none written yet)

    JobThread jobs;  // last, so it ends before what its jobs use

    void fail(std::string why) {
        // Later failures are often consequences of the first, so the first is the one kept.
        if (!failure) failure = std::move(why);
    }
    void write_header();
    void open_row_of(std::uint32_t row);
    void begin_cell(std::uint32_t row, std::uint32_t column, std::uint32_t format);
    void send_piece_if_large();
    void send_piece(bool last);
};

// Makes row the open one, closing its predecessor. Nothing sorts the rows, so the caller must
// write them in ascending order; going back to an earlier row would open a second element with the
// same number.
void PackageWriter::State::open_row_of(std::uint32_t row) {
    if (!header_written) write_header();
    if (open_row == row) return;
    if (open_row >= 0) xml += "</row>";
    xml += "<row r=\"";
    append_number(xml, std::uint64_t{row} + 1);
    xml += "\">";
    open_row = row;
}

// Leaves the cell's start tag open, so the caller has to go on with attributes, a value or a
// self-closing end. Format 0 is what a reader assumes, so it is not written.
void PackageWriter::State::begin_cell(std::uint32_t row, std::uint32_t column,
                                      std::uint32_t format) {
    open_row_of(row);
    xml += "<c r=\"";
    append_reference(xml, row, column);
    xml += '"';
    if (format != 0) {
        xml += " s=\"";
        append_number(xml, format);
        xml += '"';
    }
}

// Until a sheet reaches the whole-part limit it stays in memory. After that first large piece it
// goes out every 4 MiB: a sheet of 38 MiB leaves as pieces of about 32, 4 and 2 MiB.
void PackageWriter::State::send_piece_if_large() {
    if (!streamed && xml.size() < kWholePartLimit) return;
    if (xml.size() >= kPieceBytes) send_piece(false);
}

void PackageWriter::State::send_piece(bool last) {
    if (!streamed) {
        streamed = true;
        // The name is made here and copied into the job, because the calling thread may add to
        // sheet_names while the job runs.
        const std::string name = sheet_part_name(sheet_names.size());
        jobs.submit([this, name] {
            deflater = std::make_unique<PartDeflater>();
            zip.begin(name);
        });
    }
    // Pieces must reach the deflater in order, which the single queue guarantees. All jobs of one
    // sheet are queued before the next sheet begins, so no other part lands between begin and end.
    jobs.submit([this, piece = std::move(xml), last] {
        if (!deflater) return;  // its start failed, and so did the workbook
        std::string deflated;
        deflater->add(piece, deflated);
        if (last) deflater->finish(deflated);
        zip.append(deflated);
        // The checksum and size are read after finish, when the whole sheet has passed through the
        // deflater.
        if (last) zip.end(deflater->crc(), deflater->size());
    });
    // A moved-from string has no promised content, so a new one takes its place. The extra 64 KiB
    // lets the cell that crosses the piece limit fit without a reallocation; text cells stay
    // short, as they hold just an index.
    xml = std::string();
    xml.reserve(kPieceBytes + (64 << 10));
}

PackageWriter::PackageWriter(const std::string& path, const std::vector<CellStyle>& styles)
    : state_(std::make_unique<State>(path, styles)) {
    // A failure to open the archive is not thrown; it is noted here and reported by close().
    if (state_->zip.failure()) state_->fail(*state_->zip.failure());
}

// Defined here because unique_ptr needs the complete State to destroy it.
PackageWriter::~PackageWriter() = default;

// Returns false for a refused name. No sheet is open then, so the cells that follow are ignored
// until the next accepted sheet, and close() will report the failure.
bool PackageWriter::begin_sheet(const std::string& name,
                                const std::map<std::uint32_t, double>& widths,
                                std::optional<std::pair<std::uint32_t, std::uint32_t>> extent) {
    State& s = *state_;
    // A sheet left open is ended without merged ranges.
    if (s.in_sheet) end_sheet();
    if (auto problem = sheet_name_problem(name)) {
        s.fail(*problem);
        return false;
    }
    const std::string key = name_key(name);
    // Checked before either list grows, so that names and keys stay in step.
    if (std::find(s.sheet_keys.begin(), s.sheet_keys.end(), key) != s.sheet_keys.end()) {
        s.fail("the sheet name " + name + " is taken");
        return false;
    }
    s.sheet_names.push_back(name);
    s.sheet_keys.push_back(key);
    s.in_sheet = true;
    s.header_written = false;
    s.streamed = false;
    s.open_row = -1;
    s.widths = widths;
    s.extent = extent;
    return true;
}

// Overrides a width passed to begin_sheet. Once the header is written the cols element is fixed,
// and the call has no effect.
void PackageWriter::set_column_width(std::uint32_t column, double width) {
    if (state_->in_sheet && !state_->header_written) state_->widths[column] = width;
}

void PackageWriter::State::write_header() {
    header_written = true;
    xml.clear();
    // Room for the whole part at once: growing by doubling would hold two copies for a moment.
    xml.reserve(kWholePartLimit + kPieceBytes);
    xml += kXmlDeclaration;
    xml += "<worksheet xmlns=\"";
    xml += kMainNamespace;
    xml += "\" xmlns:r=\"";
    xml += kRelationshipsNamespace;
    xml += "\">";
    if (extent) {
        xml += "<dimension ref=\"A1";
        // A single cell is written as plain A1; an extent of row 9 and column 3 gives A1:D10.
        if (extent->first > 0 || extent->second > 0) {
            xml += ':';
            append_reference(xml, extent->first, extent->second);
        }
        xml += "\"/>";
    }
    // Selects the first sheet's tab. The test holds because a sheet's header is written before
    // another name is added, at the latest by end_sheet.
    xml += sheet_names.size() == 1
               ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
               : "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>";
    xml += "<sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!widths.empty()) {
        xml += "<cols>";
        // The map iterates in ascending column order, the order the cols element requires.
        for (const auto& [column, width] : widths) {
            // Stored widths carry 5 pixels of padding at 7 pixels a character, in 1/256ths.
            const double shown = std::clamp(width, 0.0, kMaxColumnWidth);
            // Width 10 gives 70 + 5 = 75 pixels, and 75 / 7 cut down to 1/256ths is 10.7109375.
            // Below 1 the padding grows with the width, 12 pixels a character: 0.5 gives 6 pixels
            // and 0.85546875. At exactly 1 both formulas give 12 pixels, so there is no jump.
            const double stored =
                shown <= 0  ? 0
                : shown < 1 ? std::floor(std::floor(shown * 12 + 0.5) / 7.0 * 256.0) / 256.0
                            : std::floor((std::floor(shown * 7 + 0.5) + 5) / 7.0 * 256.0) / 256.0;
            xml += "<col min=\"";
            append_number(xml, std::uint64_t{column} + 1);
            xml += "\" max=\"";
            append_number(xml, std::uint64_t{column} + 1);
            xml += "\" width=\"";
            append_double(xml, stored);
            xml += width != kDefaultColumnWidth ? "\" customWidth=\"1\"/>" : "\"/>";
        }
        xml += "</cols>";
    }
    xml += "<sheetData>";
}

// Writes one cell in the form its kind needs, and does nothing when no sheet is open. Cells within
// a row keep the order of the calls.
void PackageWriter::write_cell(std::uint32_t row, std::uint32_t column, const Value& v, int style) {
    State& s = *state_;
    if (!s.in_sheet) return;
    // A date or time gets a non-zero format even without a style; without it the cell would show a
    // bare serial number.
    const std::uint32_t format = s.formats.index(style, number_format_of(v));
    std::string& xml = s.xml;
    switch (v.kind()) {
        case ValueKind::Missing:
            // An empty cell is worth writing only for its look, such as a fill or border.
            if (format == 0) return;
            s.begin_cell(row, column, format);
            xml += "/>";
            break;
        case ValueKind::Text:
            // Passes the style on, not the format, as write_text looks that up itself. It also
            // does its own size check, so the one below is skipped.
            return write_text(row, column, v.text(), style);
        case ValueKind::Whole:
            s.begin_cell(row, column, format);
            xml += "><v>";
            append_whole(xml, v.whole());
            xml += "</v></c>";
            break;
        case ValueKind::Fractional:
            // XML numbers have no spelling for infinity or NaN, so such a value is treated like a
            // missing one.
            if (!std::isfinite(v.fractional())) {
                if (format == 0) return;
                s.begin_cell(row, column, format);
                xml += "/>";
                break;
            }
            s.begin_cell(row, column, format);
            xml += "><v>";
            append_double(xml, v.fractional());
            xml += "</v></c>";
            break;
        case ValueKind::DateTime:
            s.begin_cell(row, column, format);
            xml += "><v>";
            append_double(xml, serial_of(v.date_time()));
            xml += "</v></c>";
            break;
        case ValueKind::Time:
            s.begin_cell(row, column, format);
            xml += "><v>";
            // Times are fractions of a day: 06:00 becomes 0.25.
            append_double(xml,
                          static_cast<double>(v.time().micros) / static_cast<double>(kDayMicros));
            xml += "</v></c>";
            break;
        case ValueKind::Boolean:
            s.begin_cell(row, column, format);
            xml += v.boolean() ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
            break;
    }
    s.send_piece_if_large();
}

void PackageWriter::write_text(std::uint32_t row, std::uint32_t column, std::string_view text,
                               int style) {
    State& s = *state_;
    if (!s.in_sheet) return;
    const std::uint32_t format = s.formats.index(style, NumberFormat::None);
    // Empty text never enters the shared strings; it leaves a styled blank cell or nothing at all.
    if (text.empty()) {
        if (format == 0) return;
        s.begin_cell(row, column, format);
        s.xml += "/>";
        return;
    }
    s.begin_cell(row, column, format);
    s.xml += " t=\"s\"><v>";
    // The t="s" before it marks the value as an index into the shared strings, not a number.
    append_number(s.xml, s.strings.index(text));
    s.xml += "</v></c>";
    s.send_piece_if_large();
}

// Completes the sheet's XML and queues what is left of it. A second call returns at once, which is
// why close() can call it without asking.
void PackageWriter::end_sheet(const std::vector<MergedRange>& merged) {
    State& s = *state_;
    if (!s.in_sheet) return;
    // A sheet without cells gets its header here and is still a complete part.
    if (!s.header_written) s.write_header();
    s.in_sheet = false;
    std::string& xml = s.xml;
    if (s.open_row >= 0) xml += "</row>";
    xml += "</sheetData>";
    // The element must not be empty, so without ranges it is left out. It belongs between the
    // sheet data and the page margins.
    if (!merged.empty()) {
        xml += "<mergeCells count=\"";
        append_number(xml, merged.size());
        xml += "\">";
        for (const MergedRange& m : merged) {
            xml += "<mergeCell ref=\"";
            append_reference(xml, m.first_row, m.first_column);
            xml += ':';
            append_reference(xml, m.last_row, m.last_column);
            xml += "\"/>";
        }
        xml += "</mergeCells>";
    }
    xml +=
        "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
        "footer=\"0.3\"/></worksheet>";
    // The earlier pieces are already in the archive, so the rest must go through the same deflater
    // and end that entry.
    if (s.streamed) return s.send_piece(true);
    // A sheet that stayed below the limit is compressed and added in one job, with its XML moved
    // into the job, not copied.
    s.jobs.submit([&s, name = sheet_part_name(s.sheet_names.size()), part = std::move(xml)] {
        s.zip.add(name, package::deflate_part(part));
    });
    xml = std::string();
}

namespace {

// Lists the type of each part by its path; the paths have to match the names that close() and
// end_sheet give the parts.
std::string content_types(std::size_t sheets) {
    std::string xml = kXmlDeclaration;
    xml +=
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    for (std::size_t i = 1; i <= sheets; ++i) {
        xml += "<Override PartName=\"/";
        xml += sheet_part_name(i);
        xml +=
            "\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    xml +=
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>";
    return xml;
}

// The entry point of the package: a reader finds the workbook and the two property parts through
// these targets.
std::string package_relationships() {
    std::string xml = kXmlDeclaration;
    xml +=
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId3\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "extended-properties\" Target=\"docProps/app.xml\"/>"
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
        "core-properties\" Target=\"docProps/core.xml\"/>"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    return xml;
}

std::string application_properties(const std::vector<std::string>& names) {
    std::string xml = kXmlDeclaration;
    xml +=
        "<Properties "
        "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
        "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity>"
        "<ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size=\"2\" "
        "baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant>"
        "<vt:variant><vt:i4>";
    // The same count appears twice, once for the heading and once for the list of titles, and both
    // must equal the number of names written below.
    append_number(xml, names.size());
    xml += "</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"";
    append_number(xml, names.size());
    xml += "\" baseType=\"lpstr\">";
    for (const std::string& name : names) {
        xml += "<vt:lpstr>";
        append_text(xml, name);
        xml += "</vt:lpstr>";
    }
    xml +=
        "</vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate>"
        "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>"
        "<AppVersion>12.0000</AppVersion></Properties>";
    return xml;
}

std::string core_properties() {
    // The clock is read once, so the created and modified times are identical.
    const std::string now = QDateTime::currentDateTimeUtc()
                                .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))
                                .toStdString();
    std::string xml = kXmlDeclaration;
    xml +=
        "<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
        "<dcterms:created xsi:type=\"dcterms:W3CDTF\">";
    xml += now;
    xml += "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">";
    xml += now;
    xml += "</dcterms:modified></cp:coreProperties>";
    return xml;
}

std::string workbook_part(const std::vector<std::string>& names) {
    std::string xml = kXmlDeclaration;
    xml += "<workbook xmlns=\"";
    xml += kMainNamespace;
    xml += "\" xmlns:r=\"";
    xml += kRelationshipsNamespace;
    xml +=
        "\"><fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" "
        "rupBuild=\"4505\"/><workbookPr defaultThemeVersion=\"124226\"/><bookViews>"
        "<workbookView xWindow=\"240\" yWindow=\"15\" windowWidth=\"16095\" "
        "windowHeight=\"9660\"/></bookViews><sheets>";
    // Tabs appear in this order. Sheet i gets the relationship id rId(i + 1), which
    // workbook_relationships must assign to the same sheet's file.
    for (std::size_t i = 0; i < names.size(); ++i) {
        xml += "<sheet name=\"";
        append_attribute(xml, names[i]);
        xml += "\" sheetId=\"";
        append_number(xml, i + 1);
        xml += "\" r:id=\"rId";
        append_number(xml, i + 1);
        xml += "\"/>";
    }
    xml += "</sheets><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";
    return xml;
}

// Targets are relative to the xl folder, where the workbook part lies.
std::string workbook_relationships(std::size_t sheets) {
    std::string xml = kXmlDeclaration;
    xml += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const auto relationship = [&](std::size_t id, const char* type, const std::string& target) {
        xml += "<Relationship Id=\"rId";
        append_number(xml, id);
        xml += "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        xml += type;
        xml += "\" Target=\"";
        xml += target;
        xml += "\"/>";
    };
    for (std::size_t i = 1; i <= sheets; ++i)
        relationship(i, "worksheet", "worksheets/sheet" + std::to_string(i) + ".xml");
    // The ids after the sheets go to the two shared parts: with three sheets, styles gets rId4 and
    // the shared strings rId5.
    relationship(sheets + 1, "styles", "styles.xml");
    relationship(sheets + 2, "sharedStrings", "sharedStrings.xml");
    xml += "</Relationships>";
    return xml;
}

}  // namespace

// Ends the open sheet, queues the remaining parts, waits for the jobs and closes the archive.
// Returns the first failure, or nothing on success.
std::optional<std::string> PackageWriter::close() {
    State& s = *state_;
    end_sheet();
    const auto add = [&s](std::string name, std::string part) {
        s.jobs.submit([&s, name = std::move(name), part = std::move(part)] {
            s.zip.add(name, package::deflate_part(part));
        });
    };
    // After a known failure the remaining parts are not built, but the jobs already queued are
    // still waited for.
    if (!s.failure) {
        add("[Content_Types].xml", content_types(s.sheet_names.size()));
        add("_rels/.rels", package_relationships());
        add("docProps/app.xml", application_properties(s.sheet_names));
        add("docProps/core.xml", core_properties());
        add("xl/workbook.xml", workbook_part(s.sheet_names));
        add("xl/_rels/workbook.xml.rels", workbook_relationships(s.sheet_names.size()));
        // These two parts can be built only now, since every cell may have added a format or a
        // text. They are built on the calling thread, and just the compression goes to the job.
        add("xl/styles.xml", s.formats.part());
        add("xl/sharedStrings.xml", s.strings.part());
    }
    // Must come before zip.close(), because until the queue is empty the archive belongs to the
    // job thread. A failure noted earlier takes precedence over one found here.
    if (auto failure = s.jobs.drain()) s.fail(*failure);
    if (s.failure) return s.failure;
    if (auto failure = s.zip.close()) return failure;
    return std::nullopt;
}

}  // namespace sornela::xlsx
