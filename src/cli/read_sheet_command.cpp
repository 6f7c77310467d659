/*
 * Reads one sheet of a workbook with the options given on the command line and prints the table as
 * a JSON object. run_read_sheet has parse_request turn the arguments into a Request, hands its
 * path and options to read_sheet and the result to print_table. Wrong arguments give the usage on
 * standard error and status 2; a failed read gives a JSON error object on standard output and
 * status 1.
 */
#include "cli/read_sheet_command.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>

#include "cli/json_output.h"
#include "tables/read_sheet.h"

namespace sornela::cli {

// The header's extern declaration gives this constant external linkage, which a const at namespace
// scope lacks by itself.
const char* const kReadSheetUsage =
    "  read_sheet PATH [--sheet NAME] [--mode text|text-blanks|typed|typed-blanks]\n"
    "             [--text-columns NAME,...] [--headerless] [--skip N] [--columns A:C]\n"
    "             [--limit N] [--summary]\n"
    "      Prints how a sheet reads as a table: one JSON object.\n";

namespace {

constexpr int kUsageError = 2;

struct Request {
    std::string path;
    ReadOptions options;
    bool summary = false;
};

// The whole text must be a number: "12x" stops at the x and is refused, as are "-1", " 5" and a
// number too large for size_t.
std::optional<std::size_t> to_count(const std::string& text) {
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// Empty parts are kept: "a,,b" gives three parts, and an empty text gives one empty part.
std::vector<std::string> split_commas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // On the last part comma is npos, and the huge count makes substr take everything up to
        // the end.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

std::optional<ReadMode> to_mode(const std::string& text) {
    if (text == "text") return ReadMode::Text;
    if (text == "text-blanks") return ReadMode::TextKeepBlanks;
    if (text == "typed") return ReadMode::Typed;
    if (text == "typed-blanks") return ReadMode::TypedKeepBlanks;
    return std::nullopt;
}

// Nothing when the arguments are not a valid request.
std::optional<Request> parse_request(const std::vector<std::string>& args) {
    Request request;
    bool have_path = false;
    bool typed_mode = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option without a following argument is refused below, which lets the later branches
        // read args[++i] unchecked. The two switches without a value are tested before that.
        const bool has_value = i + 1 < args.size();
        if (arg == "--headerless") {
            request.options.header = false;
        } else if (arg == "--summary") {
            request.summary = true;
        } else if (arg.rfind("--", 0) == 0 && !has_value) {
            return std::nullopt;
        } else if (arg == "--sheet") {
            // The next argument is taken whatever it looks like: "--sheet --summary" asks for a
            // sheet named "--summary".
            request.options.sheet = args[++i];
        } else if (arg == "--mode") {
            const auto mode = to_mode(args[++i]);
            if (!mode) return std::nullopt;
            request.options.mode = *mode;
            typed_mode = *mode == ReadMode::Typed;
        } else if (arg == "--text-columns") {
            request.options.text_columns = split_commas(args[++i]);
        } else if (arg == "--skip" || arg == "--limit") {
            const auto n = to_count(args[++i]);
            if (!n) return std::nullopt;
            // arg still names the option here, because the reference was bound before ++i moved on
            // to the value.
            if (arg == "--skip")
                request.options.skip_rows = *n;
            else
                request.options.row_limit = *n;
        } else if (arg == "--columns") {
            request.options.columns = parse_column_span(args[++i]);
            if (!request.options.columns) return std::nullopt;
        } else if (!have_path && arg.rfind("--", 0) != 0) {
            // A second path falls through to the refusal at the end of the chain.
            request.path = arg;
            have_path = true;
        } else {
            return std::nullopt;
        }
    }
    if (!have_path) return std::nullopt;
    // Checked after the loop, so --text-columns may stand before or after --mode. It needs "--mode
    // typed" stated; without any --mode the request is refused.
    if (!request.options.text_columns.empty()) {
        if (!typed_mode) return std::nullopt;
        request.options.mode = ReadMode::TypedWithTextColumns;
    }
    return request;
}

// In a summary "rows" is the number of rows; in the full output it is an array of row arrays,
// parallel to "labels", with cells in the order of "columns".
void print_table(const Table& table, bool summary) {
    std::string out = "{\"columns\": [";
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        if (c > 0) out += ", ";
        out += json_value(table.column(c).name());
    }
    out += "], ";
    if (summary) {
        out += "\"rows\": " + std::to_string(table.row_count()) + "}\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
        return;
    }
    out += "\"labels\": [";
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        if (r > 0) out += ", ";
        out += table.label(r).to_text();
    }
    out += "], \"rows\": [";
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        out += r > 0 ? ", [" : "[";
        for (std::size_t c = 0; c < table.column_count(); ++c) {
            if (c > 0) out += ", ";
            out += json_value(table.column(c)[r]);
        }
        out += ']';
    }
    out += "]}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int run_read_sheet(const std::vector<std::string>& arguments) {
    const auto request = parse_request(arguments);
    if (!request) {
        std::cerr << "usage:\n" << kReadSheetUsage;
        return kUsageError;
    }
    const ReadResult<Table> table = read_sheet(request->path, request->options);
    if (!table) {
        // A missing sheet gets a text of its own, so a calling program can tell it from a file
        // that cannot be read.
        if (table.error().kind == ReadErrorKind::SheetNotFound)
            std::cout << "{\"error\": \"sheet not found\"}\n";
        else
            std::cout << "{\"error\": \"read failure\", \"detail\": "
                      << json_string(table.error().detail) << "}\n";
        return 1;
    }
    print_table(*table, request->summary);
    return 0;
}

}  // namespace sornela::cli
