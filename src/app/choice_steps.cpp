#include "app/choice_steps.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>
#include <algorithm>
#include <set>

namespace sornela::app {

namespace {

const char* const kSettingsGroup = "dialog_folders";
// The chosen path beside a selection button takes this room when it has it, and this at least.
constexpr int kPathCharacters = 30;
constexpr int kShortestPathCharacters = 12;
// Pixels beyond the path's own width, so that rounding never elides a path that fits.
constexpr int kPathSlack = 2;
// The folder of the last data file chosen on any tab.
const char* const kLastDataFolderKey = "dialog_folders/last_data_folder";
// How long the status bar says why a drop fills nothing.
constexpr int kRefusalShownMs = 10'000;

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

// A parameter workbook is never guessed from a drop of workbooks, nor is a step that is open only
// at times (the merge parameters): they take a drop aimed at them.
bool takes_unaimed(Choice choice, bool may_choose) {
    return choice != Choice::ParameterWorkbook && !may_choose;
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
    const QMargins margins = contentsMargins();
    const int path_width = fontMetrics().horizontalAdvance(path_) + margins.left() +
                           margins.right() + 2 * margin() + kPathSlack;
    return {
        std::max(fontMetrics().horizontalAdvance(QLatin1Char('0')) * kPathCharacters, path_width),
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
    updateGeometry();
    emit path_shown();
}

void PathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void PathLabel::elide() {
    setText(path_.isEmpty()
                ? QString::fromUtf8(kNothingChosen)
                : fontMetrics().elidedText(path_, Qt::ElideMiddle, contentsRect().width()));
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
    const auto existing = [](const QString& folder) {
        return !folder.isEmpty() && QFileInfo(folder).isDir();
    };
    const QString remembered = remembered_folder(s.settings_key);
    if (existing(remembered)) return remembered;
    // A step never used here: beside the file chosen on the tab, the data workbook first.
    for (const Choice kind : {Choice::Workbook, Choice::ParameterWorkbook, Choice::Template})
        for (const Step& other : steps_)
            if (other.choice == kind && !other.slot->empty() &&
                existing(QFileInfo(*other.slot->value()).absolutePath()))
                return QFileInfo(*other.slot->value()).absolutePath();
    const QString last_data = remembered_folder(QString::fromLatin1(kLastDataFolderKey));
    // Never empty: an empty start would leave the dialog where it was last, on any tab.
    return existing(last_data) ? last_data : QDir::homePath();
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
    QSettings settings = user_settings();
    if (step.choice == Choice::Folder) {
        settings.setValue(step.settings_key, info.absoluteFilePath());
        return;
    }
    settings.setValue(step.settings_key, info.absolutePath());
    settings.setValue(QString::fromLatin1(kLastDataFolderKey), info.absolutePath());
}

ChoiceSteps::Step* ChoiceSteps::step_at(const QPoint& position) {
    for (Step& step : steps_)
        if (step.row->rect().contains(step.row->mapFrom(tab_, position))) return &step;
    return nullptr;
}

ChoiceSteps::DropPlan ChoiceSteps::plan_drop(const QStringList& paths, const QPoint& position) {
    DropPlan plan;
    Step* aimed = step_at(position);
    std::set<const Step*> taken;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        Step* target = nullptr;
        if (aimed && !taken.count(aimed) && fits(aimed->choice, info)) target = aimed;
        for (Step& step : steps_) {
            if (target) break;
            if (fits(step.choice, info) && step.slot->empty() && !taken.count(&step) &&
                takes_unaimed(step.choice, static_cast<bool>(step.may_choose)))
                target = &step;
        }
        if (target) {
            taken.insert(target);
            plan.fills.emplace_back(target, path);
        } else if (plan.refusal.isEmpty()) {
            plan.refusal = refusal(path);
        }
    }
    return plan;
}

QString ChoiceSteps::refusal(const QString& path) const {
    const QFileInfo info(path);
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    for (const Step& step : steps_)
        if (fits(step.choice, info))
            return QStringLiteral("Перетащите «%1» на шаг, который он должен заполнить").arg(name);
    return QStringLiteral("Эта вкладка не принимает «%1»").arg(name);
}

bool ChoiceSteps::take_dropped(const QStringList& paths, const QPoint& position) {
    const DropPlan plan = plan_drop(paths, position);
    bool taken = false;
    for (const auto& [step, path] : plan.fills) {
        if (step->may_choose && !step->may_choose()) continue;
        fill(*step, path);
        taken = true;
    }
    show_refusal(plan.refusal);
    return taken;
}

bool ChoiceSteps::takes_some(const QStringList& paths) const {
    for (const QString& path : paths)
        for (const Step& step : steps_)
            if (fits(step.choice, QFileInfo(path))) return true;
    return false;
}

void ChoiceSteps::answer_drag(QDropEvent* drag) {
    const DropPlan plan = plan_drop(local_paths(drag->mimeData()), drag->position().toPoint());
    // Accepted all the same, so that the moves over the tab keep coming: no action is no drop.
    drag->setDropAction(plan.fills.empty() ? Qt::IgnoreAction : drag->proposedAction());
    drag->accept();
    show_refusal(plan.fills.empty() ? plan.refusal : QString());
}

// The status bar of the window says why a drop fills nothing, for a while.
void ChoiceSteps::show_refusal(const QString& text) {
    auto* window = qobject_cast<QMainWindow*>(tab_->window());
    if (!window || (text.isEmpty() && !refusal_shown_)) return;
    refusal_shown_ = !text.isEmpty();
    if (refusal_shown_)
        window->statusBar()->showMessage(text, kRefusalShownMs);
    else
        window->statusBar()->clearMessage();
}

bool ChoiceSteps::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tab_) return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (takes_some(local_paths(drag->mimeData())))
                answer_drag(drag);
            else
                show_refusal(refusal(local_paths(drag->mimeData()).value(0)));
            return true;
        }
        case QEvent::DragLeave:
            show_refusal(QString());
            return false;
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
