#include "documents/template_renderer.h"

#include <QString>
#include <cmath>

#include "documents/template_parser.h"

namespace sornela::docs {

namespace {

[[noreturn]] void fail(const std::string& what) { throw TemplateRenderError(what); }

QString qt(const TemplateValue& v) { return QString::fromStdString(v.to_string()); }
std::string utf8(const QString& s) { return s.toStdString(); }

// Arithmetic of two numbers: whole when both are whole, except true division.
TemplateValue arithmetic(const std::string& op, const TemplateValue& a, const TemplateValue& b) {
    if (op == "+" && a.is_string() && b.is_string()) return a.as_string() + b.as_string();
    if (op == "+" && a.is_list() && b.is_list()) {
        TemplateList joined = a.as_list();
        joined.insert(joined.end(), b.as_list().begin(), b.as_list().end());
        return joined;
    }
    if (!a.is_number() || !b.is_number()) fail("unsupported operand types for " + op);
    const bool whole = a.is_int() && b.is_int();
    if ((op == "/" || op == "//" || op == "%") && b.as_number() == 0) fail("division by zero");
    if (op == "/") return a.as_number() / b.as_number();
    if (whole) {
        const std::int64_t x = a.as_int(), y = b.as_int();
        if (op == "+") return x + y;
        if (op == "-") return x - y;
        if (op == "*") return x * y;
        const std::int64_t q = x / y - ((x % y != 0) && ((x < 0) != (y < 0)) ? 1 : 0);
        if (op == "//") return q;
        return x - q * y;
    }
    const double x = a.as_number(), y = b.as_number();
    if (op == "+") return x + y;
    if (op == "-") return x - y;
    if (op == "*") return x * y;
    if (op == "//") return std::floor(x / y);
    return x - std::floor(x / y) * y;
}

bool less(const TemplateValue& a, const TemplateValue& b) {
    if (a.is_number() && b.is_number()) return a.as_number() < b.as_number();
    if (a.is_string() && b.is_string()) return a.as_string() < b.as_string();
    fail("values cannot be compared");
}

bool contains(const TemplateValue& container, const TemplateValue& item) {
    if (container.is_string()) {
        if (!item.is_string()) fail("'in' needs text on both sides");
        return container.as_string().find(item.as_string()) != std::string::npos;
    }
    if (container.is_list()) {
        for (const TemplateValue& v : container.as_list())
            if (v.equals(item)) return true;
        return false;
    }
    if (container.is_map()) return !container.member(item.to_string()).is_undefined();
    fail("'in' needs a text, list or mapping");
}

TemplateValue to_int(const TemplateValue& v, const TemplateValue& fallback) {
    if (v.is_int()) return v;
    if (v.is_float()) return static_cast<std::int64_t>(std::trunc(v.as_number()));
    if (v.is_bool()) return std::int64_t{v.as_bool()};
    bool ok = false;
    const QString text = qt(v).trimmed();
    const qlonglong n = text.toLongLong(&ok);
    if (ok) return static_cast<std::int64_t>(n);
    const double d = text.toDouble(&ok);
    if (ok && std::isfinite(d)) return static_cast<std::int64_t>(std::trunc(d));
    return fallback;
}

TemplateValue to_float(const TemplateValue& v, const TemplateValue& fallback) {
    if (v.is_number()) return v.as_number();
    bool ok = false;
    const double d = qt(v).trimmed().toDouble(&ok);
    return ok ? TemplateValue(d) : fallback;
}

TemplateValue title_case(const TemplateValue& v) {
    QString text = qt(v).toLower();
    bool start = true;
    for (QChar& c : text) {
        if (c.isLetter()) {
            if (start) c = c.toUpper();
            start = false;
        } else {
            start = !c.isDigit();
        }
    }
    return utf8(text);
}

TemplateValue apply_filter(const std::string& name, const TemplateValue& v, const std::vector<TemplateValue>& args) {
    auto arg = [&](std::size_t i, TemplateValue fallback) { return i < args.size() ? args[i] : fallback; };
    if (name == "upper") return utf8(qt(v).toUpper());
    if (name == "lower") return utf8(qt(v).toLower());
    if (name == "title") return title_case(v);
    if (name == "capitalize") {
        QString text = qt(v).toLower();
        if (!text.isEmpty()) text[0] = text[0].toUpper();
        return utf8(text);
    }
    if (name == "trim") return utf8(qt(v).trimmed());
    if (name == "default" || name == "d") {
        const bool boolean = arg(1, false).truthy();
        if (v.is_undefined() || (boolean && !v.truthy())) return arg(0, std::string());
        return v;
    }
    if (name == "replace") {
        if (args.size() < 2) fail("replace needs two arguments");
        QString text = qt(v);
        return utf8(text.replace(qt(args[0]), qt(args[1])));
    }
    if (name == "length" || name == "count") {
        if (v.is_list()) return static_cast<std::int64_t>(v.as_list().size());
        if (v.is_map()) return static_cast<std::int64_t>(v.as_map().size());
        return static_cast<std::int64_t>(qt(v).toStdU32String().size());
    }
    if (name == "join") {
        if (!v.is_list()) return v.to_string();
        std::string out;
        const std::string separator = arg(0, std::string()).to_string();
        for (std::size_t i = 0; i < v.as_list().size(); ++i) {
            if (i > 0) out += separator;
            out += v.as_list()[i].to_string();
        }
        return out;
    }
    if (name == "first" || name == "last") {
        if (v.is_list()) {
            if (v.as_list().empty()) return {};
            return name == "first" ? v.as_list().front() : v.as_list().back();
        }
        const std::u32string chars = qt(v).toStdU32String();
        if (chars.empty()) return {};
        return utf8(QString::fromStdU32String(std::u32string(1, name == "first" ? chars.front() : chars.back())));
    }
    if (name == "int") return to_int(v, arg(0, std::int64_t{0}));
    if (name == "float") return to_float(v, arg(0, 0.0));
    if (name == "round") {
        const TemplateValue number = to_float(v, 0.0);
        const double scale = std::pow(10.0, static_cast<double>(to_int(arg(0, 0), 0).as_int()));
        const std::string method = arg(1, "common").to_string();
        double x = number.as_number() * scale;
        // "common" rounds half to even, as the template language does.
        x = method == "floor" ? std::floor(x) : method == "ceil" ? std::ceil(x) : std::nearbyint(x);
        return x / scale;
    }
    if (name == "string") return v.to_string();
    fail("no filter named '" + name + "'");
}

class Renderer {
public:
    // The context is read in place; names set by the template live in scopes of their own.
    Renderer(const RenderContext& context, const Escaper& escape, std::string& out)
        : context_(context), escape_(escape), out_(out), scopes_(1) {}

    void render(const Body& body) {
        for (const auto& node : body) render(*node);
    }

private:
    void render(const Node& node) {
        switch (node.kind) {
            case Node::Kind::Text: out_ += node.text; break;
            case Node::Kind::Output: escape_(out_, evaluate(*node.expr).to_string()); break;
            case Node::Kind::Set: assign(node.text, evaluate(*node.expr)); break;
            case Node::Kind::If:
                for (const auto& [condition, body] : node.branches) {
                    if (evaluate(*condition).truthy()) {
                        render(body);
                        return;
                    }
                }
                render(node.body);
                break;
            case Node::Kind::For: render_loop(node); break;
        }
    }

    void render_loop(const Node& node) {
        const TemplateValue iterable = evaluate(*node.expr);
        TemplateList items;
        if (iterable.is_list()) items = iterable.as_list();
        else if (iterable.is_map() && !node.second_variable.empty())
            for (const auto& [key, value] : iterable.as_map()) items.emplace_back(TemplateList{key, value});
        else if (iterable.is_map())
            for (const auto& [key, value] : iterable.as_map()) items.emplace_back(key);
        else if (iterable.is_string())
            for (char32_t c : QString::fromStdString(iterable.as_string()).toStdU32String())
                items.emplace_back(utf8(QString::fromStdU32String(std::u32string(1, c))));
        else if (!iterable.is_undefined() && !iterable.is_none())
            fail("value is not iterable");
        if (items.empty()) {
            render(node.else_body);
            return;
        }
        const auto length = static_cast<std::int64_t>(items.size());
        for (std::int64_t i = 0; i < length; ++i) {
            TemplateMap loop{{"index", i + 1}, {"index0", i}, {"first", i == 0}, {"last", i == length - 1},
                             {"length", length}, {"revindex", length - i}, {"revindex0", length - i - 1}};
            const TemplateValue& item = items[static_cast<std::size_t>(i)];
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
    }

    void assign(const std::string& name, TemplateValue value) {
        TemplateMap& scope = scopes_.back();
        for (auto& [key, existing] : scope)
            if (key == name) {
                existing = std::move(value);
                return;
            }
        scope.emplace_back(name, std::move(value));
    }

    TemplateValue lookup(const std::string& name) const {
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope)
            for (const auto& [key, value] : *scope)
                if (key == name) return value;
        for (const auto& [key, value] : context_)
            if (key == name) return value;
        return {};
    }

    TemplateValue evaluate(const Expr& e) {
        switch (e.kind) {
            case Expr::Kind::Literal: return e.value;
            case Expr::Kind::Name: return lookup(e.name);
            case Expr::Kind::Attribute: return member(evaluate(*e.operands[0]), TemplateValue(e.name), e.name);
            case Expr::Kind::Index: return member(evaluate(*e.operands[0]), evaluate(*e.operands[1]), "[...]");
            case Expr::Kind::Filter: {
                const TemplateValue subject = evaluate(*e.operands[0]);
                std::vector<TemplateValue> args;
                for (std::size_t i = 1; i < e.operands.size(); ++i) args.push_back(evaluate(*e.operands[i]));
                return apply_filter(e.name, subject, args);
            }
            case Expr::Kind::Call: return call(e);
            case Expr::Kind::List: {
                TemplateList list;
                for (const auto& operand : e.operands) list.push_back(evaluate(*operand));
                return list;
            }
            case Expr::Kind::Unary: {
                const TemplateValue v = evaluate(*e.operands[0]);
                if (e.name == "not") return !v.truthy();
                if (!v.is_number()) fail("bad operand for unary " + e.name);
                if (e.name == "+") return v;
                return v.is_int() ? TemplateValue(-v.as_int()) : TemplateValue(-v.as_number());
            }
            case Expr::Kind::Binary: return binary(e);
            case Expr::Kind::Conditional:
                return evaluate(*e.operands[0]).truthy() ? evaluate(*e.operands[1]) : evaluate(*e.operands[2]);
            case Expr::Kind::Test: return test(e.name, evaluate(*e.operands[0]));
        }
        fail("bad expression");
    }

    // An attribute or item of a value; undefined where the value has none, an error where the
    // value itself is undefined.
    static TemplateValue member(const TemplateValue& subject, const TemplateValue& key, const std::string& what) {
        if (subject.is_undefined()) fail("undefined value has no attribute " + what);
        if (subject.is_map()) return subject.member(key.to_string());
        if (key.is_int() && (subject.is_list() || subject.is_string())) {
            const std::int64_t size = subject.is_list() ? static_cast<std::int64_t>(subject.as_list().size())
                                                        : static_cast<std::int64_t>(QString::fromStdString(subject.as_string()).toStdU32String().size());
            std::int64_t i = key.as_int();
            if (i < 0) i += size;
            if (i < 0 || i >= size) return {};
            if (subject.is_list()) return subject.as_list()[static_cast<std::size_t>(i)];
            const std::u32string chars = QString::fromStdString(subject.as_string()).toStdU32String();
            return utf8(QString::fromStdU32String(std::u32string(1, chars[static_cast<std::size_t>(i)])));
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
        if (name == "sequence" || name == "iterable") return v.is_list() || v.is_string() || v.is_map();
        if (name == "even" || name == "odd") {
            if (!v.is_int()) fail("'" + name + "' needs a whole number");
            return (v.as_int() % 2 == 0) == (name == "even");
        }
        fail("no test named '" + name + "'");
    }

    TemplateValue call(const Expr& e) {
        if (e.name != "range") fail("no function named '" + e.name + "'");
        std::vector<std::int64_t> args;
        for (const auto& operand : e.operands) {
            const TemplateValue v = evaluate(*operand);
            if (!v.is_int()) fail("range needs whole numbers");
            args.push_back(v.as_int());
        }
        if (args.empty() || args.size() > 3) fail("range needs one to three arguments");
        const std::int64_t start = args.size() > 1 ? args[0] : 0;
        const std::int64_t stop = args.size() > 1 ? args[1] : args[0];
        const std::int64_t step = args.size() > 2 ? args[2] : 1;
        if (step == 0) fail("range step is zero");
        constexpr std::int64_t kMaxItems = 1'000'000;
        TemplateList list;
        for (std::int64_t i = start; step > 0 ? i < stop : i > stop; i += step) {
            if (static_cast<std::int64_t>(list.size()) >= kMaxItems) fail("range too long");
            list.emplace_back(i);
        }
        return list;
    }

    TemplateValue binary(const Expr& e) {
        const std::string& op = e.name;
        if (op == "and") {
            TemplateValue left = evaluate(*e.operands[0]);
            return left.truthy() ? evaluate(*e.operands[1]) : left;
        }
        if (op == "or") {
            TemplateValue left = evaluate(*e.operands[0]);
            return left.truthy() ? left : evaluate(*e.operands[1]);
        }
        const TemplateValue a = evaluate(*e.operands[0]), b = evaluate(*e.operands[1]);
        if (op == "==") return a.equals(b);
        if (op == "!=") return !a.equals(b);
        if (op == "<") return less(a, b);
        if (op == ">") return less(b, a);
        if (op == "<=") return !less(b, a);
        if (op == ">=") return !less(a, b);
        if (op == "in") return contains(b, a);
        if (op == "not in") return !contains(b, a);
        if (op == "~") return a.to_string() + b.to_string();
        return arithmetic(op, a, b);
    }

    const RenderContext& context_;
    const Escaper& escape_;
    std::string& out_;
    std::vector<TemplateMap> scopes_;
};

}  // namespace

void render_template(const Body& body, const RenderContext& context, const Escaper& escape, std::string& out) {
    Renderer(context, escape, out).render(body);
}

CompiledTemplate::CompiledTemplate(std::string_view source) : body_(parse_template(source)) {}

std::string CompiledTemplate::render(const RenderContext& context, const Escaper& escape) const {
    std::string out;
    render_template(body_, context, escape, out);
    return out;
}

}  // namespace sornela::docs
