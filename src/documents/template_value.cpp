/*
 * Builds, measures, prints, tests and compares the values a template works with. A list or mapping
 * is measured once, when it is built, and then held as shared constant data, so copies share its
 * contents and the stored nesting and weight stay true. Since children exist before their
 * container, measuring needs only the figures stored in the direct children. Printing and
 * comparing do descend through the contents, and printing checks the length of the text so far
 * after each value.
 */
#include "documents/template_value.h"

#include <algorithm>

#include "tables/value.h"

namespace sornela::docs {

namespace {

// A backslash goes before each quote and backslash, so the closing quote stays unambiguous: it's
// becomes 'it\'s'. Going byte by byte works for UTF-8, whose multibyte characters contain no ASCII
// bytes.
void append_quoted(std::string& out, const std::string& text) {
    out += '\'';
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    out += '\'';
}

void check_length(const std::string& out, std::size_t max_bytes) {
    if (out.size() > max_bytes)
        throw TemplateRenderError("a value is longer than the bound of one value");
}

// For [1, [2, 3]] the inner list has nesting 1 and weight 3, so the outer one gets nesting 2 and
// weight 1 + 1 + 3 = 5. An empty container gets 1 and 1.
template <class Items>
std::pair<std::size_t, std::uint64_t> measure(
    const Items& items, const TemplateValue& (*value_of)(const typename Items::value_type&)) {
    std::size_t nesting = 0;
    std::uint64_t weight = 1;
    for (const auto& item : items) {
        const TemplateValue& v = value_of(item);
        nesting = std::max(nesting, v.nesting());
        // Capping at each step keeps the sum from overflowing when a list is repeated inside
        // others many times; a weight of kMaxValueItems + 1 means over the limit, by however much.
        weight = std::min(weight + v.weight(), kMaxValueItems + 1);
    }
    return {nesting + 1, weight};
}

const TemplateValue& list_item(const TemplateValue& v) { return v; }
const TemplateValue& map_item(const std::pair<std::string, TemplateValue>& entry) {
    return entry.second;
}

}  // namespace

TemplateValue::TemplateValue(TemplateList list) {
    // Measured before the move below takes the items away.
    const auto [nesting, weight] = measure(list, &list_item);
    data_ = std::make_shared<const Container<TemplateList>>(
        Container<TemplateList>{std::move(list), nesting, weight});
}

TemplateValue::TemplateValue(TemplateMap map) {
    const auto [nesting, weight] = measure(map, &map_item);
    data_ = std::make_shared<const Container<TemplateMap>>(
        Container<TemplateMap>{std::move(map), nesting, weight});
}

std::size_t TemplateValue::nesting() const {
    if (is_list()) return std::get<std::shared_ptr<const Container<TemplateList>>>(data_)->nesting;
    if (is_map()) return std::get<std::shared_ptr<const Container<TemplateMap>>>(data_)->nesting;
    return 0;
}

std::uint64_t TemplateValue::weight() const {
    if (is_list()) return std::get<std::shared_ptr<const Container<TemplateList>>>(data_)->weight;
    if (is_map()) return std::get<std::shared_ptr<const Container<TemplateMap>>>(data_)->weight;
    return 1;
}

TemplateValue TemplateValue::member(const std::string& key) const {
    if (!is_map()) return {};
    // When a key is repeated, its first entry wins.
    for (const auto& [name, value] : as_map())
        if (name == key) return value;
    return {};
}

bool TemplateValue::truthy() const {
    if (is_undefined() || is_none()) return false;
    if (is_bool()) return as_bool();
    if (is_number()) return as_number() != 0;
    if (is_string()) return !as_string().empty();
    if (is_list()) return !as_list().empty();
    // Only a mapping is left here; as_map() would throw for any other kind.
    return !as_map().empty();
}

// Texts inside lists and mappings are quoted, as the template language prints them.
void TemplateValue::append_text(std::string& out, std::size_t max_bytes, bool quoted) const {
    if (is_string()) {
        if (quoted)
            append_quoted(out, as_string());
        else
            out += as_string();
    } else if (is_list()) {
        out += '[';
        for (std::size_t i = 0; i < as_list().size(); ++i) {
            if (i > 0) out += ", ";
            as_list()[i].append_text(out, max_bytes, true);
        }
        out += ']';
    } else if (is_map()) {
        out += '{';
        for (std::size_t i = 0; i < as_map().size(); ++i) {
            if (i > 0) out += ", ";
            append_quoted(out, as_map()[i].first);
            out += ": ";
            as_map()[i].second.append_text(out, max_bytes, true);
        }
        out += '}';
    } else if (is_none()) {
        out += "None";
    } else if (is_bool()) {
        out += as_bool() ? "True" : "False";
    } else if (is_int()) {
        out += std::to_string(as_int());
    } else if (is_float()) {
        out += format_fractional(as_number());
    }
    // Nested calls append to the same `out`, so the bound covers the whole text, and a long list
    // stops at the item that passes it. An undefined value has added nothing by now.
    check_length(out, max_bytes);
}

std::string TemplateValue::to_string(std::size_t max_bytes) const {
    if (is_string()) {
        // Checked before the copy, so an overlong text is not duplicated first.
        check_length(as_string(), max_bytes);
        return as_string();
    }
    std::string out;
    append_text(out, max_bytes, false);
    return out;
}

bool TemplateValue::equals(const TemplateValue& other) const {
    if (is_number() && other.is_number()) {
        // Whole numbers compare exactly: as doubles, 9007199254740993 and 9007199254740992 would
        // be equal. A mixed pair does go through double, so 1 equals 1.0.
        if (is_int() && other.is_int()) return as_int() == other.as_int();
        return as_number() == other.as_number();
    }
    if (is_bool() && other.is_bool()) return as_bool() == other.as_bool();
    if (is_string() && other.is_string()) return as_string() == other.as_string();
    if ((is_none() && other.is_none()) || (is_undefined() && other.is_undefined())) return true;
    if (is_list() && other.is_list()) {
        const auto &a = as_list(), &b = other.as_list();
        // Copies of one value share their container, which spares walking it.
        if (&a == &b) return true;
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!a[i].equals(b[i])) return false;
        return true;
    }
    if (is_map() && other.is_map()) {
        const auto &a = as_map(), &b = other.as_map();
        if (&a == &b) return true;
        if (a.size() != b.size()) return false;
        // Entries are compared position by position, so the same entries in another order are not
        // equal.
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].first != b[i].first || !a[i].second.equals(b[i].second)) return false;
        return true;
    }
    return false;
}

}  // namespace sornela::docs
