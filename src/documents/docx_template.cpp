#include "documents/docx_template.h"

#include <algorithm>

namespace sornela::docs {

namespace {

constexpr std::string_view kOpenText = "<w:t xml:space=\"preserve\">";

bool starts_with(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

// End of the markup run starting at `at` (a sequence of "<...>" with nothing between).
std::size_t markup_end(std::string_view xml, std::size_t at) {
    while (at < xml.size() && xml[at] == '<') {
        const std::size_t close = xml.find('>', at);
        if (close == std::string_view::npos) return xml.size();
        at = close + 1;
    }
    return at;
}

// "{" + markup + "{" (or "%", "#") and "}" (or "%", "#") + markup + "}" lose the markup between.
std::string join_split_delimiters(std::string_view xml) {
    std::string out;
    out.reserve(xml.size());
    std::size_t i = 0;
    while (i < xml.size()) {
        const char c = xml[i];
        out += c;
        ++i;
        if ((c != '{' && c != '}' && c != '%' && c != '#') || i >= xml.size() || xml[i] != '<') continue;
        const std::size_t after = markup_end(xml, i);
        if (after >= xml.size()) continue;
        const char next = xml[after];
        const bool opener = c == '{' && (next == '{' || next == '%' || next == '#');
        const bool closer = (c == '}' || c == '%' || c == '#') && next == '}';
        if (opener || closer) i = after;
    }
    return out;
}

std::string_view closer_of(std::string_view opener) {
    return opener == "{{" ? "}}" : opener == "{%" ? "%}" : "#}";
}

// Inside a tag: plain quotes and characters instead of typographic quotes and entities.
void append_tag_text(std::string& out, std::string_view text) {
    static const std::pair<std::string_view, std::string_view> kReplacements[] = {
        {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"},
        {"\xE2\x80\x98", "'"}, {"\xE2\x80\x99", "'"}, {"\xE2\x80\x9C", "\""}, {"\xE2\x80\x9D", "\""}};
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const auto& [from, to] : kReplacements) {
            if (starts_with(text, i, from)) {
                out += to;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
}

// Text of a tag spread over several text elements: the markup from each "</w:t>" to the next
// "<w:t>" goes, so the whole tag stands in the first run.
void append_joined_tag(std::string& out, std::string_view tag) {
    std::string joined;
    std::size_t i = 0;
    while (i < tag.size()) {
        const std::size_t end_text = tag.find("</w:t>", i);
        if (end_text == std::string_view::npos) {
            joined += tag.substr(i);
            break;
        }
        joined += tag.substr(i, end_text - i);
        std::size_t next = end_text;
        bool found = false;
        while ((next = tag.find("<w:t", next + 1)) != std::string_view::npos) {
            if (next + 4 < tag.size() && (tag[next + 4] == '>' || tag[next + 4] == ' ')) {
                found = true;
                break;
            }
        }
        if (!found) {
            joined += tag.substr(end_text);
            break;
        }
        i = tag.find('>', next) + 1;
    }
    append_tag_text(out, joined);
}

std::string join_split_tags(std::string_view xml) {
    std::string out;
    out.reserve(xml.size());
    std::size_t i = 0;
    while (i < xml.size()) {
        const std::size_t open = xml.find('{', i);
        if (open == std::string_view::npos || open + 1 >= xml.size()) break;
        const std::string_view opener = xml.substr(open, 2);
        if (opener != "{{" && opener != "{%" && opener != "{#") {
            out.append(xml.substr(i, open + 1 - i));
            i = open + 1;
            continue;
        }
        const std::size_t close = xml.find(closer_of(opener), open + 2);
        if (close == std::string_view::npos) break;  // left for the parser to refuse
        out.append(xml.substr(i, open - i));
        append_joined_tag(out, xml.substr(open, close + 2 - open));
        i = close + 2;
    }
    out.append(xml.substr(std::min(i, xml.size())));
    return out;
}

bool is_open_tag(std::string_view xml, std::size_t at, std::string_view element) {
    // "<w:p>" or "<w:p ...>", not "<w:pPr>"
    if (!starts_with(xml, at + 1, element)) return false;
    const std::size_t after = at + 1 + element.size();
    return after < xml.size() && (xml[after] == '>' || xml[after] == ' ' || xml[after] == '/');
}

// The element of kind `element` ("w:p") that encloses position `at`: [start, end).
std::optional<std::pair<std::size_t, std::size_t>> enclosing(std::string_view xml, std::size_t at,
                                                            std::string_view element) {
    const std::string closing = "</" + std::string(element) + ">";
    int depth = 0;
    std::size_t start = std::string_view::npos;
    for (std::size_t i = at; i-- > 0;) {
        if (xml[i] != '<') continue;
        if (starts_with(xml, i, closing)) {
            ++depth;
        } else if (is_open_tag(xml, i, element)) {
            if (depth == 0) {
                start = i;
                break;
            }
            --depth;
        }
    }
    if (start == std::string_view::npos) return std::nullopt;
    depth = 0;
    for (std::size_t i = at; i < xml.size(); ++i) {
        if (xml[i] != '<') continue;
        if (is_open_tag(xml, i, element) && xml[xml.find('>', i) - 1] != '/') {
            ++depth;
        } else if (starts_with(xml, i, closing)) {
            if (depth == 0) return std::pair{start, i + closing.size()};
            --depth;
        }
    }
    return std::nullopt;
}

// "{%p if x %}" and the like: the whole paragraph (row, cell, run) becomes "{% if x %}".
std::string apply_structure_tags(std::string xml) {
    static const std::pair<std::string_view, std::string_view> kKinds[] = {
        {"tr", "w:tr"}, {"tc", "w:tc"}, {"p", "w:p"}, {"r", "w:r"}};
    for (const auto& [letter, element] : kKinds) {
        const std::string marker = "{%" + std::string(letter) + " ";
        std::size_t at;
        while ((at = xml.find(marker)) != std::string::npos) {
            const std::size_t close = xml.find("%}", at);
            const auto range = enclosing(xml, at, element);
            if (close == std::string::npos || !range) {
                xml.replace(at, marker.size(), "{% ");  // no such element around: a plain tag
                continue;
            }
            const std::string tag = "{% " + xml.substr(at + marker.size(), close - at - marker.size()) + "%}";
            xml.replace(range->first, range->second - range->first, tag);
        }
    }
    // Rich-text and paragraph outputs ("{{r x}}", "{{p x}}") insert their value as plain text.
    for (std::string_view marker : {"{{r ", "{{p "}) {
        std::size_t at;
        while ((at = xml.find(marker)) != std::string::npos) xml.replace(at, marker.size(), "{{ ");
    }
    return xml;
}

std::string preserve_spaces(std::string_view xml) {
    std::string out;
    out.reserve(xml.size() + 1024);
    std::size_t i = 0, at;
    while ((at = xml.find("<w:t>", i)) != std::string_view::npos) {
        out.append(xml.substr(i, at - i));
        out += kOpenText;
        i = at + 5;
    }
    out.append(xml.substr(i));
    return out;
}

bool holds_tags(std::string_view xml) {
    return xml.find("{{") != std::string_view::npos || xml.find("{%") != std::string_view::npos ||
           xml.find("{#") != std::string_view::npos;
}

bool renderable_part(const std::string& name, const std::string& main_part) {
    if (name == main_part) return true;
    const auto in_word = [&](std::string_view prefix) {
        return starts_with(name, 0, prefix) && name.size() > 4 && name.substr(name.size() - 4) == ".xml" &&
               name.find('/', prefix.size()) == std::string::npos;
    };
    return in_word("word/header") || in_word("word/footer") || name == "word/footnotes.xml" ||
           name == "word/endnotes.xml";
}

}  // namespace

std::string prepare_word_xml(std::string_view xml) {
    return preserve_spaces(apply_structure_tags(join_split_tags(join_split_delimiters(xml))));
}

void escape_word_text(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                [[fallthrough]];
            case '\n':
                out += "</w:t><w:br/>";
                out += kOpenText;
                break;
            case '\t':
                out += "</w:t><w:tab/>";
                out += kOpenText;
                break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20) out += c;  // other control characters cannot be stored
        }
    }
}

DocxTemplate::DocxTemplate(DocxPackage package) : package_(std::move(package)) {
    for (const std::string& name : package_.part_names()) {
        if (!renderable_part(name, package_.main_part_name())) continue;
        const std::string& xml = package_.part(name);
        if (!holds_tags(xml) && xml.find('{') == std::string::npos) continue;
        std::string prepared = prepare_word_xml(xml);
        if (!holds_tags(prepared)) continue;
        parts_.emplace_back(name, std::make_shared<const CompiledTemplate>(prepared));
    }
}

DocxTemplate DocxTemplate::open(const std::string& path) { return DocxTemplate(DocxPackage::open(path)); }

DocxPackage DocxTemplate::render(const RenderContext& context) const {
    DocxPackage document = package_;
    for (const auto& [name, compiled] : parts_) document.set_part(name, compiled->render(context, escape_word_text));
    return document;
}

}  // namespace sornela::docs
