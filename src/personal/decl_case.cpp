#include "personal/decl_case.h"

#include <exception>
#include <vector>

#include "personal/unicode_text.h"
#include "tables/operation_kit.h"
#include "tables/read_sheet.h"
#include "tables/support_functions.h"

namespace sornela {

namespace {

const char* const kChooseFiles = "Выберите файлы с данными и папку куда будет генерироваться файл";
const char* const kUnreadable = "Не удалось обработать файл. Возможно файл поврежден";
// The "c" before "ФИО" is a Latin letter, as users have always seen it.
const char* const kNoNameColumn = "В таблице не найдена указанная колонка c ФИО: {column}";
const char* const kColumnsPresent =
    "В таблице присутствуют колонки созданные с помощью функции Склонение ФИО по падежам.\nУдалите "
    "в файле с "
    "данными колонки: {columns}";
const char* const kUnexpected =
    "Возникла ошибка!!! Подробности ошибки в файле error.log Возможно обрабатываемый файл "
    "поврежден.";
const char* const kDone = "Данные успешно обработаны";
const char* const kWordCount =
    "Проверьте количество слов, должно быть 3 или 2 разделенных пробелами слова";
const char* const kCannotDecline = "Не удалось просклонять";
const char* const kNotFilled = "Не заполнено";
const char* const kResultSheet = "Лист1";
const char* const kResultFile = "ФИО по падежам от {time}";

constexpr std::size_t kProgressStep = 2000;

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

std::string initial_of(const std::string& word) {
    const std::u32string chars = to_code_points(word);
    return to_utf8(upper_case(chars.front()));
}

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

std::string cleaned_full_name(const Value& cell) {
    if (cell.is_missing()) return kNotFilled;
    std::string text = trim_white_space(cell.is_text() ? cell.text() : cell.to_text());
    return text.empty() ? kNotFilled : text;
}

// Columns of the table whose names the operation would write again.
void refuse_present_columns(const Table& table) {
    std::string listed;
    for (const std::string& name : declension_column_names()) {
        if (!table.find_column_by_text(name)) continue;
        listed += (listed.empty() ? "'" : ", '") + name + "'";
    }
    if (listed.empty()) return;
    throw OperationStop{fill_in(kColumnsPresent, "columns", "{" + listed + "}"),
                        "ValueError: the declension columns are present: " + listed};
}

// The 29 columns, row by row: the five cases, then the initials forms.
std::vector<std::vector<Value>> declension_columns(Reporter& reporter,
                                                   const std::vector<std::string>& full_names) {
    const NameDeclension& facility = NameDeclension::standard();
    const std::size_t rows = full_names.size();
    std::vector<std::vector<Value>> columns(declension_column_names().size());
    for (auto& column : columns) column.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        const std::string& full_name = full_names[row];
        const auto parts = name_parts(facility, full_name);
        std::array<std::string, kDeclinedCaseCount> declined;
        for (std::size_t c = 0; c < kDeclinedCaseCount; ++c) {
            declined[c] = parts ? declined_name(facility, *parts, kDeclinedCases[c]) : kWordCount;
            columns[c].emplace_back(declined[c]);
        }
        std::size_t next = kDeclinedCaseCount;
        for (const InitialsForm& form : kNameForms)
            columns[next++].emplace_back(create_initials(full_name, form.order, form.spacing));
        for (const std::string& text : declined)
            for (const InitialsForm& form : kCaseForms)
                columns[next++].emplace_back(create_initials(text, form.order, form.spacing));
        if ((row + 1) % kProgressStep == 0) reporter.progress(row + 1, rows);
    }
    return columns;
}

// The table with the cleaned names and the 29 columns right after the name column.
Table with_declension(const Table& table, std::size_t name_column,
                      const std::vector<std::string>& full_names,
                      std::vector<std::vector<Value>> added) {
    std::vector<Column> columns;
    columns.reserve(table.column_count() + added.size());
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        if (c != name_column) {
            columns.push_back(table.column(c));
            continue;
        }
        columns.emplace_back(table.column(c).name(),
                             std::vector<Value>(full_names.begin(), full_names.end()));
        for (std::size_t a = 0; a < added.size(); ++a)
            columns.emplace_back(Value(declension_column_names()[a]), std::move(added[a]));
    }
    return Table(std::move(columns), table.labels());
}

// A table without rows still keeps its header row with the new column names.
ResultWorkbook result_workbook(const Table& table) {
    if (table.row_count() > 0) return write_df_to_excel({{kResultSheet, table}}, false);
    ResultWorkbook workbook;
    ResultSheet& sheet = workbook.create_sheet(kResultSheet, 0);
    table_to_rows(sheet, table, false);
    set_automatic_widths(sheet);
    workbook.remove_sheet(ResultWorkbook::kDefaultSheet);
    return workbook;
}

void run_declension(Reporter& reporter, const std::string& name_column,
                    const std::string& data_file, const std::string& end_folder) {
    const std::string time = run_time_stamp();
    ReadOptions options;
    options.mode = ReadMode::TypedWithTextColumns;
    options.text_columns = {name_column};
    auto read = read_sheet(data_file, options);
    if (!read) throw OperationStop{kUnreadable};
    const Table& table = *read;
    const auto position = table.find_column_by_text(name_column);
    if (!position) throw OperationStop{fill_in(kNoNameColumn, "column", name_column)};
    refuse_present_columns(table);
    OutputFolder output(end_folder, kSaveTexts);

    std::vector<std::string> full_names;
    full_names.reserve(table.row_count());
    for (const Value& cell : table.column(*position).values())
        full_names.push_back(cleaned_full_name(cell));
    const Table result =
        with_declension(table, *position, full_names, declension_columns(reporter, full_names));
    output.save(result_workbook(result),
                output.fresh_name(fill_in(kResultFile, "time", time), "xlsx"));
    reporter.progress(table.row_count(), table.row_count());
    reporter.info(kMessageTitle, kDone);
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

void process_decl_case(Reporter& reporter, const std::optional<std::string>& data_file,
                       const std::string& name_column,
                       const std::optional<std::string>& end_folder) {
    if (!selections_made(reporter, {data_file.has_value(), end_folder.has_value()}, kChooseFiles))
        return;
    declension_fio_by_case(reporter, name_column, *data_file, *end_folder);
}

void declension_fio_by_case(Reporter& reporter, const std::string& name_column,
                            const std::string& data_file, const std::string& end_folder) {
    run_or_stop(reporter, [&] {
        try {
            run_declension(reporter, name_column, data_file, end_folder);
        } catch (const std::exception& failure) {
            throw OperationStop{kUnexpected, failure.what()};
        }
    });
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
    std::vector<std::string> pieces;
    for (const std::string& piece : split_at(text, ' ')) {
        std::string trimmed = trim_white_space(piece);
        if (!trimmed.empty()) pieces.push_back(std::move(trimmed));
    }
    if (pieces.size() != 2 && pieces.size() != 3) return text;
    const std::string point = spacing == InitialsSpacing::Space ? ". " : ".";
    const std::string& last_name = pieces[0];
    std::string initials = initial_of(pieces[1]) + point;
    if (pieces.size() == 3) initials += initial_of(pieces[2]) + ".";
    if (order == InitialsOrder::LastNameFirst) return last_name + " " + initials;
    if (pieces.size() == 3) initials += " ";
    return initials + last_name;
}

}  // namespace sornela
