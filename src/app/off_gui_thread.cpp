#include "app/off_gui_thread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace sornela::app {

void run_off_gui_thread(QObject* context, std::function<QVariant()> work,
                        std::function<void(const QVariant&)> done) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)] {
        QVariant result = work();
        // The application object outlives the tab: the result is delivered only if the tab is.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result] {
                if (guard) done(result);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace sornela::app
