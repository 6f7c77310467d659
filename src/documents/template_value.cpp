#include "documents/template_value.h"

#include "tables/value.h"

namespace sornela::docs {

namespace {

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string repr(const TemplateValue& v) { return v.is_string() ? quoted(v.as_string()) : v.to_string(); }

}  // namespace

TemplateValue TemplateValue::member(const std::string& key) const {
    if (!is_map()) return {};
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
    return !as_map().empty();
}

std::string TemplateValue::to_string() const {
    if (is_undefined()) return {};
    if (is_none()) return "None";
    if (is_bool()) return as_bool() ? "True" : "False";
    if (is_int()) return std::to_string(as_int());
    if (is_float()) return format_fractional(as_number());
    if (is_string()) return as_string();
    std::string out;
    if (is_list()) {
        out = "[";
        for (std::size_t i = 0; i < as_list().size(); ++i) {
            if (i > 0) out += ", ";
            out += repr(as_list()[i]);
        }
        return out + "]";
    }
    out = "{";
    for (std::size_t i = 0; i < as_map().size(); ++i) {
        if (i > 0) out += ", ";
        out += quoted(as_map()[i].first);
        out += ": ";
        out += repr(as_map()[i].second);
    }
    return out + "}";
}

bool TemplateValue::equals(const TemplateValue& other) const {
    if (is_number() && other.is_number()) {
        if (is_int() && other.is_int()) return as_int() == other.as_int();
        return as_number() == other.as_number();
    }
    if (is_bool() && other.is_bool()) return as_bool() == other.as_bool();
    if (is_string() && other.is_string()) return as_string() == other.as_string();
    if ((is_none() && other.is_none()) || (is_undefined() && other.is_undefined())) return true;
    if (is_list() && other.is_list()) {
        const auto &a = as_list(), &b = other.as_list();
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!a[i].equals(b[i])) return false;
        return true;
    }
    if (is_map() && other.is_map()) return to_string() == other.to_string();
    return false;
}

}  // namespace sornela::docs
