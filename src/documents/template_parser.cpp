/*
 * Turns template source into a tree of nodes and expressions, or throws TemplateSyntaxError with a
 * message for the user. The source is cut at "{{", "{%" and "{#"; text between tags becomes text
 * nodes, and the inside of a tag is split into tokens and parsed by recursive descent. Block tags
 * move the place where new nodes are added, and a stack of open blocks finds the way back at their
 * end. Nesting of expressions and of blocks is bounded by kMaxNestingDepth.
 */
#include "documents/template_parser.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <string>

namespace sornela::docs {

namespace {

// For a string, `text` holds the value with quotes removed and escapes resolved; for End it is
// empty.
struct Token {
    enum class Kind { Name, String, Int, Float, Op, End };
    Kind kind;
    std::string text;
};

// Bytes from 0x80 up count as letters, so Cyrillic field names pass without decoding UTF-8.
bool is_name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

[[noreturn]] void fail(const std::string& what) { throw TemplateSyntaxError(what); }

//! The failure of a block left open starts so: "нет {% endif %}".
constexpr std::string_view kUnclosedBlock = "нет {% end";

// Splits the inside of a tag into tokens. Keywords come out as plain names; it is the parser that
// gives "if" or "and" a meaning by position.
std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (is_space(c)) {
            ++i;
        } else if (is_name_start(c)) {
            const std::size_t start = i;
            while (i < text.size() && is_name_char(text[i])) ++i;
            tokens.push_back({Token::Kind::Name, std::string(text.substr(start, i - start))});
        } else if (is_digit(c)) {
            const std::size_t start = i;
            while (i < text.size() && is_digit(text[i])) ++i;
            bool fractional = false;
            // The dot belongs to the number only when a digit follows: "1.5" is one Float, while
            // "1.x" gives Int, "." and Name.
            if (i + 1 < text.size() && text[i] == '.' && is_digit(text[i + 1])) {
                fractional = true;
                ++i;
                while (i < text.size() && is_digit(text[i])) ++i;
            }
            // Without this check "2024год" would split silently into a number and a name.
            if (i < text.size() && is_name_start(text[i]))
                fail("название не может начинаться с цифры");
            tokens.push_back({fractional ? Token::Kind::Float : Token::Kind::Int,
                              std::string(text.substr(start, i - start))});
        } else if (c == '\'' || c == '"') {
            std::string value;
            ++i;
            while (i < text.size() && text[i] != c) {
                // A backslash lets a quote stand inside the string; "\n" and "\t" become a line
                // break and a tab, and other characters stand for themselves.
                if (text[i] == '\\' && i + 1 < text.size()) {
                    const char e = text[++i];
                    value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    value += text[i];
                }
                ++i;
            }
            if (i >= text.size()) fail("незакрытые кавычки");
            ++i;
            tokens.push_back({Token::Kind::String, std::move(value)});
        } else {
            static constexpr std::string_view kTwo[] = {"==", "!=", "<=", ">=", "//"};
            std::string op(1, c);
            // Two-character operators win over their first character, so "<=" does not become "<"
            // and "=".
            for (std::string_view two : kTwo)
                if (text.substr(i, 2) == two) op = std::string(two);
            // "!" is not in this list and is accepted only as the start of "!=".
            if (op.size() == 1 &&
                std::string_view("+-*/%<>()[].,|~:=").find(c) == std::string_view::npos)
                fail(std::string("недопустимый знак «") + c + "»");
            i += op.size();
            tokens.push_back({Token::Kind::Op, op});
        }
    }
    // The closing End token lets the parser peek without bounds checks, and look one token past a
    // Name, since something always follows a Name.
    tokens.push_back({Token::Kind::End, ""});
    return tokens;
}

// Callers fill in the operands afterwards and pass nodes that have them through settled or
// chained, which work out the depth.
ExprPtr make(Expr::Kind kind, std::string name = {}) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->name = std::move(name);
    return e;
}

void check_depth(std::size_t depth) {
    if (depth > kMaxNestingDepth)
        fail("выражение вложено глубже " + std::to_string(kMaxNestingDepth) + " уровней");
}

// An expression whose operands are all in place: its depth counted and bounded.
ExprPtr settled(ExprPtr e) {
    // The node lies one level above its deepest operand: with operands of depth d and d + 2 it
    // needs at least d + 3.
    for (const ExprPtr& operand : e->operands) e->depth = std::max(e->depth, operand->depth + 1);
    check_depth(e->depth);
    return e;
}

// "left op right" where operators of one level chain: "1 + 2 - 3" is one expression of three
// operands, evaluated from left to right, however long the chain.
ExprPtr chained(ExprPtr left, bool& chain_started, std::string op, ExprPtr right) {
    // The flag tells a chain begun at this level from a bracketed one: in "(1 + 2) - 3" the left
    // side is already a Binary, yet it must become the first operand of a new one and not be
    // extended.
    if (!chain_started) {
        auto chain = make(Expr::Kind::Binary);
        chain->operands.push_back(std::move(left));
        left = std::move(chain);
        chain_started = true;
    }
    left->operators.push_back(std::move(op));
    left->operands.push_back(std::move(right));
    // Earlier operands are already counted in the depth, so the new one is enough here. The first
    // operand enters the chain uncounted and is added by the next line. Chain length itself does
    // not deepen the tree.
    left->depth = std::max(left->depth, left->operands.back()->depth + 1);
    left->depth = std::max(left->depth, left->operands.front()->depth + 1);
    check_depth(left->depth);
    return left;
}

// One level of recursive descent more, bounded, so that a deeply bracketed expression ends as a
// syntax error instead of exhausting the stack.
class Descent {
  public:
    // Failing before the increment keeps the counter balanced, because the destructor does not run
    // for an object whose constructor threw.
    explicit Descent(std::size_t& depth) : depth_(depth) {
        if (depth_ >= kMaxNestingDepth)
            fail("выражение вложено глубже " + std::to_string(kMaxNestingDepth) + " уровней");
        ++depth_;
    }
    // Leaving a level gives it back, so expressions side by side do not add up; only real nesting
    // counts.
    ~Descent() { --depth_; }
    // A copy would lower the shared counter a second time.
    Descent(const Descent&) = delete;
    Descent& operator=(const Descent&) = delete;

  private:
    std::size_t& depth_;
};

// Recursive descent over the tokens, one method per precedence level. From loosest to tightest:
// conditional, "or", "and", "not", comparisons and tests, "~", "+ -", "* / // %", signs, then
// member access, indexes, filters and calls. A method calls the next tighter one for its operands
// and leaves the first token it cannot use. TemplateParser also drives it piece by piece to read
// statements.
class ExpressionParser {
  public:
    explicit ExpressionParser(std::string_view text) : tokens_(tokenize(text)) {}

    // For text that must be one expression and nothing else; expression() stops quietly at a token
    // it has no use for, so the rest is checked here.
    ExprPtr parse_all() {
        ExprPtr e = expression();
        if (!at_end()) fail(unexpected_after_expression());
        return e;
    }

    const Token& peek() const { return tokens_[pos_]; }

    // What is wrong with a token left over: two names in a row are a name with a space inside.
    std::string unexpected_after_expression() const {
        // There is a previous token, because expression() either consumes at least one or throws.
        const Token& previous = tokens_[pos_ - 1];
        if (previous.kind == Token::Kind::Name && peek().kind == Token::Kind::Name)
            return "пробел внутри названия «" + previous.text + " " + peek().text + "»";
        return "лишнее «" + peek().text + "»";
    }
    bool at_end() const { return peek().kind == Token::Kind::End; }
    bool is_op(std::string_view op) const {
        return peek().kind == Token::Kind::Op && peek().text == op;
    }
    bool is_word(std::string_view word) const {
        return peek().kind == Token::Kind::Name && peek().text == word;
    }
    // Stays on the End token once it is reached, so peek() remains valid however often this is
    // called.
    Token take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    void expect_op(std::string_view op) {
        if (!is_op(op)) fail("нет «" + std::string(op) + "»");
        ++pos_;
    }
    // Accepts reserved words as well, which is how statement() reads "if" or "for" as the first
    // word of a tag.
    std::string expect_name() {
        if (peek().kind != Token::Kind::Name) fail("нет названия");
        return take().text;
    }

    // Parses "value if condition else otherwise". The value is read before it is known whether a
    // condition follows.
    ExprPtr expression() {
        const Descent descent(descent_);
        ExprPtr value = or_expression();
        if (!is_word("if")) return value;
        take();
        auto e = make(Expr::Kind::Conditional);
        ExprPtr condition = or_expression();
        ExprPtr otherwise;
        if (is_word("else")) {
            take();
            // The recursion groups to the right: "a if p else b if q else c" means "a if p else (b
            // if q else c)".
            otherwise = expression();
        } else {
            // Without "else" the third operand is a literal with no value set, so the node still
            // has three operands.
            otherwise = make(Expr::Kind::Literal);
        }
        // The condition is stored first although it is written second: operands are condition,
        // value, otherwise.
        e->operands.push_back(std::move(condition));
        e->operands.push_back(std::move(value));
        e->operands.push_back(std::move(otherwise));
        return settled(std::move(e));
    }

  private:
    // One level of left-associated binary operators: `operators` are the level's words ("and") or
    // symbols ("+"), `operand` parses what they join.
    ExprPtr binary_level(ExprPtr (ExpressionParser::*operand)(),
                         std::initializer_list<std::string_view> operators) {
        // With no operator after it, the operand is returned as it is, so a lone name passes
        // through all the levels without gaining extra nodes.
        ExprPtr left = (this->*operand)();
        bool chain = false;
        while (const auto op = operator_here(operators)) {
            take();
            left = chained(std::move(left), chain, std::string(*op), (this->*operand)());
        }
        return left;
    }
    std::optional<std::string_view> operator_here(
        std::initializer_list<std::string_view> operators) const {
        // The token kind is compared too, so the quoted string "and" is not taken for the
        // operator.
        for (const std::string_view op : operators)
            if (is_op(op) || is_word(op)) return op;
        return std::nullopt;
    }

    ExprPtr or_expression() { return binary_level(&ExpressionParser::and_expression, {"or"}); }
    ExprPtr and_expression() { return binary_level(&ExpressionParser::not_expression, {"and"}); }

    // Binds more loosely than comparisons: "not a == b" is "not (a == b)". Repeated "not"
    // recurses, hence the Descent.
    ExprPtr not_expression() {
        if (!is_word("not")) return comparison();
        const Descent descent(descent_);
        take();
        auto e = make(Expr::Kind::Unary, "not");
        e->operands.push_back(not_expression());
        return settled(std::move(e));
    }

    // Comparisons chain like the other operators: "a < b < c" becomes one node with three operands
    // and the operators "<", "<".
    ExprPtr comparison() {
        ExprPtr left = concatenation();
        bool chain = false;
        while (true) {
            std::string op;
            if (is_op("==") || is_op("!=") || is_op("<") || is_op(">") || is_op("<=") ||
                is_op(">=")) {
                op = take().text;
            } else if (is_word("in")) {
                take();
                op = "in";
            } else if (is_word("not") && tokens_[pos_ + 1].kind == Token::Kind::Name &&
                       tokens_[pos_ + 1].text == "in") {
                // "not in" is two tokens but one operator; a "not" followed by something else is
                // left for the caller.
                pos_ += 2;
                op = "not in";
            } else if (is_word("is")) {
                // The test applies to everything compared so far and ends the comparison. "x is
                // not defined" becomes "not" around the test "defined" on x.
                take();
                const bool negated = is_word("not");
                if (negated) take();
                auto test = make(Expr::Kind::Test, expect_name());
                test->operands.push_back(std::move(left));
                test = settled(std::move(test));
                if (!negated) return test;
                auto inverted = make(Expr::Kind::Unary, "not");
                inverted->operands.push_back(std::move(test));
                return settled(std::move(inverted));
            } else {
                return left;
            }
            left = chained(std::move(left), chain, op, concatenation());
        }
    }

    // "~" is looser than arithmetic, so "a ~ 1 + 2" joins a with the sum 3.
    ExprPtr concatenation() { return binary_level(&ExpressionParser::additive, {"~"}); }
    ExprPtr additive() { return binary_level(&ExpressionParser::multiplicative, {"+", "-"}); }
    ExprPtr multiplicative() {
        return binary_level(&ExpressionParser::unary, {"*", "/", "//", "%"});
    }

    // The sign is applied after member access and filters: "-x|round" negates the rounded value.
    // "- -x" recurses and is bounded by Descent.
    ExprPtr unary() {
        if (!is_op("-") && !is_op("+")) return postfix();
        const Descent descent(descent_);
        const std::string op = take().text;
        auto e = make(Expr::Kind::Unary, op);
        e->operands.push_back(unary());
        return settled(std::move(e));
    }

    // Reads a bracketed list, empty allowed. A keyword before "=" is skipped and its name
    // forgotten, so order alone decides what an argument means. "==" is a token of its own, so
    // "f(a == b)" is not mistaken for a keyword argument.
    std::vector<ExprPtr> arguments() {
        std::vector<ExprPtr> args;
        expect_op("(");
        while (!is_op(")")) {
            if (!args.empty()) expect_op(",");
            // Keyword arguments are accepted by position: default(value, true) and default(value,
            // boolean=true).
            if (peek().kind == Token::Kind::Name && tokens_[pos_ + 1].kind == Token::Kind::Op &&
                tokens_[pos_ + 1].text == "=")
                pos_ += 2;
            args.push_back(expression());
        }
        expect_op(")");
        return args;
    }

    // Each suffix wraps what has been read so far, so suffixes apply from left to right:
    // "r.Отдел|upper" is the filter upper over the member Отдел of r. The loop does not recurse,
    // but settled() still bounds the depth of a long run.
    ExprPtr postfix() {
        ExprPtr e = primary();
        while (true) {
            if (is_op(".")) {
                take();
                // A whole number may follow the dot as well, as in "pair.0"; it is kept as the
                // member's name, in text form.
                auto a = make(Expr::Kind::Attribute,
                              peek().kind == Token::Kind::Int ? take().text : expect_name());
                a->operands.push_back(std::move(e));
                e = settled(std::move(a));
            } else if (is_op("[")) {
                take();
                // The operands are the container first, then the index.
                auto index = make(Expr::Kind::Index);
                index->operands.push_back(std::move(e));
                index->operands.push_back(expression());
                expect_op("]");
                e = settled(std::move(index));
            } else if (is_op("|")) {
                take();
                if (peek().kind != Token::Kind::Name) fail("нет названия фильтра после «|»");
                auto filter = make(Expr::Kind::Filter, take().text);
                // The filtered value is operand 0 and the arguments follow: "x|replace('a', 'b')"
                // has three operands.
                filter->operands.push_back(std::move(e));
                if (is_op("("))
                    for (ExprPtr& arg : arguments()) filter->operands.push_back(std::move(arg));
                e = settled(std::move(filter));
            } else if (is_op("(") && e->kind == Expr::Kind::Name) {
                // Only a plain name can be called. The name moves into the node and the operands
                // are the arguments alone. After a member, as in "r.f()", the bracket is left over
                // and the caller reports it.
                auto call = make(Expr::Kind::Call, e->name);
                call->operands = arguments();
                e = settled(std::move(call));
            } else {
                return e;
            }
        }
    }

    // Reads a literal, a name, a bracketed expression or a list; another token here means that a
    // value is absent.
    ExprPtr primary() {
        const Token token = take();
        switch (token.kind) {
            case Token::Kind::String: {
                auto e = make(Expr::Kind::Literal);
                e->value = token.text;
                return e;
            }
            case Token::Kind::Int: {
                auto e = make(Expr::Kind::Literal);
                std::int64_t n = 0;
                auto [end, ec] =
                    std::from_chars(token.text.data(), token.text.data() + token.text.size(), n);
                // The token holds digits only, so the error left is a number beyond 64 bits, such
                // as 9223372036854775808.
                if (ec != std::errc()) fail("слишком большое число");
                e->value = n;
                return e;
            }
            case Token::Kind::Float: {
                auto e = make(Expr::Kind::Literal);
                double d = 0;
                std::from_chars(token.text.data(), token.text.data() + token.text.size(), d);
                e->value = d;
                return e;
            }
            case Token::Kind::Name:
                return name_or_constant(token.text);
            case Token::Kind::Op:
                if (token.text == "(") {
                    // Brackets leave no node behind; they only restart parsing at the loosest
                    // level.
                    ExprPtr inner = expression();
                    expect_op(")");
                    return inner;
                }
                if (token.text == "[") {
                    auto list = make(Expr::Kind::List);
                    // "[]" gives an empty list. A comma must be followed by another element, since
                    // expression() fails on "]".
                    while (!is_op("]")) {
                        if (!list->operands.empty()) expect_op(",");
                        list->operands.push_back(expression());
                    }
                    expect_op("]");
                    return settled(std::move(list));
                }
                fail("лишнее «" + token.text + "»");
            case Token::Kind::End:
                fail("нет значения");
        }
        fail("нет значения");
    }

    // Constants are accepted with a small or a capital first letter, as "true" and "True".
    ExprPtr name_or_constant(const std::string& name) {
        auto literal = [](TemplateValue v) {
            auto e = make(Expr::Kind::Literal);
            e->value = std::move(v);
            return e;
        };
        if (name == "true" || name == "True") return literal(true);
        if (name == "false" || name == "False") return literal(false);
        if (name == "none" || name == "None") return literal(TemplateValue::None{});
        static constexpr std::string_view kReserved[] = {"and", "or",   "not", "in",
                                                         "if",  "else", "is"};
        // A reserved word that arrives here stands where a value belongs. Member names after a dot
        // do not pass through this check.
        for (std::string_view word : kReserved)
            if (name == word) fail("«" + name + "» не может быть названием поля");
        return make(Expr::Kind::Name, name);
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::size_t descent_ = 0;
};

// Where a tag opened at `from` ends: the position of its closer, outside string literals.
std::size_t tag_end(std::string_view source, std::size_t from, std::string_view closer) {
    // Holds the quote that opened the current string, or 0 outside one, so "}}" inside quotes does
    // not end the tag and the other kind of quote does not end the string.
    char quote = 0;
    for (std::size_t i = from; i + 1 < source.size(); ++i) {
        const char c = source[i];
        if (quote) {
            // Skips the escaped character, so the quote in 'it\'s' does not close the string;
            // tokenize reads escapes by the same rule.
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (source.compare(i, closer.size(), closer) == 0) {
            return i;
        }
    }
    fail(std::string("незакрытый ") + (closer == "}}" ? "{{" : "{%") + " (нет " +
         std::string(closer) + ")");
}

// A block whose end tag has not come yet. `node` is owned by the body that contains it, and `body`
// is the branch being filled now.
struct OpenBlock {
    Node* node;
    Body* body;
    bool in_else = false;
};

// Builds the tree in one pass over the source. `body_` is where the next node goes: the root, or
// the current branch of the innermost block in `blocks_`. Opening, switching and closing a block
// must keep the two in step.
class TemplateParser {
  public:
    explicit TemplateParser(std::string_view source) : source_(source) {}

    Body parse() {
        Body root;
        body_ = root_ = &root;
        std::size_t pos = 0;
        while (pos < source_.size()) {
            const std::size_t open = source_.find('{', pos);
            if (open == std::string_view::npos || open + 1 >= source_.size()) break;
            const char kind = source_[open + 1];
            // A "{" that starts no tag is ordinary text. It is added with what precedes it, and
            // the search goes on after it.
            if (kind != '{' && kind != '%' && kind != '#') {
                add_text(pos, open + 1);
                pos = open + 1;
                continue;
            }
            add_text(pos, open);
            pos = read_tag(open, kind);
        }
        add_text(pos, source_.size());
        // The innermost open block is the one named. is_unclosed_block recognises this failure by
        // the beginning of these messages, so their wording must keep matching kUnclosedBlock.
        if (!blocks_.empty())
            fail(blocks_.back().node->kind == Node::Kind::For ? "нет {% endfor %}"
                                                              : "нет {% endif %}");
        return root;
    }

  private:
    void add_text(std::size_t from, std::size_t to) {
        std::string_view text = source_.substr(from, to - from);
        // The previous tag ended in "-", so leading space goes. The flag is cleared even if
        // nothing remains, which limits the trimming to this one piece.
        if (trim_next_) {
            while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
            trim_next_ = false;
        }
        if (text.empty()) return;
        // Pieces split at a lone "{" join again here: "a{b" arrives as "a{" and "b" and becomes
        // one text node.
        if (!body_->empty() && body_->back()->kind == Node::Kind::Text) {
            body_->back()->text += text;
            return;
        }
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Text;
        node->text = std::string(text);
        body_->push_back(std::move(node));
    }

    // Serves a tag that opens with "-". It looks only at the current body, so it must run before
    // the tag changes body_.
    void trim_previous_text() {
        if (body_->empty() || body_->back()->kind != Node::Kind::Text) return;
        std::string& text = body_->back()->text;
        while (!text.empty() && is_space(text.back())) text.pop_back();
    }

    // Reads the tag at `open`; returns the position after it.
    std::size_t read_tag(std::size_t open, char kind) {
        if (kind == '#') {
            // A comment ends at the first "#}", even inside quotes, and "-" next to its marks has
            // no effect.
            const std::size_t end = source_.find("#}", open + 2);
            if (end == std::string_view::npos) fail("незакрытый комментарий {# (нет #})");
            return end + 2;
        }
        const std::string_view closer = kind == '{' ? "}}" : "%}";
        std::size_t inner_start = open + 2;
        const std::size_t end = tag_end(source_, inner_start, closer);
        std::size_t inner_end = end;
        // A "-" right after the opening is a trim mark, not a sign: "{{-5}}" outputs 5, while "{{
        // -5 }}" keeps the minus.
        if (inner_start < inner_end && source_[inner_start] == '-') {
            trim_previous_text();
            ++inner_start;
        }
        bool trim_after = false;
        if (inner_end > inner_start && source_[inner_end - 1] == '-') {
            trim_after = true;
            --inner_end;
        }
        const std::string_view inner = source_.substr(inner_start, inner_end - inner_start);
        if (kind == '{') {
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::Output;
            node->expr = parse_expression(inner);
            body_->push_back(std::move(node));
        } else {
            statement(inner);
        }
        // Set last, because the text before this tag has already used up the flag of the previous
        // one.
        trim_next_ = trim_after;
        return end + 2;
    }

    // Reads the first word of a "{% %}" tag and acts on it. Expressions are parsed and leftovers
    // refused before the node is added or the current body changes.
    void statement(std::string_view inner) {
        ExpressionParser p(inner);
        const std::string word = p.expect_name();
        // Gives a message that names the tag; otherwise the expression parser would report just an
        // absent value.
        if ((word == "if" || word == "elif") && p.at_end()) fail("нет условия после " + word);
        if (word == "if") {
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::If;
            // An If node keeps "if" and "elif" as pairs of condition and body in `branches`, and
            // its "else" in `body`.
            node->branches.emplace_back(p.expression(), Body{});
            finish(p);
            open(std::move(node), [](Node& n) { return &n.branches.back().second; });
        } else if (word == "elif") {
            OpenBlock& top = innermost(Node::Kind::If, "elif");
            if (top.in_else) fail("{% elif %} после {% else %}");
            top.node->branches.emplace_back(p.expression(), Body{});
            finish(p);
            // Growing `branches` may move the earlier pairs, so the pointer is taken afresh after
            // the insertion. Nothing still points into the earlier branches, since blocks opened
            // in them are closed by now.
            body_ = top.body = &top.node->branches.back().second;
        } else if (word == "else") {
            finish(p);
            if (blocks_.empty()) fail("{% else %} вне блока {% if %} или {% for %}");
            // "else" belongs to the innermost block, whichever kind it is.
            OpenBlock& top = blocks_.back();
            if (top.in_else) fail("второй {% else %} в одном блоке");
            top.in_else = true;
            // A For node uses `body` for its iterations, so its "else" goes to `else_body`.
            body_ = top.body =
                top.node->kind == Node::Kind::If ? &top.node->body : &top.node->else_body;
        } else if (word == "endif" || word == "endfor") {
            finish(p);
            // Called for its check: the end tag must match the innermost block, so "{% if a %}{%
            // endfor %}" fails.
            innermost(word == "endif" ? Node::Kind::If : Node::Kind::For, word);
            blocks_.pop_back();
            // Nodes after the block go to the enclosing block's current branch, or to the root
            // when no block is left.
            body_ = blocks_.empty() ? root_body() : blocks_.back().body;
        } else if (word == "for") {
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::For;
            node->text = p.expect_name();
            // The form with two names, as in "for k, v in x".
            if (p.is_op(",")) {
                p.take();
                node->second_variable = p.expect_name();
            }
            if (!p.is_word("in")) fail("в {% for %} нет in");
            p.take();
            node->expr = p.expression();
            finish(p);
            open(std::move(node), [](Node& n) { return &n.body; });
        } else if (word == "set") {
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::Set;
            node->text = p.expect_name();
            p.expect_op("=");
            node->expr = p.expression();
            finish(p);
            body_->push_back(std::move(node));
        } else {
            fail("неизвестный тег {% " + word + " %}");
        }
    }

    static void finish(ExpressionParser& p) {
        if (!p.at_end()) fail("лишнее «" + p.peek().text + "»");
    }

    // The reference points into `blocks_` and holds until a block is opened or closed.
    OpenBlock& innermost(Node::Kind kind, const std::string& word) {
        if (blocks_.empty() || blocks_.back().node->kind != kind)
            fail(word == "elif" ? "{% elif %} вне блока {% if %}" : "лишний {% " + word + " %}");
        return blocks_.back();
    }

    template <class BodyOf>
    void open(std::unique_ptr<Node> node, BodyOf body_of) {
        if (blocks_.size() >= kMaxNestingDepth)
            fail("блоки вложены глубже " + std::to_string(kMaxNestingDepth) + " уровней");
        // The node lives on the heap, so this pointer stays good when the body that owns it grows.
        Node* raw = node.get();
        body_->push_back(std::move(node));
        // Must follow the push: the node belongs to the enclosing body, and only what comes after
        // it goes inside.
        body_ = body_of(*raw);
        blocks_.push_back({raw, body_});
    }

    Body* root_body() const { return root_; }

    std::string_view source_;
    Body* body_ = nullptr;
    // Points to the local tree in parse(), so it is valid only while parse() runs.
    Body* root_ = nullptr;
    std::vector<OpenBlock> blocks_;
    // True from a tag that closed with "-" until the next piece of text or tag.
    bool trim_next_ = false;
};

}  // namespace

ExprPtr parse_expression(std::string_view text) { return ExpressionParser(text).parse_all(); }

Body parse_template(std::string_view source) { return TemplateParser(source).parse(); }

// Tells a block left open from other syntax errors by the start of the message: "нет {% endif %}"
// matches, "лишний {% endif %}" does not. A message shorter than the prefix simply does not match.
bool is_unclosed_block(const TemplateSyntaxError& failure) {
    return std::string_view(failure.what()).substr(0, kUnclosedBlock.size()) == kUnclosedBlock;
}

}  // namespace sornela::docs
