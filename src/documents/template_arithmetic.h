#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "documents/template_renderer.h"
#include "documents/template_value.h"

//! The values a rendering computes: arithmetic and comparisons, within its budget.
namespace sornela::docs::rendering {

using Whole = std::int64_t;
//! Text work is charged by this many bytes a step.
inline constexpr std::size_t kBytesPerStep = 64;

//! Ends the rendering (TemplateRenderError).
[[noreturn]] void fail(const std::string& what);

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

//! -x, a failure when it does not fit.
Whole negate_checked(Whole x);
//! "+", "-", "*", "/", "//", "%" and "**" of two numbers: whole when both are whole, except
//! true division.
TemplateValue arithmetic(const std::string& op, const TemplateValue& a, const TemplateValue& b);
//! "+": numbers added, texts and lists joined.
TemplateValue plus(const TemplateValue& a, const TemplateValue& b, Budget& budget);
//! "~": the texts of both joined.
TemplateValue concatenate(const TemplateValue& a, const TemplateValue& b, Budget& budget);
bool less(const TemplateValue& a, const TemplateValue& b, Budget& budget);
bool equal(const TemplateValue& a, const TemplateValue& b, Budget& budget);
//! "in": an item of a list, a key of a mapping, a part of a text.
bool contains(const TemplateValue& container, const TemplateValue& item, Budget& budget);

}  // namespace sornela::docs::rendering
