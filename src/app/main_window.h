#pragma once

#include <QMainWindow>
#include <memory>

class QProgressBar;
class QTabWidget;

namespace sornela::app {

class EntryMenu;
class MessagePresenter;
class OperationRunner;

inline constexpr const char* kWindowTitle =
    "Сорнела Обработка таблиц и создание документов ver 1.62";

//! The main window: the notebook of fourteen tabs in a vertically scrolling area.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    //! Boxes go to `presenter`, or to modal dialogs when none is given.
    explicit MainWindow(MessagePresenter* presenter = nullptr);
    ~MainWindow() override;

    QTabWidget* notebook() const { return notebook_; }
    OperationRunner& runner() const { return *runner_; }
    EntryMenu& entry_menu() const { return *entry_menu_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_tabs();
    //! The operation page at a notebook position.
    void set_actions_enabled(bool enabled);

    std::unique_ptr<MessagePresenter> own_presenter_;
    MessagePresenter* presenter_;
    OperationRunner* runner_;
    EntryMenu* entry_menu_;
    QTabWidget* notebook_;
    QProgressBar* progress_;
};

}  // namespace sornela::app
