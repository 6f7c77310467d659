#include "app/operation_runner.h"

#include <QMessageBox>
#include <QThread>

#include "tables/operation_guard.h"

namespace sornela::app {

namespace {

// Lives on the worker thread; every box is shown on the GUI thread before the operation goes on.
class GuiReporter : public Reporter {
  public:
    GuiReporter(OperationRunner& runner, MessagePresenter& presenter)
        : runner_(runner), presenter_(presenter) {}

    void error(const std::string& title, const std::string& text) override {
        show(BoxKind::Error, title, text);
    }
    void info(const std::string& title, const std::string& text) override {
        show(BoxKind::Information, title, text);
    }
    void warning(const std::string& title, const std::string& text) override {
        show(BoxKind::Warning, title, text);
    }
    void progress(std::size_t done, std::size_t total) override {
        QMetaObject::invokeMethod(
            &runner_,
            [this, done, total] {
                emit runner_.progressed(static_cast<qint64>(done), static_cast<qint64>(total));
            },
            Qt::QueuedConnection);
    }

  private:
    void show(BoxKind kind, const std::string& title, const std::string& text) {
        const QString t = QString::fromStdString(title), m = QString::fromStdString(text);
        QMetaObject::invokeMethod(
            &runner_, [&] { presenter_.present(kind, t, m); }, Qt::BlockingQueuedConnection);
    }

    OperationRunner& runner_;
    MessagePresenter& presenter_;
};

}  // namespace

void DialogPresenter::present(BoxKind kind, const QString& title, const QString& text) {
    switch (kind) {
        case BoxKind::Error:
            QMessageBox::critical(parent_, title, text);
            break;
        case BoxKind::Information:
            QMessageBox::information(parent_, title, text);
            break;
        case BoxKind::Warning:
            QMessageBox::warning(parent_, title, text);
            break;
    }
}

OperationRunner::OperationRunner(MessagePresenter& presenter, QObject* parent)
    : QObject(parent), presenter_(presenter) {}

bool OperationRunner::run(std::function<void(Reporter&)> operation) {
    if (running_) return false;
    running_ = true;
    emit started();
    QThread* worker = QThread::create([this, operation = std::move(operation)] {
        GuiReporter reporter(*this, presenter_);
        guard_operation(reporter, [&] { operation(reporter); });
    });
    connect(worker, &QThread::finished, this, [this, worker] {
        worker->deleteLater();
        running_ = false;
        emit finished();
    });
    worker->start();
    return true;
}

}  // namespace sornela::app
