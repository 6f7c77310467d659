#pragma once

#include <clocale>
#include <memory>

#include "run/installation.h"

namespace sornela {

//! The start the window and the command line share, in its order: `handle_interrupts` first, so
//! that a Ctrl+C or a request to terminate while the program starts is met by it; the program's
//! names (they place the remembered settings and, where the working folder cannot be written,
//! the log); the application object; then the C locale for numbers, which files write with a
//! decimal point (the application object sets the user's own).
template <class Application>
std::unique_ptr<Application> start_program(int& argc, char** argv, void (*handle_interrupts)()) {
    handle_interrupts();
    name_application();
    auto application = std::make_unique<Application>(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return application;
}

}  // namespace sornela
