#pragma once

#include <QObject>
#include <QVariant>
#include <functional>

namespace sornela::app {

//! Runs `work` off the GUI thread and then `done` on it with the result, unless `context` is gone
//! by then.
void run_off_gui_thread(QObject* context, std::function<QVariant()> work,
                        std::function<void(const QVariant&)> done);

}  // namespace sornela::app
