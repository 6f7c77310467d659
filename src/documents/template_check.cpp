#include "documents/template_check.h"

#include <QFileInfo>
#include <algorithm>

#include "documents/create_batch_documents.h"
#include "documents/docx_package.h"
#include "tables/folder_walk.h"
#include "tables/operation_kit.h"
#include "tables/read_sheet.h"
#include "tables/sheet_head.h"

namespace sornela {

using docs::FieldCheck;

namespace {

const char* const kDataUnreadable =
    "Не удалось обработать файл xlsx с данными на основе которых будут создаваться документы. Возможно файл поврежден";
const char* const kTemplateUnreadable =
    "Не удалось прочитать шаблон {file}\nВозможно файл поврежден";
const char* const kTooFewSheets = "В файле с данными должно быть минимум 2 листа";
const char* const kTemplateFile = "Шаблон {file}:\n";
//! The summary templates' list of all records.
const char* const kRecordList = "Итог";

std::string with_file(std::string text, const std::string& path) {
    const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    const std::size_t at = text.find("{file}");
    if (at != std::string::npos) text.replace(at, 6, name);
    return text;
}

// The fields of one template; a failure is shown, naming the file when `name_file` says so.
std::optional<std::vector<std::string>> template_fields(Reporter& reporter, const std::string& path,
                                                        bool name_file) {
    try {
        return docs::docx_template_fields(path);
    } catch (const docs::TemplateTagError& e) {
        reporter.error(kMessageTitle,
                       (name_file ? with_file(kTemplateFile, path) : std::string()) + e.what());
    } catch (const std::exception&) {
        reporter.error(kMessageTitle,
                       unreadable_file_message(path, with_file(kTemplateUnreadable, path)));
    }
    return std::nullopt;
}

bool is_template_file(const std::string& name) {
    return name.size() > 5 && name.compare(name.size() - 5, 5, ".docx") == 0 &&
           name.rfind("~$", 0) != 0;
}

std::vector<std::string> usable(const std::vector<std::string>& names) {
    return batch::selection_name_column(names).first;
}

// The constant names of the batch workbook's first sheet: column A from row 2 on.
ReadResult<std::vector<std::string>> constant_names(const std::string& data_file,
                                                    const std::string& sheet) {
    ReadOptions options;
    options.sheet = sheet;
    options.columns = ColumnSpan{0, 1};
    auto constants = read_sheet(data_file, options);
    if (!constants) return constants.error();
    std::vector<std::string> names;
    if (constants->column_count() == 0) return names;
    for (const Value& name : constants->column(0).values())
        if (!name.is_missing()) names.push_back(name.to_text());
    return names;
}

}  // namespace

std::optional<std::vector<std::string>> template_data_columns(Reporter& reporter,
                                                              const std::string& data_file) {
    auto columns = read_header_names(data_file);
    if (!columns) {
        reporter.error(kMessageTitle, kDataUnreadable);
        return std::nullopt;
    }
    return *columns;
}

std::optional<FieldCheck> check_template(Reporter& reporter, const std::string& template_file,
                                         const std::string& data_file) {
    const auto fields = template_fields(reporter, template_file, false);
    if (!fields) return std::nullopt;
    const auto columns = template_data_columns(reporter, data_file);
    if (!columns) return std::nullopt;
    return docs::check_fields(*fields, *columns);
}

std::optional<BatchNames> batch_data_names(Reporter& reporter, const std::string& data_file) {
    const auto sheets = list_sheet_names(data_file);
    if (!sheets) {
        reporter.error(kMessageTitle, kDataUnreadable);
        return std::nullopt;
    }
    if (sheets->size() < 2) {
        reporter.error(kMessageTitle, kTooFewSheets);
        return std::nullopt;
    }
    const auto columns = read_header_names(data_file, (*sheets)[1]);
    const auto constants = constant_names(data_file, (*sheets)[0]);
    if (!columns || !constants) {
        reporter.error(kMessageTitle, kDataUnreadable);
        return std::nullopt;
    }
    BatchNames names{usable(*columns), usable(*columns)};
    for (const std::string& name : usable(*constants)) names.readable.push_back(name);
    names.readable.push_back(kRecordList);
    return names;
}

std::optional<FieldCheck> check_batch_templates(Reporter& reporter,
                                                const std::string& template_folder,
                                                const std::string& data_file) {
    std::vector<std::string> fields;
    for (const WalkedFile& file : walk_folder(template_folder)) {
        if (!is_template_file(file.name)) continue;
        const auto more = template_fields(reporter, file.path, true);
        if (!more) return std::nullopt;
        for (const std::string& name : *more)
            if (std::find(fields.begin(), fields.end(), name) == fields.end())
                fields.push_back(name);
    }
    const auto names = batch_data_names(reporter, data_file);
    if (!names) return std::nullopt;
    FieldCheck check = docs::check_fields(fields, names->readable);
    // Only data-sheet columns count as unused: constants and the record list serve some
    // templates and not others.
    std::erase_if(check.unused, [&](const std::string& name) {
        return std::find(names->columns.begin(), names->columns.end(), name) ==
               names->columns.end();
    });
    return check;
}

}  // namespace sornela
