/*
 * Builds the pages of the user's guide from Markdown sources that carry marker lines of their own.
 * help_page_markdown finds the page in the help_pages table, reads its source, gathers the
 * messages of its commands and lets HelpSource put their current texts in place of the markers;
 * the index is made from the titles instead. HelpSource also splits the same text into
 * explanations by argument and advice by message. All of it works line by line, so a marker counts
 * only at the start of a line.
 */
#include "operations/help.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <sstream>

#include "operations/registry.h"
#include "run/installation.h"

namespace sornela {

namespace {

constexpr std::string_view kArgumentMarker = "@argument ";
constexpr std::string_view kMessageMarker = "@message ";
// Markdown's own characters, escaped where a message's text goes into a page.
constexpr std::string_view kMarkdownSpecial = "\\`*_[]<>#|";

// A line shorter than the prefix compares unequal, so no length check is needed.
bool starts_with(const std::string& line, std::string_view prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

// Any line starting with "@" or "#" ends a section, even an unknown marker or a lower heading.
bool ends_section(const std::string& line) {
    return starts_with(line, "@") || starts_with(line, "#");
}

// Takes both line endings: the "\r" left by a CRLF file is dropped, so keys and blank lines
// compare the same on every system. A final newline adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string trimmed(std::string text) {
    const std::size_t first = text.find_first_not_of(" \n");
    // Text of nothing but spaces and newlines leaves here, so the search for the last kept
    // character below is sure to find one.
    if (first == std::string::npos) return {};
    text.erase(0, first);
    text.erase(text.find_last_not_of(" \n") + 1);
    return text;
}

// The line must start with the marker, which the callers have checked; spaces around the key are
// dropped.
std::string key_after(const std::string& line, std::string_view marker) {
    return trimmed(line.substr(marker.size()));
}

// The end of a "{field}" that the run fills in (a name of small Latin letters) starting at `at`;
// npos for any other brace, such as the "{{" of a template's field.
std::size_t field_end(const std::string& text, std::size_t at) {
    // `at` is the position of the opening brace. "{name}" at 0 gives 5, while "{}", "{Name}" and a
    // brace never closed give npos.
    std::size_t end = at + 1;
    while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '_')) ++end;
    return end > at + 1 && end < text.size() && text[end] == '}' ? end : std::string::npos;
}

// A line of a message as Markdown: its own characters escaped, "{field}" shown as "…".
std::string escaped_line(const std::string& line) {
    std::string escaped;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '{' && field_end(line, i) != std::string::npos) {
            escaped += "…";
            // Moves to the closing brace; the loop's own step then passes it.
            i = field_end(line, i);
            continue;
        }
        if (kMarkdownSpecial.find(line[i]) != std::string_view::npos) escaped += '\\';
        escaped += line[i];
    }
    return escaped;
}

// A message's text as a quotation in bold, each of its lines a line of the quotation.
std::string quoted_message(const std::string& text) {
    std::string quoted;
    for (const std::string& line : lines_of(text)) {
        if (trimmed(line).empty()) continue;
        // A backslash before the newline is Markdown's hard line break; without it the quoted
        // lines would flow together into one.
        if (!quoted.empty()) quoted += "\\\n";
        // Trimming comes first because asterisks next to a space do not open or close bold text.
        quoted += "> **" + escaped_line(trimmed(line)) + "**";
    }
    return quoted;
}

// The result points into `messages`, so it holds only while that vector lives unchanged.
const MessageText* message_keyed(const std::vector<MessageText>& messages, const std::string& key) {
    const auto found = std::find_if(messages.begin(), messages.end(),
                                    [&](const MessageText& m) { return key == m.key; });
    return found == messages.end() ? nullptr : &*found;
}

std::string index_markdown(const std::string& folder) {
    std::string index = "# Справка Сорнелы\n\nВыберите вкладку, о которой хотите прочитать:\n\n";
    for (const HelpPage& page : help_pages()) {
        const std::optional<std::string> source = help_source_text(page.name, folder);
        // A page whose source cannot be read is left out, so one absent file does not spoil the
        // index.
        if (!source) continue;
        index += "- [" + HelpSource(*source).title() + "](" + page.name + ")\n";
    }
    return index;
}

}  // namespace

// Each page name is also the name of its source file and the link in the index, and each command
// is looked up in the registry by this exact text, so the spellings must stay as they are there.
// The vector is built once and lives until the program ends, which lets pointers to its pages be
// handed out.
const std::vector<HelpPage>& help_pages() {
    static const std::vector<HelpPage> pages{
        {"prepare_list", {"prepare_list"}},
        {"split_table", {"split_table"}},
        {"generate_docs_from_template", {"generate_docs_from_template"}},
        {"processing_create_batch_documents", {"processing_create_batch_documents"}},
        {"preview_document", {"preview_document"}},
        {"proccessing_date", {"proccessing_date"}},
        {"table_stat", {"counting_by_category", "counting_quantitative_stat"}},
        {"merging_two_tables", {"merging_two_tables"}},
        {"extract_data_from_hard_xlsx", {"extract_data_from_hard_xlsx"}},
        {"counting_table_report", {"counting_table_report"}},
        {"union_tables", {"union_tables"}},
        {"declension_fio_by_case", {"declension_fio_by_case"}},
        {"find_diffrence", {"find_diffrence"}},
        {"generate_svod_for_columns", {"generate_svod_for_columns"}},
        {kCommonHelpPage, {}},
    };
    return pages;
}

// The common page lists no commands and so is never the answer.
const HelpPage* help_page_of_command(const std::string& command) {
    for (const HelpPage& page : help_pages())
        for (const char* explained : page.commands)
            if (command == explained) return &page;
    return nullptr;
}

// A page without commands stands for the common messages. Where two commands of a page share a
// key, as the two of "table_stat" may, the first command's text wins. Each command listed has to
// be one that operation_named finds.
std::vector<MessageText> messages_of_page(const HelpPage& page) {
    if (page.commands.empty()) return common_messages();
    std::vector<MessageText> messages;
    for (const char* command : page.commands)
        for (const MessageText& message : operation_named(command)->messages())
            if (!message_keyed(messages, message.key)) messages.push_back(message);
    return messages;
}

// Lines outside both kinds of section are passed over here but stay in markdown_, which title and
// rendered read again.
HelpSource::HelpSource(std::string markdown) : markdown_(std::move(markdown)) {
    const std::vector<std::string> lines = lines_of(markdown_);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::map<std::string, std::string>* sections = nullptr;
        std::string key;
        if (starts_with(lines[i], kArgumentMarker)) {
            sections = &arguments_;
            key = key_after(lines[i], kArgumentMarker);
        } else if (starts_with(lines[i], kMessageMarker)) {
            sections = &advice_;
            key = key_after(lines[i], kMessageMarker);
        }
        if (!sections) continue;
        // The section's lines are consumed by moving i itself, which stops on the last of them, so
        // the outer loop goes on with the marker or heading that ended it. A key opened twice
        // keeps its later text.
        std::string text;
        while (i + 1 < lines.size() && !ends_section(lines[i + 1])) text += lines[++i] + '\n';
        (*sections)[key] = trimmed(text);
    }
}

// The space in the prefix matters: "## " headings do not match. A source without a top heading
// gives an empty title.
std::string HelpSource::title() const {
    for (const std::string& line : lines_of(markdown_))
        if (starts_with(line, "# ")) return trimmed(line.substr(2));
    return {};
}

// Only the marker lines are replaced or dropped; the text below them stays on the page. A message
// key not among `messages` loses its line, yet its advice is still shown.
std::string HelpSource::rendered(const std::vector<MessageText>& messages) const {
    std::string page;
    for (const std::string& line : lines_of(markdown_)) {
        if (starts_with(line, kArgumentMarker)) continue;
        if (starts_with(line, kMessageMarker)) {
            if (const MessageText* message =
                    message_keyed(messages, key_after(line, kMessageMarker)))
                page += quoted_message(message->text) + "\n\n";
            continue;
        }
        page += line + '\n';
    }
    return page;
}

// The path is empty when no resource folder holds the page. An empty file is still a source and
// gives an empty text, not nullopt.
std::optional<std::string> help_source_text(const std::string& page, const std::string& folder) {
    const QString name = QString::fromStdString(page) + QStringLiteral(".md");
    const QString path = folder.empty() ? find_resource(QStringLiteral("help/") + name)
                                        : QDir(QString::fromStdString(folder)).filePath(name);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll().toStdString();
}

std::optional<std::string> help_page_markdown(const std::string& page, const std::string& folder) {
    // The index has no entry in help_pages, so it must be answered before the search. Any other
    // name outside the table gives nothing, and no file is looked for.
    if (page == kHelpIndexPage) return index_markdown(folder);
    const auto explained = std::find_if(help_pages().begin(), help_pages().end(),
                                        [&](const HelpPage& p) { return page == p.name; });
    if (explained == help_pages().end()) return std::nullopt;
    const std::optional<std::string> source = help_source_text(page, folder);
    if (!source) return std::nullopt;
    return HelpSource(*source).rendered(messages_of_page(*explained));
}

}  // namespace sornela
