#include "cli/json_output.h"

#include <cstdio>

#include "package/utf8.h"

namespace sornela::cli {

namespace {

void append_unicode_escape(std::string& out, unsigned code) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
    out += buffer;
}

// A character beyond ASCII as it is; a lone surrogate (the form texts read from workbooks keep
// it in) as its escape, which JSON allows and which tells it apart from the text "_xD800_";
// bytes that are not UTF-8 as U+FFFD. How many bytes it took.
std::size_t append_beyond_ascii(std::string& out, std::string_view text, std::size_t at) {
    const package::TextUnit unit = package::text_unit_at(text, at);
    if (unit.kind == package::TextUnitKind::Character)
        out.append(text.data() + at, unit.length);
    else if (unit.kind == package::TextUnitKind::Surrogate)
        append_unicode_escape(out, static_cast<unsigned>(unit.code));
    else
        out += package::kReplacementCharacter;
    return unit.length;
}

}  // namespace

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            i += append_beyond_ascii(out, text, i) - 1;
            continue;
        }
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
                    append_unicode_escape(out, static_cast<unsigned>(c));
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
