#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QIcon>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/about_tab.h"
#include "app/batch_tab.h"
#include "app/dates_tab.h"
#include "app/declension_tab.h"
#include "app/diff_tab.h"
#include "app/documents_tab.h"
#include "app/entry_menu.h"
#include "app/extract_tab.h"
#include "app/help_window.h"
#include "app/join_tab.h"
#include "app/list_tab.h"
#include "app/operation_runner.h"
#include "app/report_tab.h"
#include "app/resources.h"
#include "app/split_tab.h"
#include "app/stat_tab.h"
#include "app/svod_tab.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "app/tab_rows.h"
#include "app/union_tab.h"
#include "run/report.h"

namespace sornela::app {

namespace {

// A tab of the notebook: its caption and how its page is made.
struct TabEntry {
    const char* caption;
    QWidget* (*make)(OperationRunner& runner);
};

template <class Tab>
QWidget* make_tab(OperationRunner& runner) {
    return new Tab(runner);
}

// The operation tabs in notebook order.
const TabEntry kTabs[] = {
    {"Обработка\nсписка", make_tab<ListTab>},
    {"Разделение\n таблицы", make_tab<SplitTab>},
    {"Создание\nдокументов", make_tab<DocumentsTab>},
    {"Пакетное создание\nдокументов", make_tab<BatchTab>},
    {"Обработка\nдат рождения", make_tab<DatesTab>},
    {"Подсчет\nданных", make_tab<StatTab>},
    {"Слияние\n2 таблиц", make_tab<JoinTab>},
    {"Извлечение\nданных", make_tab<ExtractTab>},
    {"Обработка\nотчетов", make_tab<ReportTab>},
    {"Слияние\nфайлов", make_tab<UnionTab>},
    {"Склонение ФИО\nпо падежам", make_tab<DeclensionTab>},
    {"Разница\n2 таблиц", make_tab<DiffTab>},
    {"Сводные\nтаблицы", make_tab<SvodTab>},
};

}  // namespace

MainWindow::MainWindow(MessagePresenter* presenter)
    : own_presenter_(presenter ? nullptr : std::make_unique<DialogPresenter>(this)),
      presenter_(presenter ? presenter : own_presenter_.get()),
      runner_(new OperationRunner(*presenter_, this)),
      entry_menu_(new EntryMenu(this)),
      notebook_(new QTabWidget),
      progress_(new QProgressBar),
      cancel_(new QPushButton(QString::fromUtf8(kCancelCaption))) {
    setWindowTitle(QString::fromUtf8(kWindowTitle));
    // The full paths beside the steps are tool tips: they show even while another window is
    // active.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowIcon(QIcon(logo()));
    qApp->installEventFilter(entry_menu_);

    build_tabs();
    // The tabs stand in rows above the notebook, which only shows the pages.
    notebook_->tabBar()->hide();
    tab_rows_ = new TabRows(notebook_);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tab_rows_);
    layout->addWidget(notebook_, 1);
    setCentralWidget(central);
    build_status_bar();
    // F1 opens the guide on the page of the tab in front.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this,
            [this] { open_help(this, help_page_of(notebook_->currentWidget())); });
}

MainWindow::~MainWindow() { qApp->removeEventFilter(entry_menu_); }

void MainWindow::build_tabs() {
    for (const TabEntry& tab : kTabs)
        notebook_->addTab(tab.make(*runner_), QString::fromUtf8(tab.caption));
    notebook_->addTab(new AboutTab, QStringLiteral("О ПРОГРАММЕ"));
}

void MainWindow::build_status_bar() {
    progress_->setVisible(false);
    progress_->setMaximumWidth(320);
    cancel_->setVisible(false);
    statusBar()->addPermanentWidget(progress_);
    statusBar()->addPermanentWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        runner_->cancel();
        cancel_->setEnabled(false);
    });
    connect(runner_, &OperationRunner::started, this, [this](QWidget* requester) {
        set_actions_enabled(false);
        running_caption_ = tab_caption_of(requester);
        progress_->setRange(0, 0);  // busy until the operation tells its total
        cancel_->setEnabled(true);
        show_run_indicator(true);
    });
    connect(runner_, &OperationRunner::progressed, this, [this](qint64 done, qint64 total) {
        progress_->setRange(0, static_cast<int>(std::min<qint64>(total, INT_MAX)));
        progress_->setValue(static_cast<int>(std::min(done, total)));
    });
    connect(runner_, &OperationRunner::box_opened, this, [this] {
        show_run_indicator(false);
        // What the operation says answers the question about closing: it is asked again if need
        // be. The box would come up where the question was, under a click meant for the question.
        if (close_question_) {
            close_question_->reject();
            pause_before_box();
        }
    });
    connect(runner_, &OperationRunner::box_closed, this,
            [this] { show_run_indicator(runner_->running()); });
    connect(runner_, &OperationRunner::finished, this, [this] {
        set_actions_enabled(true);
        show_run_indicator(false);
        if (close_question_) close_question_->reject();
        if (close_when_finished_) {
            close_when_finished_ = false;
            close();
        }
    });
}

void MainWindow::pause_before_box() {
    QEventLoop pause;
    QTimer::singleShot(kPauseBeforeBox, &pause, &QEventLoop::quit);
    pause.exec();
}

void MainWindow::show_run_indicator(bool shown) {
    progress_->setVisible(shown);
    cancel_->setVisible(shown);
    if (!shown) {
        statusBar()->clearMessage();
        return;
    }
    statusBar()->showMessage(running_caption_.isEmpty()
                                 ? QStringLiteral("Выполняется…")
                                 : QStringLiteral("Выполняется: ") + running_caption_);
}

QString MainWindow::status_text() const { return statusBar()->currentMessage(); }

QString MainWindow::tab_caption_of(QWidget* widget) const {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        const int index = notebook_->indexOf(w);
        if (index >= 0) return notebook_->tabText(index).simplified();
    }
    return {};
}

void MainWindow::set_actions_enabled(bool enabled) {
    QWidget* page = notebook_->currentWidget();
    QWidget* focused = QApplication::focusWidget();
    // A disabled button would hand the focus on to the next widget of the window, the tabs' row:
    // the current tab keeps it, and its button gets it back after the run.
    if (!enabled && page && focused && page->isAncestorOf(focused) &&
        focused->objectName() == QStringLiteral("action")) {
        focus_before_run_ = focused;
        page->setFocus(Qt::OtherFocusReason);
    }
    for (QPushButton* button : notebook_->findChildren<QPushButton*>(QStringLiteral("action")))
        button->setEnabled(enabled);
    if (enabled && focus_before_run_ && QApplication::focusWidget() == page)
        focus_before_run_->setFocus(Qt::OtherFocusReason);
    if (enabled) focus_before_run_ = nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!runner_->running()) {
        // The text viewers of the About tab close with the window.
        for (QWidget* viewer : findChildren<QWidget*>())
            if (viewer->isWindow()) viewer->close();
        event->accept();
        return;
    }
    // The operation's files would be left half made: it stops at its next safe point first, and
    // the window closes once it has ended.
    event->ignore();
    if (close_when_finished_ || close_question_ || !ask_to_cancel_and_close()) return;
    if (!runner_->running()) {  // it ended as the user answered
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    close_when_finished_ = true;
    runner_->cancel();
    cancel_->setEnabled(false);
}

bool MainWindow::ask_to_cancel_and_close() {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kMessageTitle),
                    QString::fromUtf8(kCloseWhileRunning), QMessageBox::NoButton, this);
    QPushButton* cancel_and_close =
        box.addButton(QString::fromUtf8(kCancelAndCloseCaption), QMessageBox::AcceptRole);
    QPushButton* go_on = box.addButton(QString::fromUtf8(kGoOnCaption), QMessageBox::RejectRole);
    box.setDefaultButton(go_on);
    box.setEscapeButton(go_on);
    close_question_ = &box;
    box.exec();
    close_question_ = nullptr;
    return box.clickedButton() == cancel_and_close;
}

}  // namespace sornela::app
