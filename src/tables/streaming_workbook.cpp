/*
 * Streams sheets into a pending file through a package writer, while State keeps the styles, the
 * current row and the first failure. The calls follow the file's order: a sheet, its widths and
 * charts, its cells with `end_row` after each row, then closing. A failure is remembered instead
 * of reported at once: later cells are dropped silently, and closing discards the file and returns
 * that failure.
 */
#include "tables/streaming_workbook.h"

#include <algorithm>

#include "files/atomic_file.h"
#include "tables/xlsx/writer.h"

namespace sornela {

struct StreamingWorkbook::State {
    // `writer` stays null when the pending file has a problem, so methods test it or `in_sheet`,
    // which is true only with a writer.
    explicit State(const std::string& path) : file(std::make_unique<PendingFile>(path)) {
        if (!file->problem())
            writer = std::make_unique<xlsx::PackageWriter>(file->temporary_path(), styles);
    }

    std::unique_ptr<PendingFile> file;
    std::vector<CellStyle> styles;
    std::unique_ptr<xlsx::PackageWriter> writer;
    bool in_sheet = false;
    std::uint32_t next_row = 0;
    std::optional<std::string> failure;
};

StreamingWorkbook::StreamingWorkbook(const std::string& path)
    : state_(std::make_unique<State>(path)) {}

StreamingWorkbook::~StreamingWorkbook() = default;

int StreamingWorkbook::add_style(const CellStyle& style) {
    auto& styles = state_->styles;
    const auto found = std::find(styles.begin(), styles.end(), style);
    // Styles are only appended, so an index handed out earlier keeps its meaning.
    if (found != styles.end()) return static_cast<int>(found - styles.begin());
    styles.push_back(style);
    return static_cast<int>(styles.size() - 1);
}

bool StreamingWorkbook::add_sheet(const std::string& name,
                                  std::optional<std::pair<std::uint32_t, std::uint32_t>> extent) {
    if (!state_->writer || state_->failure) return false;
    state_->next_row = 0;
    state_->in_sheet = state_->writer->begin_sheet(name, {}, extent);
    // A refused sheet fails the whole workbook, not just this call: later sheets are refused too,
    // and closing reports this text.
    if (!state_->in_sheet) state_->failure = "cannot add sheet " + name;
    return state_->in_sheet;
}

void StreamingWorkbook::set_column_width(std::uint32_t column, double width) {
    if (state_->in_sheet) state_->writer->set_column_width(column, width);
}

void StreamingWorkbook::add_chart(ChartRequest chart) {
    if (state_->in_sheet) state_->writer->add_chart(std::move(chart));
}

void StreamingWorkbook::write_row(const std::vector<Value>& values) {
    for (std::size_t c = 0; c < values.size(); ++c)
        write_cell(static_cast<std::uint32_t>(c), values[c]);
    // An empty `values` still ends a row and so leaves a blank one.
    end_row();
}

bool StreamingWorkbook::within_sheet() {
    if (!state_->in_sheet || state_->failure) return false;
    // Rows count from 0, so the last usable one is `kMaxRows - 1`. The limit is tested when a cell
    // is written; `end_row` alone can pass it without a failure.
    if (state_->next_row < kMaxRows) return true;
    state_->failure = "more rows than a sheet holds";
    return false;
}

void StreamingWorkbook::write_cell(std::uint32_t column, const Value& value, int style) {
    if (within_sheet()) state_->writer->write_cell(state_->next_row, column, value, style);
}

void StreamingWorkbook::write_text(std::uint32_t column, std::string_view text, int style) {
    if (within_sheet()) state_->writer->write_text(state_->next_row, column, text, style);
}

std::uint32_t StreamingWorkbook::share_text(std::string_view text) {
    // Without a writer no sheet can be started, so the 0 returned here is never written to a cell.
    return state_->writer ? state_->writer->share_text(text) : 0;
}

std::uint32_t StreamingWorkbook::share_text_of(const Value& text) {
    return state_->writer ? state_->writer->share_text_of(text) : 0;
}

void StreamingWorkbook::write_shared_text(std::uint32_t column, std::uint32_t shared, int style) {
    if (within_sheet()) state_->writer->write_shared_text(state_->next_row, column, shared, style);
}

void StreamingWorkbook::end_row() { ++state_->next_row; }

std::optional<SaveError> StreamingWorkbook::close() {
    WrittenFile written = close_pending();
    if (auto* failure = std::get_if<SaveError>(&written)) return *failure;
    return std::get<std::unique_ptr<PendingFile>>(written)->commit();
}

WrittenFile StreamingWorkbook::close_pending() {
    // A successful close moves the pending file out, so a null pointer marks a workbook already
    // closed.
    if (!state_->file) return SaveError{SaveErrorKind::General, "the workbook was closed before"};
    if (state_->file->problem()) return *state_->file->problem();
    // This can itself set `failure`, so it comes before the failure is looked at.
    if (!state_->failure && !state_->in_sheet) add_sheet(ResultWorkbook::kDefaultSheet);
    // The writer is closed and destroyed even after a failure, so that it is done with the
    // temporary file before that is discarded or handed over. An earlier failure takes precedence
    // over one from closing.
    const std::optional<std::string> closed = state_->writer->close();
    state_->writer.reset();
    if (state_->failure) return state_->file->discard(*state_->failure);
    if (closed) return state_->file->discard(*closed);
    return std::move(state_->file);
}

}  // namespace sornela
