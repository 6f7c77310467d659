/*
 * Renders an already parsed template into a string by walking its tree. Nodes write text, assign
 * names, choose branches or run loops, and the expressions in them are evaluated recursively to
 * values. One budget is charged along the way and ends the rendering with an error when it runs
 * out. Names are looked up in a stack of scopes, innermost first, and then in the caller's
 * context, which is not modified. With an observer present, each output tag also collects the
 * context names that its expression read and reports them after its text is written.
 */
#include "documents/template_renderer.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "documents/template_arithmetic.h"
#include "documents/template_filters.h"
#include "documents/template_parser.h"
#include "tables/text_convert.h"

namespace sornela::docs {

namespace {

using namespace rendering;

// A value is written out in pieces of about this size, so the output budget holds whatever the
// escaping makes of it.
constexpr std::size_t kEscapePieceBytes = 4 * 1024;
// Checked on the item count before the list is allocated, and applied whatever limits the caller
// passes for the rendering.
constexpr std::int64_t kMaxRangeItems = 1'000'000;

// The state of one rendering. It keeps references to the context, the escaper and the output
// string, so all three must outlive it.
class Renderer {
  public:
    // The context is read in place; names set by the template live in scopes of their own.
    Renderer(const RenderContext& context, const Escaper& escape, std::string& out,
             const RenderLimits& limits, RenderObserver* observer)
        : context_(context),
          escape_(escape),
          out_(out),
          budget_(limits),
          scopes_(1),
          observer_(observer) {}

    void render(const Body& body) {
        for (const auto& node : body) render(*node);
    }

  private:
    void render(const Node& node) {
        budget_.charge(1);
        switch (node.kind) {
            case Node::Kind::Text:
                // Template text is copied unescaped, so its final size is known and can be checked
                // before appending. Values are checked after each piece instead, because escaping
                // may change their length.
                if (out_.size() + node.text.size() > budget_.max_output()) output_too_large();
                out_ += node.text;
                break;
            case Node::Kind::Output:
                if (observer_)
                    write_observed(node);
                else
                    write_value(budget_.text_of(evaluate(*node.expr)));
                break;
            case Node::Kind::Set:
                assign(node.text, evaluate(*node.expr));
                break;
            case Node::Kind::If:
                // Conditions are evaluated in order and stop at the first truthy one, so later
                // conditions cost no steps and cannot fail. The return skips node.body, which for
                // an If node is what renders when no branch was taken.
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
        // Runs at least once, so an empty value still reaches the escaper as an empty piece.
        do {
            std::size_t end = std::min(text.size(), kEscapePieceBytes);
            // Moves the cut forward past UTF-8 continuation bytes (10xxxxxx) and past a "\n" that
            // follows "\r". If a three-byte character starts at byte 4095, the cut moves from 4096
            // to 4098. text[end - 1] is valid because end is at least 1 whenever text is not
            // empty.
            while (end < text.size() && ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 ||
                                         (text[end - 1] == '\r' && text[end] == '\n')))
                ++end;
            escape_(out_, text.substr(0, end));
            if (out_.size() > budget_.max_output()) output_too_large();
            text.remove_prefix(end);
        } while (!text.empty());
    }

    // The value written with the names it read, for the observer.
    void write_observed(const Node& node) {
        // The expression is evaluated to text in full before anything is written, so the origin is
        // complete when the observer is called. reading_ points at this local object and must be
        // cleared on both ways out, normal and by exception, or it would dangle.
        ValueOrigin origin;
        reading_ = &origin;
        std::string text;
        try {
            text = budget_.text_of(evaluate(*node.expr));
        } catch (...) {
            reading_ = nullptr;
            throw;
        }
        reading_ = nullptr;
        // Taken before writing, so the observer can find the start of the escaped text in out_.
        const std::size_t begin = out_.size();
        write_value(text);
        observer_->value_written(out_, begin, origin);
    }

    static void note(std::vector<std::string>& names, const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }

    // A member of a loop variable bound to the items of a context list reads that member.
    void note_member(const Expr& subject, const std::string& member_name) {
        // Handles direct members of a plain name. In a loop "for row in rows" over a context list,
        // reading row.total notes "total"; looking up row itself notes nothing, since row is found
        // in a scope.
        if (subject.kind != Expr::Kind::Name) return;
        for (auto bound = loop_sources_.rbegin(); bound != loop_sources_.rend(); ++bound)
            if (*bound == subject.name) return note(reading_->fields, member_name);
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
                // With one loop variable a map yields its keys. With two, each entry becomes a
                // two-item list that render_pass unpacks, the same way it unpacks a list whose
                // items are pairs.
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
            // Two positions advance together: i counts characters for the loop variables, at
            // counts bytes in the text. After a two-byte first character, i is 1 and at is 2.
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
        // Charged on each pass, so a loop with an empty body also uses up the budget.
        budget_.charge(1);
        const auto i = static_cast<Whole>(index), length = static_cast<Whole>(count);
        // For the first of three items: index 1, index0 0, revindex 3, revindex0 2, first true,
        // last false.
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
        // Each pass gets a new scope, so a name set in the body is gone by the next pass. A throw
        // skips the pops below, but render_template builds a new Renderer for each call, so
        // nothing carries over.
        scopes_.push_back(std::move(scope));
        const bool bound_to_context = observer_ && node.expr->kind == Expr::Kind::Name &&
                                      node.second_variable.empty() && in_context(node.expr->name);
        // Stores the loop variable, not the list's name, because note_member compares it with the
        // name before the dot. It must be popped together with the pass.
        if (bound_to_context) loop_sources_.push_back(node.text);
        render(node.body);
        if (bound_to_context) loop_sources_.pop_back();
        scopes_.pop_back();
    }

    void assign(const std::string& name, TemplateValue value) {
        // Writes to the innermost scope alone: inside a loop, setting a name that exists outside
        // creates a new one for this pass and leaves the outer one unchanged. If blocks open no
        // scope, so a set inside them lasts beyond the block.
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
            // Scopes are searched linearly, so larger ones cost more: 20 names cost 2 steps.
            budget_.charge(1 + scope->size() / 16);
            for (const auto& [key, value] : *scope)
                if (key == name) return value;
        }
        for (const auto& [key, value] : context_)
            if (key == name) {
                if (reading_) note(reading_->fields, name);
                return value;
            }
        // A missing name is not an error in itself; it gives an undefined value, which tests and
        // loops accept but member access rejects.
        if (reading_) note(reading_->missing, name);
        return {};
    }

    bool in_context(const std::string& name) const {
        // Follows the order of lookup: a name held by any scope hides the context's entry and does
        // not count as coming from the context.
        for (const auto& scope : scopes_)
            for (const auto& entry : scope)
                if (entry.first == name) return false;
        return std::any_of(context_.begin(), context_.end(),
                           [&](const auto& entry) { return entry.first == name; });
    }

    TemplateValue evaluate(const Expr& e) {
        budget_.charge(1);
        switch (e.kind) {
            case Expr::Kind::Literal:
                return e.value;
            case Expr::Kind::Name:
                return lookup(e.name);
            case Expr::Kind::Attribute:
                if (reading_) note_member(*e.operands[0], e.name);
                return member(evaluate(*e.operands[0]), TemplateValue(e.name), e.name);
            case Expr::Kind::Index: {
                // Evaluated in a statement of its own because C++ does not fix the order of
                // function arguments. The subject's names are thus noted before those of the
                // index.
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
            // Map keys are matched as text, so an integer index is converted to its text form
            // before the lookup.
            return subject.member(budget_.text_of(key));
        }
        if (key.is_int() && subject.is_list()) {
            const auto size = static_cast<Whole>(subject.as_list().size());
            // Negative indexes count from the end: with three items, -1 becomes 2, while -4
            // becomes -1 and gives undefined.
            const Whole i = key.as_int() < 0 ? key.as_int() + size : key.as_int();
            if (i < 0 || i >= size) return {};
            return subject.as_list()[static_cast<std::size_t>(i)];
        }
        if (key.is_int() && subject.is_string()) {
            budget_.charge_text(subject.as_string().size());
            // Decoded to whole code points so that the index counts characters, not bytes. The
            // whole text is converted for each access, hence the charge by its full size.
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
            // Compares the remainder with zero, not with 1, because in C++ -3 % 2 is -1. For 4
            // tested as "odd", true == false gives false.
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
        // Rounds up so that stop is excluded: range(2, 10, 3) gives (10 - 2 - 1) / 3 + 1 = 3
        // items, namely 2, 5 and 8. When the step leads away from stop, the count stays 0 and the
        // list is empty.
        if (step > 0 && start < stop)
            count = (static_cast<std::uint64_t>(stop) - static_cast<std::uint64_t>(start) - 1) /
                        static_cast<std::uint64_t>(step) +
                    1;
        else if (step < 0 && start > stop)
            count = (static_cast<std::uint64_t>(start) - static_cast<std::uint64_t>(stop) - 1) /
                        (static_cast<std::uint64_t>(-(step + 1)) + 1) +
                    1;
        if (count > static_cast<std::uint64_t>(kMaxRangeItems)) fail("range too long");
        // Steps and memory are both charged before reserve, so a range over budget fails before
        // its list is allocated.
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
                // "and" and "or" return the deciding operand itself, not a boolean: 0 or 5 gives
                // 5. Operands after it are not evaluated, so they can neither fail nor be noted as
                // read.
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
        // The other orderings are built from less by swapping or negating, so a change there
        // affects all four. For "in" the operands swap too: the container is on the right but goes
        // first.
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
    // The caller's string. Text already in it counts towards the output limit, which lets several
    // parts share one limit.
    std::string& out_;
    Budget budget_;
    // The first scope holds names set outside loops and stays for the whole rendering; each loop
    // pass pushes one more on top.
    std::vector<TemplateMap> scopes_;
    RenderObserver* observer_;
    ValueOrigin* reading_ = nullptr;         // while an observed output is evaluated
    std::vector<std::string> loop_sources_;  // loop variables over context lists, innermost last
};

}  // namespace

void render_template(const Body& body, const RenderContext& context, const Escaper& escape,
                     std::string& out, const RenderLimits& limits, RenderObserver* observer) {
    // A new Renderer for each call means a full budget and empty scopes. If it throws, what was
    // written so far remains in out.
    Renderer(context, escape, out, limits, observer).render(body);
}

CompiledTemplate::CompiledTemplate(std::string_view source) : body_(parse_template(source)) {}

// Only reads the parsed body, so each call starts from the same template. Output goes to a local
// string, so an error leaves the caller no partial text.
std::string CompiledTemplate::render(const RenderContext& context, const Escaper& escape,
                                     const RenderLimits& limits, RenderObserver* observer) const {
    std::string out;
    render_template(body_, context, escape, out, limits, observer);
    return out;
}

}  // namespace sornela::docs
