#include <QApplication>
#include <QScreen>

#include "app/main_window.h"
#include "app/resources.h"
#include "app/window_size.h"
#include "files/atomic_file.h"
#include "files/error_log.h"
#include "run/program_start.h"

int main(int argc, char** argv) {
    // A Ctrl+C or a request to terminate at any moment, the start included, removes the
    // temporary files before the process ends.
    const auto application = sornela::start_program<QApplication>(
        argc, argv, sornela::remove_temporary_files_on_interrupt);
    sornela::start_error_log();
    sornela::app::load_qt_translation();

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
