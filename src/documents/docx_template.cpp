#include "documents/docx_template.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "files/error_log.h"
#include "package/read_failure.h"
#include "package/xml_escape.h"
#include "package/xml_reader.h"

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
        if ((c != '{' && c != '}' && c != '%' && c != '#') || i >= xml.size() || xml[i] != '<')
            continue;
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
        {"&quot;", "\""},      {"&apos;", "'"},        {"&lt;", "<"},
        {"&gt;", ">"},         {"&amp;", "&"},         {"\xE2\x80\x98", "'"},
        {"\xE2\x80\x99", "'"}, {"\xE2\x80\x9C", "\""}, {"\xE2\x80\x9D", "\""}};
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
        const std::size_t text_start_end = tag.find('>', next);
        if (text_start_end == std::string_view::npos) {  // the tag's closer stands inside markup
            joined += tag.substr(end_text);
            break;
        }
        i = text_start_end + 1;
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

// The elements that structure tags stand for, in the order they take precedence when tags of
// several kinds share an element: "{%tr" before "{%tc" before "{%p" before "{%r".
struct StructureKind {
    std::string_view marker;   // "{%tr "
    std::string_view element;  // "w:tr"
};
constexpr StructureKind kStructureKinds[] = {
    {"{%tr ", "w:tr"}, {"{%tc ", "w:tc"}, {"{%p ", "w:p"}, {"{%r ", "w:r"}};
constexpr std::size_t kNoKind = std::size(kStructureKinds);

// The kind of element a tag ("<w:p ...>", "</w:p>") opens or closes, or kNoKind.
std::size_t kind_of_tag(std::string_view tag, bool closing) {
    const std::size_t name_at = closing ? 2 : 1;
    for (std::size_t k = 0; k < kNoKind; ++k) {
        const std::string_view element = kStructureKinds[k].element;
        if (tag.compare(name_at, element.size(), element) != 0) continue;
        const char after =
            name_at + element.size() < tag.size() ? tag[name_at + element.size()] : '\0';
        if (after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r')
            return k;
    }
    return kNoKind;
}

std::size_t kind_of_marker(std::string_view xml, std::size_t at) {
    for (std::size_t k = 0; k < kNoKind; ++k)
        if (starts_with(xml, at, kStructureKinds[k].marker)) return k;
    return kNoKind;
}

// "{%p if x %}" and the like: the whole paragraph (row, cell, run) becomes "{% if x %}". One pass
// over the XML, keeping the elements of these kinds that are open: time linear in the part,
// however many tags it holds.
class StructureTags {
  public:
    std::string apply(std::string_view xml) {
        out_.reserve(xml.size());
        std::size_t i = 0;
        while (i < xml.size()) {
            if (xml[i] == '<') {
                const std::size_t close = xml.find('>', i);
                if (close == std::string_view::npos) break;
                markup(xml.substr(i, close + 1 - i));
                i = close + 1;
            } else if (xml[i] == '{') {
                i = brace(xml, i);
            } else {
                if (!replacing_) out_ += xml[i];
                ++i;
            }
        }
        if (!replacing_ && i < xml.size()) out_.append(xml.substr(i));
        return std::move(out_);
    }

  private:
    struct OpenElement {
        std::size_t kind;
        std::size_t out_start;  // where it begins in the output
    };
    struct Replacement {
        std::size_t level;  // its place in `open_`
        std::size_t kind;
        std::string tag;
    };

    void markup(std::string_view tag) {
        const bool closing = tag.size() > 1 && tag[1] == '/';
        const std::size_t kind = kind_of_tag(tag, closing);
        if (kind != kNoKind && !closing && tag[tag.size() - 2] != '/')
            open_.push_back({kind, out_.size()});
        if (kind != kNoKind && closing)
            close(kind, tag);
        else if (!replacing_)
            out_ += tag;
    }

    void close(std::size_t kind, std::string_view tag) {
        std::size_t level = open_.size();
        while (level > 0 && open_[level - 1].kind != kind) --level;
        if (level > 0) open_.resize(level - 1);
        if (replacing_ && level > 0 && replacing_->level == level - 1) {
            out_ += replacing_->tag;
            replacing_.reset();
        } else if (!replacing_) {
            out_ += tag;
        }
    }

    // Returns the position after what was read at a "{".
    std::size_t brace(std::string_view xml, std::size_t at) {
        // Rich-text and paragraph outputs ("{{r x}}", "{{p x}}") insert their value as plain text.
        if (starts_with(xml, at, "{{r ") || starts_with(xml, at, "{{p ")) {
            if (!replacing_) out_ += "{{ ";
            return at + 4;
        }
        const std::size_t kind = kind_of_marker(xml, at);
        if (kind == kNoKind || (replacing_ && kind >= replacing_->kind)) {
            if (!replacing_) out_ += '{';
            return at + 1;
        }
        const std::string_view marker = kStructureKinds[kind].marker;
        const std::size_t close = xml.find("%}", at);
        std::size_t level = open_.size();
        while (level > 0 && open_[level - 1].kind != kind) --level;
        if (close == std::string_view::npos || level == 0 ||
            (replacing_ && level - 1 > replacing_->level)) {
            if (!replacing_) out_ += "{% ";  // no such element around: a plain tag
            return at + marker.size();
        }
        out_.resize(open_[level - 1].out_start);
        replacing_ = Replacement{
            level - 1, kind,
            "{% " + std::string(xml.substr(at + marker.size(), close - at - marker.size())) + "%}"};
        return close + 2;
    }

    std::string out_;
    std::vector<OpenElement> open_;
    std::optional<Replacement> replacing_;
};

std::string apply_structure_tags(std::string_view xml) { return StructureTags().apply(xml); }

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

}  // namespace

bool renderable_part(const std::string& name, const std::string& main_part) {
    if (name == main_part) return true;
    const auto in_word = [&](std::string_view prefix) {
        return starts_with(name, 0, prefix) && name.size() > 4 &&
               name.substr(name.size() - 4) == ".xml" &&
               name.find('/', prefix.size()) == std::string::npos;
    };
    return in_word("word/header") || in_word("word/footer") || name == "word/footnotes.xml" ||
           name == "word/endnotes.xml";
}

std::string prepare_word_xml(std::string_view xml) {
    return preserve_spaces(apply_structure_tags(join_split_tags(join_split_delimiters(xml))));
}

void escape_word_text(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (const char* entity =
                package::markup_entity(c, package::QuoteEscapes::DoubleAndSingle)) {
            out += entity;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "</w:t><w:br/>";
            out += kOpenText;
        } else if (c == '\t') {
            out += "</w:t><w:tab/>";
            out += kOpenText;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            i += package::append_xml_character(out, text, i) - 1;
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            out += c;  // other control characters cannot be stored
        }
    }
}

namespace {

// The part read strictly from end to end (no DOCTYPE, no unknown entity, nesting within the
// bound); returns the local name of its root element.
std::string strictly_read_root(const std::string& xml, const std::string& part) {
    try {
        package::XmlReader reader(xml);
        std::string root;
        for (auto e = reader.next(); e != package::XmlReader::Event::End; e = reader.next())
            if (e == package::XmlReader::Event::StartElement && root.empty()) root = reader.name();
        return root;
    } catch (const package::ReadFailure& e) {
        if (dynamic_cast<const package::LimitExceeded*>(&e) != nullptr)
            log_record("WARNING", __FILE__, __func__, __LINE__,
                       "template refused: part " + part + ": " + e.what());
        throw TemplateDocumentError("part " + part + " is not a usable Word part: " + e.what());
    }
}

}  // namespace

DocxTemplate::DocxTemplate(DocxPackage package) : package_(std::move(package)) {
    const std::string& main = package_.main_part_name();
    if (strictly_read_root(package_.part(main, kMaxTemplatePartBytes), main) != "document")
        throw TemplateDocumentError("the main part is not a Word document: " + main);
    for (const std::string& name : package_.part_names()) {
        if (!renderable_part(name, main)) continue;
        const std::string& xml = package_.part(name, kMaxTemplatePartBytes);
        if (name != main) strictly_read_root(xml, name);
        if (!holds_tags(xml) && xml.find('{') == std::string::npos) continue;
        std::string prepared = prepare_word_xml(xml);
        if (!holds_tags(prepared)) continue;
        parts_.emplace_back(name, std::make_shared<const CompiledTemplate>(prepared));
    }
}

DocxTemplate DocxTemplate::open(const std::string& path) {
    return DocxTemplate(DocxPackage::open(path));
}

DocxPackage DocxTemplate::render(const RenderContext& context, const RenderLimits& limits,
                                 RenderObserver* observer) const {
    DocxPackage document = package_;
    RenderLimits remaining = limits;
    for (const auto& [name, compiled] : parts_) {
        std::string rendered = compiled->render(context, escape_word_text, remaining, observer);
        remaining.max_output_bytes -= rendered.size();
        // Tags can move markup about ("{%p" removes whole paragraphs): what they made must still
        // be a Word part.
        strictly_read_root(rendered, name);
        document.set_part(name, std::move(rendered));
    }
    return document;
}

}  // namespace sornela::docs
