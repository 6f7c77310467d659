#pragma once

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "run/operation_guard.h"
#include "run/operation_kit.h"
#include "run/report.h"

namespace sornela {

//! A selection slot of a tab: unset (nothing) until its button is first pressed, then the path
//! the dialog returned (empty when the dialog was cancelled).
using Slot = std::optional<std::string>;

//! What an argument of an operation is, as the tab holds it and the command line takes it.
enum class ArgumentKind {
    File,    //!< a file chosen with a dialog (a selection slot)
    Folder,  //!< a folder chosen with a dialog (a selection slot)
    Text,    //!< an entry, as typed
    Number,  //!< an entry meant to hold numbers, passed as typed: the operation converts it
    Flag,    //!< a check box: "Yes" or "No"
    Radio,   //!< a radio group: the number of the chosen button, 0 for the first
};

//! "Yes" or "No" as a check box gives it; nothing for any other text.
std::optional<bool> flag_value(const std::string& text);
//! A radio group's number as the command line gives it: one digit; nothing for any other text.
std::optional<int> radio_value(const std::string& text);
//! The choice of a radio group whose buttons stand for the values of `Choice` in their order.
template <class Choice>
Choice radio_choice(int number) {
    return static_cast<Choice>(number);
}

//! One argument of an operation: its name on the command line and the field of the request it
//! fills.
template <class Request>
struct Argument {
    std::string name;
    ArgumentKind kind;
    //! Only a last argument may be optional; the field then keeps its value when it is not given.
    bool optional = false;
    //! Puts the argument's text into the request; false when the text is none the tab could pass.
    std::function<bool(Request&, const std::string&)> fill;
    //! The number of buttons of a radio group.
    int buttons = 0;

    //! The name as the command line's help shows it: "FLAG(Yes|No)", "VARIANT(0|1)", "[PARAMS]".
    std::string shown() const;
};

//! A selection slot of the request, needed always or only when `needed` says so.
template <class Request>
struct SlotRequirement {
    Slot Request::*slot;
    bool (*needed)(const Request&) = nullptr;
};

//! The check of the tab's handler that every needed selection was made.
template <class Request>
struct SelectionCheck {
    std::vector<SlotRequirement<Request>> required;
    //! The tab's choose message.
    const char* message;
    //! Whether the refusal is written to error.log.
    bool logged = true;
};

//! An operation as the tab, the command line and the tests run it.
template <class Request>
struct Operation {
    //! The command of sornela-cli.
    const char* command;
    //! What the historical names a newcomer meets in the command and the code mean.
    const char* note;
    //! The command line's arguments in the order the tab passes them.
    std::vector<Argument<Request>> arguments;
    SelectionCheck<Request> selections;
    //! The error box of a failure the operation does not name.
    const char* unexpected;
    //! The module and function error.log names for such a failure.
    LogPlace logged_as;
    //! The run itself: its stops and cancellations are met by the guard.
    void (*run)(Reporter&, const Request&);
    //! Every message the run and its checks can show, which the help explains.
    std::vector<MessageText> messages;
    //! A check the tab's handler makes before the selections (an entry it converts, two folders
    //! that must differ); false when it refused and showed why.
    bool (*handler_check)(Reporter&, const Request&) = nullptr;
};

template <class Request>
std::vector<bool> selections_of(const SelectionCheck<Request>& check, const Request& request) {
    std::vector<bool> made;
    for (const SlotRequirement<Request>& requirement : check.required)
        made.push_back((requirement.needed && !requirement.needed(request)) ||
                       (request.*requirement.slot).has_value());
    return made;
}

//! Runs an operation as the tab's action button does: the handler's own check, the selections,
//! then the run through the one guard with the operation's own unexpected-failure text.
template <class Request>
void run_operation(Reporter& reporter, const Operation<Request>& operation,
                   const Request& request) {
    if (operation.handler_check && !operation.handler_check(reporter, request)) return;
    const SelectionCheck<Request>& check = operation.selections;
    if (!selections_made(reporter, selections_of(check, request), check.message, check.logged))
        return;
    guard_operation(
        reporter, operation.unexpected, [&] { operation.run(reporter, request); },
        operation.logged_as);
}

//! A selection slot's argument: the command line's path is a slot that was set.
template <class Request>
Argument<Request> slot_argument(std::string name, ArgumentKind kind, Slot Request::*field,
                                bool optional = false) {
    return {std::move(name), kind, optional, [field](Request& request, const std::string& text) {
                request.*field = text;
                return true;
            }};
}
template <class Request>
Argument<Request> file_argument(std::string name, Slot Request::*field, bool optional = false) {
    return slot_argument(std::move(name), ArgumentKind::File, field, optional);
}
template <class Request>
Argument<Request> folder_argument(std::string name, Slot Request::*field) {
    return slot_argument(std::move(name), ArgumentKind::Folder, field);
}
//! An entry, as typed.
template <class Request>
Argument<Request> text_argument(std::string name, std::string Request::*field,
                                ArgumentKind kind = ArgumentKind::Text) {
    return {std::move(name), kind, false, [field](Request& request, const std::string& text) {
                request.*field = text;
                return true;
            }};
}
template <class Request>
Argument<Request> flag_argument(std::string name, bool Request::*field) {
    return {std::move(name), ArgumentKind::Flag, false,
            [field](Request& request, const std::string& text) {
                const std::optional<bool> flag = flag_value(text);
                if (flag) request.*field = *flag;
                return flag.has_value();
            }};
}
//! A radio group of `buttons` buttons. A field of an enumeration takes only its buttons'
//! numbers; a whole-number field takes any radio number, as the operation reads it.
template <class Request, class Choice>
Argument<Request> radio_argument(std::string name, Choice Request::*field, int buttons) {
    return {std::move(name), ArgumentKind::Radio, false,
            [field, buttons](Request& request, const std::string& text) {
                const std::optional<int> number = radio_value(text);
                if (!number || (std::is_enum_v<Choice> && *number >= buttons)) return false;
                request.*field = radio_choice<Choice>(*number);
                return true;
            },
            buttons};
}

template <class Request>
std::string Argument<Request>::shown() const {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "(" + text.
    std::string text;
    if (optional) text.push_back('[');
    text.append(name);
    if (kind == ArgumentKind::Flag) text.append("(Yes|No)");
    if (kind == ArgumentKind::Radio) {
        for (int n = 0; n < buttons; ++n) text.append(n == 0 ? "(" : "|").append(std::to_string(n));
        text.push_back(')');
    }
    if (optional) text.push_back(']');
    return text;
}

}  // namespace sornela
