/*
 * Turns the rows of a data table into Word documents and PDFs, laid out flat or in a folder tree.
 * The operation at the end binds the request's fields to generate_docs_from_template(), which lets
 * run_generation() do the work and turns template and save errors into user texts.
 * run_generation() checks the options, prepares the table, opens the template once and picks one
 * output mode. The modes are methods of Run, which share the compiled template, one progress count
 * and one PDF queue. A row travels from the table through record_of() and the template's render()
 * to a saved file, and its PDF goes through the queue, which must be flushed before success is
 * reported.
 */
#include "documents/generate_docs.h"

#include <QDir>
#include <set>

#include "documents/document_names.h"
#include "documents/document_saving.h"
#include "documents/docx_template.h"
#include "files/atomic_file.h"
#include "files/error_log.h"
#include "run/operation_kit.h"
#include "tables/conversions.h"
#include "tables/read_sheet.h"
#include "tables/text_convert.h"

namespace sornela {

using namespace docs;
using template_documents::record_of;
using template_documents::Records;

namespace {

const char* const kChoose =
    "Выберите шаблон,файл с данными и папку куда будут генерироваться файлы";
const char* const kPdfUnavailable =
    "Создание PDF работает только в Windows! Уберите галочки из чекбоксов краткого режима и создания дополнительных pdf файлов";
const char* const kUnreadable =
    "Не удалось обработать файл xlsx с данными на основе которых будут создаваться документы. Возможно файл поврежден";
// Ends in a space because prepare() appends the missing name to it: for "ФИО" the text ends in
// "колонка ('ФИО',)".
const char* const kNoColumn = "В таблице не найдена указанная колонка ";
const char* const kInUse = "Закройте все файлы Word созданные Сорнелой";
const char* const kPathNotFound =
    "Перенесите файлы, конечную папку с которой вы работаете в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам или конечной папке.\nПроверьте количество символов в ячейках колонки по значениям которой создаются названия файлов.\nПопробуйте сократить количество символов в колонке по значениям которой создаются названия файлов.";
const char* const kCheckBoxes =
    "Уберите галочку из чекбокса Поставьте галочку, если вам нужно создать один документ\nдля конкретного значения (например для определенного ФИО)";
const char* const kNotFoundValue =
    "Указанное значение не найдено в выбранной колонке\nПроверьте наличие такого значения в таблице";
const char* const kNotNumberColumn =
    "Колонки с таким порядковым номером нет в таблице.\nПроверьте правильность введенных данных.";
const char* const kNoMoreNumberColumn =
    "Проверьте количество введенных порядковых номеров колонок.\nНе более 3 чисел разделенных запятыми.\nНапример 3,12,8";
const char* const kLongPath =
    "Слишком длинный путь к файлу. Выберите конечную папку в корне диска или выберите другие колонки для создания структуры папок";
const char* const kGeneral = kSeeErrorLogMessage;
// {folder} is a placeholder that folder_tree() replaces through fill_in() before the text is
// thrown.
const char* const kFolderReadOnly =
    "Нет прав на запись в конечную папку {folder}\nВыберите другую конечную папку";
const char* const kDone = "Создание документов завершено!";

constexpr qsizetype kNameLength = DocumentNames::kNameLength;
// Counted in QString characters over the leaf folder, ten reserved characters and the file name;
// see tree_leaf().
constexpr qsizetype kTreePathBudget = 200;
constexpr std::size_t kMaxTreeLevels = 3;

const SaveFailureTexts kSaveTexts{kInUse, kGeneral, kPathNotFound};

// The text comes after prepare() has put its filler into empty name cells, so file names and the
// comparison in group() see the same value.
std::string name_of(const Table& table, std::size_t name_column, std::size_t row) {
    return table.column(name_column)[row].to_text();
}

// The run's progress as one count over its documents and the PDFs made from them.
class StepCount {
  public:
    explicit StepCount(Reporter& reporter) : reporter_(reporter) {}
    // Adds to the total, so a tree can announce its leaves one by one before the first step.
    void expect(std::size_t steps) { total_ += steps; }
    // Counts first and reports after: the first step of 10 is told as 1 of 10.
    void step() { reporter_.progress(++done_, total_); }

  private:
    Reporter& reporter_;
    std::size_t done_ = 0, total_ = 0;
};

// One run over one template. The callbacks handed to pdfs_ capture this, so a Run must stay where
// it was built: in a copied or moved object they would still point at the old one. Call
// open_template() before a method that renders rows, and announce the steps before they are taken;
// the combined methods leave the announcing to their caller.
class Run {
  public:
    Run(Reporter& reporter, const std::string& template_path, const OutputFolder& output,
        const std::string& type, PdfConverter* converter)
        : reporter_(reporter),
          template_path_(template_path),
          output_(output),
          type_(clean_file_name(to_qstring(type))),
          type_as_typed_(type),
          steps_(reporter),
          pdfs_(converter, ConversionWatch{[this] { return reporter_.cancel_requested(); },
                                           [this] { steps_.step(); }}) {}

    //! Counts `documents` to make in the progress, and a PDF of each when `pdf`.
    void expect_documents(std::size_t documents, bool pdf) {
        // A document takes one step when it is saved and another when the PDF queue calls back: 5
        // rows with PDFs give 10 steps, without PDFs 5.
        steps_.expect(pdf ? 2 * documents : documents);
    }
    //! Counts the `records` of a combined document in the progress, and its PDF when `pdf`.
    void expect_combined(std::size_t records, bool pdf) { steps_.expect(records + (pdf ? 1 : 0)); }

    // Fills template_, which render() dereferences without a check, so this has to succeed before
    // rows are rendered.
    void open_template() {
        try {
            template_.emplace(DocxTemplate::open(template_path_));
        } catch (const DocumentError& e) {
            // A password-protected document is told as such, as a workbook is.
            const std::string told = unreadable_file_message(template_path_, kGeneral);
            // kGeneral goes in as the text to fall back on. If something else comes back, the
            // cause is known and is told alone; otherwise the stop carries the path and the
            // parser's words as detail.
            if (told != kGeneral) throw OperationStop{told};
            throw OperationStop{kGeneral,
                                "template could not be used: " + template_path_ + ": " + e.what()};
        }
    }

    void per_row(const Records& r, bool pdf) {
        // A single DocumentNames serves the whole loop, so it knows the names taken for earlier
        // rows. Its prefix must match the "{type} " put before the name when the row is saved.
        DocumentNames names(output_.folder(), to_utf8(type_) + " ");
        const std::size_t total = r.table.row_count();
        expect_documents(total, pdf);
        for (std::size_t row = 0; row < total; ++row) {
            stop_if_cancelled(reporter_);
            const QString name = names.take(name_of(r.table, *r.name_column, row), row);
            save_with_pdf(r.table, row, to_utf8(type_ + QStringLiteral(" ") + name), pdf);
        }
        // Saving a row merely queues its PDF; the flush has those still waiting converted before
        // the run goes on to report success.
        pdfs_.flush();
    }

    // Makes documents for the rows whose name text equals `value` exactly. The comparison uses the
    // raw text, and cleaning happens afterwards for the file name. The rows are collected first
    // because both the progress total and the need for an index depend on how many there are.
    void group(const Records& r, const std::string& value, bool pdf) {
        std::vector<std::size_t> rows;
        for (std::size_t row = 0; row < r.table.row_count(); ++row)
            if (name_of(r.table, *r.name_column, row) == value) rows.push_back(row);
        // Stops before a document is written when no row matches.
        if (rows.empty()) throw OperationStop{kNotFoundValue};
        // Cut before the type and index are joined on, so a long value cannot push out the index
        // that tells the files apart.
        const QString name = clean_file_name(to_qstring(value)).left(kNameLength);
        expect_documents(rows.size(), pdf);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            stop_if_cancelled(reporter_);
            // For type "Акт" and value "Иванов", a single row gives "Акт Иванов", while three rows
            // give "Акт Иванов_0", "Акт Иванов_1" and "Акт Иванов_2".
            const QString stem =
                type_ + QStringLiteral(" ") + name +
                (rows.size() > 1 ? QStringLiteral("_") + QString::number(k) : QString());
            save_with_pdf(r.table, rows[k], to_utf8(stem), pdf);
        }
        pdfs_.flush();
    }

    // records and names run in parallel: index i in both is row i, so they must be filled
    // together. The template is passed by path here, not as the compiled template_. Progress and
    // cancelling go through the callback.
    void combined(const Table& table, std::size_t name_column, const OutputFolder& folder,
                  bool pdf) {
        std::vector<RenderContext> records;
        std::vector<std::string> names;
        for (std::size_t row = 0; row < table.row_count(); ++row) {
            records.push_back(record_of(table, row));
            names.push_back(name_of(table, name_column, row));
        }
        combine_records(template_path_, records, names, pdf, folder, pdfs_, stop_when_cancelled());
    }

    // Hands over the bare name and the type separately, unlike per_row(), which joins them itself.
    // The step in the loop counts the document; the one for its PDF comes from the queue.
    void pdf_per_row(const Records& r) {
        DocumentNames names(output_.folder(), to_utf8(type_) + " ");
        expect_documents(r.table.row_count(), true);
        for (std::size_t row = 0; row < r.table.row_count(); ++row) {
            stop_if_cancelled(reporter_);
            const QString name = names.take(name_of(r.table, *r.name_column, row), row);
            second_short_version_save_result_file(output_, to_utf8(name), render(r.table, row),
                                                  static_cast<int>(row), to_utf8(type_), pdfs_);
            steps_.step();
        }
        pdfs_.flush();
    }

    void pdf_combined(const Table& table, const OutputFolder& folder) {
        std::vector<RenderContext> records;
        for (std::size_t row = 0; row < table.row_count(); ++row)
            records.push_back(record_of(table, row));
        // An empty table cannot make a combined document. The error is caught in
        // generate_docs_from_template() and told as a save failure.
        if (records.empty()) throw DocumentSaveError(SaveErrorKind::General, "nothing to combine");
        // Holds the page-break copy of the template, so it has to stay alive until the combining
        // call has returned.
        const ScratchFolder scratch(folder);
        short_combine_all_docx(records, make_page_break_copy(template_path_, scratch.folder()),
                               folder, pdfs_, stop_when_cancelled());
    }

    // A document per record of a leaf group, named "{type} {value}" within the leaf's budget.
    void tree_leaf(const Table& group, std::size_t name_column, const OutputFolder& leaf,
                   bool pdf_only, bool pdf) {
        // A leaf path of 60 characters leaves 200 - (60 + 10) = 130 for the name. At 190
        // characters nothing is left and the run stops, since left() with a limit of zero would
        // cut the name away and a negative one would not cut at all.
        const qsizetype limit = kTreePathBudget - (to_qstring(leaf.folder()).size() + 10);
        if (limit <= 0) throw OperationStop{kLongPath};
        for (std::size_t k = 0; k < group.row_count(); ++k) {
            stop_if_cancelled(reporter_);
            // Forbidden and control characters become spaces here.
            QString name = to_qstring(replace_forbidden_in_file_name(
                type_as_typed_ + " " + name_of(group, name_column, k), ' '));
            // Cut to the path budget in characters, then to the system's longest file name.
            std::string index_suffix = std::to_string(group.row_count());
            // The row count stands in for the longest index, so room is kept for any of them: 12
            // rows reserve "_12.docx", while k reaches 11 at most.
            index_suffix.insert(index_suffix.begin(), '_');
            name = to_qstring(fit_file_name(to_utf8(name.left(limit)), index_suffix + ".docx"));
            if (pdf_only)
                short_version_save_result_file(leaf, to_utf8(name), render(group, k),
                                               static_cast<int>(k), pdfs_);
            else
                save_result_file(leaf, to_utf8(name), render(group, k), static_cast<int>(k), pdf,
                                 pdfs_);
            // Counts the document alone. The PDFs are not flushed here; folder_tree() does that
            // once after its last leaf.
            steps_.step();
        }
    }

    PdfQueue& pdfs() { return pdfs_; }
    //! The run's folder, or a folder of its tree.
    OutputFolder folder_at(const std::string& path) const {
        // Carries over the failure texts of the run's folder, so a save that fails in a leaf is
        // told in the same words.
        return OutputFolder(path, output_.texts());
    }

  private:
    // Each record of a combined document is a step of the progress once it may go on.
    BeforeRecord stop_when_cancelled() {
        // Checks for cancelling before it counts, so a record that is stopped does not show as a
        // step. The callback captures this and must not outlive the Run.
        return [this] {
            stop_if_cancelled(reporter_);
            steps_.step();
        };
    }

    DocxPackage render(const Table& table, std::size_t row) {
        return template_documents::row_document(*template_, table, row);
    }

    // "{stem}.docx" in the run's folder, and its PDF beside it when `pdf`.
    void save_with_pdf(const Table& table, std::size_t row, const std::string& stem, bool pdf) {
        // The document has to be on disk before its path is queued, because the PDF is made from
        // that file.
        save_document(output_, render(table, row), stem + ".docx");
        if (pdf) pdfs_.add(output_.path(stem + ".docx"), output_.path(stem + ".pdf"), false);
        steps_.step();
    }

    Reporter& reporter_;
    std::string template_path_;
    // Held by reference: the caller's OutputFolder must outlive the Run, which run_generation()
    // ensures by declaring it first.
    const OutputFolder& output_;
    QString type_;
    // Kept uncleaned for tree_leaf(), which replaces forbidden characters over the joined type and
    // name; the flat modes use the cleaned type_.
    std::string type_as_typed_;
    StepCount steps_;
    // Declared after reporter_ and steps_, which its callbacks use, so that it is built after them
    // and destroyed before them.
    PdfQueue pdfs_;
    std::optional<DocxTemplate> template_;
};

// A tree level's folder name: cleaned and trimmed; "", "." and ".." add no level; a name no
// system would keep as it is (a leading or trailing dot, a device name) is made safe.
QString folder_name(const QString& value) {
    const QString name = clean_file_name(value).trimmed();
    // Tested after trimming, so " .. " is caught too. Joined to a path, ".." would lead out of the
    // parent folder.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QString();
    return to_qstring(safe_file_name(to_utf8(name)));
}

// A folder to fill, as a full path, and the rows that belong in it, as indices into the whole
// prepared table.
struct Leaf {
    std::string folder;
    std::vector<std::size_t> rows;
};

// Groups rows by the level columns in order of first appearance, nested; one leaf per group.
void collect_leaves(const Table& table, const std::vector<std::size_t>& levels, std::size_t level,
                    const std::vector<std::size_t>& rows, const QString& folder,
                    std::vector<Leaf>& leaves) {
    // Past the last level column, the rows still together form one leaf.
    if (level == levels.size()) {
        leaves.push_back({to_utf8(folder), rows});
        return;
    }
    // A vector searched in order keeps the groups as they first appear, where a map would sort
    // them. Rows (X,1), (Y,1), (X,2) group at the first level as X with rows 0 and 2, Y with row
    // 1, and end as leaves X/1, X/2, Y/1. With no rows there are no groups and no leaves.
    std::vector<std::pair<std::string, std::vector<std::size_t>>> groups;
    for (std::size_t row : rows) {
        const std::string value = table.column(levels[level])[row].to_text();
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.first == value; });
        if (found == groups.end())
            groups.push_back({value, {row}});
        else
            found->second.push_back(row);
    }
    for (const auto& [value, group_rows] : groups) {
        // An empty name passes the parent folder on, so deeper levels hang directly under it.
        const QString name = folder_name(to_qstring(value));
        collect_leaves(table, levels, level + 1, group_rows,
                       name.isEmpty() ? folder : QDir(folder).filePath(name), leaves);
    }
}

// Takes the filler out again once it has served the grouping, so that the documents do not print
// it. It is cut from text cells in every column, and the text around it stays. Called on a leaf's
// own table, it leaves the shared one as it was.
void remove_name_filler(Table& table) {
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        for (Value& v : table.column(c).mutable_values()) {
            if (!v.is_text() || v.text().find(kNotFilled) == std::string::npos) continue;
            v = Value(to_utf8(to_qstring(v.text()).remove(QString::fromUtf8(kNotFilled))));
        }
    }
}

// Works in a fixed order: check the level columns, fill their gaps, group the rows, announce the
// steps, and then write leaf by leaf. Everything up to the writing stops the run without having
// made a folder.
void folder_tree(Run& run, Records& r, const TemplateDocumentsRequest& request,
                 Reporter& reporter) {
    const std::string& folder = request.output_folder.value();
    const bool pdf = request.pdf_copies, pdf_only = request.pdf_only;
    const std::vector<long long> positions = column_positions_of_entry(request.tree_columns_entry);
    if (positions.empty() || positions.size() > kMaxTreeLevels)
        throw OperationStop{kNoMoreNumberColumn};
    std::vector<std::size_t> levels;
    for (long long p : positions) {
        // Positions are zero-based at this point: in a table of 5 columns, 0 to 4 pass and 5 stops
        // the run.
        if (p < 0 || static_cast<unsigned long long>(p) >= r.table.column_count())
            throw OperationStop{kNotNumberColumn};
        levels.push_back(static_cast<std::size_t>(p));
    }
    // prepare() left empty cells as " ", which folder_name() would trim to nothing and so drop the
    // level. With the filler, such rows gather in a folder of their own.
    for (std::size_t level : levels)
        for (Value& v : r.table.column(level).mutable_values())
            if (v == Value(" ")) v = Value(kNotFilled);
    std::vector<std::size_t> all(r.table.row_count());
    // Grouping starts from the full list of row indices, in table order.
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    // A folder that may not be written is not "a path too long".
    if (is_read_only(folder)) throw OperationStop{fill_in(kFolderReadOnly, "folder", folder)};
    std::vector<Leaf> leaves;
    collect_leaves(r.table, levels, 0, all, to_qstring(folder), leaves);
    // The leaves are announced together before the first is written, so the total does not grow
    // while the bar is moving.
    for (const Leaf& leaf : leaves) {
        if (request.combine)
            run.expect_combined(leaf.rows.size(), pdf || pdf_only);
        else
            run.expect_documents(leaf.rows.size(), pdf || pdf_only);
    }
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        stop_if_cancelled(reporter);
        // mkpath() makes the missing parents as well and succeeds when the folder is already
        // there.
        if (!QDir().mkpath(to_qstring(leaves[i].folder))) throw OperationStop{kLongPath};
        if (request.one_value && !pdf_only) throw OperationStop{kCheckBoxes};
        // The leaf table is taken after grouping, so removing the filler cannot disturb the
        // folders already worked out.
        Table leaf_table = r.table.select_rows(leaves[i].rows);
        remove_name_filler(leaf_table);
        const OutputFolder leaf = run.folder_at(leaves[i].folder);
        if (request.combine && pdf_only)
            run.pdf_combined(leaf_table, leaf);
        else if (request.combine)
            run.combined(leaf_table, *r.name_column, leaf, pdf);
        else
            run.tree_leaf(leaf_table, *r.name_column, leaf, pdf_only, pdf);
    }
    // One flush serves the whole tree, because its leaves share the queue.
    run.pdfs().flush();
}

// Picks the mode by precedence: tree, then PDF only, then combined, then one value, then a
// document per row. An option lower in this order does not choose the mode when a higher one is
// set; folder_tree() looks at the remaining options itself.
void run_generation(Reporter& reporter, const TemplateDocumentsRequest& request) {
    const std::string& folder = request.output_folder.value();
    const bool pdf = request.pdf_copies, combine = request.combine, group = request.one_value;
    const bool tree = request.folder_tree, pdf_only = request.pdf_only;
    // Owned here and declared before the Run, which is handed the raw pointer, so it outlives the
    // queue that uses it. It stays null when no PDF is asked for.
    std::unique_ptr<PdfConverter> converter;
    if (pdf || pdf_only) {
        // Looked up before the data is read, so a computer that cannot make PDFs stops the run at
        // once.
        converter = find_pdf_converter();
        if (!converter) throw OperationStop{kPdfUnavailable};
    }
    // The name column is required by default here, so after this call records.name_column holds a
    // value and may be dereferenced.
    Records records = template_documents::prepare(request.data_file.value(), request.name_column);
    // No folder chosen (a cancelled dialog): nothing may be written outside a chosen folder.
    const OutputFolder output = OutputFolder::existing(reporter, folder, kSaveTexts);
    // One combined document and documents for one value exclude each other. The tree has its own
    // check, and the PDF-only mode does not look at one_value.
    if (!pdf_only && !tree && combine && group) throw OperationStop{kCheckBoxes};
    Run run(reporter, request.template_file.value(), output, request.document_type,
            converter.get());
    run.open_template();
    if (tree) {
        folder_tree(run, records, request, reporter);
    } else if (pdf_only) {
        if (combine) {
            // Ten records give 11 steps: one for each record and one for the PDF.
            run.expect_combined(records.table.row_count(), true);
            run.pdf_combined(records.table, output);
        } else {
            run.pdf_per_row(records);
        }
    } else if (combine) {
        run.expect_combined(records.table.row_count(), pdf);
        run.combined(records.table, *records.name_column, output, pdf);
    } else if (group) {
        run.group(records, request.group_value, pdf);
    } else {
        run.per_row(records, pdf);
    }
    reporter.success(kMessageTitle, kDone);
}

// A template that cannot be parsed, and a document that cannot be saved, end the run with their
// own texts.
void generate_docs_from_template(Reporter& reporter, const TemplateDocumentsRequest& request) {
    try {
        run_generation(reporter, request);
    } catch (const TemplateSyntaxError&) {
        // TemplateDocumentError derives from the caught type, so broken Word content ends with the
        // same text, whether it shows on opening or on rendering.
        throw OperationStop{kTemplateSyntaxMessage};
    } catch (const DocumentSaveError& e) {
        stop_on_save_failure(SaveError{e.kind(), e.what()}, {}, kSaveTexts);
    }
}

}  // namespace

namespace template_documents {

// Makes the table the documents are filled from. The order of steps counts: blank rows go before
// gaps are filled, and the name column gets its filler before the general " " reaches the other
// gaps.
Records prepare(const std::string& data_path, const std::string& name_column,
                bool name_column_needed) {
    auto read = read_sheet(data_path);
    if (!read) throw OperationStop{unreadable_message(read.error(), data_path, kUnreadable)};
    Table table = std::move(*read);
    // Once fill_missing() has run, a blank row would hold " " in its cells and no longer be told
    // from a real one.
    table.drop_blank_rows();
    table.names_to_text();
    const auto column = table.find_column_by_text(name_column);
    if (!column && name_column_needed)
        throw OperationStop{kNoColumn + std::string("('") + name_column + "',)"};
    // Missing, empty and single-space cells get the filler, so each row has a name to be filed and
    // grouped by. When the column is absent but not needed, this is skipped.
    if (column)
        for (Value& v : table.column(*column).mutable_values())
            if (v.is_missing() || (v.is_text() && (v.text().empty() || v.text() == " ")))
                v = Value(kNotFilled);
    table.fill_missing(Value(" "));
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        // Lowercased through QString because the header is Cyrillic: "Дата рождения" and "ДАТА"
        // both match.
        if (!to_qstring(table.column(c).name().to_text())
                 .toLower()
                 .contains(QStringLiteral("дата")))
            continue;
        for (Value& v : table.column(c).mutable_values())
            v = Value(day_month_year_text(date_from_text(v)));
    }
    // The column index is still right, since the steps after the search change cell values and not
    // the columns.
    return {std::move(table), column};
}

// Pairs keep the column order, and two columns with the same header both go in. Values are handed
// over as text, so a template sees numbers as text too.
RenderContext record_of(const Table& table, std::size_t row) {
    RenderContext context;
    for (const Column& c : table.columns())
        context.emplace_back(c.name().to_text(), c[row].to_text());
    return context;
}

// Renders under the default limits. The compiled template is const and gives a fresh package per
// call, so one template serves all rows.
DocxPackage row_document(const DocxTemplate& document_template, const Table& table, std::size_t row,
                         RenderObserver* observer) {
    return document_template.render(record_of(table, row), {}, observer);
}

}  // namespace template_documents

const Operation<TemplateDocumentsRequest>& generate_docs_from_template_operation() {
    using R = TemplateDocumentsRequest;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The member pointers tie each argument to its field of the request.
    static const Operation<R> operation{
        "generate_docs_from_template",
        "Fills a Word template from every row of a table.",
        {file_argument("TEMPLATE", &R::template_file), file_argument("DATA_FILE", &R::data_file),
         text_argument("NAME_COLUMN", &R::name_column), text_argument("TYPE", &R::document_type),
         folder_argument("FOLDER", &R::output_folder),
         text_argument("GROUP_VALUE", &R::group_value), flag_argument("PDF", &R::pdf_copies),
         flag_argument("COMBINE", &R::combine), flag_argument("GROUP", &R::one_value),
         flag_argument("FOLDER_TREE", &R::folder_tree),
         text_argument("TREE_COLUMNS", &R::tree_columns_entry, ArgumentKind::Number),
         flag_argument("PDF_ONLY", &R::pdf_only)},
        {{{&R::template_file}, {&R::data_file}, {&R::output_folder}}, kChoose},
        kGeneral,
        {__FILE__, "generate_docs_from_template", __LINE__},
        generate_docs_from_template,
        {SORNELA_MESSAGE(kInUse), SORNELA_MESSAGE(kGeneral), SORNELA_MESSAGE(kPathNotFound),
         SORNELA_MESSAGE(kUnreadable), SORNELA_MESSAGE(kNoColumn), SORNELA_MESSAGE(kNotFoundValue),
         SORNELA_MESSAGE(kLongPath), SORNELA_MESSAGE(kNoMoreNumberColumn),
         SORNELA_MESSAGE(kNotNumberColumn), SORNELA_MESSAGE(kFolderReadOnly),
         SORNELA_MESSAGE(kCheckBoxes), SORNELA_MESSAGE(kPdfUnavailable), SORNELA_MESSAGE(kDone),
         SORNELA_MESSAGE(kTemplateSyntaxMessage), SORNELA_MESSAGE(kChoose)},
    };
    return operation;
}

}  // namespace sornela
