#include "cli/json_output.h"

#include <cstdio>

namespace sornela::cli {

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                    out += buffer;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string json_value(const Value& value) {
    std::string out = "[";
    out += json_string(value_kind_name(value.kind()));
    out += ", ";
    out += json_string(value.to_text());
    out += ']';
    return out;
}

}  // namespace sornela::cli
