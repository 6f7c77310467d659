#include "personal/decl_case.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <thread>
#include <vector>

#include "files/error_log.h"
#include "run/operation_kit.h"
#include "run/report.h"
#include "tables/read_sheet.h"
#include "tables/streaming_workbook.h"
#include "tables/text_pool.h"
#include "tables/unicode_text.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela {

namespace {

// The "c" before "ФИО" is a Latin letter, as users have always seen it.
const char* const kNoNameColumn = "В таблице не найдена указанная колонка c ФИО: {column}";
const char* const kColumnsPresent =
    "В таблице присутствуют колонки созданные с помощью функции Склонение ФИО по падежам.\nУдалите в файле с данными колонки: {columns}";
const char* const kNoRoomForColumns =
    "В таблице нет места для колонок создаваемых функцией Склонение ФИО по падежам.\n"
    "В таблице {columns} колонок, функция добавит еще {added}, а лист вмещает не более {limit}.\n"
    "Удалите в файле с данными лишние колонки.";
const char* const kUnexpected =
    "Возникла ошибка!!! Подробности ошибки в файле error.log Возможно обрабатываемый файл поврежден.";
const char* const kDone = kDataProcessedMessage;
const char* const kWordCount =
    "Проверьте количество слов, должно быть 3 или 2 разделенных пробелами слова";
const char* const kCannotDecline = "Не удалось просклонять";
const char* const kResultSheet = "Лист1";
const char* const kResultFile = "ФИО по падежам от {time}";

constexpr std::size_t kProgressStep = 2000;
// How often each share of the rows looks whether the run was asked to stop.
constexpr std::size_t kCancelCheckRows = 1000;
constexpr std::size_t kMaxThreads = 4;
constexpr std::size_t kRowsPerThread = 5000;

const SaveFailureTexts kSaveTexts{kUnexpected, kUnexpected};

// ---- Words ----------------------------------------------------------------------------------

// First character in upper case, all others in lower case.
std::string capitalize(const std::string& word) {
    const std::u32string chars = to_code_points(lower_case(word));
    if (chars.empty()) return word;
    return to_utf8(upper_case(chars.front()) + chars.substr(1));
}

// Words between runs of white space.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    const std::u32string chars = to_code_points(text);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= chars.size(); ++i) {
        if (i < chars.size() && !is_white_space(chars[i])) continue;
        if (i > start) words.push_back(to_utf8(chars.substr(start, i - start)));
        start = i + 1;
    }
    return words;
}

std::vector<std::string> split_at(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// ---- Full names -----------------------------------------------------------------------------

// A full name split into capitalised parts, with the gender they tell.
struct NameParts {
    std::vector<std::string> words;  //!< last, first and, for three, middle name
    Gender gender = Gender::Androgynous;
};

std::optional<NameParts> name_parts(const NameDeclension& facility, const std::string& full_name) {
    NameParts parts{words_of(full_name)};
    if (parts.words.size() != 2 && parts.words.size() != 3) return std::nullopt;
    for (std::string& word : parts.words) word = capitalize(word);
    parts.gender = parts.words.size() == 3
                       ? detect_gender(facility, parts.words[0], parts.words[1], parts.words[2])
                       : detect_gender_two_part(facility, parts.words[0], parts.words[1]);
    return parts;
}

std::string declined_name(const NameDeclension& facility, const NameParts& parts,
                          GrammaticalCase grammatical_case) {
    std::string result = case_lastname(facility, parts.words[0], parts.gender, grammatical_case);
    result += ' ';
    result += capitalize_double_name(
        facility.decline(parts.words[1], NamePart::FirstName, parts.gender, grammatical_case));
    if (parts.words.size() == 3) {
        result += ' ';
        result +=
            facility.decline(parts.words[2], NamePart::MiddleName, parts.gender, grammatical_case);
    }
    return result;
}

// ---- Initials -------------------------------------------------------------------------------

bool is_ascii_white_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether a character at the edge of a piece may be white space; the lead bytes of all
// non-ASCII white space (U+0085, U+00A0, U+1680, U+2000…U+205F, U+3000) are among these.
bool may_be_white_space(unsigned char lead) {
    return is_ascii_white_space(lead) || lead == 0xC2 || lead == 0xE1 || lead == 0xE2 ||
           lead == 0xE3;
}

// Pieces are mostly words without white space; only the others go through the full trim.
std::string trimmed_piece(std::string_view piece) {
    std::size_t last = piece.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(piece[last]) & 0xC0) == 0x80) --last;
    if (!may_be_white_space(static_cast<unsigned char>(piece.front())) &&
        !may_be_white_space(static_cast<unsigned char>(piece[last])))
        return std::string(piece);
    return trim_white_space(std::string(piece));
}

// The first character of a word in upper case; Cyrillic and ASCII letters without Qt.
std::string initial_of(const std::string& word) {
    const auto lead = static_cast<unsigned char>(word[0]);
    if (lead < 0x80)
        return std::string(1,
                           lead >= 'a' && lead <= 'z' ? static_cast<char>(lead - 0x20) : word[0]);
    if ((lead == 0xD0 || lead == 0xD1) && word.size() >= 2) {
        char32_t c = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(word[1]) & 0x3Fu);
        if (c >= U'а' && c <= U'я')
            c -= 0x20;
        else if (c == U'ё')
            c = U'Ё';
        return to_utf8(std::u32string(1, c));
    }
    return to_utf8(upper_case(to_code_points(word).front()));
}

// A text read once for its initials forms.
class InitialsSource {
  public:
    explicit InitialsSource(std::string_view text) : text_(text) {
        std::string_view rest = text;
        for (std::size_t space = rest.find(' '); !rest.empty(); space = rest.find(' ')) {
            const std::string_view piece = rest.substr(0, space);
            if (!piece.empty())
                if (std::string trimmed = trimmed_piece(piece); !trimmed.empty())
                    pieces_.push_back(std::move(trimmed));
            rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
        }
        if (pieces_.size() != 2 && pieces_.size() != 3) return;
        first_initial_ = initial_of(pieces_[1]);
        if (pieces_.size() == 3) second_initial_ = initial_of(pieces_[2]);
    }

    std::string form(InitialsOrder order, InitialsSpacing spacing) const {
        if (pieces_.size() != 2 && pieces_.size() != 3) return std::string(text_);
        const char* const point = spacing == InitialsSpacing::Space ? ". " : ".";
        const std::string& last_name = pieces_[0];
        std::string initials = first_initial_ + point;
        if (pieces_.size() == 3) initials += second_initial_ + ".";
        if (order == InitialsOrder::LastNameFirst) return last_name + " " + initials;
        if (pieces_.size() == 3) initials += " ";
        return initials + last_name;
    }

  private:
    std::string_view text_;
    std::vector<std::string> pieces_;
    std::string first_initial_, second_initial_;
};

struct InitialsForm {
    InitialsOrder order;
    InitialsSpacing spacing;
};

constexpr InitialsForm kNameForms[] = {{InitialsOrder::LastNameFirst, InitialsSpacing::NoSpace},
                                       {InitialsOrder::InitialsFirst, InitialsSpacing::NoSpace},
                                       {InitialsOrder::LastNameFirst, InitialsSpacing::Space},
                                       {InitialsOrder::InitialsFirst, InitialsSpacing::Space}};
constexpr InitialsForm kCaseForms[] = {{InitialsOrder::LastNameFirst, InitialsSpacing::NoSpace},
                                       {InitialsOrder::LastNameFirst, InitialsSpacing::Space},
                                       {InitialsOrder::InitialsFirst, InitialsSpacing::NoSpace},
                                       {InitialsOrder::InitialsFirst, InitialsSpacing::Space}};

// ---- The run --------------------------------------------------------------------------------

Value cleaned_full_name(const Value& cell) {
    if (cell.is_missing()) return Value(kNotFilled);
    std::string text = trim_white_space(cell.is_text() ? cell.text() : cell.to_text());
    return text.empty() ? Value(kNotFilled) : Value(std::move(text));
}

// The cleaned names of a column; a long name that many cells show is cleaned once and stays one
// text for all of them.
std::vector<Value> cleaned_full_names(const Column& column) {
    std::vector<Value> full_names;
    full_names.reserve(column.size());
    SharedTextMemo<Value> cleaned;
    for (const Value& cell : column.values())
        full_names.push_back(rewrite_held_text_once(cleaned, cell, cleaned_full_name));
    return full_names;
}

// Columns of the table whose names the operation would write again.
void refuse_present_columns(const Table& table) {
    std::string listed;
    for (const std::string& name : declension_column_names()) {
        if (!table.find_column_by_text(name)) continue;
        listed += (listed.empty() ? "'" : ", '") + name + "'";
    }
    if (listed.empty()) return;
    throw OperationStop{
        fill_in(kColumnsPresent, "columns", "{" + listed + "}"),
        failure_text(FailureKind::Value, "the declension columns are present: " + listed)};
}

// The 29 columns join the table's own on one sheet.
void refuse_table_without_room(const Table& table) {
    const std::size_t added = declension_column_names().size();
    if (table.column_count() + added <= xlsx::kMaxColumns) return;
    std::string message =
        fill_in(kNoRoomForColumns, "columns", std::to_string(table.column_count()));
    message = fill_in(message, "added", std::to_string(added));
    throw OperationStop{fill_in(message, "limit", std::to_string(xlsx::kMaxColumns))};
}

constexpr std::size_t kAddedColumnCount = 29;
using ColumnLengths = std::array<std::size_t, kAddedColumnCount>;

// The 24 initials forms of a row, in the order of the columns: four of the full name, then four
// of each case.
template <class Use>
void for_each_initials_form(std::string_view full_name,
                            const std::array<std::string_view, kDeclinedCaseCount>& declined,
                            Use use) {
    std::size_t next = kDeclinedCaseCount;
    const InitialsSource name_initials(full_name);
    for (const InitialsForm& form : kNameForms)
        use(next++, name_initials.form(form.order, form.spacing));
    for (std::string_view text : declined) {
        const InitialsSource case_initials(text);
        for (const InitialsForm& form : kCaseForms)
            use(next++, case_initials.form(form.order, form.spacing));
    }
}

// The five declined forms of a run of rows, kept one after another in one text: a million names
// take a few hundred megabytes this way, where a value per cell would take gigabytes. A row that
// shows the same held name as an earlier one refers to that row's forms. The initials forms are
// made again from them while the rows are written.
class DeclinedRows {
  public:
    void add(const std::array<std::string, kDeclinedCaseCount>& forms) {
        form_sets_of_rows_.push_back(static_cast<std::uint32_t>(ends_.size() / kDeclinedCaseCount));
        for (const std::string& form : forms) {
            text_ += form;
            ends_.push_back(text_.size());
        }
    }
    //! The next row has the forms of the earlier row `index`.
    void repeat(std::size_t index) { form_sets_of_rows_.push_back(form_sets_of_rows_[index]); }
    std::size_t size() const { return form_sets_of_rows_.size(); }

    std::array<std::string_view, kDeclinedCaseCount> row(std::size_t index) const {
        std::array<std::string_view, kDeclinedCaseCount> forms;
        for (std::size_t c = 0; c < kDeclinedCaseCount; ++c) {
            const std::size_t at = form_sets_of_rows_[index] * kDeclinedCaseCount + c;
            const std::size_t begin = at == 0 ? 0 : ends_[at - 1];
            forms[c] = std::string_view(text_).substr(begin, ends_[at] - begin);
        }
        return forms;
    }

  private:
    std::string text_;
    std::vector<std::size_t> ends_;
    std::vector<std::uint32_t> form_sets_of_rows_;
};

// The declined names of all rows in shares of `share_rows` rows, with the longest text of each
// added column (for the column widths, which go before the first row).
struct Declension {
    std::vector<DeclinedRows> shares;
    std::size_t share_rows = 1;
    ColumnLengths longest{};

    std::array<std::string_view, kDeclinedCaseCount> row(std::size_t index) const {
        return shares[index / share_rows].row(index % share_rows);
    }
};

// The five cases of one name, and the longest text of each added column.
void decline_name(const NameDeclension& facility, const std::string& full_name,
                  DeclinedRows& declined, ColumnLengths& longest) {
    const auto parts = name_parts(facility, full_name);
    std::array<std::string, kDeclinedCaseCount> forms;
    std::array<std::string_view, kDeclinedCaseCount> views;
    for (std::size_t c = 0; c < kDeclinedCaseCount; ++c) {
        forms[c] = parts ? declined_name(facility, *parts, kDeclinedCases[c]) : kWordCount;
        views[c] = forms[c];
        longest[c] = std::max(longest[c], text_length(forms[c]));
    }
    declined.add(forms);
    for_each_initials_form(full_name, views, [&](std::size_t column, const std::string& form) {
        longest[column] = std::max(longest[column], text_length(form));
    });
}

// The five cases of the rows [first, last), and the longest text of each added column. A long
// name that many cells show is declined once: its later rows refer to its first.
void decline_rows(const Reporter& reporter, const std::vector<Value>& full_names, std::size_t first,
                  std::size_t last, DeclinedRows& declined, ColumnLengths& longest,
                  const std::function<void(std::size_t)>& done) {
    const NameDeclension& facility = NameDeclension::standard();
    SharedTextMemo<std::size_t> first_rows;  // of the held names, within these rows
    for (std::size_t row = first; row < last; ++row) {
        if ((row - first) % kCancelCheckRows == 0) stop_if_cancelled(reporter);
        const Value& full_name = full_names[row];
        const std::size_t first_row = first_rows.get(full_name, [&] { return declined.size(); });
        if (first_row == declined.size())
            decline_name(facility, full_name.text(), declined, longest);
        else
            declined.repeat(first_row);
        if (done) done(row + 1);
    }
}

// The rows shared among the processor's threads; this thread takes the first share and reports
// the progress.
Declension declension_of(Reporter& reporter, const std::vector<Value>& full_names) {
    const std::size_t rows = full_names.size();
    const std::size_t threads = std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), kMaxThreads), 1,
        std::max<std::size_t>(rows / kRowsPerThread, 1));
    Declension declension;
    declension.share_rows = std::max<std::size_t>((rows + threads - 1) / threads, 1);
    declension.shares.resize(threads);
    std::vector<ColumnLengths> longest(threads, ColumnLengths{});
    const std::size_t share = declension.share_rows;
    std::vector<std::future<void>> others;
    for (std::size_t t = 1; t < threads; ++t)
        others.push_back(std::async(std::launch::async, [&, t] {
            decline_rows(reporter, full_names, std::min(rows, t * share),
                         std::min(rows, (t + 1) * share), declension.shares[t], longest[t],
                         nullptr);
        }));
    decline_rows(reporter, full_names, 0, std::min(rows, share), declension.shares[0], longest[0],
                 [&](std::size_t done) {
                     if (done % kProgressStep == 0)
                         reporter.progress(std::min(done * threads, rows), rows);
                 });
    for (auto& other : others) other.get();
    for (const ColumnLengths& share_longest : longest)
        for (std::size_t c = 0; c < kAddedColumnCount; ++c)
            declension.longest[c] = std::max(declension.longest[c], share_longest[c]);
    return declension;
}

// ---- The result workbook --------------------------------------------------------------------

std::size_t length_if_text(const Value& value) {
    return value.is_text() ? text_length(value.text()) : 0;
}

// Widths as the result writers make them: the longest text of a column, header included, + 2.
void set_column_widths(StreamingWorkbook& book, const Table& table, std::size_t name_column,
                       const std::vector<Value>& full_names, const Declension& declension) {
    std::uint32_t next = 0;
    const auto set_width = [&](std::size_t longest) {
        book.set_column_width(next++, static_cast<double>(longest + 2));
    };
    SharedTextMemo<std::size_t> lengths;  // of the long texts that many cells show
    const auto longest_of = [&](const std::vector<Value>& values, std::size_t longest) {
        for (const Value& value : values)
            longest = std::max(longest, lengths.get(value, [&] { return length_if_text(value); }));
        return longest;
    };
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        std::size_t longest = length_if_text(table.column(c).name());
        if (c != name_column) {
            set_width(longest_of(table.column(c).values(), longest));
            continue;
        }
        longest = longest_of(full_names, longest);
        set_width(longest);
        for (std::size_t a = 0; a < kAddedColumnCount; ++a)
            set_width(std::max(text_length(declension_column_names()[a]), declension.longest[a]));
    }
}

void write_header(StreamingWorkbook& book, const Table& table, std::size_t name_column) {
    std::uint32_t next = 0;
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        book.write_cell(next++, table.column(c).name());
        if (c != name_column) continue;
        for (const std::string& name : declension_column_names()) book.write_text(next++, name);
    }
    book.end_row();
}

// The added columns of a held name by their numbers among the workbook's shared strings, found
// once for all the rows that show the name.
using AddedTextNumbers = std::array<std::uint32_t, kAddedColumnCount>;
constexpr std::uint32_t kEmptyText = std::numeric_limits<std::uint32_t>::max();

AddedTextNumbers added_text_numbers(
    StreamingWorkbook& book, std::string_view full_name,
    const std::array<std::string_view, kDeclinedCaseCount>& declined) {
    const auto number_of = [&](std::string_view text) {
        return text.empty() ? kEmptyText : book.share_text(text);
    };
    AddedTextNumbers numbers;
    for (std::size_t c = 0; c < kDeclinedCaseCount; ++c) numbers[c] = number_of(declined[c]);
    for_each_initials_form(full_name, declined, [&](std::size_t column, const std::string& form) {
        numbers[column] = number_of(form);
    });
    return numbers;
}

// The added columns of a row, from `first_added` on.
class AddedColumnsWriter {
  public:
    explicit AddedColumnsWriter(StreamingWorkbook& book) : book_(book) {}

    void write(std::uint32_t first_added, const Value& full_name,
               const std::array<std::string_view, kDeclinedCaseCount>& declined) {
        if (full_name.shared_text()) {
            const AddedTextNumbers numbers = held_names_.get(
                full_name, [&] { return added_text_numbers(book_, full_name.text(), declined); });
            for (std::size_t a = 0; a < kAddedColumnCount; ++a) {
                const auto column = first_added + static_cast<std::uint32_t>(a);
                if (numbers[a] == kEmptyText)
                    book_.write_text(column, std::string_view());
                else
                    book_.write_shared_text(column, numbers[a]);
            }
            return;
        }
        std::uint32_t next = first_added;
        for (std::string_view form : declined) book_.write_text(next++, form);
        for_each_initials_form(
            full_name.text(), declined, [&](std::size_t column, const std::string& form) {
                book_.write_text(first_added + static_cast<std::uint32_t>(column), form);
            });
    }

  private:
    StreamingWorkbook& book_;
    SharedTextMemo<AddedTextNumbers> held_names_;
};

// Every column as it was read, the cleaned name in the name column and the 29 columns after it.
void write_row(StreamingWorkbook& book, AddedColumnsWriter& added, const Table& table,
               std::size_t name_column, const Value& full_name,
               const std::array<std::string_view, kDeclinedCaseCount>& declined, std::size_t row) {
    std::uint32_t next = 0;
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        if (c != name_column) {
            book.write_cell(next++, table.column(c)[row]);
            continue;
        }
        book.write_cell(next++, full_name);
        added.write(next, full_name, declined);
        next += kAddedColumnCount;
    }
    book.end_row();
}

// The whole table on one sheet, written row by row: a table without rows keeps its header row.
void write_result(const Reporter& reporter, StreamingWorkbook& book, const Table& table,
                  std::size_t name_column, const std::vector<Value>& full_names,
                  const Declension& declension) {
    book.add_sheet(kResultSheet);
    set_column_widths(book, table, name_column, full_names, declension);
    write_header(book, table, name_column);
    AddedColumnsWriter added(book);
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        if (row % kCancelCheckRows == 0) stop_if_cancelled(reporter);
        write_row(book, added, table, name_column, full_names[row], declension.row(row), row);
    }
}

void run_declension(Reporter& reporter, const std::string& name_column,
                    const std::string& data_file, const std::string& end_folder) {
    const std::string time = run_time_stamp();
    // Every value as stored: the other columns are written back as they were read ("007" typed
    // as text keeps its zeros beside numbers of the same column).
    ReadOptions options;
    options.mode = ReadMode::TypedKeepBlanks;
    auto read = read_sheet(data_file, options);
    if (!read)
        throw OperationStop{unreadable_message(read.error(), data_file, kUnreadableFileMessage)};
    const Table& table = *read;
    const auto position = table.find_column_by_text(name_column);
    if (!position) throw OperationStop{fill_in(kNoNameColumn, "column", name_column)};
    refuse_present_columns(table);
    refuse_table_without_room(table);
    OutputFolder output(reporter, end_folder, kSaveTexts);

    const std::vector<Value> full_names = cleaned_full_names(table.column(*position));
    const Declension declension = declension_of(reporter, full_names);
    const std::string file = output.fresh_name(fill_in(kResultFile, "time", time), "xlsx");
    StreamingWorkbook book(output.path(file));
    write_result(reporter, book, table, *position, full_names, declension);
    output.hold(book, file);
    output.publish();
    reporter.progress(table.row_count(), table.row_count());
    reporter.success(kMessageTitle, kDone);
}

void declension_fio_by_case(Reporter& reporter, const DeclensionRequest& request) {
    run_declension(reporter, request.name_column, request.data_file.value(),
                   request.output_folder.value());
}

}  // namespace

const std::array<std::string, 29>& declension_column_names() {
    static const std::array<std::string, 29> names{
        "Родительный_падеж",
        "Дательный_падеж",
        "Винительный_падеж",
        "Творительный_падеж",
        "Предложный_падеж",
        "Фамилия_инициалы",
        "Инициалы_фамилия",
        "Фамилия_инициалы_пробел",
        "Инициалы_фамилия_пробел",
        "Фамилия_инициалы_род_падеж",
        "Фамилия_инициалы_род_падеж_пробел",
        "Инициалы_фамилия_род_падеж",
        "Инициалы_фамилия_род_падеж_пробел",
        "Фамилия_инициалы_дат_падеж",
        "Фамилия_инициалы_дат_падеж_пробел",
        "Инициалы_фамилия_дат_падеж",
        "Инициалы_фамилия_дат_падеж_пробел",
        "Фамилия_инициалы_вин_падеж",
        "Фамилия_инициалы_вин_падеж_пробел",
        "Инициалы_фамилия_вин_падеж",
        "Инициалы_фамилия_вин_падеж_пробел",
        "Фамилия_инициалы_твор_падеж",
        "Фамилия_инициалы_твор_падеж_пробел",
        "Инициалы_фамилия_твор_падеж",
        "Инициалы_фамилия_твор_падеж_пробел",
        "Фамилия_инициалы_пред_падеж",
        "Фамилия_инициалы_пред_падеж_пробел",
        "Инициалы_фамилия_пред_падеж",
        "Инициалы_фамилия_пред_падеж_пробел",
    };
    return names;
}

const Operation<DeclensionRequest>& declension_fio_by_case_operation() {
    using R = DeclensionRequest;
    static const Operation<R> operation{
        "declension_fio_by_case",
        "Declines full names by case; \"fio\" is a full name (фамилия, имя, отчество), "
        "\"decl\" declension.",
        {text_argument("COLUMN", &R::name_column), file_argument("INPUT", &R::data_file),
         folder_argument("FOLDER", &R::output_folder)},
        {{{&R::data_file}, {&R::output_folder}}, kChooseDataFiles},
        kUnexpected,
        {__FILE__, "declension_fio_by_case", __LINE__},
        declension_fio_by_case,
        {SORNELA_MESSAGE(kUnexpected), SORNELA_MESSAGE(kColumnsPresent),
         SORNELA_MESSAGE(kNoRoomForColumns), SORNELA_MESSAGE(kUnreadableFileMessage),
         SORNELA_MESSAGE(kNoNameColumn), SORNELA_MESSAGE(kDone), SORNELA_MESSAGE(kChooseDataFiles)},
    };
    return operation;
}

std::string decl_on_case(const std::string& full_name, GrammaticalCase grammatical_case) {
    const NameDeclension& facility = NameDeclension::standard();
    const auto parts = name_parts(facility, trim_white_space(full_name));
    return parts ? declined_name(facility, *parts, grammatical_case) : kWordCount;
}

std::string case_lastname(const NameDeclension& facility, const std::string& last_name,
                          Gender gender, GrammaticalCase grammatical_case) {
    const std::vector<std::string> pieces = split_at(last_name, '-');
    if (pieces.size() == 1)
        return facility.decline(last_name, NamePart::LastName, gender, grammatical_case);
    if (pieces.size() > 2) return kCannotDecline;
    return facility.decline(capitalize(pieces[0]), NamePart::LastName, gender, grammatical_case) +
           "-" +
           facility.decline(capitalize(pieces[1]), NamePart::LastName, gender, grammatical_case);
}

std::string capitalize_double_name(const std::string& declined_first_name) {
    const std::vector<std::string> pieces = split_at(declined_first_name, '-');
    if (pieces.size() == 1) return declined_first_name;
    if (pieces.size() > 2) return kCannotDecline;
    return capitalize(pieces[0]) + "-" + capitalize(pieces[1]);
}

Gender detect_gender(const NameDeclension& facility, const std::string& last_name,
                     const std::string& first_name, const std::string& middle_name) {
    return facility.detect_gender(last_name, first_name, middle_name);
}

Gender detect_gender_two_part(const NameDeclension& facility, const std::string& last_name,
                              const std::string& first_name) {
    return facility.detect_gender(last_name, first_name);
}

std::string create_initials(const std::string& text, InitialsOrder order, InitialsSpacing spacing) {
    return InitialsSource(text).form(order, spacing);
}

}  // namespace sornela
