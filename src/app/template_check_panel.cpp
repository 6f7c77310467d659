/*
 * Compares the fields of a template, or of a folder of templates, with the columns of a data file
 * and tells the user what does not match. A change of either path slot starts refresh, which runs
 * the check off the GUI thread; the outcome comes back in a QVariant, is stored and is shown as
 * rich text in the panel. Before a run, confirm_run uses that stored outcome or makes the check
 * itself, and asks when fields are missing. The question goes through one replaceable asker that
 * the panels share.
 */
#include "app/template_check_panel.h"

#include <QBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <unordered_map>

#include "app/off_gui_thread.h"
#include "documents/template_check.h"

// Lets the outcome travel in the QVariant between the worker and the panel. The macro specialises
// a Qt template, so it stands outside the namespace, and it has to come before the first use in
// refresh.
Q_DECLARE_METATYPE(sornela::app::TemplateCheckOutcome)

namespace sornela::app {

namespace {

// missing_fields_question replaces {fields} with the list of names; the marker here and there must
// be the same.
const char* const kQuestion =
    "В шаблоне есть поля, которых нет в таблице: {fields}.\nВ документах они останутся пустыми. Продолжить?";
const char* const kMissing = "Поля шаблона, которых нет в таблице: ";
const char* const kUnused = "Колонки таблицы, не использованные в шаблоне: ";
const char* const kAllFound = "Все поля шаблона найдены в таблице";
const char* const kWarningColour = "#b04000";

// Blocks until the box is closed. Only a press of "Да" gives true, so closing the box counts as a
// no, and so does Enter at the start, as "Нет" is the default button.
bool ask_with_message_box(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kMessageTitle), text,
                    QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    box.setDefaultButton(box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole));
    box.exec();
    return box.clickedButton() == yes;
}

// Returns a reference to the single stored asker, so that set_question_asker can exchange it in
// place. It starts as the message box.
QuestionAsker& current_asker() {
    static QuestionAsker asker = ask_with_message_box;
    return asker;
}

//! Keeps the text of the error box a check shows.
class FailureKeeper : public Reporter {
  public:
    // A later error replaces an earlier one, so the last text is what remains. Information and
    // warnings are dropped, and no box opens while a check runs.
    void error(const std::string&, const std::string& text) override { failure = text; }
    void info(const std::string&, const std::string&) override {}
    void warning(const std::string&, const std::string&) override {}
    std::string failure;
};

// Runs a check with a reporter that lives only for this call, then takes the error text from it.
// The text has to be read after the check. An outcome whose check is empty means failure, and
// callers test that before they look at the fields.
template <class Check>
TemplateCheckOutcome outcome_of(Check&& check) {
    FailureKeeper keeper;
    TemplateCheckOutcome outcome;
    outcome.check = check(keeper);
    outcome.failure = QString::fromStdString(keeper.failure);
    return outcome;
}

//! Names listed in the panel and the question; the others are counted, so that a template of
//! thousands of fields still gives a line that can be read.
constexpr std::size_t kListedNames = 30;

// The first names made into text by `text_of`, joined, and how many more there are.
template <class Name, class TextOf>
QString listed(const std::vector<Name>& names, TextOf text_of) {
    QStringList list;
    // With 32 names the first 30 are listed and " и ещё 2" follows; with exactly 30 nothing is
    // added.
    for (std::size_t i = 0; i < std::min(names.size(), kListedNames); ++i)
        list << text_of(names[i]);
    QString text = list.join(QStringLiteral(", "));
    if (names.size() > kListedNames)
        text += QStringLiteral(" и ещё %1").arg(names.size() - kListedNames);
    return text;
}

QString joined(const std::vector<std::string>& names) {
    return listed(names, [](const std::string& name) { return QString::fromStdString(name); });
}

QString quoted(const std::string& name) {
    return QStringLiteral("«%1»").arg(QString::fromStdString(name));
}

// Where the name a missing field probably means stands, and what to do when a tag cannot read it.
QString near_text(const docs::NearColumn& near) {
    // Comes first because the answer here is about where the column can be read, so neither a
    // column name nor advice to rename is given.
    if (near.only_in_records)
        return QStringLiteral(
            "в итоговом шаблоне (в имени файла нет «раздельный» или «общий») колонки читаются в цикле по «Итог»");
    QString text = (near.constant ? QStringLiteral("на листе с константами: ")
                                  : QStringLiteral("в таблице: ")) +
                   quoted(near.column);
    // An empty rename_to leaves the advice out. Column "A" with rename_to "B" gives "в таблице:
    // «A» — переименуйте колонку в «B»".
    if (!near.rename_to.empty())
        text += (near.constant ? QStringLiteral(" — переименуйте константу в ")
                               : QStringLiteral(" — переименуйте колонку в ")) +
                quoted(near.rename_to);
    return text;
}

QString templates_text(const std::vector<std::string>& templates) {
    QStringList names;
    for (const std::string& name : templates) names << quoted(name);
    return (templates.size() == 1 ? QStringLiteral("шаблон ") : QStringLiteral("шаблоны ")) +
           names.join(QStringLiteral(", "));
}

// A missing field is named with the column it probably means and, for a set of templates, the
// templates that read it.
QString missing_text(const docs::FieldCheck& check) {
    std::unordered_map<std::string, const docs::NearColumn*> near_of;
    // The map points into check.near, which outlives it here. When a field occurs twice, emplace
    // keeps the first entry.
    for (const docs::NearColumn& near : check.near) near_of.emplace(near.field, &near);
    // The text for a field is made only if it is among the names listed, so a very long list costs
    // no more lookups than a short one.
    return listed(check.missing, [&](const std::string& field) {
        QStringList about;
        if (const auto near = near_of.find(field); near != near_of.end())
            about << near_text(*near->second);
        if (const auto templates = check.templates_of.find(field);
            templates != check.templates_of.end())
            about << templates_text(templates->second);
        QString item = QString::fromStdString(field);
        // Field "X" with a near column "x" and one template "T" becomes "X (в таблице: «x»; шаблон
        // «T»)". A field with neither stands without brackets.
        if (!about.isEmpty()) item += QStringLiteral(" (%1)").arg(about.join(QStringLiteral("; ")));
        return item;
    });
}

}  // namespace

// Returns the asker used until now, so that a caller can put it back. The new one must be
// callable, as confirm_run calls it without testing it.
QuestionAsker set_question_asker(QuestionAsker asker) {
    return std::exchange(current_asker(), std::move(asker));
}

QString missing_fields_question(const std::vector<std::string>& missing) {
    return QString::fromUtf8(kQuestion).replace(QStringLiteral("{fields}"), joined(missing));
}

// Like check_template_folder below, it has the form of a panel's Check: two paths in, an outcome
// out, with errors kept as text in the outcome.
TemplateCheckOutcome check_one_template(const std::string& template_file,
                                        const std::string& data_file) {
    return outcome_of([&](Reporter& r) { return check_template(r, template_file, data_file); });
}

TemplateCheckOutcome check_template_folder(const std::string& folder,
                                           const std::string& data_file) {
    return outcome_of([&](Reporter& r) { return check_batch_templates(r, folder, data_file); });
}

// The slots are kept by reference and their callbacks hold this panel, so slots and panel have to
// live together. Nothing is checked here: the panel stays hidden until a slot changes.
TemplateCheckPanel::TemplateCheckPanel(PathSlot& templates, PathSlot& data_slot, Check check)
    : templates_(templates), data_(data_slot), check_(std::move(check)) {
    setWordWrap(true);
    // Rich text is needed for the colour and the line breaks, and it obliges show_outcome to
    // escape the names and messages it puts in.
    setTextFormat(Qt::RichText);
    setVisible(false);
    templates_.on_change([this] { refresh(); });
    data_.on_change([this] { refresh(); });
}

bool TemplateCheckPanel::ready() const { return !templates_.empty() && !data_.empty(); }

void TemplateCheckPanel::refresh() {
    // Drops the outcome of the former paths at once, so that confirm_run cannot take it for the
    // new ones.
    outcome_.reset();
    setVisible(false);
    if (!ready()) return;
    // Each started check carries its own number. If checks 4 and 5 are both running, the result of
    // 4 is ignored whether it comes before or after that of 5.
    const int generation = ++generation_;
    ++pending_;
    // The worker gets copies of the check and the paths, since the slots may change while it runs.
    // The second function touches the label and the counters, so it belongs to the GUI thread.
    run_off_gui_thread(
        this,
        [check = check_, template_path = templates_.value()->toStdString(),
         data_path = data_.value()->toStdString()] {
            return QVariant::fromValue(check(template_path, data_path));
        },
        [this, generation](const QVariant& result) {
            // Counts down before the test of the number, because ignored checks have ended too.
            // After the return they would stay counted, and confirm_run would repeat the check at
            // every press.
            --pending_;
            if (generation != generation_) return;
            // Stored and shown before checked() is emitted, so a listener finds both in place.
            outcome_ = result.value<TemplateCheckOutcome>();
            show_outcome(*outcome_);
            emit checked();
        });
}

void TemplateCheckPanel::show_outcome(const TemplateCheckOutcome& outcome) {
    // The first arg fills %1 with the colour and leaves %2, which is then the lowest marker and
    // takes the text in each later warning.arg.
    const QString warning =
        QStringLiteral("<span style=\"color:%1\">%2</span>").arg(QString::fromUtf8(kWarningColour));
    QStringList lines;
    if (!outcome.check) {
        // Escaping comes before the line breaks are put in; the other way round the reader would
        // see "<br>" as text.
        lines << warning.arg(
            outcome.failure.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
    } else if (outcome.check->missing.empty()) {
        lines << QString::fromUtf8(kAllFound);
    } else {
        lines << warning.arg(
            (QString::fromUtf8(kMissing) + missing_text(*outcome.check)).toHtmlEscaped());
    }
    // Unused columns are shown in the normal colour and can follow either line above, since a
    // template may have every field found and still leave columns out.
    if (outcome.check && !outcome.check->unused.empty())
        lines << (QString::fromUtf8(kUnused) + joined(outcome.check->unused)).toHtmlEscaped();
    if (outcome.check)
        for (const std::string& note : outcome.check->notes)
            lines << warning.arg(QString::fromStdString(note).toHtmlEscaped());
    setText(lines.join(QStringLiteral("<br>")));
    setVisible(true);
}

// Returns true when the operation may go on. The stored outcome is used only while no check is
// running; otherwise the check is made here, the caller waits for it, and its outcome is not
// stored.
bool TemplateCheckPanel::confirm_run(QWidget* parent) {
    if (!ready()) return true;  // the operation asks for its selections itself
    // A press before the check has come in makes it here.
    const TemplateCheckOutcome outcome =
        outcome_ && pending_ == 0
            ? *outcome_
            : check_(templates_.value()->toStdString(), data_.value()->toStdString());
    // The kind of failure is recognised by a phrase in its text, so a change of that wording in
    // the checks also changes which failures stop the run.
    if (!outcome.check) {
        // A template that cannot be parsed stops here, before any document; unreadable files
        // are left for the operation to report in its own words.
        if (!outcome.failure.contains(QStringLiteral("ошибка в теге"))) return true;
        QMessageBox::critical(parent, QString::fromUtf8(kMessageTitle), outcome.failure);
        return false;
    }
    // Unused columns and notes do not hold up the run; only missing fields lead to the question,
    // and its answer is the result.
    if (outcome.check->missing.empty()) return true;
    return current_asker()(parent, missing_fields_question(outcome.check->missing));
}

// The widget that holds the layout becomes the panel's owner, so the caller must not delete the
// returned pointer. Both slots must outlive the panel.
TemplateCheckPanel* add_template_check(QBoxLayout* layout, PathSlot& templates, PathSlot& data,
                                       TemplateCheckPanel::Check check) {
    auto* panel = new TemplateCheckPanel(templates, data, std::move(check));
    layout->addWidget(panel);
    return panel;
}

}  // namespace sornela::app
