#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "sornela_version.h"

class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace sornela::app {

class EntryMenu;
class MessagePresenter;
class OperationRunner;
class TabRows;

inline constexpr const char* kWindowTitle =
    "Сорнела Обработка таблиц и создание документов ver " SORNELA_VERSION;

//! The caption of the button that stops a running operation.
inline constexpr const char* kCancelCaption = "Отменить";
//! Closing the window while an operation runs: the question and its two answers.
inline constexpr const char* kCloseWhileRunning =
    "Операция еще выполняется.\nОтменить ее и закрыть программу?";
inline constexpr const char* kCancelAndCloseCaption = "Отменить и закрыть";
inline constexpr const char* kGoOnCaption = "Продолжить";
//! How long the window waits, once the run's box has closed the question, before showing the box.
inline constexpr int kPauseBeforeBox = 700;  // ms

//! The main window: the tabs in rows at the top, the notebook below them, each tab scrolling on
//! its own; the status bar shows the running operation with its progress and a cancel button.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    //! Boxes go to `presenter`, or to modal dialogs when none is given.
    explicit MainWindow(MessagePresenter* presenter = nullptr);
    ~MainWindow() override;

    QTabWidget* notebook() const { return notebook_; }
    TabRows* tab_rows() const { return tab_rows_; }
    QPushButton* cancel_button() const { return cancel_; }
    //! What the status bar says: the running operation, or nothing.
    QString status_text() const;
    OperationRunner& runner() const { return *runner_; }
    EntryMenu& entry_menu() const { return *entry_menu_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_tabs();
    void build_status_bar();
    void set_actions_enabled(bool enabled);
    //! True when the user chose to cancel the running operation and close the window.
    bool ask_to_cancel_and_close();
    //! The run indicator (what runs, its progress, its cancel button) shows while the operation
    //! works, and not while one of its boxes waits for the user.
    void show_run_indicator(bool shown);
    //! Waits a moment, the window going on meanwhile, so that the box that ends a run does not
    //! appear under a click aimed at the question it replaces.
    void pause_before_box();
    //! The caption of the tab a widget stands in, on one line; empty when it stands in none.
    QString tab_caption_of(QWidget* widget) const;

    std::unique_ptr<MessagePresenter> own_presenter_;
    MessagePresenter* presenter_;
    OperationRunner* runner_;
    EntryMenu* entry_menu_;
    QTabWidget* notebook_;
    TabRows* tab_rows_ = nullptr;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QString running_caption_;
    //! The question asked on closing during a run, while it is shown.
    QMessageBox* close_question_ = nullptr;
    bool close_when_finished_ = false;
    //! The action button that had the focus when the run started.
    QPointer<QWidget> focus_before_run_;
};

}  // namespace sornela::app
