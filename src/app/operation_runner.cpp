/*
 * Runs one operation at a time on a worker thread and carries its reports back to the GUI thread.
 * The runner marks itself busy, announces the start and creates a thread whose reporter lives as
 * long as the work does. Progress is posted without waiting, while a message box holds the worker
 * until the presenter returns. Cancelling only raises an atomic flag, which the operation polls
 * through its reporter. The thread's end clears the busy mark and announces the finish.
 */
#include "app/operation_runner.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QUrl>

#include "run/operation_guard.h"

namespace sornela::app {

namespace {

// Lives on the worker thread; every box is shown on the GUI thread before the operation goes on.
class GuiReporter : public Reporter {
  public:
    GuiReporter(OperationRunner& runner, MessagePresenter& presenter)
        : runner_(runner), presenter_(presenter) {}

    void error(const std::string& title, const std::string& text) override {
        show_box(BoxKind::Error, title, text);
    }
    void info(const std::string& title, const std::string& text) override {
        show_box(BoxKind::Information, title, text);
    }
    void warning(const std::string& title, const std::string& text) override {
        show_box(BoxKind::Warning, title, text);
    }
    // Without a reported folder there is nothing to open: a plain information box.
    void success(const std::string& title, const std::string& text) override {
        const QString folder = QDir::toNativeSeparators(QString::fromStdString(output_folder()));
        if (folder.isEmpty()) return info(title, text);
        show(title, text, [this, folder](const QString& t, const QString& m) {
            presenter_.present_success(t, m, folder);
        });
    }
    void progress(std::size_t done, std::size_t total) override {
        QMetaObject::invokeMethod(
            &runner_,
            [this, done, total] {
                emit runner_.progressed(static_cast<qint64>(done), static_cast<qint64>(total));
            },
            Qt::QueuedConnection);
    }
    bool cancel_requested() const override { return runner_.cancel_requested(); }

  private:
    void show_box(BoxKind kind, const std::string& title, const std::string& text) {
        show(title, text,
             [this, kind](const QString& t, const QString& m) { presenter_.present(kind, t, m); });
    }
    void show(const std::string& title, const std::string& text,
              const std::function<void(const QString&, const QString&)>& present) {
        const QString t = QString::fromStdString(title), m = QString::fromStdString(text);
        // The worker is blocked until the lambda returns, which is why it may capture locals by
        // reference. The call must come from a thread other than the runner's: blocking on its own
        // event loop would deadlock.
        QMetaObject::invokeMethod(
            &runner_,
            [&] {
                emit runner_.box_opened();
                present(t, m);
                emit runner_.box_closed();
            },
            Qt::BlockingQueuedConnection);
    }

    OperationRunner& runner_;
    MessagePresenter& presenter_;
};

}  // namespace

bool open_in_file_manager(const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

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

void DialogPresenter::present_success(const QString& title, const QString& text,
                                      const QString& folder) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent_);
    QPushButton* open =
        box.addButton(QString::fromUtf8(kOpenFolderCaption), QMessageBox::ActionRole);
    // Enter closes the box without opening the folder.
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // The opener is called only after a click on its button; when it returns false, the path is
    // shown instead, so the user can still reach the results.
    if (box.clickedButton() == open && !opener_(folder)) show_folder_path(title, folder);
}

void DialogPresenter::show_folder_path(const QString& title, const QString& folder) {
    QString text = QString::fromUtf8(kFolderNotOpened);
    text.replace(QStringLiteral("{folder}"), folder);
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent_);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPushButton* copy = box.addButton(QString::fromUtf8(kCopyPathCaption), QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    if (box.clickedButton() == copy) QGuiApplication::clipboard()->setText(folder);
}

OperationRunner::OperationRunner(MessagePresenter& presenter, QObject* parent)
    : QObject(parent), presenter_(presenter) {}

bool OperationRunner::run(QWidget* requester, std::function<void(Reporter&)> work) {
    // The guard wraps the work here because start() runs its callable bare, and an exception
    // leaving a thread's function would end the program.
    return start(requester, [work = std::move(work)](Reporter& reporter) {
        guard_operation(reporter, [&] { work(reporter); });
    });
}

bool OperationRunner::start(QWidget* requester, std::function<void(Reporter&)> guarded) {
    // The flag is a plain bool, so runs must be started and cancelled from the runner's own
    // thread.
    if (running_) return false;
    running_ = true;
    // Cleared before the worker exists, so that a cancel meant for the previous run cannot stop
    // this one.
    cancel_requested_ = false;
    emit started(requester);
    QThread* worker = QThread::create([this, guarded = std::move(guarded)] {
        GuiReporter reporter(*this, presenter_);
        guarded(reporter);
    });
    // Connected before the thread starts, so a very short run cannot end unnoticed. With the
    // runner as context, the lambda runs on the runner's thread. The flag falls before finished()
    // is emitted, so a slot of that signal can start the next run at once.
    connect(worker, &QThread::finished, this, [this, worker] {
        worker->deleteLater();
        running_ = false;
        emit finished();
    });
    worker->start();
    return true;
}

void OperationRunner::cancel() {
    // A request made while nothing runs is dropped.
    if (running_) cancel_requested_ = true;
}

}  // namespace sornela::app
