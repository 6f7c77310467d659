#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "tables/table.h"

class QBoxLayout;
class QPushButton;

namespace sornela::app {

class WorkbookHeaders;

//! The rows a preview shows.
inline constexpr int kPreviewRows = 50;
//! The caption of the button that opens the preview.
inline constexpr const char* kPreviewCaption = "Просмотр";

//! How a preview shows dates: as the sheet is read, or as the documents print them (in columns
//! whose header holds "дата": DD.MM.YYYY).
enum class PreviewDates { AsRead, AsDocuments };

//! What a preview shows: the sheet's name, whether the workbook hides it, its first rows.
struct SheetPreview {
    QString sheet;
    bool hidden = false;
    std::shared_ptr<Table> rows;
};

//! The first rows of the sheet (the first one when none is named), dates shown as asked;
//! nothing when the workbook cannot be read.
std::optional<SheetPreview> read_preview(const std::string& path,
                                         const std::optional<std::string>& sheet,
                                         PreviewDates dates);

//! The line over a preview's rows: which sheet they come from, and that it is hidden.
QString preview_caption(const SheetPreview& preview);

//! A "Просмотр" button (into `layout`) that opens a window with the first rows of the workbook's
//! sheet, enabled once a workbook is chosen.
QPushButton* add_preview_button(QBoxLayout* layout, WorkbookHeaders& headers,
                                PreviewDates dates = PreviewDates::AsRead);

}  // namespace sornela::app
