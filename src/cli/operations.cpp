#include "cli/operations.h"

#include <optional>

#include "restructure/split_table.h"
#include "tables/conversions.h"

namespace sornela::cli {

namespace {

std::optional<int> radio_value(const std::string& text) {
    const auto value = read_whole_number(text);
    if (!value || *value < 0 || *value > 9) return std::nullopt;
    return static_cast<int>(*value);
}

bool run_split_table(Reporter& reporter, const std::vector<std::string>& args) {
    const auto variant = radio_value(args[2]);
    if (!variant) return false;
    processing_split_table(reporter, args[0], args[1], *variant, args[3]);
    return true;
}

}  // namespace

const std::vector<Operation>& operations() {
    static const std::vector<Operation> all{
        {"split_table", {"FILE", "COLUMN_NUMBER", "VARIANT(0|1)", "FOLDER"}, run_split_table},
    };
    return all;
}

}  // namespace sornela::cli
