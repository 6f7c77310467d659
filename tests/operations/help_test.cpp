// The user's guide: a page for every tab, a section for every command-line argument, advice for
// every message an operation can show, and the message lists themselves kept complete.
#include "operations/help.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "operations/registry.h"

namespace sornela {
namespace {

const std::string kHelpFolder = SORNELA_SOURCE_DIR "/resources/help";

HelpSource source_of(const std::string& page) {
    const std::optional<std::string> text = help_source_text(page, kHelpFolder);
    EXPECT_TRUE(text.has_value()) << page;
    return HelpSource(text.value_or(std::string()));
}

std::set<std::string> keys_of(const std::vector<MessageText>& messages) {
    std::set<std::string> keys;
    for (const MessageText& message : messages) keys.insert(message.key);
    return keys;
}

template <class Map>
std::set<std::string> keys_of(const Map& sections) {
    std::set<std::string> keys;
    for (const auto& [key, text] : sections) keys.insert(key);
    return keys;
}

std::string file_text(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll().toStdString();
}

TEST(Help, EveryTabHasItsPageWithATitle) {
    EXPECT_EQ(help_pages().size(), 15u);  // 13 tabs, the document preview, the common messages
    for (const HelpPage& page : help_pages())
        EXPECT_FALSE(source_of(page.name).title().empty()) << page.name;
}

TEST(Help, EveryCommandIsExplainedArgumentByArgument) {
    for (const RegisteredOperation& operation : registered_operations()) {
        const HelpPage* page = help_page_of_command(operation.command());
        ASSERT_NE(page, nullptr) << operation.command();
        const HelpSource source = source_of(page->name);
        for (const ArgumentName& argument : operation.arguments()) {
            ASSERT_TRUE(source.arguments().count(argument.name))
                << operation.command() << ": " << argument.name;
            EXPECT_FALSE(source.arguments().at(argument.name).empty()) << argument.name;
        }
    }
}

TEST(Help, NoPageExplainsAnArgumentItsCommandsLack) {
    for (const HelpPage& page : help_pages()) {
        std::set<std::string> names;
        for (const char* command : page.commands)
            for (const ArgumentName& argument : operation_named(command)->arguments())
                names.insert(argument.name);
        for (const std::string& explained : keys_of(source_of(page.name).arguments()))
            EXPECT_TRUE(names.count(explained)) << page.name << ": " << explained;
    }
}

// Every message an operation lists has advice on its tab's page, and no advice is left for a
// message no operation of the tab shows any more.
TEST(Help, EveryMessageHasAdviceAndEveryAdviceAMessage) {
    for (const HelpPage& page : help_pages()) {
        const std::set<std::string> messages = keys_of(messages_of_page(page));
        const HelpSource source = source_of(page.name);
        const std::set<std::string> advised = keys_of(source.advice());
        for (const std::string& key : messages)
            EXPECT_TRUE(advised.count(key)) << page.name << ": no advice on " << key;
        for (const std::string& key : advised)
            EXPECT_TRUE(messages.count(key)) << page.name << ": advice on unknown " << key;
        for (const auto& [key, advice] : source.advice())
            EXPECT_FALSE(advice.empty()) << page.name << ": " << key;
    }
}

// ---- The message lists against the sources ----------------------------------------------------

// The text of a C++ source without its comments, and with every string and character literal
// emptied, so that neither a ";" nor a name inside them counts.
std::string code_only(const std::string& source) {
    static const std::regex kNoise(
        R"(//[^\n]*|/\*[\s\S]*?\*/|"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*')");
    return std::regex_replace(source, kNoise, "\"\"");
}

// The constants of a text that a source defines: "const char* const kName" and
// "constexpr const char* kName".
void add_text_constants(const std::string& source, std::set<std::string>& names) {
    static const std::regex kDefinition(
        R"((?:const char\* const|constexpr const char\*)\s+(k[A-Z]\w*))");
    for (std::sregex_iterator it(source.begin(), source.end(), kDefinition), end; it != end; ++it)
        names.insert((*it)[1].str());
}

// Every constant of a text in the program's sources.
std::set<std::string> text_constants() {
    std::set<std::string> names;
    QDirIterator files(QStringLiteral(SORNELA_SOURCE_DIR "/src"),
                       {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) add_text_constants(file_text(files.next().toStdString()), names);
    return names;
}

// A statement that shows a message or hands one on to be shown: a stop, a box, the texts of a
// failed save or of a selection never made, the descriptor, a call given the reporter.
bool shows_message(const std::string& statement) {
    for (const char* sink :
         {"OperationStop", "throw ", ".error(", ".warning(", ".info(", ".success(",
          "SaveFailureTexts", "SelectionCheck", "Operation<", "unreadable_message",
          "unreadable_file_message", "selections_made", "(reporter, "})
        if (statement.find(sink) != std::string::npos) return true;
    return false;
}

// The text constants a source shows as messages: those named in a statement that shows one,
// directly or through a local text built from them first ("std::string message = fill_in(k…").
std::set<std::string> shown_constants(const std::string& source) {
    static const std::set<std::string> program_constants = text_constants();
    std::set<std::string> constants = program_constants;
    add_text_constants(source, constants);
    static const std::regex kName(R"(\bk[A-Z]\w*)");
    static const std::regex kLocalText(R"(std::string (\w+) =)");
    std::map<std::string, std::set<std::string>> locals;
    std::set<std::string> shown;
    const std::string code = code_only(source);
    std::size_t from = 0;
    while (from < code.size()) {
        std::size_t to = code.find(';', from);
        if (to == std::string::npos) to = code.size();
        const std::string statement = code.substr(from, to - from);
        from = to + 1;
        std::set<std::string> named;
        for (std::sregex_iterator it(statement.begin(), statement.end(), kName), end; it != end;
             ++it)
            if (constants.count(it->str()) && it->str() != "kMessageTitle") named.insert(it->str());
        std::smatch local;
        if (std::regex_search(statement, local, kLocalText)) locals[local[1].str()] = named;
        if (!shows_message(statement)) continue;
        for (const auto& [variable, its_constants] : locals)
            if (std::regex_search(statement, std::regex("\\b" + variable + "\\b")))
                named.insert(its_constants.begin(), its_constants.end());
        shown.insert(named.begin(), named.end());
    }
    return shown;
}

std::string source_path(const std::string& compiled_as) {
    const std::size_t at = compiled_as.rfind("src/");
    return SORNELA_SOURCE_DIR "/" + compiled_as.substr(at);
}

// A message constant that an operation's source shows but its descriptor does not list would have
// no help: the descriptor's list must name it.
TEST(Help, EveryOperationListsTheMessagesItsSourceShows) {
    for (const RegisteredOperation& operation : registered_operations()) {
        const std::set<std::string> listed = keys_of(operation.messages());
        for (const std::string& shown :
             shown_constants(file_text(source_path(operation.source_file()))))
            EXPECT_TRUE(listed.count(shown))
                << operation.command() << " shows " << shown << " without listing it";
    }
}

TEST(Help, TheSourceScanFindsAMessageShownThroughALocalText) {
    const std::string source =
        "const char* const kSplitNoSuchColumn = \"Нет колонки {n}\";\n"
        "const char* const kSplitTooManyValues = \"Много значений\";\n"
        "void f() { std::string message = fill_in(kSplitNoSuchColumn, \"n\", \"1\");\n"
        "    // kSplitTooManyValues in a comment is not shown\n"
        "    throw OperationStop{message}; }\n";
    EXPECT_EQ(shown_constants(source), std::set<std::string>{"kSplitNoSuchColumn"});
}

// ---- The pages as the window and the command line show them ----------------------------------

TEST(Help, APageQuotesTheCurrentTextOfEachMessage) {
    const std::string page = help_page_markdown("split_table", kHelpFolder).value();
    EXPECT_NE(page.find("> **В таблице нет колонки с таким порядковым номером**\n"),
              std::string::npos);
    // "{name}" is what the run fills in; a line break of the message stays one.
    EXPECT_NE(page.find("> **Не удалось сохранить файл ….**\\\n> **Закройте файлы Excel"),
              std::string::npos);
    EXPECT_EQ(page.find("@message"), std::string::npos);
    EXPECT_EQ(page.find("@argument"), std::string::npos);
    EXPECT_NE(page.find("Номер колонки, по значениям которой делится таблица"), std::string::npos);
}

TEST(Help, ATemplateFieldInAMessageIsNotTakenForAFilledInPart) {
    const std::string page = help_page_markdown("generate_docs_from_template", kHelpFolder).value();
    EXPECT_NE(page.find("{{Вставляемое\\_значение}}"), std::string::npos);
}

TEST(Help, TheIndexLinksEveryTabPage) {
    const std::string index = help_page_markdown(kHelpIndexPage, kHelpFolder).value();
    for (const HelpPage& page : help_pages())
        EXPECT_NE(index.find("](" + std::string(page.name) + ")"), std::string::npos) << page.name;
    EXPECT_NE(index.find("- [Разделение таблицы](split_table)"), std::string::npos);
}

TEST(Help, AnUnknownOrMissingPageGivesNothing) {
    EXPECT_FALSE(help_page_markdown("no_such_page", kHelpFolder).has_value());
    EXPECT_FALSE(
        help_page_markdown("split_table", SORNELA_SOURCE_DIR "/no_such_folder").has_value());
}

TEST(Help, TheCommandLinePrintsTheArgumentsFromThePage) {
    QProcess process;
    process.start(QString::fromUtf8(SORNELA_CLI),
                  {QStringLiteral("--help"), QStringLiteral("counting_quantitative_stat")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    const std::string out = process.readAllStandardOutput().toStdString();
    EXPECT_NE(out.find("  INPUT: a file (the tab's selection)\n      1) Выберите файл с данными."),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("**"), std::string::npos);
    EXPECT_NE(out.find("      2) Выберите конечную папку."), std::string::npos);
}

}  // namespace
}  // namespace sornela
