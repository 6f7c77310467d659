#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/template_ast.h"

namespace sornela::docs {

//! Any one value a template makes (a text, a printed list) is at most this long.
inline constexpr std::size_t kMaxValueBytes = std::size_t{256} << 20;
//! The rendered text of one document, all its parts together, is at most this long.
inline constexpr std::size_t kMaxOutputBytes = std::size_t{256} << 20;
//! Steps of one rendering (an expression evaluated, a loop pass, text work by the 64 bytes):
//! nested loops that output nothing end too.
inline constexpr std::uint64_t kMaxRenderSteps = std::uint64_t{1} << 27;
//! Texts and lists that one rendering makes, all together: what a template can hold in memory.
inline constexpr std::uint64_t kMaxMadeBytes = std::uint64_t{1} << 30;

//! The budget of one rendering; beyond any of it rendering ends with TemplateRenderError.
struct RenderLimits {
    std::size_t max_value_bytes = kMaxValueBytes;
    std::size_t max_output_bytes = kMaxOutputBytes;
    std::uint64_t max_steps = kMaxRenderSteps;
    std::uint64_t max_made_bytes = kMaxMadeBytes;
};

//! Writes a value's text into the output (escaping it for the document format). A long value is
//! given in pieces, each ending at a character boundary and never between "\r" and "\n".
using Escaper = std::function<void(std::string& out, std::string_view text)>;

//! The names of the context that one written value read.
struct ValueOrigin {
    std::vector<std::string> fields;   //!< names the context holds, in order of reading
    std::vector<std::string> missing;  //!< names read that the context lacks
};

//! Told of every value an output tag writes, with the names of the context it came from; a
//! member of a loop variable over a context list counts as that member's name. Rendering
//! without an observer does no such bookkeeping.
class RenderObserver {
  public:
    virtual ~RenderObserver() = default;
    //! `out` from `begin` to its end is what the tag wrote; the observer may mark it in `out`.
    virtual void value_written(std::string& out, std::size_t begin, const ValueOrigin& origin) = 0;
};

//! Renders parsed template text with a context: values pass through `escape`, the template's own
//! text is copied as it is. Throws TemplateRenderError.
void render_template(const Body& body, const RenderContext& context, const Escaper& escape,
                     std::string& out, const RenderLimits& limits = {},
                     RenderObserver* observer = nullptr);

//! A template parsed once and rendered many times.
class CompiledTemplate {
  public:
    //! Throws TemplateSyntaxError.
    explicit CompiledTemplate(std::string_view source);
    std::string render(const RenderContext& context, const Escaper& escape,
                       const RenderLimits& limits = {}, RenderObserver* observer = nullptr) const;

  private:
    Body body_;
};

}  // namespace sornela::docs
