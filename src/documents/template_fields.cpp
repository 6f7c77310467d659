#include "documents/template_fields.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <set>
#include <unordered_set>

#include "documents/docx_package.h"
#include "documents/docx_template.h"
#include "documents/template_parser.h"

namespace sornela::docs {

namespace {

//! The part of a paragraph's text that a message quotes.
constexpr qsizetype kQuotedParagraphChars = 60;

class FieldCollector {
  public:
    TemplateReads take() { return std::move(reads_); }

    void body(const Body& nodes) {
        for (const auto& n : nodes) node(*n);
    }

  private:
    // A name the template binds, with the field its values come from when it is the variable
    // of a loop over a field ("" otherwise).
    using Scope = std::map<std::string, std::string>;

    void node(const Node& n) {
        switch (n.kind) {
            case Node::Kind::Text:
                return;
            case Node::Kind::Output:
                expr(*n.expr);
                return;
            case Node::Kind::Set:
                expr(*n.expr);
                scopes_.back()[n.text] = std::string();
                return;
            case Node::Kind::If:
                for (const auto& [condition, branch] : n.branches) {
                    expr(*condition);
                    body(branch);
                }
                body(n.body);
                return;
            case Node::Kind::For:
                expr(*n.expr);
                scopes_.push_back(loop_scope(n));
                body(n.body);
                scopes_.pop_back();
                body(n.else_body);
                return;
        }
    }

    Scope loop_scope(const Node& loop) const {
        Scope scope{{"loop", std::string()}};
        if (!loop.second_variable.empty()) scope[loop.second_variable] = std::string();
        const bool over_field = loop.second_variable.empty() &&
                                loop.expr->kind == Expr::Kind::Name && !bound(loop.expr->name);
        scope[loop.text] = over_field ? loop.expr->name : std::string();
        return scope;
    }

    void expr(const Expr& e) {
        if (e.kind == Expr::Kind::Name) {
            use(e.name);
            return;
        }
        if (const auto member = member_of_record(e)) {
            use_member(*member);
            return;
        }
        // An attribute reads a member of its operand; filters and functions are named by the
        // language, not by the row.
        const std::size_t count = e.kind == Expr::Kind::Attribute ? 1 : e.operands.size();
        for (std::size_t i = 0; i < count; ++i) expr(*e.operands[i]);
    }

    // "r.Отдел" or "r['Отдел']" where r runs over the records of a field.
    std::optional<LoopMember> member_of_record(const Expr& e) const {
        const bool attribute = e.kind == Expr::Kind::Attribute;
        const bool index = e.kind == Expr::Kind::Index &&
                           e.operands[1]->kind == Expr::Kind::Literal &&
                           e.operands[1]->value.is_string();
        if (!attribute && !index) return std::nullopt;
        const Expr& owner = *e.operands[0];
        if (owner.kind != Expr::Kind::Name) return std::nullopt;
        const std::string* source = loop_source(owner.name);
        if (source == nullptr || source->empty()) return std::nullopt;
        return LoopMember{*source, owner.name,
                          attribute ? e.name : e.operands[1]->value.as_string()};
    }

    // The innermost binding of a name, nullptr when the template does not bind it.
    const std::string* loop_source(const std::string& name) const {
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
            const auto found = scope->find(name);
            if (found != scope->end()) return &found->second;
        }
        return nullptr;
    }

    bool bound(const std::string& name) const { return loop_source(name) != nullptr; }

    void use(const std::string& name) {
        if (bound(name)) return;
        if (seen_.insert(name).second) reads_.fields.push_back(name);
    }

    void use_member(LoopMember member) {
        if (seen_members_.insert({member.source, member.member}).second)
            reads_.members.push_back(std::move(member));
    }

    TemplateReads reads_;
    std::set<std::string> seen_;
    std::set<std::pair<std::string, std::string>> seen_members_;
    std::vector<Scope> scopes_{{}};
};

struct TagSpan {
    std::size_t begin;
    std::size_t end;  // past the closer, or the end of the text for an unclosed tag
};

// Where the tag opened at `from` ends, past its closer; string literals are skipped as the
// parser skips them.
std::size_t tag_end(std::string_view text, std::size_t from, std::string_view closer) {
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (closer != "#}" && (c == '\'' || c == '"')) {
            quote = c;
        } else if (text.compare(i, closer.size(), closer) == 0) {
            return i + closer.size();
        }
    }
    return text.size();
}

std::vector<TagSpan> tags_of(std::string_view text) {
    std::vector<TagSpan> tags;
    std::size_t at = 0;
    while ((at = text.find('{', at)) != std::string_view::npos && at + 1 < text.size()) {
        const char kind = text[at + 1];
        if (kind != '{' && kind != '%' && kind != '#') {
            ++at;
            continue;
        }
        const std::string_view closer = kind == '{' ? "}}" : kind == '%' ? "%}" : "#}";
        const std::size_t end = tag_end(text, at + 2, closer);
        tags.push_back({at, end});
        at = end;
    }
    return tags;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The first word of a statement tag: "if", "endfor", ...
std::string_view statement_word(std::string_view tag) {
    if (!starts_with(tag, "{%")) return {};
    std::size_t i = 2;
    while (i < tag.size() && (tag[i] == '-' || tag[i] == ' ')) ++i;
    std::size_t end = i;
    while (end < tag.size() && std::isalpha(static_cast<unsigned char>(tag[end]))) ++end;
    return tag.substr(i, end - i);
}

struct FailingTag {
    TagSpan span;
    std::string reason;  // what is wrong, in the parser's words
};

// The first tag whose text, read up to its end, fails for a reason other than blocks left open,
// with that failure; a failure never goes away once the text read holds its tag, so the tag is
// found by halving. Nothing when every beginning of the text parses.
std::optional<FailingTag> first_failing_tag(std::string_view text,
                                            const std::vector<TagSpan>& tags) {
    const auto failure_up_to = [&](std::size_t tag) -> std::optional<std::string> {
        try {
            parse_template(text.substr(0, tags[tag].end));
        } catch (const TemplateSyntaxError& e) {
            if (!is_unclosed_block(e)) return std::string(e.what());
        }
        return std::nullopt;
    };
    std::size_t low = 0;
    std::size_t high = tags.size();  // the tags from `high` on fail
    std::optional<std::string> high_failure;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (auto failure = failure_up_to(middle)) {
            high = middle;
            high_failure = std::move(failure);
        } else {
            low = middle + 1;
        }
    }
    if (high == tags.size()) return std::nullopt;
    return FailingTag{tags[high], *high_failure};
}

// The tag that makes the text unparseable: the first that fails by itself, else the innermost
// block never closed.
FailingTag failing_tag(std::string_view text, const std::vector<TagSpan>& tags) {
    if (auto failing = first_failing_tag(text, tags)) return *failing;
    std::vector<std::pair<TagSpan, std::string_view>> open_blocks;
    for (const TagSpan& tag : tags) {
        const std::string_view word = statement_word(text.substr(tag.begin, tag.end - tag.begin));
        if (word == "if" || word == "for") open_blocks.emplace_back(tag, word);
        if ((word == "endif" || word == "endfor") && !open_blocks.empty()) open_blocks.pop_back();
    }
    if (!open_blocks.empty()) {
        const auto& [tag, word] = open_blocks.back();
        return {tag, word == "for" ? "нет {% endfor %}" : "нет {% endif %}"};
    }
    return {tags.empty() ? TagSpan{0, 0} : tags.back(), std::string()};
}

// Word's elements all carry a namespace prefix ("<w:t>", "</w:p>"); a "<" that starts none is a
// character of a tag, which the prepared text holds plain ("{{ Цена < 100 }}").
bool starts_element(std::string_view xml, std::size_t at) {
    std::size_t i = at + 1;
    if (i < xml.size() && xml[i] == '/') ++i;
    const std::size_t name = i;
    while (i < xml.size() && std::isalnum(static_cast<unsigned char>(xml[i]))) ++i;
    return i > name && i < xml.size() && xml[i] == ':';
}

// The text of Word XML: markup dropped, the five entities decoded, in one pass.
std::string decoded_text(std::string_view xml) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string text;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        if (xml[i] == '<' && starts_element(xml, i)) {
            const std::size_t close = xml.find('>', i);
            if (close == std::string_view::npos) break;
            i = close;
            continue;
        }
        char decoded = xml[i];
        if (decoded == '&')
            for (const auto& [entity, character] : kEntities)
                if (xml.compare(i, entity.size(), entity) == 0) {
                    decoded = character;
                    i += entity.size() - 1;
                    break;
                }
        text += decoded;
    }
    return text;
}

std::size_t last_paragraph_start(std::string_view xml, std::size_t before) {
    const std::size_t plain = xml.rfind("<w:p>", before);
    const std::size_t with_attributes = xml.rfind("<w:p ", before);
    if (plain == std::string_view::npos) return with_attributes;
    if (with_attributes == std::string_view::npos) return plain;
    return std::max(plain, with_attributes);
}

struct ParagraphAt {
    int number;  // 1-based
    std::string text;
};

// The paragraph a tag stands in. A paragraph tag ("{%p ...%}") has taken the place of its whole
// paragraph, so it stands between paragraphs and is that paragraph's text itself.
ParagraphAt paragraph_at(std::string_view xml, const TagSpan& tag) {
    int before = 0;
    for (std::size_t at = 0; (at = xml.find("<w:p", at)) < tag.begin; at += 4)
        if (at + 4 < xml.size() && (xml[at + 4] == '>' || xml[at + 4] == ' ')) ++before;
    const std::string tag_text(xml.substr(tag.begin, tag.end - tag.begin));
    const std::size_t start = last_paragraph_start(xml, tag.begin);
    const std::size_t closed = xml.rfind("</w:p>", tag.begin);
    const bool inside =
        start != std::string_view::npos && (closed == std::string_view::npos || closed < start);
    if (!inside) return {before + 1, decoded_text(tag_text)};
    const std::size_t end = xml.find("</w:p>", tag.begin);
    return {before,
            decoded_text(xml.substr(
                start, end == std::string_view::npos ? std::string_view::npos : end - start))};
}

std::string part_label(const std::string& part, const std::string& main_part) {
    if (part == main_part) return "основной текст";
    if (starts_with(part, "word/header")) return "верхний колонтитул";
    if (starts_with(part, "word/footer")) return "нижний колонтитул";
    if (part == "word/footnotes.xml") return "сноски";
    return "концевые сноски";
}

std::string quoted_paragraph(const std::string& text) {
    QString shown = QString::fromUtf8(text).simplified();
    if (shown.size() > kQuotedParagraphChars)
        shown = shown.left(kQuotedParagraphChars) + QStringLiteral("…");
    return shown.toStdString();
}

[[noreturn]] void throw_located(std::string_view prepared, const std::string& part,
                                const std::string& main_part) {
    const FailingTag failing = failing_tag(prepared, tags_of(prepared));
    const TagSpan& tag = failing.span;
    const ParagraphAt paragraph = paragraph_at(prepared, tag);
    const std::string tag_text = decoded_text(prepared.substr(tag.begin, tag.end - tag.begin));
    std::string message = "Шаблон не удалось разобрать: ошибка в теге «" + tag_text + "», абзац " +
                          std::to_string(paragraph.number) + " (" + part_label(part, main_part) +
                          "): «" + quoted_paragraph(paragraph.text) + "»";
    if (!failing.reason.empty()) message += "\nЧто не так: " + failing.reason;
    throw TemplateTagError(message, tag_text, paragraph.number, failing.reason);
}

// Adds the names not yet seen, in their order.
void append_new(std::vector<std::string>& fields, std::unordered_set<std::string>& seen,
                const std::vector<std::string>& more) {
    for (const std::string& name : more)
        if (seen.insert(name).second) fields.push_back(name);
}

// Names compared the way a user mistypes them: ends trimmed, letter case, and spaces or "_".
QString loose_name(const std::string& name) {
    return QString::fromUtf8(name).replace(u'_', u' ').simplified().toCaseFolded();
}

}  // namespace

TemplateReads body_reads(const Body& body) {
    FieldCollector collector;
    collector.body(body);
    return collector.take();
}

std::vector<std::string> body_fields(const Body& body) { return body_reads(body).fields; }

std::vector<std::string> text_fields(std::string_view source) {
    return body_fields(parse_template(source));
}

TemplateReads docx_template_reads(const std::string& path) {
    const DocxPackage package = DocxPackage::open(path);
    const std::string& main = package.main_part_name();
    std::vector<std::string> names = package.part_names();
    // The body first, then the other parts in the package's order.
    std::stable_partition(names.begin(), names.end(),
                          [&](const std::string& name) { return name == main; });
    TemplateReads reads;
    std::unordered_set<std::string> seen_fields;
    std::set<std::pair<std::string, std::string>> seen_members;
    for (const std::string& name : names) {
        if (!renderable_part(name, main)) continue;
        const std::string& xml = package.part(name, kMaxTemplatePartBytes);
        if (xml.find('{') == std::string::npos) continue;
        const std::string prepared = prepare_word_xml(xml);
        TemplateReads part;
        try {
            part = body_reads(parse_template(prepared));
        } catch (const TemplateSyntaxError&) {
            throw_located(prepared, name, main);
        }
        append_new(reads.fields, seen_fields, part.fields);
        for (LoopMember& member : part.members)
            if (seen_members.insert({member.source, member.member}).second)
                reads.members.push_back(std::move(member));
    }
    return reads;
}

bool is_field_name(const std::string& name) {
    try {
        const ExprPtr e = parse_expression(name);
        return e->kind == Expr::Kind::Name && e->name == name;
    } catch (const TemplateSyntaxError&) {
        return false;
    }
}

NearNames::NearNames(const std::vector<NameCandidate>& candidates) {
    for (const NameCandidate& candidate : candidates) {
        const auto [at, added] =
            by_loose_name_.try_emplace(loose_name(candidate.name).toStdString(), candidate);
        if (!added) at->second.reset();  // two names match alike: none is meant
    }
}

std::optional<NameCandidate> NearNames::find(const std::string& field) const {
    const auto found = by_loose_name_.find(loose_name(field).toStdString());
    if (found == by_loose_name_.end()) return std::nullopt;
    return found->second;
}

FieldCheck check_fields(const std::vector<std::string>& fields,
                        const std::vector<std::string>& columns) {
    FieldCheck check;
    check.fields = fields;
    const std::unordered_set<std::string> column_set(columns.begin(), columns.end());
    const std::unordered_set<std::string> field_set(fields.begin(), fields.end());
    std::vector<NameCandidate> candidates;
    for (const std::string& column : columns)
        candidates.push_back({column, false, !is_field_name(column)});
    const NearNames near_names(candidates);
    for (const std::string& field : fields) {
        if (column_set.count(field) != 0) continue;
        check.missing.push_back(field);
        if (auto column = near_names.find(field))
            check.near.push_back(
                {field, column->name, false, column->unusable ? field : std::string(), false});
    }
    for (const std::string& column : columns)
        if (field_set.count(column) == 0) check.unused.push_back(column);
    return check;
}

}  // namespace sornela::docs
