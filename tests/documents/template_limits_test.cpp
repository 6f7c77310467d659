/*
 * Feeds templates built in memory to the parser and renderer and checks the two ways a hostile
 * size can end: a syntax error when nesting is too deep, a render error when a number, a value or
 * the output grows too large. Sources come mostly from repeating a short piece, and the cases sit
 * in tables whose label or expression is printed on failure. Most checks go through one helper
 * that compiles and renders in a single call; the budget checks call the parser and renderer
 * directly to inspect the partial output.
 */
#include <gtest/gtest.h>

#include <functional>

#include "documents/docx_template.h"
#include "documents/template_parser.h"
#include "documents/template_renderer.h"
#include "support/docx_fixture.h"

namespace sornela::docs {
namespace {

// Stands in for the escaping function: text is appended unchanged, so expected strings can be
// compared exactly.
void plain(std::string& out, std::string_view text) { out += text; }

// The context holds one field, ФИО, which the filter and "or" cases read. Compiling happens inside
// the call, so errors of either stage reach the caller.
std::string render(const std::string& source, const RenderLimits& limits = {}) {
    return CompiledTemplate(source).render(RenderContext{{"ФИО", "Иванов"}}, plain, limits);
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// The label is what a failure prints, because a source can run to hundreds of kilobytes: 50000
// copies of the 13-byte "{% if true %}" alone are 650,000 bytes.
struct DeepCase {
    std::string what;
    std::string source;
};

// Each of these crashed with a stack overflow; beyond the nesting bound they are syntax errors.
TEST(TemplateLimits, DeepNestingIsASyntaxError) {
    const DeepCase cases[] = {
        {"brackets", "{{ " + repeated("(", 5000) + "1" + repeated(")", 5000) + " }}"},
        {"lists", "{{ " + repeated("[", 5000) + repeated("]", 5000) + " }}"},
        {"if blocks", repeated("{% if true %}", 50000) + "x" + repeated("{% endif %}", 50000)},
        {"for blocks",
         repeated("{% for i in [1] %}", 50000) + "x" + repeated("{% endfor %}", 50000)},
        {"filters", "{{ ФИО" + repeated("|upper", 50000) + " }}"},
        {"unary minus", "{{ " + repeated("-", 50000) + "1 }}"},
        {"not", "{{ " + repeated("not ", 50000) + "1 }}"},
        {"conditionals", "{{ " + repeated("1 if false else ", 50000) + "2 }}"},
        {"brackets one beyond the bound",
         "{{ " + repeated("(", 200) + "1" + repeated(")", 200) + " }}"},
    };
    // Only compiles, so the error has to come from parsing, before any rendering starts.
    for (const DeepCase& c : cases)
        EXPECT_THROW(CompiledTemplate{c.source}, TemplateSyntaxError) << c.what;
}

// With the 200 brackets refused above, the 150 accepted here place the bracket bound between the
// two. Chains of one operator must not count as nesting, however long.
TEST(TemplateLimits, NestingWithinTheBoundAndLongFlatChainsRender) {
    EXPECT_EQ(render("{{ " + repeated("(", 150) + "7" + repeated(")", 150) + " }}"), "7");
    EXPECT_EQ(render(repeated("{% if true %}", 150) + "x" + repeated("{% endif %}", 150)), "x");
    EXPECT_EQ(render("{{ 1" + repeated(" + 1", 49999) + " }}"), "50000");
    EXPECT_EQ(render("{{ 'a'" + repeated(" ~ 'b'", 9999) + " }}"), "a" + std::string(9999, 'b'));
    // All 50,000 false operands are passed over before ФИО is reached, and "or" yields that
    // operand's own value, not a boolean.
    EXPECT_EQ(render("{{ false" + repeated(" or false", 49999) + " or ФИО }}"), "Иванов");
}

struct ArithmeticCase {
    std::string expression;
    std::string expected;  // empty: a render failure
};

// Whole-number arithmetic gives the value or fails; it never overflows (the sanitizer build
// checks that no undefined behaviour is left).
TEST(TemplateLimits, WholeNumberOverflowGivesAValueOrATemplateFailure) {
    // The smallest 64-bit value is written as -9223372036854775807 - 1 because its digits without
    // the sign exceed the largest one. Division rounds down and the remainder takes the divisor's
    // sign: -7 // 2 is -4, and -7 - (-4 * 2) leaves 1. The ranges must stop without computing a
    // next element that overflows: after 9223372036854775805 a step of 5 would pass the maximum,
    // so two elements remain.
    const ArithmeticCase cases[] = {
        {"(-9223372036854775807 - 1) // -1", ""},
        {"(-9223372036854775807 - 1) % -1", "0"},
        {"-(-9223372036854775807 - 1)", ""},
        {"9223372036854775807 + 1", ""},
        {"(-9223372036854775807 - 1) - 1", ""},
        {"3037000500 * 3037000500", ""},
        {"(-9223372036854775807 - 1) * -1", ""},
        {"9223372036854775807 * 1.0", "9.223372036854776e+18"},
        {"(9223372036854775807 * 1.0)|int", ""},
        {"-7 // 2", "-4"},
        {"-7 % 2", "1"},
        {"7 % -2", "-1"},
        {"9223372036854775807 // -1", "-9223372036854775807"},
        {"range(9223372036854775800, 9223372036854775807, 5)|join(',')",
         "9223372036854775800,9223372036854775805"},
        {"range(-9223372036854775807 - 1, 9223372036854775807, 4611686018427387904)|length", "4"},
        {"range(9223372036854775807, -9223372036854775807 - 1, -9223372036854775807 - 1)|length",
         "2"},
        {"range(0, 9223372036854775807)|length", ""},
    };
    for (const ArithmeticCase& c : cases) {
        const std::string source = "{{ " + c.expression + " }}";
        // An empty expectation selects the failure check, so an expression that renders as empty
        // text cannot be a case here.
        if (c.expected.empty())
            EXPECT_THROW(render(source), TemplateRenderError) << c.expression;
        else
            EXPECT_EQ(render(source), c.expected) << c.expression;
    }
}

struct BudgetCase {
    std::string what;
    std::string source;
};

// Each of these ran until memory or patience was gone.
TEST(TemplateLimits, RenderingStopsAtItsBudget) {
    // The limits are given by position and must stay in step with RenderLimits. Growth is far
    // beyond them: 'xy' doubled 40 times would be 2^41 bytes, and replacing every 'a' of a text by
    // the text itself squares its length, 16, 256, 65536, then 2^32.
    const RenderLimits small{1 << 20, 4 << 20, 1 << 22, 16 << 20};
    const BudgetCase cases[] = {
        {"text doubling",
         "{% set a = 'xy' %}" + repeated("{% set a = a ~ a %}", 40) + "{{ a|length }}"},
        {"text doubling by +", "{% set a = 'xy' %}" + repeated("{% set a = a + a %}", 40)},
        {"list doubling",
         "{% set a = [1] %}" + repeated("{% set a = a + a %}", 40) + "{{ a|length }}"},
        {"nested lists printed",
         "{% set a = ['xyz'] %}" + repeated("{% set a = [a, a] %}", 40) + "{{ a }}"},
        {"nested loops with output",
         "{% for i in range(999999) %}{% for j in range(999999) %}x{% endfor %}{% endfor %}"},
        {"nested loops without output",
         "{% for i in range(999999) %}{% for j in range(999999) %}{% endfor %}{% endfor %}"},
        {"replace",
         "{% set a = 'aaaaaaaaaaaaaaaa' %}" + repeated("{% set a = a|replace('a', a) %}", 8)},
        {"join",
         "{% set a = 'xxxxxxxxxxxxxxxx' %}" + repeated("{% set a = [a, a, a, a]|join %}", 12)},
        {"many large texts kept",
         "{% set a = 'xxxxxxxxxxxxxxxx' %}" + repeated("{% set a = a ~ a %}", 15) +
             repeated("{% set b = a|upper %}{% set c = [a, a, a, a] %}", 8)},
        {"line breaks escaped",
         "{% set a = '\\n\\n\\n\\n' %}" + repeated("{% set a = a ~ a %}", 16) + "{{ a }}{{ a }}"},
    };
    for (const BudgetCase& c : cases) {
        // Filled by reference, so what was written before the throw is still there to measure.
        std::string out;
        EXPECT_THROW(render_template(parse_template(c.source), {}, escape_word_text, out, small),
                     TemplateRenderError)
            << c.what;
        // A value is escaped in pieces of a few kilobytes: the output ends close to its budget.
        EXPECT_LE(out.size(), small.max_output_bytes + (256 << 10)) << c.what;
    }
}

TEST(TemplateLimits, TheDocumentBudgetHoldsForAllItsPartsTogether) {
    // Each part gives 3000 * 10 = 30,000 bytes. One or two parts fit into 80,000, but three make
    // 90,000, so the second render fails only if the parts share one count. The render with
    // default limits shows the template itself is valid.
    const std::string body = testing::paragraph("{% for i in range(3000) %}0123456789{% endfor %}");
    const DocxTemplate document(DocxPackage::from_bytes(testing::docx_bytes(body, body, body)));
    RenderLimits limits;
    limits.max_output_bytes = 80'000;
    EXPECT_NO_THROW(document.render({}));
    EXPECT_THROW(document.render({}, limits), TemplateRenderError);
}

// With the budget the program uses: a value past 256 MiB ends the rendering before it is made.
TEST(TemplateLimits, DefaultBudgetStopsValuesBeforeTheyAreMade) {
    // Twenty doublings of one character give 2^20 = 1,048,576 bytes, which the default budget
    // allows.
    const std::string doubled = "{% set a = 'x' %}" + repeated("{% set a = a ~ a %}", 20);
    EXPECT_EQ(render(doubled + "{{ a|length }}"), "1048576");
    // Replacing each of the 2^20 characters by the whole text would make 2^40 bytes.
    EXPECT_THROW(render(doubled + "{{ a|replace('x', a)|length }}"), TemplateRenderError);
    // The final list would hold the 1 MiB text 301 times, past 256 MiB when every element's text
    // is counted; nothing is printed, so output size plays no part.
    EXPECT_THROW(render(doubled + "{% set b = [a]" + repeated(" + [a]", 300) + " %}"),
                 TemplateRenderError);
}

}  // namespace
}  // namespace sornela::docs
