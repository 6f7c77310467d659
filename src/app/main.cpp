#include <QApplication>
#include <QScreen>
#include <clocale>

#include "app/main_window.h"
#include "app/resources.h"
#include "app/window_size.h"
#include "files/atomic_file.h"
#include "files/error_log.h"
#include "run/installation.h"

int main(int argc, char** argv) {
    // Before anything else, so that a Ctrl+C or a request to terminate at any moment, the start
    // included, removes the temporary files before the process ends.
    sornela::remove_temporary_files_on_interrupt();
    // The names come first: they place the remembered folders and, where the working folder
    // cannot be written (a start from the menu), the log.
    sornela::name_application();
    sornela::start_error_log();
    QApplication application(argc, argv);
    sornela::app::load_qt_translation();
    std::setlocale(LC_NUMERIC, "C");  // numbers in files are written with a decimal point

    sornela::app::MainWindow window;
    QApplication::setWindowIcon(window.windowIcon());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const auto geometry = sornela::app::window_geometry(screen.width(), screen.height());
    window.resize(geometry.width, geometry.height);
    window.move(screen.x() + geometry.x, screen.y() + geometry.y);
    if (sornela::app::opens_maximised(screen.width(), screen.height()))
        window.showMaximized();
    else
        window.show();
    return QApplication::exec();
}
