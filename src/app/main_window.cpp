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
#include "app/documents_tab.h"
#include "app/entry_menu.h"
#include "app/join_tab.h"
#include "app/list_tab.h"
#include "app/operation_runner.h"
#include "app/split_tab.h"
#include "app/tab_layout.h"
#include "tables/report.h"

namespace sornela::app {

namespace {

struct TabEntry {
    const char* caption;
    const char* description;
};

// Tabs in notebook order; a tab without a description here is an operation page of its own.
const TabEntry kTabs[] = {
    {"Обработка\nсписка", nullptr},
    {"Разделение\n таблицы", nullptr},
    {"Создание\nдокументов", nullptr},
    {"Пакетное создание\nдокументов", nullptr},
    {"Обработка\nдат рождения",
     "Подсчет по категориям,выделение месяца,года\nподсчет текущего возраста,\nподсчет "
     "совершеннолетний/несовершеннолетний\nПРИМЕЧАНИЯ\nДанные обрабатываются С ПЕРВОГО ЛИСТА В ФАЙЛЕ "
     "!!!\nЗаголовок таблицы должен занимать только первую строку!\nДля корректной работы программы уберите "
     "из таблицы\nобъединенные ячейки"},
    {"Подсчет\nданных",
     "Подсчет по всем колонкам таблицы базовых статистик и категорий\nПРИМЕЧАНИЯ\nДанные обрабатываются "
     "только с первого листа файла Excel!!!\nЗаголовок таблицы должен занимать только первую строку!\nДля "
     "корректной работы программы уберите из таблицы\n объединенные ячейки"},
    {"Слияние\n2 таблиц", nullptr},
    {"Извлечение\nданных", "Извлечение данных из файлов Excel с сложной структурой"},
    {"Обработка\nотчетов",
     "Обработка табличных отчетов\nПодсчет данных в табличных отчетах путем сложения значений ячеек"},
    {"Слияние\nфайлов",
     "Слияние файлов Excel с одинаковой структурой\nПРИМЕЧАНИЕ\nДля корректной работы программы уберите из "
     "таблицы\n объединенные ячейки"},
    {"Склонение ФИО\nпо падежам",
     "Склонение выбранной колонки с ФИО по падежам\nСоздание инициалов и инициалов склоненных по "
     "падежам\nПРИМЕЧАНИЯ\nДанные обрабатываются только с первого листа файла Excel!!!\nЗаголовок таблицы "
     "должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\n "
     "объединенные ячейки"},
    {"Разница\n2 таблиц",
     "Поиск отличий в двух таблицах\nВАЖНО Количество строк и колонок в таблицах должно совпадать\nВАЖНО "
     "Названия колонок в таблицах должны совпадать\nПРИМЕЧАНИЯ\nЗаголовок таблицы должен занимать только "
     "первую строку!\nДля корректной работы программы уберите из таблицы\n объединенные ячейки"},
    {"Сводные\nтаблицы",
     "Создание сводных таблиц: Сумма,Среднее,Медиана,Минимум\nМаксимум,Количество,Количество "
     "уникальных,Самое частое\nКоличество самых частых, Количество дубликатов\nПРИМЕЧАНИЯ\nЗаголовок "
     "таблицы должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\n "
     "объединенные ячейки"},
};

QWidget* description_only_page(const char* description) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(description_frame(QString::fromUtf8(description)), 0, Qt::AlignHCenter);
    return page;
}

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
    for (std::size_t i = 0; i < std::size(kTabs); ++i) {
        const TabEntry& tab = kTabs[i];
        QWidget* page = tab.description ? description_only_page(tab.description) : operation_page(i);
        notebook_->addTab(page, QString::fromUtf8(tab.caption));
    }
    notebook_->addTab(new AboutTab, QStringLiteral("О ПРОГРАММЕ"));
}

QWidget* MainWindow::operation_page(std::size_t position) {
    switch (position) {
        case 0: return new ListTab(*runner_);
        case 1: return new SplitTab(*runner_);
        case 2: return new DocumentsTab(*runner_);
        case 3: return new BatchTab(*runner_);
        case 6: return new JoinTab(*runner_);
        default: return nullptr;
    }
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
