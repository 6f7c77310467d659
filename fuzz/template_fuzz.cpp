// Feeds arbitrary text to the template language: parsed, then rendered with a small context and
// a small budget. A syntax failure or a render failure is an outcome; anything else (a crash, a
// sanitizer report, a hang, memory beyond the budget) is a finding.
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
const RenderLimits kFuzzLimits{1 << 20, 4 << 20, 1 << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const RenderContext context = fuzz_context();
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    try {
        const CompiledTemplate compiled(source);
        (void)compiled.render(context, escape_word_text, kFuzzLimits);
    } catch (const TemplateSyntaxError&) {
    } catch (const TemplateRenderError&) {
    }
    return 0;
}
