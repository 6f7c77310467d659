#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run/operation_kit.h"

namespace sornela {

//! A page of the user's guide: the Markdown source "help/<name>.md" among the program's
//! resources, explaining the commands of one tab.
struct HelpPage {
    const char* name;
    std::vector<const char*> commands;
};

//! The guide's contents page, made from the titles of the pages.
inline constexpr const char* kHelpIndexPage = "index";
//! The page of the messages every tab can show.
inline constexpr const char* kCommonHelpPage = "common";

//! The pages of the tabs in the order of the window's tabs (the statistics tab's page explains
//! both of its commands; the document preview's follows the two document tabs), then the page
//! of the common messages.
const std::vector<HelpPage>& help_pages();
//! The page explaining a command; nothing for a command no page explains.
const HelpPage* help_page_of_command(const std::string& command);
//! The messages a page explains: its commands' own (each key once), or the common ones.
std::vector<MessageText> messages_of_page(const HelpPage& page);

//! A help source as its author writes it: Markdown in which a line "@argument NAME" opens the
//! explanation of a command-line argument (of the tab step that gives it) and "@message KEY" the
//! advice on the message whose constant is KEY; either runs to the next such line or heading.
class HelpSource {
  public:
    explicit HelpSource(std::string markdown);

    //! The text of the first heading.
    std::string title() const;
    //! The explanation of each argument, by its name.
    const std::map<std::string, std::string>& arguments() const { return arguments_; }
    //! The advice on each message, by its constant's name.
    const std::map<std::string, std::string>& advice() const { return advice_; }
    //! The page for reading: each "@message" line becomes the message's current text, quoted
    //! (a "{field}" of it shown as "…"), followed by the advice; "@argument" lines are dropped.
    std::string rendered(const std::vector<MessageText>& messages) const;

  private:
    std::string markdown_;
    std::map<std::string, std::string> arguments_;
    std::map<std::string, std::string> advice_;
};

//! The source of a page: from `folder`, or, with none given, from "help" among the program's
//! resource folders; nothing when it cannot be read.
std::optional<std::string> help_source_text(const std::string& page,
                                            const std::string& folder = {});
//! A page ready for reading (the index made from the pages' titles); nothing when its source is
//! missing.
std::optional<std::string> help_page_markdown(const std::string& page,
                                              const std::string& folder = {});

}  // namespace sornela
