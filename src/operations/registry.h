#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "run/operation.h"
#include "run/report.h"

namespace sornela {

//! An argument as the command line's help names it.
struct ArgumentName {
    std::string shown;  //!< "FILE", "PDF(Yes|No)", "VARIANT(0|1)", "[PARAMS]"
    ArgumentKind kind;
    bool optional;
    std::string name;  //!< "FILE", "PDF", "VARIANT", "PARAMS": what the help's sections name
};

//! An operation of the registry, whatever its request: what the command line needs of it.
class RegisteredOperation {
  public:
    template <class Request>
    explicit RegisteredOperation(const Operation<Request>& operation)
        : command_(operation.command),
          note_(operation.note),
          source_file_(operation.logged_as.file),
          messages_(operation.messages) {
        for (const Argument<Request>& argument : operation.arguments)
            arguments_.push_back(
                {argument.shown(), argument.kind, argument.optional, argument.name});
        run_ = [&operation](Reporter& reporter, const std::vector<std::string>& texts) {
            Request request{};
            for (std::size_t i = 0; i < texts.size(); ++i)
                if (!operation.arguments[i].fill(request, texts[i])) return false;
            run_operation(reporter, operation, request);
            return true;
        };
    }

    const std::string& command() const { return command_; }
    const std::string& note() const { return note_; }
    const std::vector<ArgumentName>& arguments() const { return arguments_; }
    //! The source file that defines the operation, as the compiler named it.
    const std::string& source_file() const { return source_file_; }
    //! Every message the operation can show, besides the common ones.
    const std::vector<MessageText>& messages() const { return messages_; }
    //! The number of arguments that must be given.
    std::size_t required_arguments() const;
    //! Runs the operation with the arguments' texts in the tab's order (as many as it takes);
    //! false, and nothing run, when one is none the tab could pass ("Yes"/"No", a radio number).
    bool run(Reporter& reporter, const std::vector<std::string>& texts) const {
        return run_(reporter, texts);
    }

  private:
    std::string command_;
    std::string note_;
    std::string source_file_;
    std::vector<ArgumentName> arguments_;
    std::vector<MessageText> messages_;
    std::function<bool(Reporter&, const std::vector<std::string>&)> run_;
};

//! Every operation, in the order of the window's tabs.
const std::vector<RegisteredOperation>& registered_operations();
//! The operation of a command; nothing for a command no operation has.
const RegisteredOperation* operation_named(const std::string& command);

}  // namespace sornela
