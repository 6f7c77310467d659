/*
 * Keeps the sheet names and one sheet's header in step with a chosen workbook. A change of the
 * slot calls reload, which takes the path and the sheet request on the GUI thread, reads the file
 * off it and passes the lists to take. Each reading carries a generation number, and take drops a
 * result that a later reading has overtaken. read_for_ remembers what the last reading was for, so
 * follow_sheet_choice reads the file again only when the answer would differ.
 */
#include "app/workbook_headers.h"

#include <string>
#include <vector>

#include "app/off_gui_thread.h"
#include "tables/read_sheet.h"
#include "tables/sheet_head.h"

namespace sornela::app {

namespace {

QStringList to_qt(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names) list << QString::fromStdString(name);
    return list;
}

}  // namespace

WorkbookHeaders::WorkbookHeaders(PathSlot& slot, QObject* parent, SheetChoice sheet)
    : QObject(parent), slot_(slot), sheet_choice_(std::move(sheet)) {
    slot_.on_change([this] { reload(); });
}

QString WorkbookHeaders::path() const { return slot_.value().value_or(QString()); }

std::optional<QString> WorkbookHeaders::sheet() const { return sheet_; }

namespace {

// Nothing stands for the first sheet, also when the second is asked for in a workbook of one. A
// named sheet that is absent gives nothing too, so callers must test names_a_missing_sheet to tell
// the two apart. Names match case-sensitively.
std::optional<QString> resolve(const WorkbookHeaders::SheetRequest& request,
                               const QStringList& sheets) {
    using Kind = WorkbookHeaders::SheetRequest::Kind;
    if (request.kind == Kind::Second && sheets.size() >= 2) return sheets[1];
    if (request.kind == Kind::Named && sheets.contains(request.name)) return request.name;
    return std::nullopt;
}

// A named sheet the workbook lacks has no header to show: the operation will not find it.
bool names_a_missing_sheet(const WorkbookHeaders::SheetRequest& request,
                           const QStringList& sheets) {
    return request.kind == WorkbookHeaders::SheetRequest::Kind::Named && !request.name.isEmpty() &&
           !sheets.contains(request.name);
}

// What a reading for the request gives with these sheets, as a text to compare: the sheet named,
// empty for the first, "?" (which no sheet name holds) for none.
QString reading_for(const WorkbookHeaders::SheetRequest& request, const QStringList& sheets) {
    if (names_a_missing_sheet(request, sheets)) return QStringLiteral("?");
    return resolve(request, sheets).value_or(QString());
}

}  // namespace

WorkbookHeaders::SheetRequest WorkbookHeaders::request() const {
    return sheet_choice_ ? sheet_choice_() : SheetRequest{};
}

// With a sheet "Март", typing "Ма" and then "Мар" gives "?" both times, so the second keystroke
// reads nothing; "Март" differs from "?" and starts a reading.
void WorkbookHeaders::follow_sheet_choice() {
    if (path().isEmpty() || reading_for(request(), sheets_) == read_for_) return;
    reload();
}

void WorkbookHeaders::reload() {
    const int generation = ++generation_;
    const std::string path = this->path().toStdString();
    const SheetRequest request = this->request();
    // Provisional, as sheets_ may still be those of the previous workbook; take sets it again from
    // the sheets actually read.
    read_for_ = reading_for(request, sheets_);
    run_off_gui_thread(
        this,
        [path, request] {
            QStringList sheets, headers, chosen;
            if (path.empty()) return QVariant::fromValue(QList<QStringList>{sheets, headers});
            if (auto names = list_sheet_names(path)) sheets = to_qt(*names);
            const std::optional<QString> sheet = resolve(request, sheets);
            std::optional<std::string> sheet_name;
            if (sheet) {
                sheet_name = sheet->toStdString();
                chosen << *sheet;
            }
            // Without this return the header of the first sheet would be read for a name the
            // workbook lacks.
            if (names_a_missing_sheet(request, sheets))
                return QVariant::fromValue(QList<QStringList>{sheets, headers, chosen});
            if (auto names = read_header_names(path, sheet_name)) headers = to_qt(*names);
            return QVariant::fromValue(QList<QStringList>{sheets, headers, chosen});
        },
        [this, generation, request](const QVariant& result) {
            const auto lists = result.value<QList<QStringList>>();
            // Holds one name or none; for an empty path the third list is absent and value(2)
            // gives an empty one.
            const QStringList chosen = lists.value(2);
            take(generation, lists.value(0), lists.value(1),
                 chosen.isEmpty() ? std::nullopt : std::optional(chosen.front()), request);
        });
}

void WorkbookHeaders::take(int generation, const QStringList& sheets, const QStringList& headers,
                           const std::optional<QString>& sheet, const SheetRequest& request) {
    if (generation != generation_) return;  // a later choice is being read
    sheets_ = sheets;
    headers_ = headers;
    sheet_ = sheet;
    read_for_ = reading_for(request, sheets);
    emit changed();
    // The entry may have changed while the sheets were read.
    follow_sheet_choice();
}

WorkbookHeaders::SheetChoice second_sheet() {
    return [] {
        return WorkbookHeaders::SheetRequest{WorkbookHeaders::SheetRequest::Kind::Second, {}};
    };
}

}  // namespace sornela::app
