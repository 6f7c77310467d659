/*
 * Turns a rendered document package into HTML in which filled-in values can be traced to their
 * origin. While a template is rendered, ValueMarks wraps the values in numbered marks;
 * document_html must then get the same ValueMarks, because a mark holds nothing but an index into
 * its origins. PartWriter reads a part's XML event by event: run text, split at the marks, gathers
 * in a paragraph buffer until the paragraph's end tag, while table tags and break lines go
 * straight to the output. Headers come first, then the main part, then footers, each through a
 * fresh PartWriter appending to one string.
 */
#include "documents/preview_html.h"

#include <QLocale>
#include <QString>
#include <algorithm>

#include "package/read_failure.h"
#include "package/xml_reader.h"

namespace sornela::docs {

namespace {

using package::XmlReader;

// A value in the rendered text: the start mark, the mark's number, the number's end, the value,
// the end mark. Private-use characters, which Word text does not hold.
constexpr std::string_view kMarkStart = "\xEE\x80\x80";      // U+E000
constexpr std::string_view kMarkNumberEnd = "\xEE\x80\x81";  // U+E001
constexpr std::string_view kMarkEnd = "\xEE\x80\x82";        // U+E002

constexpr const char* kPageBreak = "─── Разрыв страницы ───";
constexpr const char* kSectionBreak = "─── Разрыв раздела ───";
constexpr const char* kEmptyValue = "[пусто]";
// Drawing sizes are given in English Metric Units, so an extent of 1800000 is 5 cm.
constexpr double kEmuPerCentimetre = 360000.0;

// Works on bytes: the characters replaced are ASCII, which never occur inside a multi-byte UTF-8
// sequence, so Cyrillic text passes unchanged. The double quote is replaced too because
// value_span() puts escaped text inside an attribute.
void append_escaped(std::string& html, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                html += "&amp;";
                break;
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            case '"':
                html += "&quot;";
                break;
            case '\t':
                html += "&emsp;";
                break;
            case '\n':
                html += "<br/>";
                break;
            default:
                html += c;
        }
    }
}

std::string quoted_list(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += ", ";
        text += "«" + name + "»";
    }
    return text;
}

// The tool tip of a value: the columns it came from, the fields the table lacks.
std::string value_title(const ValueOrigin& origin) {
    std::string title;
    if (!origin.fields.empty())
        title = (origin.fields.size() == 1 ? "Колонка " : "Колонки ") + quoted_list(origin.fields);
    if (!origin.missing.empty()) {
        if (!title.empty()) title += "; ";
        title += (origin.missing.size() == 1 ? "Поля " : "Полей ") + quoted_list(origin.missing) +
                 " нет в таблице";
    }
    return title;
}

// Returns just the opening tag; piece() closes it. One missing field is enough for the warning
// colour, even when other fields were found.
std::string value_span(const ValueOrigin& origin) {
    std::string span = "<span style=\"";
    span += origin.missing.empty() ? std::string("background-color:") + kValueBackground
                                   : std::string("color:") + kMissingColour +
                                         "; font-weight:bold; text-decoration:underline";
    span += "\" title=\"";
    append_escaped(span, value_title(origin));
    return span + "\">";
}

// On unless val is one of these four words: for u, a val of single underlines and none does not.
bool toggle_on(XmlReader& reader) {
    const std::string_view value = reader.attribute("val");
    return value != "0" && value != "false" && value != "off" && value != "none";
}

// The Russian locale writes a decimal comma: 2.54 gives 2,5.
std::string size_text(double centimetres) {
    return QLocale(QLocale::Russian).toString(centimetres, 'f', 1).toStdString();
}

// One part of the document (the body, a header, a footer) as HTML.
class PartWriter {
  public:
    // Both arguments are kept by reference and must outlive the writer; html is appended to, not
    // replaced.
    PartWriter(const ValueMarks& marks, std::string& html) : marks_(marks), html_(html) {}

    void write(std::string_view xml) {
        XmlReader reader(xml);
        for (XmlReader::Event e = reader.next(); e != XmlReader::Event::End; e = reader.next()) {
            if (e == XmlReader::Event::StartElement)
                start(reader);
            else if (e == XmlReader::Event::EndElement)
                end(reader.name());
        }
    }

  private:
    // The order of the branches matters: inside run properties, names not matched further up go to
    // format(), so they are not taken for the content elements tested below.
    void start(XmlReader& reader) {
        const std::string_view name = reader.name();
        if (name == "p") {
            paragraph_.clear();
            align_.clear();
            section_break_ = false;
        } else if (name == "pPr" || name == "tblPr" || name == "tcPr" || name == "trPr") {
            ++properties_;
        } else if (name == "rPr" && in_run_) {
            // The rPr of a paragraph mark sits in pPr, outside a run, and must not change how the
            // text looks; hence the test of in_run_.
            in_run_properties_ = true;
        } else if (name == "jc" && properties_ > 0 && in_paragraph_properties(reader)) {
            align_ = alignment(reader.attribute("val"));
        } else if (name == "pageBreakBefore" && properties_ > 0 && toggle_on(reader)) {
            // Goes straight to html_ while the paragraph's own text is still held in paragraph_,
            // so the line lands above the paragraph.
            page_break_line();
        } else if (name == "sectPr" && properties_ > 0) {
            // A sectPr in paragraph properties ends a section with this paragraph, so the line
            // waits for end(). The document's last sectPr stands directly in the body, where
            // properties_ is 0, and draws no line.
            section_break_ = true;
            reader.skip_element();
        } else if (name == "r") {
            in_run_ = true;
            // Formatting does not carry over from run to run: each starts plain until its own rPr
            // says otherwise.
            bold_ = italic_ = underline_ = false;
        } else if (in_run_properties_) {
            format(name, toggle_on(reader));
        } else if (name == "t" && in_run_) {
            text(reader.element_text());
        } else if (name == "tab" && in_run_ && properties_ == 0) {
            // Within paragraph properties a tab element defines a tab stop; in a run it is a
            // character, which append_escaped() turns into an em space.
            text("\t");
        } else if (name == "br" && in_run_) {
            if (reader.attribute("type") == "page")
                paragraph_ +=
                    std::string("<br/><span style=\"color:gray\">") + kPageBreak + "</span><br/>";
            else
                paragraph_ += "<br/>";
        } else if (name == "drawing") {
            image(reader);
        } else if (name == "pict" || name == "object") {
            paragraph_ += "<span style=\"color:gray\">[Рисунок]</span>";
            reader.skip_element();
        } else if (name == "Fallback") {
            reader.skip_element();  // the same content as its choice, for older readers
        } else if (name == "tbl") {
            html_ += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">";
        } else if (name == "tr") {
            html_ += "<tr>";
        } else if (name == "tc") {
            html_ += "<td>";
            // Offset of the bracket that closes the td tag, where a gridSpan read later inserts
            // its colspan. Cell properties come before the cell's content, so the offset still
            // belongs to this cell and not to one of a nested table.
            cell_tag_end_ = html_.size() - 1;
        } else if (name == "gridSpan" && properties_ > 0) {
            std::string span = " colspan=\"";
            span += reader.attribute("val");
            span += "\"";
            html_.insert(cell_tag_end_, span);
        }
    }

    void end(std::string_view name) {
        if (name == "p") {
            html_ += "<p";
            html_ += align_;
            html_ += ">";
            // The no-break space gives an empty paragraph a line of its own; without it the view
            // could collapse it.
            html_ += paragraph_.empty() ? std::string("&nbsp;") : paragraph_;
            html_ += "</p>";
            paragraph_.clear();
            if (section_break_) break_line(kSectionBreak);
        } else if (name == "pPr" || name == "tblPr" || name == "tcPr" || name == "trPr") {
            --properties_;
        } else if (name == "rPr") {
            in_run_properties_ = false;
        } else if (name == "r") {
            in_run_ = false;
        } else if (name == "tbl") {
            html_ += "</table>";
        } else if (name == "tr") {
            html_ += "</tr>";
        } else if (name == "tc") {
            html_ += "</td>";
        }
    }

    // jc also occurs in table and row properties, where it places the table and not the text. The
    // last open element is the one being read, so its parent is the second from the end.
    static bool in_paragraph_properties(const XmlReader& reader) {
        const auto& open = reader.open_elements();
        return open.size() >= 2 && package::local_part(open[open.size() - 2]) == "pPr";
    }

    // The result begins with a space because end() puts it right behind the tag's name. Other
    // values, left included, give nothing and leave the view's default.
    static std::string alignment(std::string_view value) {
        if (value == "center") return " align=\"center\"";
        if (value == "right" || value == "end") return " align=\"right\"";
        if (value == "both" || value == "distribute") return " align=\"justify\"";
        return {};
    }

    void format(std::string_view name, bool on) {
        if (name == "b") bold_ = on;
        if (name == "i") italic_ = on;
        if (name == "u") underline_ = on;
    }

    void page_break_line() { break_line(kPageBreak); }

    void break_line(const char* text) {
        html_ += std::string("<p align=\"center\" style=\"color:gray\">") + text + "</p>";
    }

    // Reads on to the end of the drawing, so nothing inside it reaches start(). The first extent
    // gives the size, and without one the placeholder shows none: 1800000 by 900000 becomes 5,0 ×
    // 2,5 см.
    void image(XmlReader& reader) {
        const std::size_t depth = reader.depth();
        std::string size;
        for (XmlReader::Event e = reader.next(); e != XmlReader::Event::End; e = reader.next()) {
            // The depth drops below its starting value when the drawing itself closes; elements
            // inside it end at or above that value.
            if (e == XmlReader::Event::EndElement && reader.depth() < depth) break;
            if (e != XmlReader::Event::StartElement || reader.name() != "extent" || !size.empty())
                continue;
            const double cx = QString::fromUtf8(reader.attribute("cx")).toDouble();
            const double cy = QString::fromUtf8(reader.attribute("cy")).toDouble();
            size = " ";
            size += size_text(cx / kEmuPerCentimetre);
            size += " × ";
            size += size_text(cy / kEmuPerCentimetre);
            size += " см";
        }
        paragraph_ += "<span style=\"color:gray\">[Рисунок";
        paragraph_ += size;
        paragraph_ += "]</span>";
    }

    // Text of a run, split at the marks of values.
    void text(std::string_view text) {
        // Each turn writes the text before the nearest mark, handles that mark and goes on behind
        // it.
        while (!text.empty()) {
            const std::size_t start = text.find(kMarkStart);
            const std::size_t stop = text.find(kMarkEnd);
            // find() gives npos, the largest size, for a mark that is absent, so the minimum is
            // the nearer mark, and npos when neither is left; the piece is then the whole rest.
            const std::size_t mark = std::min(start, stop);
            piece(text.substr(0, mark));
            if (mark == std::string_view::npos) return;
            text.remove_prefix(mark);
            if (mark == start) {
                const std::size_t number_end = text.find(kMarkNumberEnd);
                const std::string_view number =
                    text.substr(kMarkStart.size(), number_end - kMarkStart.size());
                if (number_end == std::string_view::npos || number.empty() ||
                    !std::all_of(number.begin(), number.end(),
                                 [](char c) { return c >= '0' && c <= '9'; }))
                    return piece(text);  // not a mark of ours: a character of the row's text
                // A number without an origin gives null, and the text that follows is written
                // without a highlight.
                value_ = marks_.origin(std::stoul(std::string(number)));
                // Reset at each start mark, so that end_value() can tell whether piece() has
                // written anything since.
                value_shown_ = false;
                text.remove_prefix(number_end + kMarkNumberEnd.size());
            } else {
                end_value();
                text.remove_prefix(kMarkEnd.size());
            }
        }
    }

    // A value that wrote nothing is still shown: its field names where the table lacks them.
    void end_value() {
        if (value_ && !value_shown_) {
            std::string shown = kEmptyValue;
            if (!value_->missing.empty()) {
                shown = "{{";
                shown += value_->missing.front();
                shown += "}}";
            }
            // value_ must still be set here, so that the placeholder gets the value's colour and
            // tool tip; it is cleared afterwards.
            piece(shown);
        }
        value_ = nullptr;
    }

    // Opens and closes its own tags on each call, so the HTML nests properly even when a value
    // starts in a plain run and ends in a bold one.
    void piece(std::string_view text) {
        // Returns before value_shown_ is set: an empty piece does not count as showing the value.
        if (text.empty()) return;
        std::string& out = paragraph_;
        if (bold_) out += "<b>";
        if (italic_) out += "<i>";
        if (underline_) out += "<u>";
        if (value_) out += value_span(*value_);
        append_escaped(out, text);
        if (value_) out += "</span>";
        if (underline_) out += "</u>";
        if (italic_) out += "</i>";
        if (bold_) out += "</b>";
        value_shown_ = true;
    }

    const ValueMarks& marks_;
    std::string& html_;
    std::string paragraph_;
    std::string align_;
    // Number of paragraph, table, row and cell properties now open; above 0, an element is a
    // setting and not content.
    int properties_ = 0;
    bool in_run_ = false, in_run_properties_ = false, section_break_ = false;
    bool bold_ = false, italic_ = false, underline_ = false;
    const ValueOrigin* value_ = nullptr;  // the value being written, which may span runs
    bool value_shown_ = false;
    std::size_t cell_tag_end_ = 0;
};

// compare() cuts the count to the text's length, so a text shorter than the prefix is simply
// unequal.
bool starts_with(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> parts_starting(const DocxPackage& document, std::string_view prefix) {
    std::vector<std::string> parts;
    // The length is tested before the ending because size() - 4 would wrap round for a shorter
    // name.
    for (const std::string& name : document.part_names())
        if (starts_with(name, prefix) && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".xml") == 0)
            parts.push_back(name);
    // Sorted so that the numbers labelled_parts() gives do not depend on the order of the package.
    std::sort(parts.begin(), parts.end());
    return parts;
}

// A single part gets the bare label. Several are numbered from 1 by their place in the sorted
// list, not by the number in the part's name.
void labelled_parts(const DocxPackage& document, const ValueMarks& marks, std::string& html,
                    std::string_view prefix, const std::string& label) {
    const std::vector<std::string> parts = parts_starting(document, prefix);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        html += "<p style=\"color:gray\"><i>";
        html += label;
        if (parts.size() > 1) {
            html += " ";
            html += std::to_string(i + 1);
        }
        html += "</i></p>";
        PartWriter(marks, html).write(document.part(parts[i]));
        html += "<hr/>";
    }
}

}  // namespace

// The value is what out holds from begin to its end. If the first value is Anna, written at 5 in
// "Dear Anna", the text becomes: Dear, start mark, 0, number end, Anna, end mark.
void ValueMarks::value_written(std::string& out, std::size_t begin, const ValueOrigin& origin) {
    // Text with no field behind it stays unmarked, as a tool tip would have nothing to name.
    if (origin.fields.empty() && origin.missing.empty()) return;
    out.insert(begin, std::string(kMarkStart) + std::to_string(origins_.size()) +
                          std::string(kMarkNumberEnd));
    out += kMarkEnd;
    // Added after the mark is written: the mark's number is the size before this, which is the
    // index the origin now gets.
    origins_.push_back(origin);
}

// The pointer leads into origins_, which a further value_written() may reallocate, so rendering
// must be over before the marks are read.
const ValueOrigin* ValueMarks::origin(std::size_t id) const {
    return id < origins_.size() ? &origins_[id] : nullptr;
}

std::string document_html(const DocxPackage& document, const ValueMarks& marks) {
    std::string html = "<html><body>";
    labelled_parts(document, marks, html, "word/header", "Верхний колонтитул");
    PartWriter(marks, html).write(document.part(document.main_part_name()));
    // labelled_parts() puts a rule behind each part, which divides headers from the body; the rule
    // between body and footers has to be added here, if there are footers.
    if (!parts_starting(document, "word/footer").empty()) html += "<hr/>";
    labelled_parts(document, marks, html, "word/footer", "Нижний колонтитул");
    return html + "</body></html>";
}

}  // namespace sornela::docs
