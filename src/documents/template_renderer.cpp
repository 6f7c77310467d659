#include "documents/template_renderer.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "documents/template_parser.h"
#include "tables/text_convert.h"

namespace sornela::docs {

namespace {

using Whole = std::int64_t;
constexpr Whole kWholeMax = std::numeric_limits<Whole>::max();
constexpr Whole kWholeMin = std::numeric_limits<Whole>::min();
// Text work is charged by this many bytes a step.
constexpr std::size_t kBytesPerStep = 64;
// A value is written out in pieces of about this size, so the output budget holds whatever the
// escaping makes of it.
constexpr std::size_t kEscapePieceBytes = 4 * 1024;
constexpr std::int64_t kMaxRangeItems = 1'000'000;

[[noreturn]] void fail(const std::string& what) { throw TemplateRenderError(what); }

//! What one rendering may still spend.
class Budget {
  public:
    explicit Budget(const RenderLimits& limits) : limits_(limits) {}

    void charge(std::uint64_t steps) {
        steps_ += steps;
        if (steps_ > limits_.max_steps)
            fail("the template needs more steps than the render budget allows");
    }
    void charge_text(std::size_t bytes) { charge(1 + bytes / kBytesPerStep); }
    //! A text about to be made of `bytes` bytes.
    void check_value(std::uint64_t bytes) {
        check_length(bytes);
        made(bytes);
    }
    void check_length(std::uint64_t bytes) const {
        if (bytes > limits_.max_value_bytes)
            fail("a value is longer than the render budget allows");
    }
    //! A list or mapping the template makes.
    void check_list(const TemplateList& items) {
        std::uint64_t bytes = 0;
        for (const TemplateValue& v : items)
            bytes += sizeof(TemplateValue) + (v.is_string() ? v.as_string().size() : 0);
        made(bytes);
        charge(items.size());
    }
    void check_list(const TemplateValue& list) {
        if (list.nesting() > kMaxValueNesting)
            fail("lists nested deeper than the render budget allows");
        if (list.weight() > kMaxValueItems)
            fail("a list holds more values than the render budget allows");
    }
    void made(std::uint64_t bytes) {
        made_ += bytes;
        if (made_ > limits_.max_made_bytes)
            fail("the template makes more data than the render budget allows");
    }
    std::size_t max_value() const { return limits_.max_value_bytes; }
    std::size_t max_output() const { return limits_.max_output_bytes; }

    //! The text of a value within the bound of one value.
    std::string text_of(const TemplateValue& v) {
        charge(v.weight());
        std::string text = v.to_string(limits_.max_value_bytes);
        charge_text(text.size());
        return text;
    }

  private:
    const RenderLimits& limits_;
    std::uint64_t steps_ = 0;
    std::uint64_t made_ = 0;
};

// Whole-number arithmetic that never overflows: out of range is a failure of the expression.
Whole checked(bool overflow, Whole result) {
    if (overflow) fail("whole number out of range");
    return result;
}

Whole add_checked(Whole x, Whole y) {
    const bool overflow = y > 0 ? x > kWholeMax - y : x < kWholeMin - y;
    return checked(overflow, overflow ? 0 : x + y);
}

Whole subtract_checked(Whole x, Whole y) {
    const bool overflow = y < 0 ? x > kWholeMax + y : x < kWholeMin + y;
    return checked(overflow, overflow ? 0 : x - y);
}

Whole multiply_checked(Whole x, Whole y) {
    bool overflow = false;
    if (x != 0 && y != 0) {
        if (x == -1)
            overflow = y == kWholeMin;
        else if (y == -1)
            overflow = x == kWholeMin;
        else
            overflow = x > 0 ? (y > 0 ? x > kWholeMax / y : y < kWholeMin / x)
                             : (y > 0 ? x < kWholeMin / y : y < kWholeMax / x);
    }
    return checked(overflow, overflow ? 0 : x * y);
}

Whole negate_checked(Whole x) { return checked(x == kWholeMin, x == kWholeMin ? 0 : -x); }

// Floor division and its remainder, as the template language has them (the remainder takes the
// divisor's sign). y is not 0.
Whole floor_divide(Whole x, Whole y) {
    if (y == -1) return negate_checked(x);
    const Whole q = x / y;
    return (x % y != 0) && ((x < 0) != (y < 0)) ? q - 1 : q;
}

Whole floor_remainder(Whole x, Whole y) {
    if (y == -1) return 0;
    return x - floor_divide(x, y) * y;
}

// A fractional number as a whole one, when it fits.
std::optional<Whole> whole_of(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    const double truncated = std::trunc(d);
    // 2^63 is exact as a double; every double below it converts.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<Whole>(truncated);
}

// Arithmetic of two numbers: whole when both are whole, except true division.
TemplateValue arithmetic(const std::string& op, const TemplateValue& a, const TemplateValue& b) {
    if (!a.is_number() || !b.is_number()) fail("unsupported operand types for " + op);
    const bool whole = a.is_int() && b.is_int();
    if ((op == "/" || op == "//" || op == "%") && b.as_number() == 0) fail("division by zero");
    if (op == "/") return a.as_number() / b.as_number();
    if (whole) {
        const Whole x = a.as_int(), y = b.as_int();
        if (op == "+") return add_checked(x, y);
        if (op == "-") return subtract_checked(x, y);
        if (op == "*") return multiply_checked(x, y);
        if (op == "//") return floor_divide(x, y);
        return floor_remainder(x, y);
    }
    const double x = a.as_number(), y = b.as_number();
    if (op == "+") return x + y;
    if (op == "-") return x - y;
    if (op == "*") return x * y;
    if (op == "//") return std::floor(x / y);
    return x - std::floor(x / y) * y;
}

TemplateValue plus(const TemplateValue& a, const TemplateValue& b, Budget& budget) {
    if (a.is_string() && b.is_string()) {
        budget.check_value(std::uint64_t{a.as_string().size()} + b.as_string().size());
        budget.charge_text(a.as_string().size() + b.as_string().size());
        return a.as_string() + b.as_string();
    }
    if (a.is_list() && b.is_list()) {
        budget.check_list(a.as_list());
        budget.check_list(b.as_list());
        TemplateList joined = a.as_list();
        joined.insert(joined.end(), b.as_list().begin(), b.as_list().end());
        TemplateValue list(std::move(joined));
        budget.check_list(list);
        return list;
    }
    return arithmetic("+", a, b);
}

TemplateValue concatenate(const TemplateValue& a, const TemplateValue& b, Budget& budget) {
    const std::string left = a.is_string() ? std::string() : budget.text_of(a);
    const std::string right = b.is_string() ? std::string() : budget.text_of(b);
    const std::string& first = a.is_string() ? a.as_string() : left;
    const std::string& second = b.is_string() ? b.as_string() : right;
    budget.check_value(std::uint64_t{first.size()} + second.size());
    budget.charge_text(first.size() + second.size());
    std::string joined;
    joined.reserve(first.size() + second.size());
    return std::move(joined.append(first).append(second));
}

bool less(const TemplateValue& a, const TemplateValue& b, Budget& budget) {
    if (a.is_number() && b.is_number()) return a.as_number() < b.as_number();
    if (a.is_string() && b.is_string()) {
        budget.charge_text(std::min(a.as_string().size(), b.as_string().size()));
        return a.as_string() < b.as_string();
    }
    fail("values cannot be compared");
}

bool equal(const TemplateValue& a, const TemplateValue& b, Budget& budget) {
    budget.charge(std::min(a.weight(), b.weight()));
    if (a.is_string() && b.is_string())
        budget.charge_text(std::min(a.as_string().size(), b.as_string().size()));
    return a.equals(b);
}

// Text search in time linear in both texts, whatever they hold.
bool text_contains(const std::string& text, const std::string& part) {
    if (part.empty()) return true;
    if (part.size() > text.size()) return false;
    const std::boyer_moore_searcher searcher(part.begin(), part.end());
    return std::search(text.begin(), text.end(), searcher) != text.end();
}

bool contains(const TemplateValue& container, const TemplateValue& item, Budget& budget) {
    if (container.is_string()) {
        if (!item.is_string()) fail("'in' needs text on both sides");
        budget.charge_text(container.as_string().size() + item.as_string().size());
        return text_contains(container.as_string(), item.as_string());
    }
    if (container.is_list()) {
        for (const TemplateValue& v : container.as_list())
            if (equal(v, item, budget)) return true;
        return false;
    }
    if (container.is_map()) {
        budget.charge(container.weight());
        return !container.member(budget.text_of(item)).is_undefined();
    }
    fail("'in' needs a text, list or mapping");
}

TemplateValue to_int(const TemplateValue& v, const TemplateValue& fallback) {
    if (v.is_int()) return v;
    if (v.is_bool()) return Whole{v.as_bool()};
    if (v.is_float()) {
        if (const auto n = whole_of(v.as_number())) return *n;
        fail("number out of range of whole numbers");
    }
    bool ok = false;
    const QString text = to_qstring(v.to_string()).trimmed();
    const qlonglong n = text.toLongLong(&ok);
    if (ok) return static_cast<Whole>(n);
    const double d = text.toDouble(&ok);
    if (!ok) return fallback;
    if (const auto whole = whole_of(d)) return *whole;
    return fallback;
}

TemplateValue to_float(const TemplateValue& v, const TemplateValue& fallback) {
    if (v.is_number()) return v.as_number();
    bool ok = false;
    const double d = to_qstring(v.to_string()).trimmed().toDouble(&ok);
    return ok ? TemplateValue(d) : fallback;
}

TemplateValue title_case(const TemplateValue& v) {
    QString text = to_qstring(v.to_string()).toLower();
    bool start = true;
    for (QChar& c : text) {
        if (c.isLetter()) {
            if (start) c = c.toUpper();
            start = false;
        } else {
            start = !c.isDigit();
        }
    }
    return to_utf8(text);
}

// "replace": the size of the result is bounded before it is made.
TemplateValue replaced(const TemplateValue& v, const std::vector<TemplateValue>& args,
                       Budget& budget) {
    if (args.size() < 2) fail("replace needs two arguments");
    const std::string text = budget.text_of(v), before = budget.text_of(args[0]),
                      after = budget.text_of(args[1]);
    const QString text16 = to_qstring(text), before16 = to_qstring(before);
    budget.charge(1 + std::uint64_t{text.size()} * std::max<std::size_t>(before.size(), 1) /
                          kBytesPerStep);
    const qsizetype found = before16.isEmpty() ? text16.size() + 1 : text16.count(before16);
    const std::uint64_t added = static_cast<std::uint64_t>(found) * after.size();
    budget.check_value(text.size() + added);
    budget.charge_text(text.size() + added);
    QString result = text16;
    return to_utf8(result.replace(before16, to_qstring(after)));
}

TemplateValue joined(const TemplateValue& v, const TemplateValue& separator_value, Budget& budget) {
    if (!v.is_list()) return budget.text_of(v);
    const std::string separator = budget.text_of(separator_value);
    std::string out;
    for (std::size_t i = 0; i < v.as_list().size(); ++i) {
        if (i > 0) out += separator;
        out += budget.text_of(v.as_list()[i]);
        budget.check_length(out.size());
    }
    return out;
}

TemplateValue rounded(const TemplateValue& v, const TemplateValue& precision,
                      const TemplateValue& method_value) {
    const TemplateValue number = to_float(v, 0.0);
    const Whole digits = to_int(precision, 0).as_int();
    const double scale = std::pow(10.0, static_cast<double>(std::clamp<Whole>(digits, -400, 400)));
    const std::string method = method_value.to_string();
    double x = number.as_number() * scale;
    // "common" rounds half to even, as the template language does.
    x = method == "floor" ? std::floor(x) : method == "ceil" ? std::ceil(x) : std::nearbyint(x);
    return x / scale;
}

TemplateValue first_or_last(const std::string& name, const TemplateValue& v, Budget& budget) {
    if (v.is_list()) {
        if (v.as_list().empty()) return {};
        return name == "first" ? v.as_list().front() : v.as_list().back();
    }
    const QString text = to_qstring(budget.text_of(v));
    if (text.isEmpty()) return {};
    const std::u32string chars = (name == "first" ? text.left(2) : text.right(2)).toStdU32String();
    return to_utf8(QString::fromStdU32String(
        std::u32string(1, name == "first" ? chars.front() : chars.back())));
}

TemplateValue apply_filter(const std::string& name, const TemplateValue& v,
                           const std::vector<TemplateValue>& args, Budget& budget) {
    auto arg = [&](std::size_t i, TemplateValue fallback) {
        return i < args.size() ? args[i] : fallback;
    };
    if (name == "upper") return to_utf8(to_qstring(budget.text_of(v)).toUpper());
    if (name == "lower") return to_utf8(to_qstring(budget.text_of(v)).toLower());
    if (name == "title") return title_case(budget.text_of(v));
    if (name == "capitalize") {
        QString text = to_qstring(budget.text_of(v)).toLower();
        if (!text.isEmpty()) text[0] = text[0].toUpper();
        return to_utf8(text);
    }
    if (name == "trim") return to_utf8(to_qstring(budget.text_of(v)).trimmed());
    if (name == "default" || name == "d") {
        const bool boolean = arg(1, false).truthy();
        if (v.is_undefined() || (boolean && !v.truthy())) return arg(0, std::string());
        return v;
    }
    if (name == "replace") return replaced(v, args, budget);
    if (name == "length" || name == "count") {
        if (v.is_list()) return static_cast<Whole>(v.as_list().size());
        if (v.is_map()) return static_cast<Whole>(v.as_map().size());
        return static_cast<Whole>(to_qstring(budget.text_of(v)).toStdU32String().size());
    }
    if (name == "join") return joined(v, arg(0, std::string()), budget);
    if (name == "first" || name == "last") return first_or_last(name, v, budget);
    if (name == "int") return to_int(v, arg(0, Whole{0}));
    if (name == "float") return to_float(v, arg(0, 0.0));
    if (name == "round") return rounded(v, arg(0, 0), arg(1, "common"));
    if (name == "string") return budget.text_of(v);
    fail("no filter named '" + name + "'");
}

// Length of the UTF-8 character at `at`; an invalid byte counts as a character of its own.
std::size_t character_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 1;
    if (at + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    return length;
}

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += character_length(text, at)) ++count;
    return count;
}

class Renderer {
  public:
    // The context is read in place; names set by the template live in scopes of their own.
    Renderer(const RenderContext& context, const Escaper& escape, std::string& out,
             const RenderLimits& limits)
        : context_(context), escape_(escape), out_(out), budget_(limits), scopes_(1) {}

    void render(const Body& body) {
        for (const auto& node : body) render(*node);
    }

  private:
    void render(const Node& node) {
        budget_.charge(1);
        switch (node.kind) {
            case Node::Kind::Text:
                if (out_.size() + node.text.size() > budget_.max_output()) output_too_large();
                out_ += node.text;
                break;
            case Node::Kind::Output:
                write_value(budget_.text_of(evaluate(*node.expr)));
                break;
            case Node::Kind::Set:
                assign(node.text, evaluate(*node.expr));
                break;
            case Node::Kind::If:
                for (const auto& [condition, body] : node.branches) {
                    if (evaluate(*condition).truthy()) {
                        render(body);
                        return;
                    }
                }
                render(node.body);
                break;
            case Node::Kind::For:
                render_loop(node);
                break;
        }
    }

    [[noreturn]] static void output_too_large() {
        fail("the rendered document is longer than the render budget allows");
    }

    void write_value(std::string_view text) {
        do {
            std::size_t end = std::min(text.size(), kEscapePieceBytes);
            while (end < text.size() && ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 ||
                                         (text[end - 1] == '\r' && text[end] == '\n')))
                ++end;
            escape_(out_, text.substr(0, end));
            if (out_.size() > budget_.max_output()) output_too_large();
            text.remove_prefix(end);
        } while (!text.empty());
    }

    void render_loop(const Node& node) {
        const TemplateValue iterable = evaluate(*node.expr);
        if (iterable.is_list()) {
            const TemplateList& items = iterable.as_list();
            if (items.empty()) return render(node.else_body);
            for (std::size_t i = 0; i < items.size(); ++i)
                render_pass(node, items[i], i, items.size());
        } else if (iterable.is_map()) {
            const TemplateMap& entries = iterable.as_map();
            if (entries.empty()) return render(node.else_body);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const auto& [key, value] = entries[i];
                render_pass(node,
                            node.second_variable.empty() ? TemplateValue(key)
                                                         : TemplateValue(TemplateList{key, value}),
                            i, entries.size());
            }
        } else if (iterable.is_string()) {
            // Character by character, without making a list of them.
            const std::string& text = iterable.as_string();
            budget_.charge_text(text.size());
            const std::size_t length = character_count(text);
            if (length == 0) return render(node.else_body);
            std::size_t at = 0;
            for (std::size_t i = 0; i < length; ++i) {
                const std::size_t size = character_length(text, at);
                render_pass(node, to_utf8(to_qstring(text.substr(at, size))), i, length);
                at += size;
            }
        } else if (!iterable.is_undefined() && !iterable.is_none()) {
            fail("value is not iterable");
        } else {
            render(node.else_body);
        }
    }

    void render_pass(const Node& node, const TemplateValue& item, std::size_t index,
                     std::size_t count) {
        budget_.charge(1);
        const auto i = static_cast<Whole>(index), length = static_cast<Whole>(count);
        TemplateMap loop{{"index", i + 1},
                         {"index0", i},
                         {"first", i == 0},
                         {"last", i == length - 1},
                         {"length", length},
                         {"revindex", length - i},
                         {"revindex0", length - i - 1}};
        TemplateMap scope;
        scope.emplace_back("loop", TemplateValue(std::move(loop)));
        if (node.second_variable.empty()) {
            scope.emplace_back(node.text, item);
        } else {
            if (!item.is_list() || item.as_list().size() != 2) fail("cannot unpack into two names");
            scope.emplace_back(node.text, item.as_list()[0]);
            scope.emplace_back(node.second_variable, item.as_list()[1]);
        }
        scopes_.push_back(std::move(scope));
        render(node.body);
        scopes_.pop_back();
    }

    void assign(const std::string& name, TemplateValue value) {
        TemplateMap& scope = scopes_.back();
        budget_.charge(1 + scope.size() / 16);
        for (auto& [key, existing] : scope)
            if (key == name) {
                existing = std::move(value);
                return;
            }
        scope.emplace_back(name, std::move(value));
    }

    TemplateValue lookup(const std::string& name) {
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
            budget_.charge(1 + scope->size() / 16);
            for (const auto& [key, value] : *scope)
                if (key == name) return value;
        }
        for (const auto& [key, value] : context_)
            if (key == name) return value;
        return {};
    }

    TemplateValue evaluate(const Expr& e) {
        budget_.charge(1);
        switch (e.kind) {
            case Expr::Kind::Literal:
                return e.value;
            case Expr::Kind::Name:
                return lookup(e.name);
            case Expr::Kind::Attribute:
                return member(evaluate(*e.operands[0]), TemplateValue(e.name), e.name);
            case Expr::Kind::Index: {
                const TemplateValue subject = evaluate(*e.operands[0]);
                return member(subject, evaluate(*e.operands[1]), "[...]");
            }
            case Expr::Kind::Filter: {
                const TemplateValue subject = evaluate(*e.operands[0]);
                std::vector<TemplateValue> args;
                for (std::size_t i = 1; i < e.operands.size(); ++i)
                    args.push_back(evaluate(*e.operands[i]));
                TemplateValue result = apply_filter(e.name, subject, args, budget_);
                if (result.is_string()) budget_.check_value(result.as_string().size());
                return result;
            }
            case Expr::Kind::Call:
                return call(e);
            case Expr::Kind::List: {
                TemplateList items;
                for (const auto& operand : e.operands) items.push_back(evaluate(*operand));
                budget_.check_list(items);
                TemplateValue list(std::move(items));
                budget_.check_list(list);
                return list;
            }
            case Expr::Kind::Unary: {
                const TemplateValue v = evaluate(*e.operands[0]);
                if (e.name == "not") return !v.truthy();
                if (!v.is_number()) fail("bad operand for unary " + e.name);
                if (e.name == "+") return v;
                return v.is_int() ? TemplateValue(negate_checked(v.as_int()))
                                  : TemplateValue(-v.as_number());
            }
            case Expr::Kind::Binary:
                return chain(e);
            case Expr::Kind::Conditional:
                return evaluate(*e.operands[0]).truthy() ? evaluate(*e.operands[1])
                                                         : evaluate(*e.operands[2]);
            case Expr::Kind::Test:
                return test(e.name, evaluate(*e.operands[0]));
        }
        fail("bad expression");
    }

    // An attribute or item of a value; undefined where the value has none, an error where the
    // value itself is undefined.
    TemplateValue member(const TemplateValue& subject, const TemplateValue& key,
                         const std::string& what) {
        if (subject.is_undefined()) fail("undefined value has no attribute " + what);
        if (subject.is_map()) {
            budget_.charge(subject.as_map().size());
            return subject.member(budget_.text_of(key));
        }
        if (key.is_int() && subject.is_list()) {
            const auto size = static_cast<Whole>(subject.as_list().size());
            const Whole i = key.as_int() < 0 ? key.as_int() + size : key.as_int();
            if (i < 0 || i >= size) return {};
            return subject.as_list()[static_cast<std::size_t>(i)];
        }
        if (key.is_int() && subject.is_string()) {
            budget_.charge_text(subject.as_string().size());
            const std::u32string chars = to_qstring(subject.as_string()).toStdU32String();
            const auto size = static_cast<Whole>(chars.size());
            const Whole i = key.as_int() < 0 ? key.as_int() + size : key.as_int();
            if (i < 0 || i >= size) return {};
            return to_utf8(
                QString::fromStdU32String(std::u32string(1, chars[static_cast<std::size_t>(i)])));
        }
        return {};
    }

    static bool test(const std::string& name, const TemplateValue& v) {
        if (name == "defined") return !v.is_undefined();
        if (name == "undefined") return v.is_undefined();
        if (name == "none") return v.is_none();
        if (name == "string") return v.is_string();
        if (name == "number") return v.is_number();
        if (name == "integer") return v.is_int();
        if (name == "float") return v.is_float();
        if (name == "mapping") return v.is_map();
        if (name == "sequence" || name == "iterable")
            return v.is_list() || v.is_string() || v.is_map();
        if (name == "even" || name == "odd") {
            if (!v.is_int()) fail("'" + name + "' needs a whole number");
            return (v.as_int() % 2 == 0) == (name == "even");
        }
        fail("no test named '" + name + "'");
    }

    TemplateValue call(const Expr& e) {
        if (e.name != "range") fail("no function named '" + e.name + "'");
        std::vector<Whole> args;
        for (const auto& operand : e.operands) {
            const TemplateValue v = evaluate(*operand);
            if (!v.is_int()) fail("range needs whole numbers");
            args.push_back(v.as_int());
        }
        if (args.empty() || args.size() > 3) fail("range needs one to three arguments");
        const Whole start = args.size() > 1 ? args[0] : 0;
        const Whole stop = args.size() > 1 ? args[1] : args[0];
        const Whole step = args.size() > 2 ? args[2] : 1;
        if (step == 0) fail("range step is zero");
        // The count first, in unsigned arithmetic that cannot overflow; then each item lies
        // between start and stop.
        std::uint64_t count = 0;
        if (step > 0 && start < stop)
            count = (static_cast<std::uint64_t>(stop) - static_cast<std::uint64_t>(start) - 1) /
                        static_cast<std::uint64_t>(step) +
                    1;
        else if (step < 0 && start > stop)
            count = (static_cast<std::uint64_t>(start) - static_cast<std::uint64_t>(stop) - 1) /
                        (static_cast<std::uint64_t>(-(step + 1)) + 1) +
                    1;
        if (count > static_cast<std::uint64_t>(kMaxRangeItems)) fail("range too long");
        budget_.charge(count);
        budget_.check_value(count * sizeof(TemplateValue));
        TemplateList list;
        list.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t k = 0; k < count; ++k)
            list.emplace_back(static_cast<Whole>(static_cast<std::uint64_t>(start) +
                                                 k * static_cast<std::uint64_t>(step)));
        return list;
    }

    // A chain of operators of one level, from left to right; "and" and "or" stop as soon as
    // the outcome is known.
    TemplateValue chain(const Expr& e) {
        TemplateValue value = evaluate(*e.operands[0]);
        for (std::size_t i = 0; i < e.operators.size(); ++i) {
            const std::string& op = e.operators[i];
            const Expr& next = *e.operands[i + 1];
            if (op == "and") {
                if (!value.truthy()) return value;
                value = evaluate(next);
            } else if (op == "or") {
                if (value.truthy()) return value;
                value = evaluate(next);
            } else {
                value = binary(op, value, evaluate(next));
            }
        }
        return value;
    }

    TemplateValue binary(const std::string& op, const TemplateValue& a, const TemplateValue& b) {
        if (op == "==") return equal(a, b, budget_);
        if (op == "!=") return !equal(a, b, budget_);
        if (op == "<") return less(a, b, budget_);
        if (op == ">") return less(b, a, budget_);
        if (op == "<=") return !less(b, a, budget_);
        if (op == ">=") return !less(a, b, budget_);
        if (op == "in") return contains(b, a, budget_);
        if (op == "not in") return !contains(b, a, budget_);
        if (op == "~") return concatenate(a, b, budget_);
        if (op == "+") return plus(a, b, budget_);
        return arithmetic(op, a, b);
    }

    const RenderContext& context_;
    const Escaper& escape_;
    std::string& out_;
    Budget budget_;
    std::vector<TemplateMap> scopes_;
};

}  // namespace

void render_template(const Body& body, const RenderContext& context, const Escaper& escape,
                     std::string& out, const RenderLimits& limits) {
    Renderer(context, escape, out, limits).render(body);
}

CompiledTemplate::CompiledTemplate(std::string_view source) : body_(parse_template(source)) {}

std::string CompiledTemplate::render(const RenderContext& context, const Escaper& escape,
                                     const RenderLimits& limits) const {
    std::string out;
    render_template(body_, context, escape, out, limits);
    return out;
}

}  // namespace sornela::docs
