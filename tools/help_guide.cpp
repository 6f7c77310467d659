// Writes the user's guide as it reads in the window, one Markdown file a page with the messages'
// current texts in place, into a folder: the guide the Debian package installs as documentation.
//
//     sornela_help_guide SOURCE_FOLDER TARGET_FOLDER
#include <QDir>
#include <QFile>
#include <QString>
#include <iostream>
#include <string>

#include "operations/help.h"

namespace {

// The contents page links the pages as files of the folder ("split_table.md").
std::string linking_files(std::string index) {
    for (const sornela::HelpPage& page : sornela::help_pages()) {
        const std::string link = "](" + std::string(page.name) + ")";
        const std::size_t at = index.find(link);
        if (at != std::string::npos)
            index.replace(at, link.size(), "](" + std::string(page.name) + ".md)");
    }
    return index;
}

bool write(const QString& path, const std::string& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "sornela_help_guide SOURCE_FOLDER TARGET_FOLDER\n";
        return 2;
    }
    const std::string source = argv[1];
    const QDir target(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(target.path())) return 1;
    std::vector<std::string> names{sornela::kHelpIndexPage};
    for (const sornela::HelpPage& page : sornela::help_pages()) names.push_back(page.name);
    for (const std::string& name : names) {
        std::optional<std::string> page = sornela::help_page_markdown(name, source);
        if (!page) {
            std::cerr << "no help page " << name << " in " << source << '\n';
            return 1;
        }
        if (name == sornela::kHelpIndexPage) page = linking_files(*page);
        if (!write(target.filePath(QString::fromStdString(name) + QStringLiteral(".md")), *page))
            return 1;
    }
    return 0;
}
