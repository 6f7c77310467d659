#pragma once

#include <QLabel>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QDropEvent;
class QPoint;
class QWidget;

namespace sornela::app {

//! What a selection step chooses, and so which dialog it opens and which dropped paths it takes.
enum class Choice {
    Workbook,           //!< a data workbook (.xlsx, .xlsm)
    ParameterWorkbook,  //!< a parameter workbook, offered as .xlsx only
    Template,           //!< a Word template (.docx)
    Folder,
};

//! A selection slot: nothing until first chosen; a cancelled dialog leaves it as it was.
class PathSlot {
  public:
    PathSlot& operator=(const QString& path);
    const std::optional<QString>& value() const { return path_; }
    //! Unset, or set to the empty text.
    bool empty() const { return !path_ || path_->isEmpty(); }
    //! Adds a listener called after every change (the step's label shows the path, the tab reads
    //! the headers of a chosen workbook).
    void on_change(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

  private:
    std::optional<QString> path_;
    std::vector<std::function<void()>> listeners_;
};

//! Asks the user for a path of the choice's kind, starting in `start_folder`; empty when
//! cancelled.
using ChoiceDialog =
    std::function<QString(QWidget* parent, Choice choice, const QString& start_folder)>;
//! The dialogs of the system (file and folder dialogs with the workbook and template filters).
QString ask_with_file_dialog(QWidget* parent, Choice choice, const QString& start_folder);
//! Replaces the dialog that every step opens (tests answer without a window); returns the one
//! in use before.
ChoiceDialog set_choice_dialog(ChoiceDialog dialog);

//! The text beside a step's button while nothing is chosen.
inline constexpr const char* kNothingChosen = "не выбран";

//! The chosen path beside a selection button: as wide as the path where the row has the room,
//! elided in the middle where it has not, in full as its tool tip; "не выбран" while nothing is
//! chosen.
class PathLabel : public QLabel {
    Q_OBJECT
  public:
    explicit PathLabel(QWidget* parent = nullptr);
    void show_path(const PathSlot& slot);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    //! Another path is shown, so the label would like another width.
    void path_shown();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void elide();
    QString path_;
};

//! The selection steps of one tab: their dialogs open in the folder last used for the step
//! (kept between runs), a cancelled dialog keeps the earlier choice, each step shows its path,
//! and files and folders dropped onto the tab fill the steps of their kind.
class ChoiceSteps : public QObject {
    Q_OBJECT
  public:
    //! The steps of a tab, made on first use.
    static ChoiceSteps& of(QWidget* tab);

    //! Adds a step occupying `row` (a drop landing on it goes to it) whose path `label` shows.
    //! `may_choose`, when given, is asked before a dialog opens or a drop fills the step.
    void add(Choice choice, PathSlot& slot, QWidget* row, PathLabel* label,
             std::function<bool()> may_choose);
    //! Opens the dialog of a step (its position in the tab, from 0) and keeps what is chosen.
    void choose(int step);
    //! Fills the steps from dropped paths (`position` in the tab's coordinates): the step the drop
    //! lands on takes the first path of its kind; every other path goes to the first empty step of
    //! its kind. A parameter workbook, and a step with `may_choose`, are filled only by a drop
    //! aimed at them. Why a path fills nothing goes to the window's status bar. True when one was
    //! taken.
    bool take_dropped(const QStringList& paths, const QPoint& position);
    int count() const { return static_cast<int>(steps_.size()); }
    //! The folder a step's dialog opens in: the one last used for the step; for a step never
    //! used, the folder of the file chosen on the tab, else of the last data file chosen on any
    //! tab, else the home folder.
    QString start_folder(int step) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Step {
        Choice choice;
        PathSlot* slot;
        QWidget* row;
        std::function<bool()> may_choose;
        QString settings_key;
    };

    //! Where the paths of a drop go, and why the first one that goes nowhere does.
    struct DropPlan {
        std::vector<std::pair<Step*, QString>> fills;
        QString refusal;
    };

    explicit ChoiceSteps(QWidget* tab);
    void fill(Step& step, const QString& path);
    DropPlan plan_drop(const QStringList& paths, const QPoint& position);
    Step* step_at(const QPoint& position);
    QString refusal(const QString& path) const;
    bool takes_some(const QStringList& paths) const;
    //! Answers a drag over the tab: a copy where it fills a step, no drop (and why) elsewhere.
    void answer_drag(QDropEvent* drag);
    void show_refusal(const QString& text);

    QWidget* tab_;
    std::vector<Step> steps_;
    bool refusal_shown_ = false;
};

}  // namespace sornela::app
