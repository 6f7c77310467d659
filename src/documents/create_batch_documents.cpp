/*
 * Creates Word documents from a folder of .docx templates and a workbook whose first sheet holds
 * constants and whose second holds one record per row. run_batch checks the folders,
 * batch::prepare reads the workbook into a Prepared, batch::copy_folder_structure mirrors the
 * template folders and returns pairs of source and target, and generate goes through these pairs.
 * The file name of a template decides whether separate, combining or summary handles it, and all
 * three render through batch::row_document. Conditions that end the run are thrown as
 * OperationStop with the text to show.
 */
#include "documents/create_batch_documents.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>
#include <set>

#include "documents/document_names.h"
#include "documents/document_saving.h"
#include "documents/docx_composer.h"
#include "documents/docx_template.h"
#include "documents/sheet_rows.h"
#include "files/error_log.h"
#include "run/operation_kit.h"
#include "tables/read_sheet.h"
#include "tables/text_convert.h"
#include "tables/workbook.h"

namespace sornela {

using namespace docs;

namespace {

const char* const kChoose =
    "Выберите папку с шаблонами,файл с данными и папку куда будут генерироваться файлы";
const char* const kSamePath =
    "Папка с шаблонами и конечная папка совпадают.\nВыберите другую конечную папку, чтобы не смешивать шаблоны и созданные документы";
const char* const kUnreadable = "Не удалось обработать файл с данными. Возможно файл поврежден";
const char* const kNotReqSheet = "В файле с данными должно быть минимум 2 листа";
const char* const kNotColumn =
    "На листе с изменяемыми данными (т.е. второй лист по порядку) отсутствует колонка по значениям которой будут создаваться названия файлов";
// Ends in a colon and a space because prepare appends the list of clashing names.
const char* const kSameName =
    "Одинаковые названия колонок на листе с константами и на листе с изменяемыми данными: ";
const char* const kNotFileSource = "В папке с шаблонами не найдены файлы docx !!!";
// The {path} mark is replaced through fill_in with the path that failed.
const char* const kCannotCreate =
    "Не удалось создать файл с названием {path}\nУменьшите количество символов в соответствующей строке файла с данными в колонке по которой создаются имена файлов или выберите более короткий путь к итоговой папке";
const char* const kInUse = "Закройте все файлы Word созданные Сорнелой";
const char* const kGeneral = kSeeErrorLogMessage;
const char* const kDone = "Создание документов успешно завершено !";

const SaveFailureTexts kSaveTexts{kInUse, kGeneral, kCannotCreate};

constexpr qsizetype kNameLength = DocumentNames::kNameLength;

// Pads with zeros: 2024, 3, 5 gives "05.03.2024". A date that does not exist, such as 30 February,
// gives an empty text.
std::string document_date(int year, int month, int day) {
    if (!is_valid_date(year, month, day)) return {};
    return to_utf8(QStringLiteral("%1.%2.%3")
                       .arg(day, 2, 10, QLatin1Char('0'))
                       .arg(month, 2, 10, QLatin1Char('0'))
                       .arg(year, 4, 10, QLatin1Char('0')));
}

// A date by a pattern with named groups y, m and d covering the whole text.
std::optional<std::string> date_by(const QRegularExpression& pattern, const QString& text) {
    const QRegularExpressionMatch m = pattern.match(text);
    // Nothing means that the pattern does not fit and the caller may try the next one. A pattern
    // that fits an impossible date returns an empty text instead, which ends the caller's search.
    if (!m.hasMatch()) return std::nullopt;
    return document_date(m.captured(QStringLiteral("y")).toInt(),
                         m.captured(QStringLiteral("m")).toInt(),
                         m.captured(QStringLiteral("d")).toInt());
}

// Whitespace runs made one space, the ends trimmed.
std::string simplified(const std::string& text) { return to_utf8(to_qstring(text).simplified()); }

// A data cell as the templates see it: dates as document dates ("" when not one), an empty name
// cell "_", other empty cells " ".
std::string record_text(const Value& v, bool date, bool name_column) {
    // Tested first, so a date column yields a document date or an empty text and never the "_" or
    // " " placeholders, even when it is also the name column.
    if (date) return batch::document_date_text(v);
    if (!v.is_missing()) return v.to_text();
    return name_column ? "_" : " ";
}

}  // namespace

namespace batch {

// Reads and checks the workbook before anything is written. With name_column_needed false, a name
// column that is absent or has an unusable name does not stop the run. In the result, columns
// matches the cells of each row by index, and names and sheet_rows match rows.
Prepared prepare(const std::string& file_data, const std::string& name_column,
                 bool name_column_needed) {
    auto workbook = Workbook::open(file_data);
    if (!workbook)
        throw OperationStop{unreadable_message(workbook.error(), file_data, kUnreadable)};
    const std::vector<std::string> sheets = workbook->sheet_names();
    // The sheets are told apart by position, not by name: the first holds the constants, the
    // second the records.
    if (sheets.size() < 2) throw OperationStop{kNotReqSheet};
    ReadOptions constants_options;
    constants_options.sheet = sheets[0];
    // Constants are pairs of name and value in the first two columns; whatever stands further
    // right is not read.
    constants_options.columns = parse_column_span("A:B");
    auto constants = read_sheet(*workbook, constants_options);
    ReadOptions data_options;
    data_options.sheet = sheets[1];
    auto data = read_sheet(*workbook, data_options);
    if (!constants || !data) throw OperationStop{kUnreadable};
    constants->drop_blank_rows();
    data->drop_blank_rows();
    data->names_to_text();
    if (!data->find_column_by_text(name_column) && name_column_needed)
        throw OperationStop{kNotColumn};

    Prepared p;
    // Holds all headers of the data sheet, including those left out later as unusable, so a
    // constant that shares such a name also stops the run.
    std::set<std::string> headers;
    for (const Column& c : data->columns()) headers.insert(c.name().to_text());
    std::vector<std::pair<std::string, std::string>> all_constants;
    std::string same;
    // A constants sheet without columns is allowed; the test keeps column(0) from being read then.
    for (std::size_t row = 0; constants->column_count() > 0 && row < constants->row_count();
         ++row) {
        const Value& name = constants->column(0)[row];
        // A row without a name is skipped, even when it has a value.
        if (name.is_missing()) continue;
        // When the sheet has only the name column, each constant gets a missing value.
        const Value value = constants->column_count() > 1 ? constants->column(1)[row] : Value();
        const std::string key = name.to_text();
        // Clashes are gathered and reported together after the loop, as "A, B", so the user can
        // correct them in one go.
        if (headers.count(key)) {
            if (!same.empty()) same += ", ";
            same += key;
        }
        std::string text = value.is_missing() ? " " : simplified(value.to_text());
        // A name that contains "дата" in any letter case marks a date. Its text replaces the one
        // above: "5.3.2024" becomes "05.03.2024", while an empty cell or a text that is no date
        // becomes an empty text, not " ".
        if (to_qstring(key).toLower().contains(QStringLiteral("дата")))
            text = value.is_missing() ? std::string() : batch::convert_string_date(value.to_text());
        all_constants.emplace_back(key, text);
    }
    if (!same.empty()) throw OperationStop{kSameName + same};

    std::vector<std::string> constant_names;
    for (const auto& [name, value] : all_constants) constant_names.push_back(name);
    // Constants whose names hold anything but letters and underscores are left out without a
    // message; the others keep the order of the sheet.
    const auto usable_constants = batch::selection_name_column(constant_names).first;
    for (const auto& entry : all_constants)
        if (std::find(usable_constants.begin(), usable_constants.end(), entry.first) !=
            usable_constants.end())
            p.constants.push_back(entry);

    std::vector<std::string> data_names;
    for (const Column& c : data->columns()) data_names.push_back(c.name().to_text());
    const auto usable = batch::selection_name_column(data_names).first;
    // The column exists, but its name may still be unusable: a space, as in "ФИО студента", is
    // enough. This gets a message of its own, apart from the one for an absent column.
    if (std::find(usable.begin(), usable.end(), name_column) == usable.end() && name_column_needed)
        throw OperationStop{batch::kUnusableNameColumn};
    p.columns = usable;
    p.rows.resize(data->row_count());
    // Blank rows were dropped above, so the index of a row need not tell its place in the sheet;
    // the number is kept beside it.
    for (std::size_t row = 0; row < data->row_count(); ++row)
        p.sheet_rows.push_back(sheet_row_number(*data, row));
    // The cells are filled column by column, so each pass adds one cell to every row, and
    // p.rows[row][c] belongs to p.columns[c].
    for (const std::string& column_name : usable) {
        const Column& column = data->column(*data->find_column_by_text(column_name));
        const bool date = to_qstring(column_name).toLower().contains(QStringLiteral("дата"));
        for (std::size_t row = 0; row < data->row_count(); ++row) {
            const std::string text = record_text(column[row], date, column_name == name_column);
            p.rows[row].push_back(text);
            // The text of the name column is kept twice: as a cell for the templates and in names
            // for the file names.
            if (column_name == name_column) p.names.push_back(text);
        }
    }
    // When no usable column is the name column, names is still empty here; the empty texts added
    // make names[row] valid for each row.
    p.names.resize(p.rows.size());
    return p;
}

}  // namespace batch

namespace {

using batch::Prepared;

// Row cells and constants share one flat list. Their names cannot clash, because prepare stops the
// run when a constant is named like a data column.
RenderContext record_of(const Prepared& p, std::size_t row) {
    RenderContext record;
    for (std::size_t c = 0; c < p.columns.size(); ++c)
        record.emplace_back(p.columns[c], p.rows[row][c]);
    for (const auto& [name, value] : p.constants) record.emplace_back(name, value);
    return record;
}

// All records as the list "Итог", and every constant; a constant "Итог" takes the list's place.
RenderContext summary_context(const Prepared& p) {
    // Each record in the list carries the constants too, so a loop in the template finds them
    // inside the record.
    TemplateList records;
    for (std::size_t idx = 0; idx < p.rows.size(); ++idx) records.emplace_back(record_of(p, idx));
    RenderContext context;
    bool constant_total = false;
    for (const auto& [name, value] : p.constants) constant_total = constant_total || name == "Итог";
    if (!constant_total) context.emplace_back("Итог", TemplateValue(std::move(records)));
    for (const auto& [name, value] : p.constants) context.emplace_back(name, value);
    return context;
}

// "Шаблон общий Справка.docx" loses the extension, "Шаблон " and "общий", and what is left goes
// through clean_file_name. The removals respect letter case, unlike the test in template_kind.
QString template_name(const QString& file_name) {
    QString name = file_name.left(file_name.indexOf(QStringLiteral(".docx")));
    name.remove(QStringLiteral("Шаблон "));
    name.remove(QStringLiteral("общий"));
    name.remove(QStringLiteral("раздельный"));
    return clean_file_name(name);
}

QString time_stamp() { return to_qstring(run_time_stamp()); }

// Saves one document per data row, named after the template and the row's name text. With no rows
// nothing is saved.
void separate(const Reporter& reporter, const DocxTemplate& t, const QString& name,
              const Prepared& p, const OutputFolder& result) {
    // One DocumentNames serves all rows of the template. Its prefix must stay equal to the start
    // of the file name built below.
    DocumentNames names(result.folder(), to_utf8(name) + "_");
    for (std::size_t idx = 0; idx < p.rows.size(); ++idx) {
        // Asked between documents, so a cancelled run does not break off in the middle of a save.
        stop_if_cancelled(reporter);
        const QString value_part = names.take(p.names[idx], idx);
        save_document(result, batch::row_document(t, p, batch::TemplateKind::Separate, idx),
                      to_utf8(name + QStringLiteral("_") + value_part + QStringLiteral(".docx")));
    }
}

// Renders each row to a part in a scratch folder, then joins the parts in row order into one
// document that is saved in the result folder.
void combining(const Reporter& reporter, const DocxTemplate& t, const QString& name,
               const Prepared& p, const OutputFolder& result) {
    // Without rows there would be no first part, and parts.front() below would be undefined.
    if (p.rows.empty()) return;
    // Taken before the parts are rendered, so the file name carries the time when work on this
    // template began.
    const QString time = time_stamp();
    const ScratchFolder scratch(result);  // removed whatever happens, a cancelled run included
    std::vector<std::string> parts;
    for (std::size_t idx = 0; idx < p.rows.size(); ++idx) {
        stop_if_cancelled(reporter);
        // The row index keeps the parts apart when names repeat: two rows with the same name end
        // in "_0.docx" and "_1.docx".
        const std::string part =
            to_utf8(part_file_name(to_qstring(p.names[idx])) + QStringLiteral("_") +
                    QString::number(idx) + QStringLiteral(".docx"));
        save_document(scratch.folder(),
                      batch::row_document(t, p, batch::TemplateKind::Combining, idx), part);
        parts.push_back(scratch.folder().path(part));
    }
    // The first part is the base document; the loop starts at 1 so that it is not appended to
    // itself.
    DocxComposer composer(DocxPackage::open(parts.front()));
    for (std::size_t i = 1; i < parts.size(); ++i) composer.append(DocxPackage::open(parts[i]));
    const std::string stem =
        result.fresh_stem(to_utf8(name + QStringLiteral("_ОБЩИЙ файл от ") + time), {".docx"});
    save_document(result, composer.result(), stem + ".docx");
}

// Creates one document from all rows together, which the template reaches through the list "Итог".
void summary(const DocxTemplate& t, const QString& file_name, const Prepared& p,
             const OutputFolder& result) {
    const QString time = time_stamp();
    QString name = file_name.left(file_name.indexOf(QStringLiteral(".docx")));
    name.remove(QStringLiteral("Шаблон "));
    // The name is cut to kNameLength before the time is added, so a long template name cannot push
    // the time stamp out.
    const std::string stem = result.fresh_stem(
        to_utf8(clean_file_name(name).left(kNameLength) + QStringLiteral(" ") + time), {".docx"});
    // The row number 0 is not used for this kind: render_context takes all rows, so an empty data
    // sheet causes no read out of range.
    save_document(result, batch::row_document(t, p, batch::TemplateKind::Summary, 0),
                  stem + ".docx");
}

// Goes through the folder pairs in the order given and through the templates of each folder by
// name. The count in done runs on across folders and grows once a template is finished.
void generate(Reporter& reporter, const Prepared& p,
              const std::vector<std::pair<std::string, std::string>>& folders) {
    std::size_t done = 0;
    for (const auto& [source, target] : folders) {
        const QDir templates(to_qstring(source));
        const OutputFolder result(target, kSaveTexts);
        // Lists only the files directly in this folder; a subfolder comes as a pair of its own.
        for (const QString& file :
             templates.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
            // Word keeps a "~$" lock file beside a document that is open. It can end in .docx but
            // is no document, and trying to open it would end the run.
            if (!file.endsWith(QStringLiteral(".docx")) || file.startsWith(QStringLiteral("~$")))
                continue;
            stop_if_cancelled(reporter);
            // Filled inside the try and used after it, so this catch covers only the opening of
            // the template; errors from rendering and saving go on to the callers.
            std::optional<DocxTemplate> t;
            try {
                t.emplace(DocxTemplate::open(to_utf8(templates.filePath(file))));
            } catch (const DocumentError&) {
                const std::string path = to_utf8(templates.filePath(file));
                throw OperationStop{
                    unreadable_file_message(path, fill_in(kCannotCreate, "path", path))};
            }
            // Decided by the full file name, since template_name strips the very words that tell
            // the kinds apart.
            switch (batch::template_kind(to_utf8(file))) {
                case batch::TemplateKind::Separate:
                    separate(reporter, *t, template_name(file), p, result);
                    break;
                case batch::TemplateKind::Combining:
                    combining(reporter, *t, template_name(file), p, result);
                    break;
                case batch::TemplateKind::Summary:
                    summary(*t, file, p, result);
                    break;
            }
            reporter.progress(++done, 0);
        }
    }
}

// The folder as the file system knows it: links resolved, "." and ".." gone.
QString canonical(const std::string& folder) {
    const QFileInfo info(to_qstring(folder));
    // Qt returns an empty path when the folder does not exist. The absolute path is then only
    // tidied as text, without resolving links.
    const QString path = info.canonicalFilePath();
    return path.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : path;
}

// The result folder may be neither the template folder nor inside it: the results would be
// taken for templates by a later run, and the walk would mirror its own results.
bool result_inside_templates(const std::string& folder_template, const std::string& end_folder) {
    // An empty choice is not resolved as a path. Two empty choices count as the same folder; if
    // only the template folder is empty, run_batch stops later with another message.
    if (folder_template.empty() || end_folder.empty()) return folder_template == end_folder;
    const QString templates = canonical(folder_template);
    const QString result = canonical(end_folder);
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // File systems on Windows and macOS usually ignore letter case, so "Results" and "results"
    // have to count as one folder there.
    const Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    // The slash keeps a neighbour apart: "/a/tpl2" starts with "/a/tpl" but does not lie inside
    // "/a/tpl/". A root path such as "/" ends in a slash already and gets no second one.
    return result.compare(templates, sensitivity) == 0 ||
           result.startsWith(
               templates.endsWith(QLatin1Char('/')) ? templates : templates + QLatin1Char('/'),
               sensitivity);
}

// The order matters: the folders are compared and the workbook is checked first, so unsuitable
// input stops the run before any folder is mirrored.
void run_batch(Reporter& reporter, const std::string& file_data, const std::string& folder_template,
               const std::string& end_folder, const std::string& name_column) {
    if (result_inside_templates(folder_template, end_folder)) throw OperationStop{kSamePath};
    const Prepared p = batch::prepare(file_data, name_column);
    // No result folder chosen (a cancelled dialog): nothing may be written outside a chosen folder.
    if (folder_template.empty()) throw OperationStop{kMoveFilesMessage};
    const OutputFolder output(reporter, end_folder, {kInUse, kGeneral});
    // Creates all target folders before the first document, so generate can save into each of
    // them.
    const auto folders = batch::copy_folder_structure(folder_template, output.folder());
    if (folders.empty()) throw OperationStop{kNotFileSource};
    generate(reporter, p, folders);
    reporter.success(kMessageTitle, kDone);
}

}  // namespace

namespace batch {

const char* const kUnusableNameColumn =
    "Название колонки по значениям которой будут создаваться названия файлов должно состоять только из букв и нижнего подчеркивания";

// For a summary the row is ignored; for the other kinds it must be a valid index into p.rows.
RenderContext render_context(const Prepared& p, TemplateKind kind, std::size_t row) {
    return kind == TemplateKind::Summary ? summary_context(p) : record_of(p, row);
}

// The one place where this code renders a template, so the three kinds differ only in the context
// they get. The observer is handed on to render unchanged.
DocxPackage row_document(const DocxTemplate& document_template, const Prepared& p,
                         TemplateKind kind, std::size_t row, RenderObserver* observer) {
    return document_template.render(render_context(p, kind, row), {}, observer);
}

// Letter case does not matter. "раздельный" is looked for first and wins when a name holds both
// words; a name with neither is a summary.
TemplateKind template_kind(const std::string& file_name) {
    const QString kind = to_qstring(file_name).toLower();
    if (kind.contains(QStringLiteral("раздельный"))) return TemplateKind::Separate;
    if (kind.contains(QStringLiteral("общий"))) return TemplateKind::Combining;
    return TemplateKind::Summary;
}

// Stricter than convert_string_date: days and months need two digits, so "05.03.2024" is accepted
// and "5.3.2024" gives an empty text. The time in "2024-03-05 00:00:00" is dropped. A value that
// is not text gives an empty text as well.
std::string document_date_text(const Value& value) {
    if (!value.is_text()) return {};
    static const QRegularExpression kForms[] = {
        QRegularExpression(
            QStringLiteral("^(?<y>\\d{4})-(?<m>\\d{2})-(?<d>\\d{2}) \\d{2}:\\d{2}:\\d{2}$")),
        QRegularExpression(QStringLiteral("^(?<d>\\d{2})\\.(?<m>\\d{2})\\.(?<y>\\d{4})$")),
        QRegularExpression(QStringLiteral("^(?<y>\\d{4})-(?<m>\\d{2})-(?<d>\\d{2})$"))};
    // The first pattern that fits decides, even when it yields an empty text for an impossible
    // date.
    for (const QRegularExpression& form : kForms)
        if (auto date = date_by(form, to_qstring(value.text()))) return *date;
    return {};
}

// Accepts dates as people type them into the constants sheet: one-digit days and months, dots,
// slashes or hyphens, a time after a year-first date with hyphens, or a closing "г.". "5/3/2024
// г." gives "05.03.2024", as the day is read before the month. Other texts give an empty one.
std::string convert_string_date(const std::string& value) {
    static const QRegularExpression kForms[] = {
        QRegularExpression(QStringLiteral("^(?<y>\\d{4})-(?<m>\\d{1,2})-(?<d>\\d{1,2})(?:[ "
                                          "T]\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?$")),
        QRegularExpression(
            QStringLiteral("^(?<d>\\d{1,2})[./-](?<m>\\d{1,2})[./-](?<y>\\d{4})(?: ?г\\.?)?$")),
        QRegularExpression(QStringLiteral("^(?<y>\\d{4})[./](?<m>\\d{1,2})[./](?<d>\\d{1,2})$"))};
    const QString text = to_qstring(value).trimmed();
    for (const QRegularExpression& form : kForms)
        if (auto date = date_by(form, text)) return *date;
    return {};
}

// Splits the names into usable ones, first, and the rest, second; both lists keep the order of the
// input.
std::pair<std::vector<std::string>, std::vector<std::string>> selection_name_column(
    const std::vector<std::string>& names) {
    // Ё and ё are listed apart because Unicode places them outside the ranges А-Я and а-я. Digits,
    // spaces and an empty name do not fit: "ФИО_1" lands in the second list.
    static const QRegularExpression kUsable(QStringLiteral("^[a-zA-ZЁёа-яА-Я_]+$"));
    std::pair<std::vector<std::string>, std::vector<std::string>> split;
    for (const std::string& name : names)
        (kUsable.match(to_qstring(name)).hasMatch() ? split.first : split.second).push_back(name);
    return split;
}

// Recreates the subfolders of the templates under end_folder and returns them as pairs of source
// and target. No files are copied.
std::vector<std::pair<std::string, std::string>> copy_folder_structure(
    const std::string& folder_template, const std::string& end_folder) {
    const QDir root(to_qstring(folder_template));
    std::vector<std::pair<std::string, std::string>> folders;
    // Counts files of any kind, hidden ones included, here and in each subfolder; the total
    // decides at the end whether the result is empty.
    std::size_t files = root.entryList(QDir::Files | QDir::Hidden).size();
    // Top-down, as the folders are found: each folder before the folders inside it. Links are
    // not followed: they could lead out of the tree or back into it.
    std::vector<QString> pending{root.absolutePath()};
    while (!pending.empty()) {
        const QDir folder(pending.front());
        pending.erase(pending.begin());
        std::vector<QString> inside;
        for (const QString& sub : folder.entryList(
                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
            const QString path = folder.filePath(sub);
            // The path relative to the root is put under the output folder: "A/B" below the
            // templates becomes "A/B" below end_folder.
            const QString target =
                QDir(to_qstring(end_folder)).filePath(root.relativeFilePath(path));
            // mkpath also creates missing parents and succeeds when the folder is already there,
            // so a repeated run into the same folder goes on.
            if (!QDir().mkpath(target))
                throw OperationStop{fill_in(kCannotCreate, "path", to_utf8(target))};
            folders.emplace_back(to_utf8(path), to_utf8(target));
            files += QDir(path).entryList(QDir::Files | QDir::Hidden).size();
            inside.push_back(path);
        }
        // Put at the front, so the subfolders of one folder are searched before its neighbours.
        // With A holding A1 beside B, the pairs come out as A, B, A1, since a folder is listed
        // when its parent is read.
        pending.insert(pending.begin(), inside.begin(), inside.end());
    }
    if (files == 0) return {};
    // A flat template folder has no subfolders to mirror, so the root itself is paired with the
    // output folder.
    if (folders.empty()) folders.emplace_back(to_utf8(root.absolutePath()), end_folder);
    return folders;
}

}  // namespace batch

namespace {

// A template that cannot be parsed ends the run with its own text.
void processing_create_batch_documents(Reporter& reporter, const BatchDocumentsRequest& request) {
    // The try spans the whole run, so a syntax error that surfaces only while a row is rendered
    // gets the same message as one found earlier.
    try {
        run_batch(reporter, request.data_file.value(), request.template_folder.value(),
                  request.output_folder.value(), request.name_column);
    } catch (const TemplateSyntaxError&) {
        throw OperationStop{kTemplateSyntaxMessage};
    }
}

}  // namespace

// The description is built on the first call; later calls return the same object, so references to
// it stay valid.
const Operation<BatchDocumentsRequest>& processing_create_batch_documents_operation() {
    using R = BatchDocumentsRequest;
    // The argument list sets the order on the command line: data file, templates, results, name
    // column. The last list names the message constants this operation uses, so a new message
    // belongs there too.
    static const Operation<R> operation{
        "processing_create_batch_documents",
        "Fills every template of a folder from a two-sheet workbook; \"processing_\" here names "
        "the whole batch run.",
        {file_argument("DATA_FILE", &R::data_file),
         folder_argument("TEMPLATE_FOLDER", &R::template_folder),
         folder_argument("RESULT_FOLDER", &R::output_folder),
         text_argument("NAME_COLUMN", &R::name_column)},
        {{{&R::template_folder}, {&R::data_file}, {&R::output_folder}}, kChoose},
        kGeneral,
        {__FILE__, "processing_create_batch_documents", __LINE__},
        processing_create_batch_documents,
        {SORNELA_MESSAGE(kInUse), SORNELA_MESSAGE(kGeneral), SORNELA_MESSAGE(kCannotCreate),
         SORNELA_MESSAGE(kUnreadable), SORNELA_MESSAGE(kNotReqSheet), SORNELA_MESSAGE(kNotColumn),
         SORNELA_MESSAGE(kSameName), SORNELA_MESSAGE(batch::kUnusableNameColumn),
         SORNELA_MESSAGE(kSamePath), SORNELA_MESSAGE(kMoveFilesMessage),
         SORNELA_MESSAGE(kNotFileSource), SORNELA_MESSAGE(kDone),
         SORNELA_MESSAGE(kTemplateSyntaxMessage), SORNELA_MESSAGE(kChoose)},
    };
    return operation;
}

}  // namespace sornela
