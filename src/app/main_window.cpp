#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/about_tab.h"
#include "app/batch_tab.h"
#include "app/dates_tab.h"
#include "app/declension_tab.h"
#include "app/diff_tab.h"
#include "app/documents_tab.h"
#include "app/entry_menu.h"
#include "app/extract_tab.h"
#include "app/join_tab.h"
#include "app/list_tab.h"
#include "app/operation_runner.h"
#include "app/report_tab.h"
#include "app/split_tab.h"
#include "app/stat_tab.h"
#include "app/svod_tab.h"
#include "app/tab_layout.h"
#include "app/union_tab.h"
#include "tables/report.h"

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
      progress_(new QProgressBar) {
    setWindowTitle(QString::fromUtf8(kWindowTitle));
    qApp->installEventFilter(entry_menu_);

    auto* scroll = new QScrollArea;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidgetResizable(true);
    scroll->setWidget(notebook_);
    setCentralWidget(scroll);
    build_tabs();

    progress_->setVisible(false);
    progress_->setMaximumWidth(320);
    statusBar()->addPermanentWidget(progress_);
    connect(runner_, &OperationRunner::started, this, [this] {
        set_actions_enabled(false);
        progress_->setRange(0, 0);  // busy until the operation tells its total
        progress_->setVisible(true);
        statusBar()->showMessage(QStringLiteral("Выполняется…"));
    });
    connect(runner_, &OperationRunner::progressed, this, [this](qint64 done, qint64 total) {
        progress_->setRange(0, static_cast<int>(std::min<qint64>(total, INT_MAX)));
        progress_->setValue(static_cast<int>(std::min(done, total)));
    });
    connect(runner_, &OperationRunner::finished, this, [this] {
        set_actions_enabled(true);
        progress_->setVisible(false);
        statusBar()->clearMessage();
    });
}

MainWindow::~MainWindow() { qApp->removeEventFilter(entry_menu_); }

void MainWindow::build_tabs() {
    for (const TabEntry& tab : kTabs)
        notebook_->addTab(tab.make(*runner_), QString::fromUtf8(tab.caption));
    notebook_->addTab(new AboutTab, QStringLiteral("О ПРОГРАММЕ"));
}

void MainWindow::set_actions_enabled(bool enabled) {
    for (QPushButton* button : notebook_->findChildren<QPushButton*>(QStringLiteral("action")))
        button->setEnabled(enabled);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!runner_->running()) {
        event->accept();
        return;
    }
    // The operation's files would be left half made: wait for it.
    presenter_->present(BoxKind::Information, QString::fromUtf8(kMessageTitle),
                        QStringLiteral("Дождитесь завершения операции, затем закройте программу."));
    event->ignore();
}

}  // namespace sornela::app
