/*
 * Sets the names that docx templates read against the names a data workbook offers, and gathers
 * the missing, near and unused ones into one FieldCheck. A single template is compared with the
 * header of the first sheet. A batch folder is compared with the constants of the first sheet and
 * the columns of the second, through a BatchFieldCheck that is fed one template at a time and
 * finished once. Templates are read before the workbook, so a broken template is what the user
 * hears about first. A file that cannot be read is shown through the Reporter and ends the check
 * with an empty optional, so callers need no error text of their own.
 */
#include "documents/template_check.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <set>
#include <tuple>

#include "documents/create_batch_documents.h"
#include "documents/docx_package.h"
#include "run/operation_kit.h"
#include "tables/folder_walk.h"
#include "tables/read_sheet.h"
#include "tables/sheet_head.h"
#include "tables/xlsx/cell_references.h"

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

// Only the first "{file}" is replaced, 6 being the length of that mark, and only the last part of
// the path goes in: "Шаблон {file}:" with "/a/b/акт.docx" gives "Шаблон акт.docx:". A text without
// the mark comes back as it was.
std::string with_file(std::string text, const std::string& path) {
    const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    const std::size_t at = text.find("{file}");
    if (at != std::string::npos) text.replace(at, 6, name);
    return text;
}

// What one template reads; a failure is shown, naming the file when `name_file` says so.
std::optional<docs::TemplateReads> template_reads(Reporter& reporter, const std::string& path,
                                                  bool name_file) {
    // Handlers are tried in order, so the tag error stands first: its own text already says which
    // tag and paragraph failed, while other failures get the general message about an unreadable
    // file.
    try {
        return docs::docx_template_reads(path);
    } catch (const docs::TemplateTagError& e) {
        reporter.error(kMessageTitle,
                       (name_file ? with_file(kTemplateFile, path) : std::string()) + e.what());
    } catch (const std::exception&) {
        reporter.error(kMessageTitle,
                       unreadable_file_message(path, with_file(kTemplateUnreadable, path)));
    }
    return std::nullopt;
}

// The name must be longer than the extension, so a bare ".docx" is refused. The comparison is
// case-sensitive. Names starting with "~$" are the lock files Word keeps beside an open document,
// not templates.
bool is_template_file(const std::string& name) {
    return name.size() > 5 && name.compare(name.size() - 5, 5, ".docx") == 0 &&
           name.rfind("~$", 0) != 0;
}

// How the constants sheet is read, said where it does not look so.
const char* const kConstantsLayout =
    "Константы читаются с первого листа: название в колонке A, значение в колонке B, начиная со второй строки (первая строка — заголовок).";
const char* const kBeyondColumnB = "На листе с константами заполнены колонки правее B. ";
const char* const kNoConstantNames = "На листе с константами нет названий в колонке A. ";
const char* const kNoConstantValues = "На листе с константами нет значений в колонке B. ";
const char* const kHeadingIsConstant =
    "Константа «{name}» стоит в первой строке листа с константами и не читается. ";
//! Rows of the constants sheet looked at for cells right of column B.
constexpr std::size_t kLayoutRows = 1000;

// The constants sheet as it stands: A1, the names and values under it, and cells right of B.
struct ConstantsSheet {
    std::string heading;
    std::vector<std::string> names;
    bool values = false;
    bool beyond_column_b = false;
};

// Cells of the sheet outside columns A and B, among its first rows.
ReadResult<bool> filled_beyond_column_b(const std::string& data_file, const std::string& sheet) {
    ReadOptions options;
    options.sheet = sheet;
    options.header = false;
    // Column numbers start at 0 and the span includes its last one: 0 and 1 are A and B, so 2
    // begins at C.
    options.columns = ColumnSpan{2, xlsx::kMaxColumns - 1};
    // The scan is limited to the first rows, so a filled cell further down the sheet does not
    // raise the note.
    options.row_limit = kLayoutRows;
    options.stop_after_rows = true;
    auto table = read_sheet(data_file, options);
    if (!table) return table.error();
    for (const Column& column : table->columns())
        for (const Value& value : column.values())
            if (!value.is_missing()) return true;
    return false;
}

// Reads columns A and B with the header option off, so that row 0 is the sheet's own first row and
// the heading can be told from the constants. Empty cells are skipped, so `names` does not line up
// with sheet rows. With A1 "Имя", A2 "Город", A3 empty, A4 "Дата" and B2 filled, the heading is
// "Имя", the names are "Город" and "Дата", and `values` is true.
ReadResult<ConstantsSheet> read_constants_sheet(const std::string& data_file,
                                                const std::string& sheet) {
    ReadOptions options;
    options.sheet = sheet;
    options.header = false;
    options.columns = ColumnSpan{0, 1};
    auto table = read_sheet(data_file, options);
    if (!table) return table.error();
    auto beyond = filled_beyond_column_b(data_file, sheet);
    // A failure of this second read fails the whole sheet, although it serves only the layout
    // note.
    if (!beyond) return beyond.error();
    ConstantsSheet constants;
    constants.beyond_column_b = *beyond;
    for (std::size_t c = 0; c < table->column_count(); ++c) {
        const auto& values = table->column(c).values();
        for (std::size_t row = 0; row < values.size(); ++row) {
            if (values[row].is_missing()) continue;
            if (c == 0 && row == 0) constants.heading = values[row].to_text();
            if (c == 0 && row > 0) constants.names.push_back(values[row].to_text());
            if (c == 1 && row > 0) constants.values = true;
        }
    }
    return constants;
}

// The first matching oddity wins, so one note at most is given. A sheet with text in A1 alone is
// said to have no names; a sheet with nothing in A and B gets no note unless cells right of B are
// filled.
std::string layout_note(const ConstantsSheet& sheet) {
    if (sheet.beyond_column_b) return kBeyondColumnB;
    if (sheet.names.empty() && !sheet.heading.empty()) return kNoConstantNames;
    if (!sheet.names.empty() && !sheet.values) return kNoConstantValues;
    return {};
}

const char* const kRootTemplatesLeft =
    "Шаблоны в самой папке с шаблонами не обрабатываются, когда в ней есть подпапки: {names}";

// True only for a file lying directly in the folder; one in a subfolder has a different parent
// directory.
bool in_folder(const QDir& folder, const WalkedFile& file) {
    return QFileInfo(QString::fromStdString(file.path)).absoluteDir() == folder;
}

// Two names come out as "«a.docx», «b.docx»" in place of {names}.
std::string root_templates_note(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "«" : ", «") + name + "»";
    return fill_in(kRootTemplatesLeft, "names", list);
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What a batch template is set against, and what it found.
class BatchFieldCheck {
  public:
    // Keeps a reference to `names`, which must outlive this object. Unusable names become
    // candidates for near matches but stay out of `record_names_`, so a field spelled exactly like
    // one still counts as missing, with the reason attached. Candidates that differ only by letter
    // case, spaces or "_" cancel each other, even a column and a constant, and then no suggestion
    // is made.
    explicit BatchFieldCheck(const BatchNames& names)
        : names_(names), constant_set_(names.constants.begin(), names.constants.end()) {
        for (const std::string& column : names.columns) record_names_.insert(column);
        for (const std::string& constant : names.constants) record_names_.insert(constant);
        std::vector<docs::NameCandidate> candidates;
        for (const std::string& column : names.columns)
            candidates.push_back({column, false, false});
        for (const std::string& column : names.unusable_columns)
            candidates.push_back({column, false, true});
        for (const std::string& constant : names.constants)
            candidates.push_back({constant, true, false});
        for (const std::string& constant : names.unusable_constants)
            candidates.push_back({constant, true, true});
        near_ = std::make_unique<docs::NearNames>(candidates);
    }

    void add(const std::string& template_label, batch::TemplateKind kind,
             const docs::TemplateReads& reads) {
        const bool summary = kind == batch::TemplateKind::Summary;
        for (const std::string& field : reads.fields) {
            if (seen_fields_.insert(field).second) check_.fields.push_back(field);
            const bool readable = summary
                                      ? (constant_set_.count(field) != 0 || field == kRecordList)
                                      : record_names_.count(field) != 0;
            if (readable) {
                // Summaries are left out because they can read only a constant here; if a column
                // had the same name, it would wrongly count as used.
                if (!summary) read_.insert(field);
                continue;
            }
            missing(field, field, template_label, summary);
        }
        // The records of "Итог" exist only in summary templates, unless a constant takes its name.
        if (!summary || constant_set_.count(kRecordList) != 0) return;
        for (const docs::LoopMember& member : reads.members) {
            if (member.source != kRecordList) continue;
            if (record_names_.count(member.member) != 0) {
                read_.insert(member.member);
                continue;
            }
            // The report shows the member as the template writes it, while near names are looked
            // up by the member's own name. The last argument is false because columns are
            // available to records, even inside a summary.
            missing(member.written(), member.member, template_label, false);
        }
    }

    // Call once, after the last add: the result is moved out. Unused names keep the order of the
    // data sheet's columns, and constants that nobody reads are not reported.
    docs::FieldCheck finish() {
        for (const std::string& column : names_.columns)
            if (read_.count(column) == 0) check_.unused.push_back(column);
        std::string note = names_.constants_layout;
        // A constant the templates miss may stand in the heading row, which is never read.
        if (!names_.heading.empty() && missing_names_.count(names_.heading) != 0 &&
            !contains(names_.columns, names_.heading))
            note += fill_in(kHeadingIsConstant, "name", names_.heading);
        if (!note.empty()) check_.notes.push_back(note + kConstantsLayout);
        return std::move(check_);
    }

  private:
    // A field the template is not given; `name` is what it reads (a record member's own name).
    void missing(const std::string& field, const std::string& name,
                 const std::string& template_label, bool summary) {
        // The entry for a field doubles as the record of whether it was reported: a second
        // template only adds its label, so `missing` and `near` get their entries from the first
        // one.
        auto& templates = check_.templates_of[field];
        if (!contains(templates, template_label)) templates.push_back(template_label);
        if (templates.size() > 1) return;
        check_.missing.push_back(field);
        missing_names_.insert(name);
        // The name is a real column, but a summary has no single record to take it from. The entry
        // therefore points to the same name with the last flag set, instead of searching for a
        // similar spelling.
        if (summary && contains(names_.columns, name)) {
            check_.near.push_back({field, name, false, std::string(), true});
            return;
        }
        if (auto near = near_->find(name))
            check_.near.push_back(
                {field, near->name, near->constant, near->unusable ? name : std::string(), false});
    }

    const BatchNames& names_;
    std::set<std::string> constant_set_;
    std::set<std::string> record_names_;
    std::unique_ptr<docs::NearNames> near_;
    std::set<std::string> seen_fields_;
    // Names read as values of a record; finish() takes the columns absent from here as unused.
    std::set<std::string> read_;
    // Bare names, unlike `check_.missing`, which may hold a member as written; the heading in A1
    // can only be compared with the bare form.
    std::set<std::string> missing_names_;
    docs::FieldCheck check_;
};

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

// Each step returns at its first failure, so the user sees one error box, not two. The box does
// not name the template, since there is only one.
std::optional<FieldCheck> check_template(Reporter& reporter, const std::string& template_file,
                                         const std::string& data_file) {
    const auto reads = template_reads(reporter, template_file, false);
    if (!reads) return std::nullopt;
    const auto columns = template_data_columns(reporter, data_file);
    if (!columns) return std::nullopt;
    return docs::check_fields(reads->fields, *columns);
}

std::optional<BatchNames> batch_data_names(Reporter& reporter, const std::string& data_file) {
    const auto sheets = list_sheet_names(data_file);
    if (!sheets) {
        reporter.error(kMessageTitle, kDataUnreadable);
        return std::nullopt;
    }
    // The first two sheets are taken by position below, so this check must come before the
    // indexing.
    if (sheets->size() < 2) {
        reporter.error(kMessageTitle, kTooFewSheets);
        return std::nullopt;
    }
    // The second sheet holds the data and the first the constants. Both are read before either
    // result is tested, so one box covers a failure of either.
    const auto columns = read_header_names(data_file, (*sheets)[1]);
    const auto constants = read_constants_sheet(data_file, (*sheets)[0]);
    if (!columns || !constants) {
        reporter.error(kMessageTitle, kDataUnreadable);
        return std::nullopt;
    }
    BatchNames names;
    std::tie(names.columns, names.unusable_columns) = batch::selection_name_column(*columns);
    std::tie(names.constants, names.unusable_constants) =
        batch::selection_name_column(constants->names);
    names.constants_layout = layout_note(*constants);
    names.heading = constants->heading;
    return names;
}

std::optional<FieldCheck> check_batch_templates(Reporter& reporter,
                                                const std::string& template_folder,
                                                const std::string& data_file) {
    std::vector<std::pair<WalkedFile, docs::TemplateReads>> templates;
    const QDir folder(QString::fromStdString(template_folder));
    // Hidden subfolders count and linked ones do not. Even an empty subfolder is enough to leave
    // the templates of the root out.
    const bool has_subfolders =
        !folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)
             .isEmpty();
    std::vector<std::string> left_in_root;
    for (const WalkedFile& file : walk_folder(template_folder)) {
        if (!is_template_file(file.name)) continue;
        // With subfolders, the batch takes the templates of the subfolders only.
        if (has_subfolders && in_folder(folder, file)) {
            left_in_root.push_back(file.name);
            continue;
        }
        // One unreadable template ends the whole check; the box names the file, because the folder
        // may hold many.
        auto reads = template_reads(reporter, file.path, true);
        if (!reads) return std::nullopt;
        templates.emplace_back(file, std::move(*reads));
    }
    const auto names = batch_data_names(reporter, data_file);
    if (!names) return std::nullopt;
    BatchFieldCheck check(*names);
    // Labels are paths relative to the template folder, so templates of the same name in different
    // subfolders stay apart. With no templates at all, every column is reported as unused.
    for (const auto& [file, reads] : templates)
        check.add(folder.relativeFilePath(QString::fromStdString(file.path)).toStdString(),
                  batch::template_kind(file.name), reads);
    FieldCheck result = check.finish();
    // Added after finish(), so this note follows any note about the constants sheet.
    if (!left_in_root.empty()) result.notes.push_back(root_templates_note(left_in_root));
    return result;
}

}  // namespace sornela
