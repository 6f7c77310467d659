#include "app/choice_steps.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

namespace sornela::app {

namespace {

const char* const kSettingsGroup = "dialog_folders";
// The chosen path beside a selection button takes this room when it has it, and this at least.
constexpr int kPathCharacters = 30;
constexpr int kShortestPathCharacters = 12;

ChoiceDialog& current_dialog() {
    static ChoiceDialog dialog = ask_with_file_dialog;
    return dialog;
}

QSettings user_settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

// The folder a step's dialog last chose in, kept in the user's settings between runs.
QString remembered_folder(const QString& settings_key) {
    return user_settings().value(settings_key).toString();
}

// The choices a dropped path can fill.
bool fits(Choice choice, const QFileInfo& path) {
    if (path.isDir()) return choice == Choice::Folder;
    const QString suffix = path.suffix().toLower();
    switch (choice) {
        case Choice::Workbook:
        case Choice::ParameterWorkbook:
            // An .xls goes in too: the operation tells that the format must be saved as .xlsx.
            return suffix == QStringLiteral("xlsx") || suffix == QStringLiteral("xlsm") ||
                   suffix == QStringLiteral("xls");
        case Choice::Template:
            return suffix == QStringLiteral("docx");
        case Choice::Folder:
            return false;
    }
    return false;
}

QStringList local_paths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

}  // namespace

PathSlot& PathSlot::operator=(const QString& path) {
    path_ = path;
    for (const auto& listener : listeners_) listener();
    return *this;
}

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setText(QString::fromUtf8(kNothingChosen));
}

QSize PathLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(QLatin1Char('0')) * kPathCharacters,
            QLabel::sizeHint().height()};
}

QSize PathLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QLatin1Char('0')) * kShortestPathCharacters,
            QLabel::minimumSizeHint().height()};
}

void PathLabel::show_path(const PathSlot& slot) {
    path_ = slot.empty() ? QString() : QDir::toNativeSeparators(*slot.value());
    setToolTip(path_);
    elide();
}

void PathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void PathLabel::elide() {
    setText(path_.isEmpty() ? QString::fromUtf8(kNothingChosen)
                            : fontMetrics().elidedText(path_, Qt::ElideMiddle, width()));
}

QString ask_with_file_dialog(QWidget* parent, Choice choice, const QString& start_folder) {
    const QString excel = QStringLiteral("Excel files (*.xlsx);;");
    switch (choice) {
        case Choice::Workbook:
            return QFileDialog::getOpenFileName(
                parent, QString(), start_folder,
                excel + QStringLiteral("Excel files (*.xlsm);;all files (*.*)"));
        case Choice::ParameterWorkbook:
            return QFileDialog::getOpenFileName(parent, QString(), start_folder,
                                                excel + QStringLiteral("all files (*.*)"));
        case Choice::Template:
            return QFileDialog::getOpenFileName(
                parent, QString(), start_folder,
                QStringLiteral("Word files (*.docx);;all files (*.*)"));
        case Choice::Folder:
            return QFileDialog::getExistingDirectory(parent, QString(), start_folder);
    }
    return {};
}

ChoiceDialog set_choice_dialog(ChoiceDialog dialog) {
    ChoiceDialog before = std::move(current_dialog());
    current_dialog() = std::move(dialog);
    return before;
}

ChoiceSteps::ChoiceSteps(QWidget* tab) : QObject(tab), tab_(tab) {
    tab->setAcceptDrops(true);
    tab->installEventFilter(this);
}

ChoiceSteps& ChoiceSteps::of(QWidget* tab) {
    if (auto* steps = tab->findChild<ChoiceSteps*>(QString(), Qt::FindDirectChildrenOnly))
        return *steps;
    return *new ChoiceSteps(tab);
}

void ChoiceSteps::add(Choice choice, PathSlot& slot, QWidget* row, PathLabel* label,
                      std::function<bool()> may_choose) {
    // Keyed by the tab's class and the step's place in it, which stay from version to version.
    const QString tab_name =
        QString::fromLatin1(tab_->metaObject()->className()).section(QStringLiteral("::"), -1);
    const QString key = QStringLiteral("%1/%2/step_%3")
                            .arg(QString::fromLatin1(kSettingsGroup), tab_name)
                            .arg(steps_.size() + 1);
    steps_.push_back({choice, &slot, row, std::move(may_choose), key});
    slot.on_change([label, &slot] { label->show_path(slot); });
    label->show_path(slot);
}

QString ChoiceSteps::start_folder(int step) const {
    const Step& s = steps_.at(static_cast<std::size_t>(step));
    const QString remembered = remembered_folder(s.settings_key);
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) return remembered;
    if (s.choice != Choice::Folder) return {};
    // A folder never chosen here: beside the first file chosen on the tab.
    for (const Step& other : steps_)
        if (other.choice != Choice::Folder && !other.slot->empty())
            return QFileInfo(*other.slot->value()).absolutePath();
    return {};
}

void ChoiceSteps::choose(int step) {
    Step& s = steps_.at(static_cast<std::size_t>(step));
    if (s.may_choose && !s.may_choose()) return;
    const QString chosen = current_dialog()(tab_, s.choice, start_folder(step));
    if (chosen.isEmpty()) return;  // cancelled: the earlier choice stays
    fill(s, chosen);
}

void ChoiceSteps::fill(Step& step, const QString& path) {
    *step.slot = path;
    const QFileInfo info(path);
    user_settings().setValue(step.settings_key, step.choice == Choice::Folder
                                                    ? info.absoluteFilePath()
                                                    : info.absolutePath());
}

ChoiceSteps::Step* ChoiceSteps::drop_target(const QString& path, const QPoint& position) {
    const QFileInfo info(path);
    // A step that is open only at times (the merge parameters) takes a drop only aimed at it.
    for (Step& step : steps_)
        if (fits(step.choice, info) && step.slot->empty() && !step.may_choose) return &step;
    for (Step& step : steps_)
        if (fits(step.choice, info) && step.row->rect().contains(step.row->mapFrom(tab_, position)))
            return &step;
    return nullptr;
}

bool ChoiceSteps::take_dropped(const QStringList& paths, const QPoint& position) {
    bool taken = false;
    for (const QString& path : paths) {
        Step* step = drop_target(path, position);
        if (!step || (step->may_choose && !step->may_choose())) continue;
        fill(*step, path);
        taken = true;
    }
    return taken;
}

bool ChoiceSteps::takes_some(const QStringList& paths) const {
    for (const QString& path : paths)
        for (const Step& step : steps_)
            if (fits(step.choice, QFileInfo(path))) return true;
    return false;
}

bool ChoiceSteps::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tab_) return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (takes_some(local_paths(drag->mimeData()))) drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (take_dropped(local_paths(drop->mimeData()), drop->position().toPoint()))
                drop->acceptProposedAction();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace sornela::app
