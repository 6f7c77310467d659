#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace sornela::docs {

class TemplateValue;
using TemplateList = std::vector<TemplateValue>;
//! An ordered mapping, as render contexts are.
using TemplateMap = std::vector<std::pair<std::string, TemplateValue>>;

//! A template that cannot be parsed: an unclosed tag, a block without its end, a bad expression.
class TemplateSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

//! An expression that parses but cannot be evaluated.
class TemplateRenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

//! A value of the template language: undefined (a name that is not in the context), none,
//! boolean, whole or fractional number, text (UTF-8), list or mapping.
class TemplateValue {
public:
    struct Undefined {};
    struct None {};

    TemplateValue() = default;
    TemplateValue(None) : data_(None{}) {}
    TemplateValue(bool b) : data_(b) {}
    TemplateValue(std::int64_t n) : data_(n) {}
    TemplateValue(int n) : data_(std::int64_t{n}) {}
    TemplateValue(double d) : data_(d) {}
    TemplateValue(std::string s) : data_(std::move(s)) {}
    TemplateValue(const char* s) : data_(std::string(s)) {}
    TemplateValue(TemplateList list) : data_(std::make_shared<const TemplateList>(std::move(list))) {}
    TemplateValue(TemplateMap map) : data_(std::make_shared<const TemplateMap>(std::move(map))) {}

    bool is_undefined() const { return data_.index() == 0; }
    bool is_none() const { return data_.index() == 1; }
    bool is_bool() const { return data_.index() == 2; }
    bool is_int() const { return data_.index() == 3; }
    bool is_float() const { return data_.index() == 4; }
    bool is_number() const { return is_int() || is_float(); }
    bool is_string() const { return data_.index() == 5; }
    bool is_list() const { return data_.index() == 6; }
    bool is_map() const { return data_.index() == 7; }

    bool as_bool() const { return std::get<bool>(data_); }
    std::int64_t as_int() const { return std::get<std::int64_t>(data_); }
    double as_number() const { return is_int() ? static_cast<double>(as_int()) : std::get<double>(data_); }
    const std::string& as_string() const { return std::get<std::string>(data_); }
    const TemplateList& as_list() const { return *std::get<std::shared_ptr<const TemplateList>>(data_); }
    const TemplateMap& as_map() const { return *std::get<std::shared_ptr<const TemplateMap>>(data_); }

    //! The entry of a mapping by key; undefined when absent.
    TemplateValue member(const std::string& key) const;
    bool truthy() const;
    //! The text a value renders as ("" for undefined, "None", "True", "12", "12.5", ...).
    std::string to_string() const;
    bool equals(const TemplateValue& other) const;

private:
    std::variant<Undefined, None, bool, std::int64_t, double, std::string,
                 std::shared_ptr<const TemplateList>, std::shared_ptr<const TemplateMap>>
        data_;
};

//! The names a template sees, in order.
using RenderContext = TemplateMap;

}  // namespace sornela::docs
