/*
 * Evaluates the operators of template expressions: arithmetic, joining, comparison and membership.
 * Two whole numbers are computed as whole numbers, with range checks made before the operation,
 * except in true division; other number pairs are computed as doubles. plus() handles texts and
 * lists itself and leaves the rest to arithmetic(), while contains() compares list items through
 * equal(). Work that grows with the size of texts, lists or mappings is charged to the caller's
 * Budget. Operands that do not suit an operator end in fail(), which throws.
 */
#include "documents/template_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace sornela::docs::rendering {

namespace {

constexpr Whole kWholeMax = std::numeric_limits<Whole>::max();
constexpr Whole kWholeMin = std::numeric_limits<Whole>::min();

// Whole-number arithmetic that never overflows: out of range is a failure of the expression.
Whole checked(bool overflow, Whole result) {
    // The result arrives already computed, so callers pass 0 on overflow: signed overflow is
    // undefined and must not happen even in a value that is thrown away.
    if (overflow) fail("whole number out of range");
    return result;
}

Whole add_checked(Whole x, Whole y) {
    // The limit is moved by y instead of adding first, which cannot itself overflow: for y = 1, x
    // may be at most the maximum less 1.
    const bool overflow = y > 0 ? x > kWholeMax - y : x < kWholeMin - y;
    return checked(overflow, overflow ? 0 : x + y);
}

Whole subtract_checked(Whole x, Whole y) {
    // For y at the minimum, the maximum plus y is -1, so each x from 0 up is refused.
    const bool overflow = y < 0 ? x > kWholeMax + y : x < kWholeMin + y;
    return checked(overflow, overflow ? 0 : x - y);
}

Whole multiply_checked(Whole x, Whole y) {
    bool overflow = false;
    if (x != 0 && y != 0) {
        // The range reaches one further below zero than above, so the minimum is the one number
        // whose product with -1 does not fit.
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

// Floor division and its remainder, as the template language has them (the remainder takes the
// divisor's sign). y is not 0.
Whole floor_divide(Whole x, Whole y) {
    if (y == -1) return negate_checked(x);
    const Whole q = x / y;
    // C++ division cuts toward zero, so an inexact quotient of operands with different signs is
    // one too high: -7 / 2 gives -3, and the floor is -4.
    return (x % y != 0) && ((x < 0) != (y < 0)) ? q - 1 : q;
}

Whole floor_remainder(Whole x, Whole y) {
    // Holds for the minimum too, where going through floor_divide() would fail on the negation.
    if (y == -1) return 0;
    return x - floor_divide(x, y) * y;
}

}  // namespace

// Does not return, which is why less() and contains() can end in a call of it.
void fail(const std::string& what) { throw TemplateRenderError(what); }

Whole negate_checked(Whole x) { return checked(x == kWholeMin, x == kWholeMin ? 0 : -x); }

// Arithmetic of two numbers: whole when both are whole, except true division.
TemplateValue arithmetic(const std::string& op, const TemplateValue& a, const TemplateValue& b) {
    if (!a.is_number() || !b.is_number()) fail("unsupported operand types for " + op);
    const bool whole = a.is_int() && b.is_int();
    // Tested ahead of both branches, so a real zero is refused as well as a whole one.
    if ((op == "/" || op == "//" || op == "%") && b.as_number() == 0) fail("division by zero");
    // Comes before the whole-number branch: 7 / 2 gives 3.5, while 7 // 2 gives 3.
    if (op == "/") return a.as_number() / b.as_number();
    if (whole) {
        const Whole x = a.as_int(), y = b.as_int();
        if (op == "+") return add_checked(x, y);
        if (op == "-") return subtract_checked(x, y);
        if (op == "*") return multiply_checked(x, y);
        if (op == "//") return floor_divide(x, y);
        // An operator not matched above is taken as the remainder, so callers must pass one of the
        // six handled here.
        return floor_remainder(x, y);
    }
    const double x = a.as_number(), y = b.as_number();
    if (op == "+") return x + y;
    if (op == "-") return x - y;
    if (op == "*") return x * y;
    if (op == "//") return std::floor(x / y);
    // Takes the divisor's sign, as for whole numbers: -7.5 and 2 give a floor of -4 and so a
    // remainder of 0.5.
    return x - std::floor(x / y) * y;
}

TemplateValue plus(const TemplateValue& a, const TemplateValue& b, Budget& budget) {
    if (a.is_string() && b.is_string()) {
        // The budget is asked before the joined text is built, so a refusal there comes before the
        // memory is used.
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
    // Operands that are already text are not copied: these strings stay empty, and the references
    // below point at the operand itself.
    const std::string left = a.is_string() ? std::string() : budget.text_of(a);
    const std::string right = b.is_string() ? std::string() : budget.text_of(b);
    const std::string& first = a.is_string() ? a.as_string() : left;
    const std::string& second = b.is_string() ? b.as_string() : right;
    budget.check_value(std::uint64_t{first.size()} + second.size());
    budget.charge_text(first.size() + second.size());
    std::string joined;
    joined.reserve(first.size() + second.size());
    // append() returns a reference to joined, so the move hands over its buffer where a plain
    // return would copy it.
    return std::move(joined.append(first).append(second));
}

bool less(const TemplateValue& a, const TemplateValue& b, Budget& budget) {
    if (a.is_number() && b.is_number()) return a.as_number() < b.as_number();
    if (a.is_string() && b.is_string()) {
        // A comparison ends at the latest with the shorter text, so that length is the charge.
        // Texts compare byte by byte, which puts capital Latin letters before small ones.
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

namespace {

// Text search in time linear in both texts, whatever they hold.
bool text_contains(const std::string& text, const std::string& part) {
    if (part.empty()) return true;
    if (part.size() > text.size()) return false;
    const std::boyer_moore_searcher searcher(part.begin(), part.end());
    return std::search(text.begin(), text.end(), searcher) != text.end();
}

}  // namespace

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
        // The item's text form serves as the key, and a member whose value is undefined counts as
        // absent.
        return !container.member(budget.text_of(item)).is_undefined();
    }
    fail("'in' needs a text, list or mapping");
}

}  // namespace sornela::docs::rendering
