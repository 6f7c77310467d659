#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tables/result_workbook.h"

namespace sornela::xlsx {

//! The first number format id a workbook's own formats take: those below are built in.
inline constexpr std::uint32_t kFirstCustomFormatId = 164;

//! The number format a cell's value asks for.
enum class NumberFormat { None, Date, DateTime, Time };

NumberFormat number_format_of(const Value& value);

//! The cell formats a workbook uses: one per style and number format, in the order of first
//! use after the default format 0.
class StylesPart {
  public:
    explicit StylesPart(const std::vector<CellStyle>& styles) : styles_(styles) {}

    std::uint32_t index(int style, NumberFormat number) {
        if (style < 0 && number == NumberFormat::None) return 0;
        const auto key = std::pair{style, number};
        if (auto found = indexes_.find(key); found != indexes_.end()) return found->second;
        used_.push_back(key);
        const auto index = static_cast<std::uint32_t>(used_.size());
        indexes_.emplace(key, index);
        return index;
    }

    std::string part() const;

  private:
    struct Font {
        bool bold;
        std::optional<std::uint32_t> color;
        bool operator==(const Font&) const = default;
    };

    static std::uint32_t position(auto& list, const auto& item) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == item) return static_cast<std::uint32_t>(i);
        list.push_back(item);
        return static_cast<std::uint32_t>(list.size() - 1);
    }
    struct Lists;
    struct CellFormat;

    //! The cell formats in use, after the default one, with the lists they draw on.
    std::vector<CellFormat> cell_formats(Lists& lists) const;

    static void append_rgb(std::string& out, std::uint32_t rgb);
    static void append_font(std::string& out, const Font& font);
    static void append_fill(std::string& out, std::optional<std::uint32_t> color);
    static void append_alignment(std::string& out, const CellStyle& style);
    // The elements of the style sheet, in their order.
    static void append_number_formats(std::string& out, const std::vector<NumberFormat>& formats);
    static void append_fonts(std::string& out, const std::vector<Font>& fonts);
    static void append_fills(std::string& out,
                             const std::vector<std::optional<std::uint32_t>>& fills);
    static void append_borders(std::string& out, const std::vector<bool>& borders);
    static void append_cell_formats(std::string& out, const std::vector<CellFormat>& formats);

    const std::vector<CellStyle>& styles_;
    std::map<std::pair<int, NumberFormat>, std::uint32_t> indexes_;
    std::vector<std::pair<int, NumberFormat>> used_;
};

}  // namespace sornela::xlsx
