#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "run/operation.h"
#include "run/report.h"

class QWidget;

namespace sornela::app {

enum class BoxKind { Error, Information, Warning };

//! Shows message boxes; the window's presenter shows modal dialogs, tests record them.
class MessagePresenter {
  public:
    virtual ~MessagePresenter() = default;
    virtual void present(BoxKind kind, const QString& title, const QString& text) = 0;
    //! The box that ends a successful run, offering to open the folder of its results.
    virtual void present_success(const QString& title, const QString& text, const QString& folder) {
        (void)folder;
        present(BoxKind::Information, title, text);
    }
};

//! Opens a folder in the system's file manager; false when the system could not.
using FolderOpener = std::function<bool(const QString& folder)>;
bool open_in_file_manager(const QString& folder);

//! The caption of the success box's button that opens the output folder.
inline constexpr const char* kOpenFolderCaption = "Открыть папку";
//! The box shown when the system cannot open the folder: its path, to copy.
inline constexpr const char* kFolderNotOpened =
    "Не удалось открыть папку в файловом менеджере.\nПуть к папке:\n{folder}";
//! The caption of that box's button that copies the path.
inline constexpr const char* kCopyPathCaption = "Скопировать путь";

class DialogPresenter : public MessagePresenter {
  public:
    explicit DialogPresenter(QWidget* parent, FolderOpener opener = open_in_file_manager)
        : parent_(parent), opener_(std::move(opener)) {}
    void present(BoxKind kind, const QString& title, const QString& text) override;
    void present_success(const QString& title, const QString& text, const QString& folder) override;

  private:
    //! The folder's path in a box whose text can be selected, with a button that copies it.
    void show_folder_path(const QString& title, const QString& folder);

    QWidget* parent_;
    FolderOpener opener_;
};

//! Runs one operation at a time off the GUI thread. Its message boxes are shown on the GUI
//! thread, one after another; the operation waits for each to be closed.
class OperationRunner : public QObject {
    Q_OBJECT
  public:
    explicit OperationRunner(MessagePresenter& presenter, QObject* parent = nullptr);
    bool running() const { return running_; }
    //! False (and nothing started) while another operation runs. `requester` is the tab that
    //! asked for the run (the window names it while the run goes on).
    //! Runs an operation as its tab's action button does (run_operation: the checks of the
    //! handler, then the run in the operation's one guard).
    template <class Request>
    bool run(QWidget* requester, const Operation<Request>& operation, Request request) {
        return start(requester, [&operation, request = std::move(request)](Reporter& reporter) {
            run_operation(reporter, operation, request);
        });
    }
    //! Runs work that is no operation of its own (a tab's check before a dialog), guarded with
    //! the general unexpected-failure text.
    bool run(QWidget* requester, std::function<void(Reporter&)> work);
    bool run(std::function<void(Reporter&)> work) { return run(nullptr, std::move(work)); }
    //! True once the user asked the running operation to stop; read from the worker thread.
    bool cancel_requested() const { return cancel_requested_.load(); }

  public slots:
    //! Asks the running operation to stop at its next safe point.
    void cancel();

  signals:
    void started(QWidget* requester);
    void progressed(qint64 done, qint64 total);
    //! A message box of the operation is shown, and the operation waits for the user.
    void box_opened();
    void box_closed();
    void finished();

  private:
    //! Starts `guarded`, which meets every failure itself, on the worker thread.
    bool start(QWidget* requester, std::function<void(Reporter&)> guarded);

    MessagePresenter& presenter_;
    bool running_ = false;
    std::atomic<bool> cancel_requested_{false};
};

}  // namespace sornela::app
