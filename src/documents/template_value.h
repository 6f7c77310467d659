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

//! A template that cannot be parsed: an unclosed tag, a block without its end, a bad expression,
//! nesting beyond the bound.
class TemplateSyntaxError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

//! An expression that parses but cannot be evaluated, or a rendering beyond its budget.
class TemplateRenderError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

//! Lists and mappings that a template makes nest at most this deep, as its expressions do.
inline constexpr std::size_t kMaxValueNesting = 200;
//! Values inside one list or mapping that a template makes, counted with repeats (a list holding
//! one list twice counts its items twice): printing or comparing it takes at most this many steps.
inline constexpr std::uint64_t kMaxValueItems = std::uint64_t{1} << 26;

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
    TemplateValue(std::string s) : data_(std::make_shared<const std::string>(std::move(s))) {}
    TemplateValue(const char* s) : data_(std::make_shared<const std::string>(s)) {}
    TemplateValue(TemplateList list);
    TemplateValue(TemplateMap map);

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
    double as_number() const {
        return is_int() ? static_cast<double>(as_int()) : std::get<double>(data_);
    }
    const std::string& as_string() const {
        return *std::get<std::shared_ptr<const std::string>>(data_);
    }
    const TemplateList& as_list() const {
        return std::get<std::shared_ptr<const Container<TemplateList>>>(data_)->items;
    }
    const TemplateMap& as_map() const {
        return std::get<std::shared_ptr<const Container<TemplateMap>>>(data_)->items;
    }

    //! Levels of lists and mappings: 0 for a single value.
    std::size_t nesting() const;
    //! Values inside, counted with repeats, the value itself included (at most kMaxValueItems + 1).
    std::uint64_t weight() const;

    //! The entry of a mapping by key; undefined when absent.
    TemplateValue member(const std::string& key) const;
    bool truthy() const;
    //! The text a value renders as ("" for undefined, "None", "True", "12", "12.5", ...).
    //! Throws TemplateRenderError when it would be longer than `max_bytes`.
    std::string to_string(std::size_t max_bytes = std::string::npos) const;
    bool equals(const TemplateValue& other) const;

  private:
    template <class Items>
    struct Container {
        Items items;
        std::size_t nesting;
        std::uint64_t weight;
    };

    void append_text(std::string& out, std::size_t max_bytes, bool quoted) const;

    // Texts are shared, as lists and mappings are: values are copied freely while rendering.
    std::variant<Undefined, None, bool, std::int64_t, double, std::shared_ptr<const std::string>,
                 std::shared_ptr<const Container<TemplateList>>,
                 std::shared_ptr<const Container<TemplateMap>>>
        data_;
};

//! The names a template sees, in order.
using RenderContext = TemplateMap;

}  // namespace sornela::docs
