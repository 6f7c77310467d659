/*
 * Turns an XML document into a stream of start, end and text events without building a tree. Each
 * call to next() looks at the byte at pos_ and hands over to the reader for a start tag, an end
 * tag or text, while open_ holds the names still to be closed. Names and undecoded values are
 * views into the document, so its bytes must outlive the reader. Decoded text and decoded
 * attribute values have one buffer each, which later reads overwrite. Errors are thrown as soon as
 * they are met, so events already given out may come from a document that later proves broken.
 */
#include "package/xml_reader.h"

#include <charconv>
#include <cstring>
#include <string>

#include "package/read_failure.h"
#include "package/utf8.h"

namespace sornela::package {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that end a name, as a lookup table: names are read once per tag and attribute.
struct NameEnds {
    bool table[256] = {};
    constexpr NameEnds() {
        for (char c : {' ', '\t', '\n', '\r', '/', '>', '=', '<'})
            table[static_cast<unsigned char>(c)] = true;
    }
};
constexpr NameEnds kNameEnds;

bool ends_name(char c) { return kNameEnds.table[static_cast<unsigned char>(c)]; }

// Position of the first '&' or '\r' at or after `from`, or the size.
std::size_t next_special(std::string_view raw, std::size_t from) {
    while (from < raw.size() && raw[from] != '&' && raw[from] != '\r') ++from;
    return from;
}

std::uint32_t character_reference(std::string_view body) {
    body.remove_prefix(1);  // '#'
    const bool hex = !body.empty() && body.front() == 'x';
    if (hex) body.remove_prefix(1);
    // Seven digits at most, leading zeros included, keep cp from overflowing 32 bits before the
    // range check: the largest hex value is 0xFFFFFFF. For "#x41" the loop gives 4, then 4 * 16 +
    // 1 = 65, "A".
    if (body.empty() || body.size() > 7) throw ReadFailure("bad character reference");
    std::uint32_t cp = 0;
    for (char c : body) {
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            throw ReadFailure("bad character reference");
        cp = cp * (hex ? 16 : 10) + digit;
    }
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        throw ReadFailure("bad character reference");
    return cp;
}

void append_entity(std::string& out, std::string_view body) {
    if (!body.empty() && body.front() == '#')
        append_utf8(out, character_reference(body));
    else if (body == "lt")
        out += '<';
    else if (body == "gt")
        out += '>';
    else if (body == "amp")
        out += '&';
    else if (body == "quot")
        out += '"';
    else if (body == "apos")
        out += '\'';
    else
        throw ReadFailure("unknown entity reference");
}

}  // namespace

std::string_view local_part(std::string_view qualified_name) {
    for (std::size_t i = 0; i < qualified_name.size(); ++i)
        if (qualified_name[i] == ':') return qualified_name.substr(i + 1);
    return qualified_name;
}

XmlReader::XmlReader(std::string_view document) : doc_(document) {
    if (doc_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    skip_prolog();
}

// Does not skip a prolog, so `position` must lie at an event boundary. The names in `open` are
// matched against the end tags still to come and count towards depth().
XmlReader::XmlReader(std::string_view document, std::size_t position,
                     std::vector<std::string_view> open)
    : doc_(document), pos_(position), open_(std::move(open)) {}

void XmlReader::skip_past(std::string_view terminator) {
    const std::size_t end = doc_.find(terminator, pos_);
    if (end == std::string_view::npos) throw ReadFailure("unterminated markup");
    pos_ = end + terminator.size();
}

void XmlReader::skip_spaces() {
    while (pos_ < doc_.size() && is_space(doc_[pos_])) ++pos_;
}

// Declaration, processing instructions and comments before the root; a DOCTYPE is refused.
void XmlReader::skip_prolog() {
    while (true) {
        skip_spaces();
        if (doc_.compare(pos_, 2, "<?") == 0) {
            skip_past("?>");
        } else if (doc_.compare(pos_, 4, "<!--") == 0) {
            // Steps over the opener first, so that its own dashes cannot serve as the end of the
            // comment, as they would in "<!-->".
            pos_ += 4;
            skip_past("-->");
        } else if (doc_.compare(pos_, 2, "<!") == 0) {
            throw ReadFailure("document type declarations are not allowed");
        } else {
            return;
        }
    }
}

std::string_view XmlReader::read_name() {
    const std::size_t start = pos_;
    while (pos_ < doc_.size() && !ends_name(doc_[pos_])) ++pos_;
    if (pos_ == start) throw ReadFailure("malformed XML: name expected");
    return doc_.substr(start, pos_ - start);
}

XmlReader::Event XmlReader::next() {
    // A tag such as "<c/>" gives two events from one piece of markup. The end is delivered before
    // the pause test below, so a pause never falls between them.
    if (pending_end_) {
        pending_end_ = false;
        local_name_ = local_part(open_.back());
        open_.pop_back();
        root_done_ = open_.empty();
        return Event::EndElement;
    }
    while (pos_ < doc_.size()) {
        // Tested only between pieces of markup or text, and again after each skipped comment or
        // instruction. A pause position in the middle of a text run is therefore passed, and the
        // reader stops at a later boundary, where paused_exactly() is false.
        if (pos_ >= pause_ && open_.size() == pause_depth_) return Event::End;
        if (doc_[pos_] != '<') return read_text();
        // A "<" as the last byte gives '\0' here and ends up in read_start_tag, which throws.
        const char second = pos_ + 1 < doc_.size() ? doc_[pos_ + 1] : '\0';
        if (second == '/') return read_end_tag();
        if (second == '?') {
            skip_past("?>");
            continue;
        }
        if (second != '!') return read_start_tag();
        if (doc_.compare(pos_, 4, "<!--") == 0) {
            pos_ += 4;
            skip_past("-->");
            continue;
        }
        if (doc_.compare(pos_, 9, "<![CDATA[") != 0)
            throw ReadFailure("document type declarations are not allowed");
        if (open_.empty()) throw ReadFailure("malformed XML: CDATA outside the root");
        const std::size_t start = pos_ + 9;
        skip_past("]]>");
        // CDATA content is not decoded, so "&amp;" stays five characters. It is an event of its
        // own: an element's text can arrive in several Text events.
        text_ = doc_.substr(start, pos_ - 3 - start);
        return Event::Text;
    }
    // root_done_ is also false when no root was ever opened, so an empty document throws instead
    // of ending quietly.
    if (!open_.empty() || !root_done_) throw ReadFailure("malformed XML: unexpected end");
    return Event::End;
}

XmlReader::Event XmlReader::read_start_tag() {
    if (root_done_) throw ReadFailure("malformed XML: content after the root");
    ++pos_;
    const std::string_view qname = read_name();
    attributes_.clear();
    while (true) {
        skip_spaces();
        if (pos_ >= doc_.size()) throw ReadFailure("malformed XML: unterminated tag");
        const char c = doc_[pos_];
        if (c == '>') {
            ++pos_;
            break;
        }
        if (c == '/') {
            if (doc_.compare(pos_, 2, "/>") != 0) throw ReadFailure("malformed XML: bad tag end");
            pos_ += 2;
            // The element is still pushed on open_ below; the next call to next() pops it and
            // reports its end.
            pending_end_ = true;
            break;
        }
        const std::string_view attribute_name = read_name();
        skip_spaces();
        if (pos_ >= doc_.size() || doc_[pos_] != '=')
            throw ReadFailure("malformed XML: '=' expected");
        ++pos_;
        skip_spaces();
        if (pos_ >= doc_.size() || (doc_[pos_] != '"' && doc_[pos_] != '\''))
            throw ReadFailure("malformed XML: quote expected");
        const char quote = doc_[pos_++];
        // Only the quote that opened the value closes it, so the other kind may stand inside.
        const std::size_t end = doc_.find(quote, pos_);
        if (end == std::string_view::npos) throw ReadFailure("malformed XML: unterminated value");
        const std::string_view raw = doc_.substr(pos_, end - pos_);
        for (char v : raw)
            if (v == '<') throw ReadFailure("malformed XML: '<' in value");
        // The result is dropped: decoding here makes a bad reference fail even if nobody asks for
        // the attribute. The raw value is stored, as the single buffer could not hold several
        // decoded ones.
        decode(raw, attribute_buffer_);  // validates any references
        attributes_.push_back({local_part(attribute_name), raw});
        pos_ = end + 1;
    }
    // Tested before the push, so 256 open elements are accepted and the 257th throws, a
    // self-closing one included.
    if (open_.size() >= kMaxXmlDepth)
        throw LimitExceeded("XML nested deeper than " + std::to_string(kMaxXmlDepth) +
                            " elements (the nesting bound)");
    open_.push_back(qname);
    local_name_ = local_part(qname);
    return Event::StartElement;
}

XmlReader::Event XmlReader::read_end_tag() {
    pos_ += 2;
    const std::string_view qname = read_name();
    skip_spaces();
    if (pos_ >= doc_.size() || doc_[pos_] != '>') throw ReadFailure("malformed XML: bad end tag");
    ++pos_;
    // Compares names with their prefixes, so "</y:a>" does not close "<x:a>".
    if (open_.empty() || open_.back() != qname) throw ReadFailure("malformed XML: mismatched tag");
    open_.pop_back();
    root_done_ = open_.empty();
    local_name_ = local_part(qname);
    return Event::EndElement;
}

XmlReader::Event XmlReader::read_text() {
    const std::size_t start = pos_;
    const void* lt = std::memchr(doc_.data() + pos_, '<', doc_.size() - pos_);
    pos_ = lt == nullptr ? doc_.size()
                         : static_cast<std::size_t>(static_cast<const char*>(lt) - doc_.data());
    const std::string_view raw = doc_.substr(start, pos_ - start);
    // The raw text is tested, so even a reference to a space is refused here. Plain white space
    // after the root passes and comes out as a Text event.
    if (open_.empty()) {
        for (char c : raw)
            if (!is_space(c)) throw ReadFailure("malformed XML: text outside the root");
    }
    text_ = decode(raw, text_buffer_);
    return Event::Text;
}

// Entities and character references replaced, line ends normalised to "\n".
std::string_view XmlReader::decode(std::string_view raw, std::string& buffer) {
    std::size_t special = next_special(raw, 0);
    // The common case copies nothing and returns a view into the document. Otherwise the view is
    // into `buffer` and holds until the next decoding that writes there.
    if (special == raw.size()) return raw;
    buffer.clear();
    std::size_t done = 0;
    while (special < raw.size()) {
        buffer.append(raw.data() + done, special - done);
        if (raw[special] == '&') {
            const std::size_t semicolon = raw.find(';', special);
            // Allows up to 11 characters between "&" and ";"; the longest reference accepted, "#x"
            // with seven digits, has 9.
            if (semicolon == std::string_view::npos || semicolon - special > 12)
                throw ReadFailure("malformed XML: bad entity reference");
            append_entity(buffer, raw.substr(special + 1, semicolon - special - 1));
            done = semicolon + 1;
        } else {
            buffer += '\n';
            // "\r\n" is skipped as a pair and a lone "\r" by itself, so "a\r\nb" and "a\rb" both
            // give "a\nb".
            done = special + 1 < raw.size() && raw[special + 1] == '\n' ? special + 2 : special + 1;
        }
        special = next_special(raw, done);
    }
    buffer.append(raw.data() + done, raw.size() - done);
    return buffer;
}

std::string_view XmlReader::attribute(std::string_view wanted) {
    // The first match in written order wins, and prefixes play no part: "r:id" answers to "id". An
    // absent attribute and an empty one look the same. Copy the value if it must outlast the next
    // call to attribute() or next().
    for (const Attribute& a : attributes_)
        if (a.local_name == wanted) return decode(a.raw_value, attribute_buffer_);
    return {};
}

std::string XmlReader::element_text() {
    std::string out;
    // Must be called right after StartElement, when depth() already counts this element. Ends of
    // nested elements bring the depth back to `level`; only its own end goes below. Text of nested
    // elements is joined in.
    const std::size_t level = depth();
    while (true) {
        const Event e = next();
        if (e == Event::Text)
            out += text_;
        else if (e == Event::EndElement && depth() < level)
            return out;
        else if (e == Event::End)
            throw ReadFailure("malformed XML: unexpected end");
    }
}

void check_well_formed(std::string_view document) {
    XmlReader reader(document);
    // The events are dropped; reading them is what runs the checks. No pause is set, so End can
    // only mean the end of the document.
    while (reader.next() != XmlReader::Event::End) {
    }
}

void XmlReader::skip_element() {
    // Uses the same depth rule as element_text(). The skipped content is still parsed in full, so
    // broken markup inside it throws.
    const std::size_t level = depth();
    while (true) {
        const Event e = next();
        if (e == Event::EndElement && depth() < level) return;
        if (e == Event::End) throw ReadFailure("malformed XML: unexpected end");
    }
}

}  // namespace sornela::package
