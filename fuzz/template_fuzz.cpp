// Feeds arbitrary text to the template language (as it stands and as a prepared Word part):
// parsed, then rendered with a small context and a small budget. A syntax failure or a render
// failure is an outcome; anything else (a crash, a sanitizer report, a hang, memory beyond the
// budget) is a finding.
#include <cstdint>
#include <string>
#include <string_view>

#include "documents/docx_template.h"
#include "documents/template_parser.h"
#include "documents/template_renderer.h"

using namespace sornela::docs;

namespace {

RenderContext fuzz_context() {
    TemplateMap ivanov{{"ФИО", "Иванов Иван"}, {"Сумма", "1500.5"}, {"Дата", "05.03.2024"}};
    TemplateMap petrov{{"ФИО", "Петров Пётр"}, {"Сумма", "-20"}, {"Дата", " "}};
    return {{"ФИО", "иванов иван иванович"},
            {"Число", "12"},
            {"Пусто", " "},
            {"a", "ab\r\ncd\t<&>"},
            {"n", std::int64_t{-9223372036854775807 - 1}},
            {"f", 2.5},
            {"row", TemplateValue(ivanov)},
            {"Итог", TemplateValue(TemplateList{ivanov, petrov})}};
}

// Small enough that a run stays fast, large enough to reach every path.
const RenderLimits kFuzzLimits{1 << 20, 4 << 20, 1 << 20, 16 << 20};

void render_once(std::string_view source, const RenderContext& context) {
    try {
        const CompiledTemplate compiled(source);
        (void)compiled.render(context, escape_word_text, kFuzzLimits);
    } catch (const TemplateSyntaxError&) {
    } catch (const TemplateRenderError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const RenderContext context = fuzz_context();
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    // As typed, and as a Word part becomes template text (tags joined across runs, structure
    // tags put in place of their elements).
    render_once(source, context);
    render_once(prepare_word_xml(source), context);
    return 0;
}
