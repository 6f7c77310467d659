/*
 * Generates repeatable benchmark workbooks and packs them as OOXML archives with libzip. The fill
 * functions and some of the writers below feed a SheetWriter row by row, and it collects the cell
 * XML together with the table of distinct strings that the cells refer to by number. Once a sheet
 * is filled, write_package adds the fixed parts around it and writes the file, so nothing may be
 * added to the sheet afterwards. Random generators start from constant seeds, so repeated runs of
 * one build give the same cells. A separate path builds a package in memory, and docx_bytes uses
 * it for Word documents.
 */
#include "bench_workbooks.h"

#include <zip.h>

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "tables/value.h"

namespace sornela::bench {

namespace {

// This table, kNames and kCities hold ten entries each, matching the 0 to 9 distributions that
// index them. Change a table and its distributions together; kCities is also indexed by person,
// fill_birth_dates and client.
const char* const kSurnames[] = {"Иванов", "Петрова",  "Сидоренко", "Кузнецов", "Смирнова",
                                 "Попов",  "Лебедева", "Козлов",    "Новикова", "Морозов"};
const char* const kNames[] = {"Александр", "Мария",  "Дмитрий", "Анна",    "Сергей",
                              "Елена",     "Андрей", "Ольга",   "Николай", "Татьяна"};
const char* const kCities[] = {"Москва", "Санкт-Петербург", "Новосибирск", "Екатеринбург",
                               "Казань", "Нижний Новгород", "Челябинск",   "Самара",
                               "Омск",   "Ростов-на-Дону"};

// UTF-8 text with every non-ASCII letter written as a numeric character reference.
std::string as_character_references(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte gives the sequence length, and the mask below keeps its payload bits. For
        // "И", bytes D0 98, the length is 2, the mask is 0x1F and cp starts at 0x10; the next byte
        // adds 0x18, giving 0x418, written as "&#1048;". The input has to be well-formed UTF-8,
        // because the continuation bytes are read without a length check.
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        std::uint32_t cp = c & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += "&#" + std::to_string(cp) + ";";
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// One letter covers columns 0 to 25 (A to Z); the widest sheet here has 12 columns, ending at L.
std::string column_letter(int column) { return std::string(1, static_cast<char>('A' + column)); }

// Cells land in the XML in call order, so callers open a row, add its cells from left to right and
// close it before starting the next. Rows are numbered from 1 and columns from 0: row 1, column 0
// becomes "A1". Values are inserted without XML escaping, so they must not contain markup
// characters such as & or <.
class SheetWriter {
  public:
    explicit SheetWriter(TextStorage storage) : storage_(storage) {}

    void text(int row, int column, const std::string& value) {
        xml_ += "<c r=\"" + column_letter(column) + std::to_string(row) + "\"";
        // Inline text returns before the string table is touched, so in this mode strings_ stays
        // empty and no shared-string part is needed.
        if (storage_ == TextStorage::InlineCharacterReferences) {
            xml_ += " t=\"inlineStr\"><is><t>" + as_character_references(value) + "</t></is></c>";
            return;
        }
        // The size is taken before the push_back, so a new string's number equals its position in
        // strings_. The first distinct text gets 0, the next 1, and a repeat of the first finds 0
        // again without growing the table.
        auto [it, added] = string_index_.emplace(value, strings_.size());
        if (added) strings_.push_back(value);
        xml_ += " t=\"s\"><v>" + std::to_string(it->second) + "</v></c>";
    }

    // The attributes text follows the closing quote of the cell reference directly, so it must
    // begin with a space, as in " s=\"1\"". It can also turn the number into a boolean or into a
    // reference to a shared string.
    void number(int row, int column, const std::string& value, const char* attributes = "") {
        xml_ += "<c r=\"" + column_letter(column) + std::to_string(row) + "\"" + attributes +
                "><v>" + value + "</v></c>";
    }

    void start_row(int row) { xml_ += "<row r=\"" + std::to_string(row) + "\">"; }
    void end_row() { xml_ += "</row>"; }

    std::string sheet_xml() const {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
               "xmlns=\"http://"
               "schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
               xml_ + "</sheetData></worksheet>";
    }

    std::string shared_strings_xml() const {
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"http://"
            "schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
            std::to_string(strings_.size()) + "\">";
        // The order must stay that of strings_, because cells refer to a string by its position.
        // Without xml:space="preserve" a reader may drop the leading and trailing spaces that some
        // generated surnames carry on purpose.
        for (const std::string& s : strings_)
            xml += "<si><t xml:space=\"preserve\">" + s + "</t></si>";
        return xml + "</sst>";
    }

  private:
    TextStorage storage_;
    std::string xml_;
    // Distinct texts in order of first use; string_index_ maps each one back to its position here,
    // and the two grow together.
    std::vector<std::string> strings_;
    std::unordered_map<std::string, std::size_t> string_index_;
};

// Produces the header in row 1 and the data in rows 2 to rows + 1, with a different kind of value
// in each column.
void fill_sheet(SheetWriter& sheet, int rows, int groups) {
    const char* const headers[] = {"ФИО",           "Группа",     "Количество", "Сумма",
                                   "Дата рождения", "Согласие",   "Код",        "Номер",
                                   "Коэффициент",   "Комментарий"};
    sheet.start_row(1);
    for (int c = 0; c < 10; ++c) sheet.text(1, c, headers[c]);
    sheet.end_row();
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> pick(0, 9), percent(0, 99), count(0, 100000);
    std::uniform_real_distribution<double> amount(0, 1e6);
    for (int r = 2; r <= rows + 1; ++r) {
        sheet.start_row(r);
        for (int c = 0; c < 10; ++c) {
            // Values 0 to 9 of 100 skip the cell, about 10% in each column. No element is written
            // at all, which works because every cell carries its own reference.
            if (percent(random) < 10) continue;  // an empty cell
            switch (c) {
                case 0:
                    sheet.text(r, c,
                               std::string(kSurnames[pick(random)]) + " " + kNames[pick(random)]);
                    break;
                case 1:
                    // Ten cities times groups / 10 numbers bound the distinct values: 200 groups
                    // give numbers 0 to 19 and at most 200 values. With groups below 20 the number
                    // is 0 throughout, leaving up to ten values, one for each city.
                    sheet.text(r, c,
                               std::string(kCities[pick(random)]) + " " +
                                   std::to_string(count(random) % std::max(1, groups / 10)));
                    break;
                case 2:
                    sheet.number(r, c, std::to_string(count(random)));
                    break;
                case 3:
                    sheet.number(r, c, std::to_string(amount(random)));
                    break;
                case 4:
                    // Serial days 20000 to 44999, which are 3 October 1954 to 14 March 2023. Style
                    // 1 is the date format that write_package defines; without it the cell would
                    // show a plain number.
                    sheet.number(r, c, std::to_string(20000 + count(random) % 25000), " s=\"1\"");
                    break;
                case 5:
                    sheet.number(r, c, percent(random) < 50 ? "1" : "0", " t=\"b\"");
                    break;
                case 6:
                    // Stored as text so that the leading zeros survive: 4210 becomes "004210",
                    // while a number cell would lose them.
                    sheet.text(r, c, "00" + std::to_string(count(random)));
                    break;
                case 7:
                    sheet.number(r, c, std::to_string(r * 7));
                    break;
                case 8:
                    sheet.number(r, c, std::to_string(amount(random) / 1e5));
                    break;
                case 9:
                    // The row number makes each of these texts distinct, so the shared-string
                    // table grows with the number of rows.
                    sheet.text(r, c, "Заявление № " + std::to_string(r) + " принято");
                    break;
            }
        }
        sheet.end_row();
    }
}

// ---- A personal-data list ----

const char* const kPeopleSurnames[] = {
    "Иванов",  "Смирнов", "Кузнецов", "Попов",    "Васильев", "Петров",   "Соколов", "Михайлов",
    "Новиков", "Фёдоров", "Морозов",  "Волков",   "Алексеев", "Лебедев",  "Семёнов", "Егоров",
    "Павлов",  "Козлов",  "Степанов", "Николаев", "Орлов",    "Андреев",  "Макаров", "Никитин",
    "Захаров", "Зайцев",  "Соловьёв", "Борисов",  "Яковлев",  "Григорьев"};
// Twenty names, matching the 0 to 19 ranges in person, fill_birth_dates, client and full_name.
const char* const kPeopleNames[] = {"Александр", "Дмитрий", "Максим", "Сергей", "Андрей",
                                    "Алексей",   "Артём",   "Илья",   "Кирилл", "Михаил",
                                    "Никита",    "Матвей",  "Роман",  "Егор",   "Иван",
                                    "Олег",      "Павел",   "Пётр",   "Юрий",   "Виктор"};
// Fifteen entries for the 0 to 14 ranges that index them.
const char* const kPeoplePatronymics[] = {"Александрович", "Дмитриевич", "Сергеевич",  "Андреевич",
                                          "Алексеевич",    "Иванович",   "Михайлович", "Николаевич",
                                          "Петрович",      "Юрьевич",    "Викторович", "Олегович",
                                          "Павлович",      "Романович",  "Егорович"};

// Returns text rather than a number so that leading zeros are kept. Each digit takes a draw from
// the caller's generator, so changing a count shifts the random values that follow.
std::string digits(std::mt19937& random, int count) {
    std::uniform_int_distribution<int> digit(0, 9);
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + digit(random));
    return text;
}

// A Cyrillic "о" or "а" of a name written with the Latin letter of the same look.
std::string with_latin_letter(std::string text) {
    for (const auto& [cyrillic, latin] :
         {std::pair<std::string, std::string>{"о", "o"}, {"а", "a"}}) {
        // Replaces just the first match, trying "о" before "а"; two UTF-8 bytes give way to one.
        // Capitals do not match, so in "Орлов" the second letter "о" changes, and "Лебедев",
        // having neither letter, comes back as it was.
        const auto at = text.find(cyrillic);
        if (at != std::string::npos) return text.replace(at, cyrillic.size(), latin);
    }
    return text;
}

std::vector<std::string> person(std::mt19937& random, int row) {
    std::uniform_int_distribution<int> percent(0, 99), surname(0, 29), name(0, 19),
        patronymic(0, 14);
    // Days stop at 28 so that every day and month pair is a real date; the impossible date is
    // added separately.
    std::uniform_int_distribution<int> day(1, 28), month(1, 12), year(1950, 2008), city(0, 9);
    auto two = [](int n) {
        std::string text = n < 10 ? "0" : "";
        text += std::to_string(n);
        return text;
    };
    std::string family = kPeopleSurnames[surname(random)];
    if (percent(random) < 2) family = with_latin_letter(family);
    // Drawn independently of the alphabet mix above, so a surname can have both the Latin letter
    // and the extra spaces.
    if (percent(random) < 10) {
        family.insert(0, "  ");
        family += ' ';
    }
    // Both numbers are drawn as plain digits before the list below, which may slice them. No check
    // digits are computed, so they match only by chance.
    const std::string snils = digits(random, 11);
    const std::string inn = digits(random, 12);
    // The order must follow the headers in fill_people, which places values by position. About
    // half of the SNILS values are grouped, "12345678901" becoming "123-456-789 01", and about 3%
    // of the INNs are cut from 12 digits to 10. The row number goes only into the e-mail, which is
    // empty for about 1% of people.
    return {family,
            kPeopleNames[name(random)],
            kPeoplePatronymics[patronymic(random)],
            percent(random) < 1
                ? "31.02.1990"
                : two(day(random)) + "." + two(month(random)) + "." + std::to_string(year(random)),
            percent(random) < 50 ? snils
                                 : snils.substr(0, 3) + "-" + snils.substr(3, 3) + "-" +
                                       snils.substr(6, 3) + " " + snils.substr(9),
            percent(random) < 3 ? inn.substr(0, 10) : inn,
            digits(random, 2) + " " + digits(random, 2),
            digits(random, 6),
            digits(random, 3) + "-" + digits(random, 3),
            "+7 (9" + digits(random, 2) + ") " + digits(random, 3) + "-" + digits(random, 2) + "-" +
                digits(random, 2),
            percent(random) < 1 ? "" : "user" + std::to_string(row) + "@mail.ru",
            kCities[city(random)]};
}

// Names, birth dates, SNILS, INN, passport data, phones, e-mails and cities; about 5% of the rows
// repeat an earlier person, about 2% of the surnames mix alphabets.
void fill_people(SheetWriter& sheet, int rows) {
    const char* const headers[] = {"Фамилия",
                                   "Имя",
                                   "Отчество",
                                   "Дата рождения",
                                   "СНИЛС",
                                   "ИНН",
                                   "Серия паспорта",
                                   "Номер паспорта",
                                   "Код подразделения",
                                   "Телефон",
                                   "Электронная почта",
                                   "Город"};
    sheet.start_row(1);
    for (int c = 0; c < 12; ++c) sheet.text(1, c, headers[c]);
    sheet.end_row();
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<std::vector<std::string>> people;
    people.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        // The first row has nothing to repeat, hence the check for an empty list. A repeat copies
        // the whole earlier row, including its e-mail, and can itself be picked again later, which
        // is why all rows are kept.
        if (!people.empty() && percent(random) < 5)
            people.push_back(
                people[std::uniform_int_distribution<std::size_t>(0, people.size() - 1)(random)]);
        else
            people.push_back(person(random, r));
        sheet.start_row(r + 2);
        // An empty value, such as a missing e-mail, leaves the cell out instead of storing an
        // empty string.
        for (int c = 0; c < 12; ++c)
            if (!people.back()[static_cast<std::size_t>(c)].empty())
                sheet.text(r + 2, c, people.back()[static_cast<std::size_t>(c)]);
        sheet.end_row();
    }
}

// A list of birth dates: full name, birth date, sex and city. Birth dates are date cells, but
// 8% are typed as text, 1% are empty and 1% are impossible dates.
void fill_birth_dates(SheetWriter& sheet, int rows) {
    const char* const headers[] = {"ФИО", "Дата рождения", "Пол", "Город"};
    sheet.start_row(1);
    for (int c = 0; c < 4; ++c) sheet.text(1, c, headers[c]);
    sheet.end_row();
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> percent(0, 99), surname(0, 29), name(0, 19),
        patronymic(0, 14), city(0, 9);
    // Serial days of 1 January 1935 and 31 December 2024 in the 1900 date system.
    std::uniform_int_distribution<int> serial_day(12785, 45657);
    for (int r = 2; r <= rows + 1; ++r) {
        sheet.start_row(r);
        sheet.text(r, 0,
                   std::string(kPeopleSurnames[surname(random)]) + " " +
                       kPeopleNames[name(random)] + " " + kPeoplePatronymics[patronymic(random)]);
        // Both values are drawn before the branches, so a row uses up the same draws whatever kind
        // of date it gets. Kinds 0 to 7 are text, 8 is the impossible date, 9 leaves the cell out
        // and 10 to 99 are date cells.
        const int kind = percent(random);
        const int day = serial_day(random);
        if (kind < 8) {
            // The subtraction turns a sheet serial into days since 1970. The top of the range,
            // 45657, gives 20088, which is printed as "31.12.2024".
            const CivilDate date = civil_from_days(day - 25569);  // 25569: serial day of 1970-01-01
            char text[16];
            std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.day, date.month, date.year);
            sheet.text(r, 1, text);
        } else if (kind == 8) {
            sheet.text(r, 1, "31.02.1990");
        } else if (kind != 9) {
            sheet.number(r, 1, std::to_string(day), " s=\"1\"");
        }
        sheet.text(r, 2, percent(random) < 50 ? "М" : "Ж");
        sheet.text(r, 3, kCities[city(random)]);
        sheet.end_row();
    }
}

// ---- Two tables to join ----

std::vector<std::string> client(std::mt19937& random, int number) {
    // The caller's number goes into the contract number and the comment, so different numbers give
    // different keys: 7 becomes "Д-100007". The other fields are random.
    std::uniform_int_distribution<int> percent(0, 99), surname(0, 29), name(0, 19),
        patronymic(0, 14);
    std::uniform_int_distribution<int> day(1, 28), month(1, 12), year(1950, 2008), city(0, 9),
        sum(0, 1000000);
    const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    const std::string date = std::to_string(year(random)) + "-" + two(month(random)) + "-" +
                             two(day(random)) + " 00:00:00";
    // write_join_workbooks relies on these positions: 1 is the surname, 6 the phone, 7 the sum,
    // and 4 to 9 are the fields it may blank. Reordering them means changing those indexes and the
    // headers in fill_clients.
    return {"Д-" + std::to_string(100000 + number),
            kPeopleSurnames[surname(random)],
            kPeopleNames[name(random)],
            kPeoplePatronymics[patronymic(random)],
            date,
            kCities[city(random)],
            "+7 (9" + digits(random, 2) + ") " + digits(random, 3) + "-" + digits(random, 2) + "-" +
                digits(random, 2),
            std::to_string(sum(random)) + "." + digits(random, 2),
            percent(random) < 70 ? "Действует" : "Закрыт",
            "Заявка № " + std::to_string(number) + " от клиента"};
}

void fill_clients(SheetWriter& sheet, const std::vector<std::vector<std::string>>& rows) {
    const char* const headers[] = {"Номер договора", "Фамилия",    "Имя",     "Отчество",
                                   "Дата рождения",  "Город",      "Телефон", "Сумма",
                                   "Статус",         "Комментарий"};
    sheet.start_row(1);
    for (int c = 0; c < 10; ++c) sheet.text(1, c, headers[c]);
    sheet.end_row();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Sheet rows count from 1 and the header takes the first, so item 0 goes to row 2.
        const int row = static_cast<int>(r) + 2;
        sheet.start_row(row);
        for (int c = 0; c < 10; ++c)
            if (!rows[r][static_cast<std::size_t>(c)].empty())
                sheet.text(row, c, rows[r][static_cast<std::size_t>(c)]);
        sheet.end_row();
    }
}

// The last argument of zip_source_buffer, 0, leaves the memory with the caller: libzip neither
// copies nor frees it. The content must therefore outlive zip_close, and passing a temporary
// string would leave a dangling buffer.
void add_part(zip_t* archive, const std::string& name, const std::string& content) {
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0)
        throw std::runtime_error("cannot add " + name);
}

// Zips one sheet (and its shared strings where they are used) into a workbook.
void write_package(const std::string& path, const SheetWriter& sheet, bool shared) {
    // Serves both as the namespace of the r:id attribute and as the prefix of the relationship
    // types below.
    const std::string rels_ns =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Kept alive until zip_close, which reads the buffers.
    const std::string content_types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/"
        "2006/content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/><Default "
        "Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/></Types>";
    const std::string root_rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/"
        "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
        rels_ns + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    // The r:id here has to match the Id of the worksheet entry in workbook_rels, as that is how
    // the sheet's file is found.
    const std::string workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
        "xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\" xmlns:r=\"" +
        rels_ns +
        "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // The shared-strings relationship is listed only if that part is written; otherwise it would
    // point to a part that does not exist.
    const std::string workbook_rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/"
        "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
        rels_ns +
        "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
        rels_ns + "/styles\" Target=\"styles.xml\"/>" +
        (shared ? "<Relationship Id=\"rId3\" Type=\"" + rels_ns +
                      "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                : std::string()) +
        "</Relationships>";
    // Cells pick a format by its position in cellXfs: 0 is the general one, 1 is built-in format
    // 14, a date. The s="1" cells of the fill functions depend on this order.
    const std::string styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
        "xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf "
        "numFmtId=\"14\"/></cellXfs></styleSheet>";
    const std::string sheet_xml = sheet.sheet_xml();
    const std::string strings_xml = sheet.shared_strings_xml();

    int error = 0;
    // ZIP_TRUNCATE discards an existing file's contents, so parts of an earlier run cannot remain.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("cannot create " + path);
    add_part(archive, "[Content_Types].xml", content_types);
    add_part(archive, "_rels/.rels", root_rels);
    add_part(archive, "xl/workbook.xml", workbook);
    add_part(archive, "xl/_rels/workbook.xml.rels", workbook_rels);
    add_part(archive, "xl/styles.xml", styles);
    add_part(archive, "xl/worksheets/sheet1.xml", sheet_xml);
    // Added after the sheet, so someone reading the archive in order meets the string numbers
    // before the strings themselves.
    if (shared) add_part(archive, "xl/sharedStrings.xml", strings_xml);
    // libzip does the real writing here, so a failure such as a full disk shows up at this call
    // and not when the parts are added.
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void write_bench_workbook(const std::string& path, TextStorage storage, int rows, int groups) {
    SheetWriter sheet(storage);
    fill_sheet(sheet, rows, groups);
    // The flag must agree with the sheet's storage: cells that hold string numbers are meaningless
    // without the shared-string part.
    write_package(path, sheet, storage == TextStorage::SharedStringsAfterSheet);
}

// ---- A column of full names ----

const char* const kWomenNames[] = {"Анна",      "Мария",    "Елена", "Ольга",  "Наталья", "Татьяна",
                                   "Ирина",     "Светлана", "Дарья", "Любовь", "Ксения",  "Юлия",
                                   "Екатерина", "Алла",     "Нелли", "Майя"};
const char* const kWomenPatronymics[] = {"Александровна", "Дмитриевна", "Сергеевна",  "Андреевна",
                                         "Ильинична",     "Ивановна",   "Михайловна", "Николаевна",
                                         "Петровна",      "Юрьевна"};
// "Вишневск" and "Толст" are bare stems that surname_for completes with an ending. A new entry
// needs a wider range for its index there, and a branch of its own if it changes with gender.
const char* const kOtherSurnames[] = {
    "Шевченко", "Черных", "Ткач",  "Кравец",       "Гоголь",          "Вишневск",
    "Толст",    "Сирота", "Берия", "Тер-Петросян", "Салтыков-Щедрин", "Кочубей"};

// A surname for a man or a woman; Russian possessive ones get their female ending.
std::string surname_for(std::mt19937& random, bool woman) {
    std::uniform_int_distribution<int> percent(0, 99), russian(0, 29), other(0, 11);
    // About 85% of surnames come from the common list, where adding "а" is enough for a woman
    // because the entries end in -ов, -ев, -ёв or -ин: "Иванов" becomes "Иванова".
    if (percent(random) >= 15)
        return std::string(kPeopleSurnames[russian(random)]) + (woman ? "а" : "");
    std::string surname = kOtherSurnames[other(random)];
    if (surname == "Вишневск") return surname + (woman ? "ая" : "ий");
    if (surname == "Толст") return surname + (woman ? "ая" : "ой");
    // Both halves take the female ending, so a suffix on the whole would not do. Surnames that
    // reach the last return are the same for men and women.
    if (surname == "Салтыков-Щедрин" && woman) return "Салтыкова-Щедрина";
    return surname;
}

std::string full_name(std::mt19937& random) {
    std::uniform_int_distribution<int> percent(0, 99), man(0, 19), woman(0, 15), men_middle(0, 14),
        women_middle(0, 9);
    const bool is_woman = percent(random) < 50;
    std::string name = surname_for(random, is_woman) + " " +
                       (is_woman ? kWomenNames[woman(random)] : kPeopleNames[man(random)]);
    // The patronymic is left out in about 3% of cases, which gives a two-word name.
    if (percent(random) >= 3)
        name += std::string(" ") + (is_woman ? kWomenPatronymics[women_middle(random)]
                                             : kPeoplePatronymics[men_middle(random)]);
    // Goes through QString because Cyrillic letters take two bytes in UTF-8, which a byte-by-byte
    // toupper cannot convert.
    if (percent(random) < 5) name = QString::fromStdString(name).toUpper().toStdString();
    return name;
}

void write_full_names_workbook(const std::string& path, int rows) {
    SheetWriter sheet(TextStorage::SharedStringsAfterSheet);
    const char* const headers[] = {"№", "ФИО", "Отдел"};
    sheet.start_row(1);
    for (int c = 0; c < 3; ++c) sheet.text(1, c, headers[c]);
    sheet.end_row();
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> percent(0, 99), department(1, 40);
    for (int r = 0; r < rows; ++r) {
        sheet.start_row(r + 2);
        sheet.number(r + 2, 0, std::to_string(r + 1));
        // About 1% of rows get no name cell. full_name is not called for them, so the generator
        // moves on by fewer draws.
        if (percent(random) >= 1) sheet.text(r + 2, 1, full_name(random));
        sheet.text(r + 2, 2, "Отдел " + std::to_string(department(random)));
        sheet.end_row();
    }
    write_package(path, sheet, true);
}

void write_people_workbook(const std::string& path, int rows) {
    SheetWriter sheet(TextStorage::SharedStringsAfterSheet);
    fill_people(sheet, rows);
    write_package(path, sheet, true);
}

void write_birth_dates_workbook(const std::string& path, int rows) {
    SheetWriter sheet(TextStorage::SharedStringsAfterSheet);
    fill_birth_dates(sheet, rows);
    write_package(path, sheet, true);
}

// Words of a full name, one after another, cut to `characters` characters (two bytes each in
// UTF-8, one for a space).
std::string long_text(std::size_t characters) {
    const std::string words[] = {"Иванов", "Иван", "Иванович"};
    std::string text;
    // Counts characters, while text.size() counts bytes; a Cyrillic letter adds 1 here and 2
    // there.
    std::size_t length = 0;
    for (std::size_t w = 0; length < characters; ++w) {
        if (length > 0) {
            text += ' ';
            ++length;
        }
        // Steps two bytes, one Cyrillic letter, at a time so that the cut never splits a letter.
        // The words must therefore hold two-byte letters only. For 10 characters the result is
        // "Иванов Ива".
        for (std::size_t at = 0; at < words[w % 3].size() && length < characters; at += 2) {
            text.append(words[w % 3], at, 2);
            ++length;
        }
    }
    // If the limit falls right after a space, that space is dropped and the text is one character
    // short: 7 gives "Иванов", six letters.
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void write_long_shared_text_workbook(const std::string& path, int rows, std::size_t characters) {
    SheetWriter sheet(TextStorage::SharedStringsAfterSheet);
    sheet.start_row(1);
    sheet.text(1, 0, "ФИО");
    sheet.end_row();
    for (int r = 2; r <= rows + 1; ++r) {
        sheet.start_row(r);
        // The header took string number 0, so the long text added in row 2 gets number 1, which
        // later rows write directly. Adding another text before row 2 would make them point to the
        // wrong string. It also means the long text is built and looked up once.
        if (r == 2)
            sheet.text(r, 0, long_text(characters));
        else
            sheet.number(r, 0, "1", " t=\"s\"");  // the long text, by its number
        sheet.end_row();
    }
    write_package(path, sheet, true);
}

void write_join_workbooks(const std::string& folder, int rows) {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<std::vector<std::string>> first;
    first.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        if (!first.empty() && percent(random) < 1)
            first.push_back(
                first[std::uniform_int_distribution<std::size_t>(0, first.size() - 1)(random)]);
        else
            first.push_back(client(random, r));
        // Fields 0 to 3, the contract number and the name, are never blanked, so the join keys
        // stay filled. This also runs on repeated rows, so a repeat may differ from its source by
        // a few empty cells.
        for (std::size_t c = 4; c < 10; ++c)
            if (percent(random) < 5) first.back()[c].clear();
    }
    // The first table's rows in another order, each at most once.
    std::vector<std::size_t> order(first.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<std::vector<std::string>> second;
    second.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        if (percent(random) < 10) {
            // Numbers from rows upward cannot clash with the first table, which uses 0 to rows -
            // 1. With 1000 rows the first table ends at "Д-100999" and a new client at r = 5 gets
            // "Д-101005".
            second.push_back(client(random, rows + r));
            continue;
        }
        // order is a permutation, so different r never pick the same row of the first table; the
        // rows at the places taken by new clients are simply left out.
        std::vector<std::string> row = first[order[static_cast<std::size_t>(r)]];
        // A whole client is generated just to take its phone, and below its sum. Blanking the sum
        // comes after the replacement, so a new sum can be emptied too.
        if (percent(random) < 20) row[6] = client(random, r)[6];
        if (percent(random) < 20) row[7] = client(random, r)[7];
        if (percent(random) < 5) row[7].clear();
        // Only the surname gets the space; the contract number still matches the first table
        // exactly.
        if (percent(random) < 3) row[1] = " " + row[1];
        second.push_back(std::move(row));
    }
    SheetWriter first_sheet(TextStorage::SharedStringsAfterSheet),
        second_sheet(TextStorage::SharedStringsAfterSheet);
    fill_clients(first_sheet, first);
    fill_clients(second_sheet, second);
    write_package(folder + "/join_first.xlsx", first_sheet, true);
    write_package(folder + "/join_second.xlsx", second_sheet, true);
    SheetWriter parameters(TextStorage::SharedStringsAfterSheet);
    parameters.start_row(1);
    parameters.text(1, 0, "Первая таблица");
    parameters.text(1, 1, "Вторая таблица");
    parameters.end_row();
    // Writes the pairs 1, 1 and 2, 2: the contract number and the surname, counted from 1, in both
    // tables.
    for (int row = 2; row <= 3; ++row) {
        parameters.start_row(row);
        parameters.number(row, 0, std::to_string(row - 1));
        parameters.number(row, 1, std::to_string(row - 1));
        parameters.end_row();
    }
    write_package(folder + "/join_params.xlsx", parameters, true);
}

// The package in memory, its parts in the given order.
std::string package_bytes(const std::vector<std::pair<std::string, std::string>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close gives up the archive's reference to the source, so an extra one is taken here to
    // read the result afterwards. The zip_source_free at the end releases it.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : parts)
        zip_file_add(archive, name.c_str(),
                     zip_source_buffer(archive, content.data(), content.size(), 0), 0);
    // The archive bytes reach the buffer only at this point, and the contents of the parts are
    // read here too, so parts must stay unchanged until then.
    zip_close(archive);
    zip_source_open(buffer);
    // Seeking to the end gives the size for the string; the second seek returns to the start
    // before reading.
    zip_source_seek(buffer, 0, SEEK_END);
    const auto size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

std::string docx_bytes(const std::string& body) {
    const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    const std::string r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The temporary list of parts lives until the call returns, which covers the moment libzip
    // reads it. The body is inserted as it is, so it must be well-formed XML and may use the w and
    // r prefixes; the section properties are added after it.
    return package_bytes(
        {{"[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
          "Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
          "Extension=\"xml\" ContentType=\"application/xml\"/><Override "
          "PartName=\"/word/document.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
         {"_rels/.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"" +
              r + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
         {"word/document.xml", "<w:document xmlns:w=\"" + w + "\" xmlns:r=\"" + r + "\"><w:body>" +
                                   body + "<w:sectPr/></w:body></w:document>"}});
}

}  // namespace sornela::bench
