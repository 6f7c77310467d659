/*
 * Checks the template language on plain strings, without any Word file around them. Parameterised
 * suites separate three outcomes: text that renders, text refused on compiling, and text that
 * compiles but fails on rendering. They share one context of values and an escaper that puts
 * brackets around what it is given, so an expected string shows which characters came from values
 * and which from the template. Two closing tests cover rendering one compiled template repeatedly
 * and values that look like tags.
 */
#include <gtest/gtest.h>

#include "documents/template_renderer.h"

namespace sornela::docs {
namespace {

// Marks inserted values so that tests see what went through the escaper.
void bracket(std::string& out, std::string_view text) {
    // Appends to the output and leaves what is already there. The value "12" arrives as "[12]",
    // while literal template text bypasses this function and stays bare.
    out += '[';
    out += text;
    out += ']';
}

// The values are chosen for edge cases: Пусто is one space and becomes empty only after trim,
// Число is the text "12" and needs int before arithmetic, and Нет is deliberately absent. The
// top-level ФИО is in lower case, so it cannot be confused with the one inside row.
RenderContext context() {
    TemplateMap ivanov{
        {"ФИО", "Иванов Иван"}, {"Сумма", "1500.5"}, {"Дата рождения", "05.03.2024"}};
    TemplateMap petrov{{"ФИО", "Петров Пётр"}, {"Сумма", "20"}, {"Дата рождения", " "}};
    return {{"ФИО", "иванов иван иванович"},
            {"Дата_рождения", "05.03.2024"},
            {"Пусто", " "},
            {"Число", "12"},
            {"row", TemplateValue(ivanov)},
            {"Итог", TemplateValue(TemplateList{ivanov, petrov})}};
}

struct RenderCase {
    std::string source;
    std::string expected;
};

class TemplateRendering : public ::testing::TestWithParam<RenderCase> {};

TEST_P(TemplateRendering, GivesTheExpectedText) {
    EXPECT_EQ(CompiledTemplate(GetParam().source).render(context(), bracket), GetParam().expected)
        << GetParam().source;
}

// Some results are easy to misread. length gives 20 for "иванов иван иванович" because it counts
// characters, not UTF-8 bytes. 1500.5 rounds to 1500.0, half going to the even neighbour, and -7 %
// 3 is 2, taking the sign of the divisor. default replaces an empty string only when its second
// argument is true. A set inside a loop ends with the loop, so "[{{ x }}]" gives "[[]]": the outer
// pair is template text, the inner an empty value.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateRendering,
    ::testing::Values(
        RenderCase{"Справка для {{ФИО}}.", "Справка для [иванов иван иванович]."},
        RenderCase{"{{ Дата_рождения }}|{{Дата_рождения}}", "[05.03.2024]|[05.03.2024]"},
        RenderCase{"{{ row.ФИО }} {{ row['Дата рождения'] }}", "[Иванов Иван] [05.03.2024]"},
        RenderCase{"a{{ Нет_такого }}b", "a[]b"}, RenderCase{"{{ row.Нет }}", "[]"},
        RenderCase{"{{ ФИО|upper }} {{ ФИО|title }} {{ ФИО|capitalize }}",
                   "[ИВАНОВ ИВАН ИВАНОВИЧ] [Иванов Иван Иванович] [Иванов иван иванович]"},
        RenderCase{"{{ Пусто|trim }}|{{ Нет|default('—') }}|{{ Пусто|trim|default('—', true) }}",
                   "[]|[—]|[—]"},
        RenderCase{"{{ ФИО|replace('иван', 'пётр') }}", "[пётров пётр пётрович]"},
        RenderCase{"{{ ФИО|length }} {{ Итог|length }}", "[20] [2]"},
        RenderCase{"{{ ['a', 'b']|join(', ') }} {{ [1, 2]|join }}", "[a, b] [12]"},
        RenderCase{"{{ (Итог|last).ФИО }} {{ ФИО|first }}", "[Петров Пётр] [и]"},
        RenderCase{
            "{{ Число|int + 1 }} {{ row.Сумма|float }} {{ row.Сумма|float|round }} {{ 2.567|round(2) }}",
            "[13] [1500.5] [1500.0] [2.57]"},
        RenderCase{
            "{% for r in Итог %}{{ loop.index }}/{{ loop.length }} {{ r.ФИО }}{% if loop.first %} первый{% elif loop.last %} последний{% endif %};{% endfor %}",
            "[1]/[2] [Иванов Иван] первый;[2]/[2] [Петров Пётр] последний;"},
        RenderCase{"{% for r in Нет %}x{% else %}пусто{% endfor %}", "пусто"},
        RenderCase{"{% if Число == '12' and not Нет %}да{% else %}нет{% endif %}", "да"},
        RenderCase{"{% if 'иван' in ФИО %}1{% endif %}{% if 'x' not in ФИО or false %}2{% endif %}",
                   "12"},
        RenderCase{"{% if Число|int > 10 %}больше{% elif Число|int < 10 %}меньше{% endif %}",
                   "больше"},
        RenderCase{"{% set a = Число|int * 2 %}{{ a }}{# комментарий #}", "[24]"},
        RenderCase{"{% for r in Итог %}{% set x = r.ФИО %}{% endfor %}[{{ x }}]", "[[]]"},
        RenderCase{"  {%- if true -%}  да  {%- endif %}", "да"},
        RenderCase{"{{ 7 // 2 }} {{ 7 / 2 }} {{ -7 % 3 }} {{ 'а' ~ 1 }}", "[3] [3.5] [2] [а1]"},
        RenderCase{"{{ 'да' if Число == '12' else 'нет' }}", "[да]"},
        RenderCase{"{% for i in range(3) %}{{ i }}{% endfor %}", "[0][1][2]"},
        RenderCase{"{ не тег } и {{ '}}' }}", "{ не тег } и [}}]"},
        RenderCase{
            "{% if Нет is defined %}1{% endif %}{% if ФИО is string and Нет is not defined %}2{% endif %}",
            "2"},
        RenderCase{"{% for k, v in row %}{{ k }}={{ v }};{% endfor %}",
                   "[ФИО]=[Иванов Иван];[Сумма]=[1500.5];[Дата рождения]=[05.03.2024];"}));

class TemplateSyntax : public ::testing::TestWithParam<std::string> {};

// Only the constructor is called, so an error must be found on compiling, before there are any
// values to render with.
TEST_P(TemplateSyntax, IsRefused) {
    EXPECT_THROW(CompiledTemplate{GetParam()}, TemplateSyntaxError) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Cases, TemplateSyntax,
                         ::testing::Values("{{Дата рождения}}", "{{ ФИО", "{% for r in Итог %}",
                                           "{% if a %}", "{% endif %}",
                                           "{% for r in Итог %}{% endif %}", "{{ }}",
                                           "{% unknown %}", "{{ a + }}", "{# open", "{{ 'open }}",
                                           "{% if a %}{% else %}{% else %}{% endif %}", "{{ a | }}",
                                           "{% for in x %}{% endfor %}", "{{ 12abc }}"));

class TemplateEvaluation : public ::testing::TestWithParam<std::string> {};

TEST_P(TemplateEvaluation, FailsAsARenderError) {
    // Compiled outside the expectation: these texts are valid syntax, and an error thrown here
    // would fail the test instead of satisfying it.
    const CompiledTemplate t(GetParam());
    EXPECT_THROW(t.render(context(), bracket), TemplateRenderError) << GetParam();
}

// An undefined name alone prints as empty, but reading a member of it, as in Нет.поле, is an
// error. An unknown filter or function likewise surfaces on rendering and not on compiling.
INSTANTIATE_TEST_SUITE_P(Cases, TemplateEvaluation,
                         ::testing::Values("{{ 1 / 0 }}", "{{ Нет.поле }}", "{{ ФИО|нет_фильтра }}",
                                           "{{ ФИО - 1 }}", "{% for x in 5 %}{% endfor %}",
                                           "{{ нет_функции() }}", "{{ 'a' < 1 }}"));

TEST(TemplateEngine, EveryRenderStartsFromTheTemplate) {
    // The set tag writes a variable during rendering. Both renders must print 1 and their own
    // name, which shows that neither the variable nor the first context stays behind in the
    // compiled template.
    const CompiledTemplate t("{% set n = 1 %}{{ n }}{{ ФИО }}");
    RenderContext first{{"ФИО", "А"}};
    RenderContext second{{"ФИО", "Б"}};
    EXPECT_EQ(t.render(first, bracket), "[1][А]");
    EXPECT_EQ(t.render(second, bracket), "[1][Б]");
}

TEST(TemplateEngine, ValuesAreNeverTemplateCode) {
    const CompiledTemplate t("{{ ФИО }}");
    // "{% if %}" has no condition and would be a syntax error if the value were parsed again, so
    // its appearing unchanged shows that inserted text is not read as template.
    RenderContext context{{"ФИО", "{{ 1 + 1 }}{% if %}"}};
    EXPECT_EQ(t.render(context, bracket), "[{{ 1 + 1 }}{% if %}]");
}

}  // namespace
}  // namespace sornela::docs
