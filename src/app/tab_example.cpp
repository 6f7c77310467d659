/*
 * Gives a tab a button that copies a ready example into the user's documents and fills the tab's
 * steps with it. An example is a folder with a JSON manifest listing the command's arguments.
 * open_example() finds it, checks the arguments against the registered operation, makes a new
 * folder, copies the files, and only then turns the listed names into paths and calls the fill
 * function. A failure on the way is reported in the status bar and leaves the steps untouched.
 */
#include "app/tab_example.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/tab_layout.h"
#include "files/result_names.h"
#include "operations/registry.h"
#include "run/installation.h"

namespace sornela::app {

namespace {

// Empty means the system's documents folder. It is shared by the whole program, and
// set_examples_documents() returns the former value so that the caller can put it back.
QString documents_override;

// The caption of the notebook's tab that shows `tab`; empty outside a notebook.
QString tab_caption(QWidget* tab) {
    // The notebook is not the direct parent of its pages, as QTabWidget keeps them in an inner
    // stack, so the search climbs. A notebook that does not hold `tab` as a page is passed over
    // and the climb goes on.
    for (QWidget* ancestor = tab->parentWidget(); ancestor; ancestor = ancestor->parentWidget())
        if (auto* notebook = qobject_cast<QTabWidget*>(ancestor))
            if (const int index = notebook->indexOf(tab); index >= 0)
                return notebook->tabText(index);
    return {};
}

// The captions of the tab's action buttons, as "«A»" or "«A» или «B»".
QString action_captions(QWidget* tab) {
    QStringList captions;
    // simplified() turns the line break inside a caption into a space. The join adds only the
    // inner quotes: captions A and B give "A» или «B", and the outer pair is not added here.
    for (QPushButton* button : tab->findChildren<QPushButton*>(QStringLiteral("action")))
        captions << button->text().simplified();
    return captions.join(QStringLiteral("» или «"));
}

void show_status(QWidget* tab, const QString& text) {
    // A tab outside a main window has no status bar to write to, and the message is dropped.
    if (auto* window = qobject_cast<QMainWindow*>(tab->window()))
        window->statusBar()->showMessage(text);
}

bool is_path(ArgumentKind kind) {
    return kind == ArgumentKind::File || kind == ArgumentKind::Folder;
}

// Copies the example of `command` for `tab` and fills its steps; the status bar says how it went.
void open_example(QWidget* tab, const QString& command, const ExampleFill& fill) {
    const QString source = example_source(command);
    const std::optional<QStringList> arguments =
        source.isEmpty() ? std::nullopt : example_arguments(source);
    // Everything about the example is checked before a folder is made, so a missing or unfit one
    // leaves nothing on the disk.
    if (!arguments || !arguments_fit(command, *arguments)) {
        show_status(tab, QString::fromUtf8(kExampleMissing));
        return;
    }
    const QString caption = tab_caption(tab);
    const QString folder = fresh_example_folder(
        examples_root(), example_folder_name(caption.isEmpty() ? command : caption));
    if (folder.isEmpty() || !copy_example(source, folder)) {
        // When no folder could be made, the message names the root instead.
        const QString shown = folder.isEmpty() ? examples_root() : folder;
        // The folder was made for this copy only: no half copy is left to be taken for one.
        if (!folder.isEmpty()) QDir(folder).removeRecursively();
        show_status(tab, QString::fromUtf8(kExampleNotCopied)
                             .replace(QStringLiteral("{folder}"), QDir::toNativeSeparators(shown)));
        return;
    }
    // The steps are filled after the copying has succeeded, so they never point to files that are
    // not there yet.
    fill(arguments_in(command, *arguments, folder));
    show_status(tab, QString::fromUtf8(kExampleReady)
                         .replace(QStringLiteral("{folder}"), QDir::toNativeSeparators(folder))
                         .replace(QStringLiteral("{action}"), action_captions(tab)));
}

}  // namespace

QString example_source(const QString& command) {
    // The folder is recognised by its manifest: one without it counts as no example.
    const QString manifest = find_resource(QStringLiteral("examples/") + command +
                                           QLatin1Char('/') + QString::fromUtf8(kExampleManifest));
    return manifest.isEmpty() ? QString() : QFileInfo(manifest).path();
}

std::optional<QStringList> example_arguments(const QString& example_folder) {
    QFile file(QDir(example_folder).filePath(QString::fromUtf8(kExampleManifest)));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Broken JSON needs no test of its own: it gives an empty document, whose "arguments" value is
    // undefined and so not an array.
    const QJsonDocument manifest = QJsonDocument::fromJson(file.readAll());
    const QJsonValue listed = manifest.object().value(QStringLiteral("arguments"));
    if (!listed.isArray()) return std::nullopt;
    QStringList arguments;
    for (const QJsonValue& argument : listed.toArray()) {
        // One entry that is not a string rejects the whole list, because skipping it would shift
        // the later arguments. An empty array is accepted here and left to arguments_fit().
        if (!argument.isString()) return std::nullopt;
        arguments << argument.toString();
    }
    return arguments;
}

QString set_examples_documents(const QString& documents) {
    return std::exchange(documents_override, documents);
}

QString examples_root() {
    const QString documents =
        documents_override.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
            : documents_override;
    return QDir(documents).filePath(QString::fromUtf8(kExamplesFolder));
}

QString example_folder_name(const QString& caption) {
    // Tab captions may hold a line break; "Подсчет\nданных" becomes "Подсчет данных" before it is
    // made into a file name.
    return QString::fromStdString(safe_file_name(caption.simplified().toStdString()));
}

QString fresh_example_folder(const QString& root, const QString& name) {
    QDir parent(root);
    // Creates the root with any parents it lacks, and succeeds if it is already there.
    if (!parent.mkpath(QStringLiteral("."))) return {};
    const QString free = QString::fromStdString(first_free_name(
        name.toStdString(), SuffixPolicy::copy_number(), [&](const std::string& candidate) {
            return !parent.exists(QString::fromStdString(candidate));
        }));
    // mkdir fails on a folder that exists: a copy never lands in an earlier one.
    return parent.mkdir(free) ? parent.filePath(free) : QString();
}

// Stops at the first failure and leaves what was copied so far; open_example() removes the folder
// in that case. The target should be a new folder, as QFile::copy() does not overwrite an existing
// file.
bool copy_example(const QString& source, const QString& target) {
    const QDir from(source);
    QDirIterator files(source, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo entry(files.next());
        const QString relative = from.relativeFilePath(entry.filePath());
        // The comparison uses the path relative to the source, so only the manifest at the top is
        // left out; a file of that name in a subfolder is copied.
        if (relative == QString::fromUtf8(kExampleManifest)) continue;
        const QString copy = QDir(target).filePath(relative);
        // Each file's parent folder is made first, so the copy does not depend on folders being
        // listed before their contents.
        const bool copied = entry.isDir() ? QDir().mkpath(copy)
                                          : QDir().mkpath(QFileInfo(copy).path()) &&
                                                QFile::copy(entry.filePath(), copy);
        if (!copied) return false;
        // Files installed read-only stay writable in the user's copy.
        if (entry.isFile())
            QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
    }
    return true;
}

// An unknown command does not fit. Optional arguments may be left out at the end: with 2 required
// of 3 in total, lists of 2 and 3 fit, while 1 and 4 do not.
bool arguments_fit(const QString& command, const QStringList& arguments) {
    const RegisteredOperation* operation = operation_named(command.toStdString());
    const auto given = static_cast<std::size_t>(arguments.size());
    return operation && given >= operation->required_arguments() &&
           given <= operation->arguments().size();
}

QStringList arguments_in(const QString& command, const QStringList& arguments,
                         const QString& folder) {
    const RegisteredOperation* operation = operation_named(command.toStdString());
    QStringList made;
    for (int i = 0; i < arguments.size(); ++i) {
        // Only file and folder arguments are changed. For the folder "D/Ex", the file "data.xlsx"
        // becomes "D/Ex/data.xlsx", the output placeholder becomes "D/Ex" itself, and a column
        // number "2" passes as it is. With an unknown command everything passes unchanged.
        const bool path = operation && i < static_cast<int>(operation->arguments().size()) &&
                          is_path(operation->arguments()[static_cast<std::size_t>(i)].kind);
        if (!path)
            made << arguments[i];
        else if (arguments[i] == QString::fromUtf8(kOutputPlaceholder))
            made << folder;
        else
            made << QDir(folder).filePath(arguments[i]);
    }
    return made;
}

QPushButton* add_example_button(QWidget* tab, const OperationPage& page, const char* command,
                                ExampleFill fill) {
    auto* button = new QPushButton(QString::fromUtf8(kOpenExampleCaption));
    button->setObjectName(QStringLiteral("example"));
    button->setToolTip(QStringLiteral(
        "Скопировать готовый пример в папку «Документы/Сорнела — примеры» и заполнить им шаги"));
    // Under the description, before the steps it fills.
    page.layout->insertWidget(1, button, 0, Qt::AlignHCenter);
    // The command is stored as a QString, so the connection does not depend on the caller's
    // pointer. With the tab as context, the connection ends when the tab is destroyed.
    QObject::connect(button, &QPushButton::clicked, tab,
                     [tab, name = QString::fromUtf8(command), fill = std::move(fill)] {
                         open_example(tab, name, fill);
                     });
    return button;
}

void set_flag(QCheckBox* box, const QString& flag) {
    // Only the exact text "Yes" ticks the box; anything else clears it.
    box->setChecked(flag == QStringLiteral("Yes"));
}

void set_radio(QButtonGroup* group, const QString& number) {
    // Text that is not a number converts to 0, and an id without a button leaves the group as it
    // was.
    if (QAbstractButton* button = group->button(number.toInt())) button->setChecked(true);
}

}  // namespace sornela::app
