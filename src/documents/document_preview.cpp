/*
 * Renders the document that one data row makes from a Word template, either as HTML text for a
 * preview or as a .docx, .html or .pdf file. PreviewData reads a workbook once and keeps per-row
 * lists of sheet numbers and names beside the prepared records, so one index from 0 addresses them
 * all. Typed row numbers go through choose_row to become such an index, and a refusal comes back
 * as text instead of an exception. The operation at the end chains these steps: it opens the
 * template, loads the data, chooses the row, renders, then saves.
 */
#include "documents/document_preview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "documents/document_names.h"
#include "documents/document_saving.h"
#include "documents/pdf_converter.h"
#include "documents/preview_html.h"
#include "documents/sheet_rows.h"
#include "documents/template_fields.h"
#include "run/operation_kit.h"
#include "tables/text_convert.h"

namespace sornela {

using namespace docs;

namespace preview {

const char* const kRowNotNumber =
    "Номер строки указан неверно: «{row}»\nУкажите номер строки листа с данными, например 2";
const char* const kRowIsHeader =
    "Строка {row} занята заголовком таблицы.\nУкажите номер строки с данными: от {first} до "
    "{last}";
const char* const kRowNotData =
    "Строки {row} нет среди строк с данными.\nУкажите номер строки с данными: от {first} до "
    "{last}";
const char* const kNoDataRows = "В таблице нет строк с данными";

namespace {

const char* const kUnreadableTemplate =
    "Не удалось прочитать шаблон {file}\nВозможно файл поврежден";
const char* const kRowNotRendered =
    "Документ для этой строки не удалось составить: шаблон не может вычислить одно из "
    "выражений.\nСоздание документов по этому шаблону закончится ошибкой";

// Returns one entry per table row, an empty string when there is no name column, so a position
// here stays the same row index that the sheet number list uses.
std::vector<std::string> names_of_table(const template_documents::Records& records) {
    std::vector<std::string> names;
    for (std::size_t row = 0; row < records.table.row_count(); ++row)
        names.push_back(records.name_column
                            ? records.table.column(*records.name_column)[row].to_text()
                            : std::string());
    return names;
}

// A text in the warning colour instead of a document, its lines kept.
std::string warning_html(const char* text) {
    // Escaping has to come before the line breaks are replaced, otherwise the inserted br tags
    // would be escaped too and appear as text.
    return std::string("<p style=\"color:") + kMissingColour + "\">" +
           to_utf8(to_qstring(text).toHtmlEscaped().replace(QLatin1Char('\n'),
                                                            QStringLiteral("<br/>"))) +
           "</p>";
}

// Trims just the typed start, not the table's text, and ignores case: "иванов " matches "Иванов
// Иван".
bool starts_loosely(const std::string& text, const std::string& start) {
    return to_qstring(text).startsWith(to_qstring(start).trimmed(), Qt::CaseInsensitive);
}

}  // namespace

// Loads the data for the template tab's way of making documents. The false passed to prepare goes
// with has_name_column_, which records whether a name column was found, so callers can tell that
// case from a column of blank names.
PreviewData PreviewData::of_template_table(const std::string& data_file,
                                           const std::string& name_column) {
    PreviewData data;
    data.source_ = Source::TemplateTable;
    auto records = std::make_shared<template_documents::Records>(
        template_documents::prepare(data_file, name_column, false));
    for (std::size_t row = 0; row < records->table.row_count(); ++row)
        data.sheet_rows_.push_back(sheet_row_number(records->table, row));
    data.names_ = names_of_table(*records);
    data.has_name_column_ = records->name_column.has_value();
    // Moved last because the lines above still read through this pointer, which is null after the
    // move.
    data.records_ = std::move(records);
    return data;
}

// Batch counterpart of of_template_table. Sheet numbers and names arrive ready from
// batch::prepare, and a missing or unusable name column is not refused here.
PreviewData PreviewData::of_batch(const std::string& data_file, const std::string& name_column) {
    PreviewData data;
    data.source_ = Source::Batch;
    auto prepared =
        std::make_shared<batch::Prepared>(batch::prepare(data_file, name_column, false));
    data.sheet_rows_ = prepared->sheet_rows;
    data.names_ = prepared->names;
    // The list holds usable columns, so a name column that exists in the sheet but has an unusable
    // name also gives false.
    data.has_name_column_ = std::find(prepared->columns.begin(), prepared->columns.end(),
                                      name_column) != prepared->columns.end();
    data.batch_ = std::move(prepared);
    return data;
}

// Turns a sheet row number into a row index by binary search, which needs sheet_rows_ in ascending
// order. With sheet rows 2, 3, 5, asking for 5 gives index 2, while 4 lands on 5, differs from it
// and gives no value.
std::optional<std::size_t> PreviewData::row_at_sheet_row(std::size_t sheet_row) const {
    const auto found = std::lower_bound(sheet_rows_.begin(), sheet_rows_.end(), sheet_row);
    if (found == sheet_rows_.end() || *found != sheet_row) return std::nullopt;
    return static_cast<std::size_t>(found - sheet_rows_.begin());
}

// Finds a row by name in two passes, taking the first match in each. The exact pass covers the
// whole list before a loose match is tried: with "Иванова" and "Иванов" in that order, typing
// "Иванов" gives index 1, but "иванов" has no exact match and gives index 0. Empty text is turned
// away first, since it would equal the blank names of a table without a name column.
std::optional<std::size_t> PreviewData::row_named(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    const auto exact = std::find(names_.begin(), names_.end(), name);
    if (exact != names_.end()) return static_cast<std::size_t>(exact - names_.begin());
    const auto start = std::find_if(names_.begin(), names_.end(),
                                    [&](const std::string& n) { return starts_loosely(n, name); });
    if (start != names_.end()) return static_cast<std::size_t>(start - names_.begin());
    return std::nullopt;
}

// Renders through the same row_document function as the tab the data was loaded for. Here row is
// an index from 0, not a sheet row number.
DocxPackage PreviewData::document(const DocxTemplate& document_template,
                                  const std::string& template_file, std::size_t row,
                                  RenderObserver* observer) const {
    if (source_ == Source::TemplateTable)
        return template_documents::row_document(document_template, records_->table, row, observer);
    // The template's kind is told by its file name, so the folders are cut off first; a kind word
    // in a folder name must not count.
    const std::string file_name = to_utf8(QFileInfo(to_qstring(template_file)).fileName());
    return batch::row_document(document_template, *batch_, batch::template_kind(file_name), row,
                               observer);
}

// Gives either a document with an empty error or a null document with the text to show, so callers
// test the pointer.
OpenedTemplate open_template(const std::string& path) {
    try {
        return {std::make_shared<const DocxTemplate>(DocxTemplate::open(path)), {}};
    } catch (const TemplateSyntaxError&) {
        // The tag and its paragraph, as the template check names them.
        try {
            // Reads the template a second time just to obtain the more precise error. If that
            // reading succeeds or fails in another way, control falls through to the general
            // syntax message below.
            docx_template_reads(path);
        } catch (const TemplateTagError& e) {
            return {nullptr, e.what()};
        } catch (const std::exception&) {
        }
        return {nullptr, kTemplateSyntaxMessage};
    } catch (const DocumentError&) {
        return {nullptr, unreadable_file_message(path, fill_in(kUnreadableTemplate, "file", path))};
    }
}

std::string row_html(const DocxTemplate& document_template, const PreviewData& data,
                     const std::string& template_file, std::size_t row) {
    ValueMarks marks;
    try {
        // The marks are filled while the document is rendered, so rendering must finish before
        // document_html reads them.
        const DocxPackage document = data.document(document_template, template_file, row, &marks);
        return document_html(document, marks);
    } catch (const TemplateSyntaxError&) {
        // Tags that leave a part broken once rendered: the run stops with the template message.
        return warning_html(kTemplateSyntaxMessage);
    } catch (const TemplateRenderError&) {
        return warning_html(kRowNotRendered);
    }
}

// Exactly one outcome is set: the row index, or a refusal text. Spaces around the number are
// accepted, while text such as "2.5" or an empty string is refused and quoted back as typed.
RowChoice choose_row(const PreviewData& data, const std::string& typed) {
    bool number = false;
    const qulonglong sheet_row = to_qstring(typed).trimmed().toULongLong(&number);
    if (!number) return {std::nullopt, fill_in(kRowNotNumber, "row", typed)};
    // Must precede the refusal texts below: they read the first and last sheet rows, and with no
    // rows row_count() - 1 would wrap around.
    if (data.row_count() == 0) return {std::nullopt, kNoDataRows};
    if (const auto row = data.row_at_sheet_row(sheet_row)) return {row, {}};
    // Reached when the number matches no data row. With data in sheet rows 2, 3 and 5, typing 4
    // names the range from 2 to 5, although 4 lies inside it, because gaps are possible.
    std::string refusal = sheet_row == 1 ? kRowIsHeader : kRowNotData;
    refusal = fill_in(refusal, "row", std::to_string(sheet_row));
    refusal = fill_in(refusal, "first", std::to_string(data.sheet_row(0)));
    return {std::nullopt,
            fill_in(refusal, "last", std::to_string(data.sheet_row(data.row_count() - 1)))};
}

}  // namespace preview

namespace {

const char* const kChoose =
    "Выберите шаблон, файл с данными и файл, в который будет записан документ";
const char* const kUnknownKind = "Документ можно записать только в файл .docx, .html или .pdf";
const char* const kPdfUnavailable =
    "Для создания PDF нужен LibreOffice. Установите его или выберите файл .docx или .html";
const char* const kInUse = "Закройте файл {name}, он открыт в другой программе";
const char* const kGeneral = kSeeErrorLogMessage;
const char* const kDone = "Документ строки {row} записан в файл «{file}»";

const SaveFailureTexts kSaveTexts{kInUse, kGeneral};

enum class OutputKind { Docx, Html, Pdf };

// Goes by the text after the last dot, in any case: "report.v2.DOCX" is a Word file. A name
// without an extension gives no value.
std::optional<OutputKind> output_kind(const std::string& path) {
    const QString suffix = QFileInfo(to_qstring(path)).suffix().toLower();
    if (suffix == QStringLiteral("docx")) return OutputKind::Docx;
    if (suffix == QStringLiteral("html") || suffix == QStringLiteral("htm"))
        return OutputKind::Html;
    if (suffix == QStringLiteral("pdf")) return OutputKind::Pdf;
    return std::nullopt;
}

// Opened without text mode, so line ends are written as they are. A write that takes fewer bytes
// than given counts as a failure, like a failed open.
std::optional<SaveError> write_text_file(const std::string& path, const std::string& text) {
    QFile file(to_qstring(path));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()))
        return SaveError{SaveErrorKind::General, to_utf8(file.errorString())};
    return std::nullopt;
}

std::optional<SaveError> copy_file(const std::string& from, const std::string& to) {
    // QFile::copy refuses to overwrite, so an existing target has to go first. If it cannot be
    // removed, the copy fails and reports it.
    QFile::remove(to_qstring(to));
    if (!QFile::copy(to_qstring(from), to_qstring(to)))
        return SaveError{SaveErrorKind::General, "cannot copy " + from};
    return std::nullopt;
}

std::string html_page(const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head>" +
           body.substr(std::string("<html>").size());
}

void preview_document(Reporter& reporter, const PreviewDocumentRequest& request) {
    const std::string& template_file = request.template_file.value();
    const std::string& output = request.output_file.value();
    const auto kind = output_kind(output);
    if (!kind) throw OperationStop{kUnknownKind};
    std::unique_ptr<PdfConverter> converter;
    // The output kind and the converter are checked before the template and workbook are read, so
    // a request that cannot be met stops early.
    if (*kind == OutputKind::Pdf) {
        converter = find_pdf_converter();
        if (!converter) throw OperationStop{kPdfUnavailable};
    }
    const preview::OpenedTemplate opened = preview::open_template(template_file);
    if (!opened.document) throw OperationStop{opened.error};
    const preview::PreviewData data =
        preview::PreviewData::of_template_table(request.data_file.value(), request.name_column);
    const preview::RowChoice choice = preview::choose_row(data, request.row);
    if (!choice.row) throw OperationStop{choice.refusal};
    const QFileInfo target(to_qstring(output));
    const OutputFolder folder =
        OutputFolder::existing(reporter, to_utf8(target.absolutePath()), kSaveTexts);
    const std::string file_name = to_utf8(target.fileName());
    switch (*kind) {
        case OutputKind::Docx: {
            const DocxPackage document =
                data.document(*opened.document, template_file, *choice.row);
            save_document(folder, document, file_name);
            break;
        }
        case OutputKind::Html: {
            const std::string html =
                html_page(preview::row_html(*opened.document, data, template_file, *choice.row));
            folder.save(file_name,
                        [&](const std::string& path) { return write_text_file(path, html); });
            break;
        }
        case OutputKind::Pdf: {
            // The folder and its files are deleted when this case ends, so the finished PDF must
            // be copied out within it. Fixed names inside keep the user's file name away from the
            // converter.
            const QTemporaryDir scratch;
            const std::string docx = to_utf8(scratch.filePath(QStringLiteral("document.docx")));
            const std::string pdf = to_utf8(scratch.filePath(QStringLiteral("document.pdf")));
            const DocxPackage document =
                data.document(*opened.document, template_file, *choice.row);
            if (const auto failure = document.save(docx))
                stop_on_save_failure(failure, {}, kSaveTexts);
            // The callback lets the conversion ask whether the user has cancelled while it runs.
            converter->convert({{docx, pdf}},
                               {[&] { return reporter.cancel_requested(); }, nullptr});
            folder.save(file_name, [&](const std::string& path) { return copy_file(pdf, path); });
            break;
        }
    }
    // Reports the sheet row the user knows, not the index: index 0 may be sheet row 2. The file
    // name is filled in last, so braces in it are not taken for the row placeholder.
    std::string done = fill_in(kDone, "row", std::to_string(data.sheet_row(*choice.row)));
    reporter.success(kMessageTitle, fill_in(done, "file", file_name));
}

// A document that cannot be made ends with the template tab's texts.
void run_preview_document(Reporter& reporter, const PreviewDocumentRequest& request) {
    try {
        preview_document(reporter, request);
    } catch (const TemplateSyntaxError&) {
        throw OperationStop{kTemplateSyntaxMessage};
    } catch (const DocumentSaveError& e) {
        // Brings a save error thrown while rendering or saving to the same texts as one returned
        // by document.save.
        stop_on_save_failure(SaveError{e.kind(), e.what()}, {}, kSaveTexts);
    }
}

}  // namespace

const Operation<PreviewDocumentRequest>& preview_document_operation() {
    using R = PreviewDocumentRequest;
    // Built once on the first call and kept for the program's life, so the returned reference
    // stays valid. The arguments stand in command-line order, and the three slots listed with
    // kChoose are the ones preview_document unwraps with value().
    static const Operation<R> operation{
        "preview_document",
        "Writes one data row's document (ROW: the sheet row number) as the template tab would "
        "make it: .docx, .html (the preview's text view) or .pdf.",
        {file_argument("TEMPLATE", &R::template_file),
         file_argument("DATA_WORKBOOK", &R::data_file),
         text_argument("ROW", &R::row, ArgumentKind::Number),
         file_argument("OUTPUT", &R::output_file),
         {"NAME_COLUMN", ArgumentKind::Text, true,
          [](R& request, const std::string& text) {
              request.name_column = text;
              return true;
          }}},
        {{{&R::template_file}, {&R::data_file}, {&R::output_file}}, kChoose},
        kGeneral,
        {__FILE__, "preview_document", __LINE__},
        run_preview_document,
        {SORNELA_MESSAGE(kChoose), SORNELA_MESSAGE(kUnknownKind), SORNELA_MESSAGE(kPdfUnavailable),
         SORNELA_MESSAGE(preview::kUnreadableTemplate), SORNELA_MESSAGE(preview::kRowNotNumber),
         SORNELA_MESSAGE(preview::kRowIsHeader), SORNELA_MESSAGE(preview::kRowNotData),
         SORNELA_MESSAGE(preview::kNoDataRows), SORNELA_MESSAGE(kTemplateSyntaxMessage),
         SORNELA_MESSAGE(kInUse), SORNELA_MESSAGE(kGeneral), SORNELA_MESSAGE(kDone)},
    };
    return operation;
}

}  // namespace sornela
