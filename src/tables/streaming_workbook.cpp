#include "tables/streaming_workbook.h"

#include <xlsxwriter.h>

#include <QTemporaryDir>
#include <algorithm>

#include "tables/atomic_file.h"
#include "tables/xlsx_output.h"

namespace sornela {

struct StreamingWorkbook::State {
    explicit State(const std::string& path) : file(std::make_unique<PendingFile>(path)) {}

    std::unique_ptr<PendingFile> file;
    QTemporaryDir scratch;  // libxlsxwriter keeps each sheet's rows here until closing
    std::string scratch_path;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::vector<CellStyle> styles;
    std::string text;  // the text being written, as libxlsxwriter takes it
    std::unique_ptr<xlsx::XlsxFormats> formats;
    lxw_row_t next_row = 0;
    std::optional<std::string> failure;
};

StreamingWorkbook::StreamingWorkbook(const std::string& path)
    : state_(std::make_unique<State>(path)) {
    if (state_->file->problem()) return;
    state_->scratch_path = state_->scratch.path().toStdString();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = state_->scratch.isValid() ? state_->scratch_path.data() : nullptr;
    state_->workbook = workbook_new_opt(state_->file->temporary_path().c_str(), &options);
    if (state_->workbook == nullptr) {
        state_->failure = "cannot create " + path;
        return;
    }
    state_->formats = std::make_unique<xlsx::XlsxFormats>(state_->workbook, state_->styles);
}

StreamingWorkbook::~StreamingWorkbook() {
    if (state_->workbook != nullptr) workbook_close(state_->workbook);
}

int StreamingWorkbook::add_style(const CellStyle& style) {
    auto& styles = state_->styles;
    const auto found = std::find(styles.begin(), styles.end(), style);
    if (found != styles.end()) return static_cast<int>(found - styles.begin());
    styles.push_back(style);
    return static_cast<int>(styles.size() - 1);
}

bool StreamingWorkbook::add_sheet(const std::string& name) {
    if (state_->workbook == nullptr || state_->failure) return false;
    state_->sheet = workbook_add_worksheet(state_->workbook, name.c_str());
    state_->next_row = 0;
    if (state_->sheet == nullptr) state_->failure = "cannot add sheet " + name;
    return state_->sheet != nullptr;
}

void StreamingWorkbook::set_column_width(std::uint32_t column, double width) {
    if (state_->sheet == nullptr) return;
    worksheet_set_column(state_->sheet, static_cast<lxw_col_t>(column),
                         static_cast<lxw_col_t>(column), width, nullptr);
}

void StreamingWorkbook::write_row(const std::vector<Value>& values) {
    for (std::size_t c = 0; c < values.size(); ++c)
        write_cell(static_cast<std::uint32_t>(c), values[c]);
    end_row();
}

void StreamingWorkbook::write_cell(std::uint32_t column, const Value& value, int style) {
    if (state_->sheet == nullptr || state_->failure) return;
    const lxw_error error =
        xlsx::write_cell(state_->sheet, state_->next_row, static_cast<lxw_col_t>(column), value,
                         style, *state_->formats);
    if (error != LXW_NO_ERROR) state_->failure = lxw_strerror(error);
}

void StreamingWorkbook::write_text(std::uint32_t column, std::string_view text, int style) {
    if (state_->sheet == nullptr || state_->failure) return;
    if (text.empty() && style < 0) return;
    state_->text.assign(text);
    const lxw_error error =
        xlsx::write_text(state_->sheet, state_->next_row, static_cast<lxw_col_t>(column),
                         state_->text, state_->formats->get(style, xlsx::NumberFormat::None));
    if (error != LXW_NO_ERROR) state_->failure = lxw_strerror(error);
}

void StreamingWorkbook::end_row() { ++state_->next_row; }

std::optional<SaveError> StreamingWorkbook::close() {
    WrittenFile written = close_pending();
    if (auto* failure = std::get_if<SaveError>(&written)) return *failure;
    return std::get<std::unique_ptr<PendingFile>>(written)->commit();
}

WrittenFile StreamingWorkbook::close_pending() {
    if (!state_->file) return SaveError{SaveErrorKind::General, "the workbook was closed before"};
    if (state_->file->problem()) return *state_->file->problem();
    if (state_->sheet == nullptr) add_sheet(ResultWorkbook::kDefaultSheet);
    lxw_workbook* workbook = std::exchange(state_->workbook, nullptr);
    const lxw_error closed = workbook != nullptr ? workbook_close(workbook) : LXW_NO_ERROR;
    if (state_->failure) return state_->file->discard(*state_->failure);
    if (closed != LXW_NO_ERROR) return state_->file->discard(lxw_strerror(closed));
    return std::move(state_->file);
}

}  // namespace sornela
