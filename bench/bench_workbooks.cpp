#include "bench_workbooks.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace sornela::bench {

namespace {

const char* const kSurnames[] = {"Иванов", "Петрова", "Сидоренко", "Кузнецов", "Смирнова",
                                 "Попов", "Лебедева", "Козлов", "Новикова", "Морозов"};
const char* const kNames[] = {"Александр", "Мария", "Дмитрий", "Анна", "Сергей",
                              "Елена", "Андрей", "Ольга", "Николай", "Татьяна"};
const char* const kCities[] = {"Москва", "Санкт-Петербург", "Новосибирск", "Екатеринбург",
                               "Казань", "Нижний Новгород", "Челябинск", "Самара", "Омск", "Ростов-на-Дону"};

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
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        std::uint32_t cp = c & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += "&#" + std::to_string(cp) + ";";
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string column_letter(int column) { return std::string(1, static_cast<char>('A' + column)); }

class SheetWriter {
public:
    explicit SheetWriter(TextStorage storage) : storage_(storage) {}

    void text(int row, int column, const std::string& value) {
        xml_ += "<c r=\"" + column_letter(column) + std::to_string(row) + "\"";
        if (storage_ == TextStorage::InlineCharacterReferences) {
            xml_ += " t=\"inlineStr\"><is><t>" + as_character_references(value) + "</t></is></c>";
            return;
        }
        auto [it, added] = string_index_.emplace(value, strings_.size());
        if (added) strings_.push_back(value);
        xml_ += " t=\"s\"><v>" + std::to_string(it->second) + "</v></c>";
    }

    void number(int row, int column, const std::string& value, const char* attributes = "") {
        xml_ += "<c r=\"" + column_letter(column) + std::to_string(row) + "\"" + attributes + "><v>" +
                value + "</v></c>";
    }

    void start_row(int row) { xml_ += "<row r=\"" + std::to_string(row) + "\">"; }
    void end_row() { xml_ += "</row>"; }

    std::string sheet_xml() const {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"http://"
               "schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
               xml_ + "</sheetData></worksheet>";
    }

    std::string shared_strings_xml() const {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"http://"
                          "schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                          std::to_string(strings_.size()) + "\">";
        for (const std::string& s : strings_) xml += "<si><t xml:space=\"preserve\">" + s + "</t></si>";
        return xml + "</sst>";
    }

private:
    TextStorage storage_;
    std::string xml_;
    std::vector<std::string> strings_;
    std::unordered_map<std::string, std::size_t> string_index_;
};

void fill_sheet(SheetWriter& sheet, int rows, int groups) {
    const char* const headers[] = {"ФИО", "Группа", "Количество", "Сумма", "Дата рождения",
                                   "Согласие", "Код", "Номер", "Коэффициент", "Комментарий"};
    sheet.start_row(1);
    for (int c = 0; c < 10; ++c) sheet.text(1, c, headers[c]);
    sheet.end_row();
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> pick(0, 9), percent(0, 99), count(0, 100000);
    std::uniform_real_distribution<double> amount(0, 1e6);
    for (int r = 2; r <= rows + 1; ++r) {
        sheet.start_row(r);
        for (int c = 0; c < 10; ++c) {
            if (percent(random) < 10) continue;  // an empty cell
            switch (c) {
                case 0: sheet.text(r, c, std::string(kSurnames[pick(random)]) + " " + kNames[pick(random)]); break;
                case 1: sheet.text(r, c, std::string(kCities[pick(random)]) + " " +
                                             std::to_string(count(random) % std::max(1, groups / 10)));
                    break;
                case 2: sheet.number(r, c, std::to_string(count(random))); break;
                case 3: sheet.number(r, c, std::to_string(amount(random))); break;
                case 4: sheet.number(r, c, std::to_string(20000 + count(random) % 25000), " s=\"1\""); break;
                case 5: sheet.number(r, c, percent(random) < 50 ? "1" : "0", " t=\"b\""); break;
                case 6: sheet.text(r, c, "00" + std::to_string(count(random))); break;
                case 7: sheet.number(r, c, std::to_string(r * 7)); break;
                case 8: sheet.number(r, c, std::to_string(amount(random) / 1e5)); break;
                case 9: sheet.text(r, c, "Заявление № " + std::to_string(r) + " принято"); break;
            }
        }
        sheet.end_row();
    }
}

void add_part(zip_t* archive, const std::string& name, const std::string& content) {
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0)
        throw std::runtime_error("cannot add " + name);
}

}  // namespace

void write_bench_workbook(const std::string& path, TextStorage storage, int rows, int groups) {
    SheetWriter sheet(storage);
    fill_sheet(sheet, rows, groups);
    const bool shared = storage == TextStorage::SharedStringsAfterSheet;
    const std::string rels_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Kept alive until zip_close, which reads the buffers.
    const std::string content_types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/"
        "2006/content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/><Default "
        "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/></Types>";
    const std::string root_rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
        "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + rels_ns +
        "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    const std::string workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\" xmlns:r=\"" + rels_ns +
        "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const std::string workbook_rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
        "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + rels_ns +
        "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rels_ns +
        "/styles\" Target=\"styles.xml\"/>" +
        (shared ? "<Relationship Id=\"rId3\" Type=\"" + rels_ns + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                : std::string()) + "</Relationships>";
    const std::string styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    const std::string sheet_xml = sheet.sheet_xml();
    const std::string strings_xml = sheet.shared_strings_xml();

    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("cannot create " + path);
    add_part(archive, "[Content_Types].xml", content_types);
    add_part(archive, "_rels/.rels", root_rels);
    add_part(archive, "xl/workbook.xml", workbook);
    add_part(archive, "xl/_rels/workbook.xml.rels", workbook_rels);
    add_part(archive, "xl/styles.xml", styles);
    add_part(archive, "xl/worksheets/sheet1.xml", sheet_xml);
    if (shared) add_part(archive, "xl/sharedStrings.xml", strings_xml);
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace sornela::bench
