/*
 * Pins the rules by which a run names its files, claims and saves them in an output folder, and
 * reports how it ended. Names are first made fit for the file system, then moved past taken ones,
 * and an OutputFolder holds a claimed name on disk as a file until a save fills it or the claim is
 * given up. Failures and cancellations leave the run's body as exceptions, which run_or_stop and
 * guard_operation turn into one box and, where there is detail, an entry in error.log. A
 * RecordingReporter collects the boxes for comparison. The error log is shared by the whole
 * process, so tests that read it call start_error_log before their run.
 */
#include "run/operation_kit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "files/error_log.h"
#include "run/operation_guard.h"
#include "support/recording_reporter.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/sheet_rules.h"

namespace sornela {
namespace {

using testing::fresh_folder;
using testing::write_file;

// The text is scanned once: a value that itself contains the field is put in as it is and not
// filled again, so a file really named "a{name}.xlsx" cannot make the replacement loop or grow.
TEST(OperationKit, FillInReplacesEveryField) {
    EXPECT_EQ(fill_in("Файл {name} и {name}", "name", "a{name}.xlsx"),
              "Файл a{name}.xlsx и a{name}.xlsx");
    EXPECT_EQ(fill_in("без поля", "name", "x"), "без поля");
}

// Beyond swapping forbidden characters, the rule guards the ends of a name and the device names of
// Windows. A leading dot and the whole trailing run of dots and spaces become underscores, one for
// one: "trailing. ." ends in three. A device name is recognised without regard to case and by the
// part before the dot, so "nul.txt" gets its underscore too, while "COM10" and "CONTRACT" merely
// begin like one. The NUL case passes its length, 12 + 1 + 8 = 21 bytes, because the literal would
// otherwise end at the NUL.
TEST(OperationKit, SafeFileNames) {
    const struct {
        std::string name, safe;
    } cases[] = {
        {"Иванов", "Иванов"},
        {"a/b", "a_b"},
        {"a:b|c?d*e\"f<g>h\\i", "a_b_c_d_e_f_g_h_i"},
        {std::string("Иванов\0один", 21), "Иванов_один"},
        {"tab\there", "tab_here"},
        {".hidden", "_hidden"},
        {"trailing. .", "trailing___"},
        {"CON", "CON_"},
        {"nul.txt", "nul.txt_"},
        {"com1", "com1_"},
        {"COM10", "COM10"},
        {"CONTRACT", "CONTRACT"},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.name), c.safe) << c.name;
}

// The last case guards against a signed char: '\xD0' is negative where char is signed, so a plain
// "below 0x20" comparison would take Cyrillic text for control characters.
TEST(OperationKit, ForbiddenFileNameCharacters) {
    const struct {
        char c;
        bool forbidden;
    } cases[] = {
        {'\0', true}, {'\x1F', true}, {'\x7F', true},  {'<', true},  {'>', true},
        {':', true},  {'"', true},    {'/', true},     {'\\', true}, {'|', true},
        {'?', true},  {'*', true},    {' ', false},    {'.', false}, {'[', false},
        {'+', false}, {'a', false},   {'\xD0', false},  // the first byte of a Cyrillic letter
    };
    // The code is printed as a number because several of these characters would not show in the
    // test's output.
    for (const auto& c : cases)
        EXPECT_EQ(forbidden_in_file_name(c.c), c.forbidden) << static_cast<int>(c.c);
}

// Each kind of name made from a value applies the one rule with its own additions; the names of
// every kind are pinned here.
TEST(OperationKit, NameRulesOfEveryKind) {
    using Rule = std::function<std::string(const std::string&)>;
    const Rule file = [](const std::string& s) { return replace_forbidden_in_file_name(s); };
    // The limit of 100 is longer than all the names below, so the table shows the replacements
    // alone and no shortening.
    const Rule sheet = [](const std::string& s) { return shortened_sheet_name(s, 100); };
    // Two steps in this order: the extra characters first, then the general file name rule. "Дата
    // рождения." loses its space to the first step and its final dot to the second, giving
    // "Дата_рождения_".
    const Rule split_file = [](const std::string& s) {
        return safe_file_name(replace_characters(s, "'+() ", '_'));
    };
    // This rule is a plain list of characters, not the general one, so control characters outside
    // the list stay: of the four at the end of `controls`, \x01 and \x7F are kept and \r and \b
    // become underscores.
    const Rule birth_date_column = [](const std::string& s) {
        return replace_characters(s, "\r\b\n\t<> :\"?*|\\/", '_');
    };
    // The same set of characters as in `file`, but with a space as the replacement.
    const Rule document_in_tree = [](const std::string& s) {
        return replace_forbidden_in_file_name(s, ' ');
    };
    const std::string specials = "a<b>c:d\"e/f\\g|h?i*j";
    const std::string punctuated = "Иванов [1] 'x'+(y)";
    const std::string controls = "tab\tline\nend\x01\x7F\r\b";
    const std::string dotted = "Дата рождения.";
    const struct {
        const Rule& rule;
        std::string name, made;
    } cases[] = {
        {file, specials, "a_b_c_d_e_f_g_h_i_j"},
        {file, punctuated, punctuated},
        {file, controls, "tab_line_end____"},
        {file, dotted, dotted},
        {sheet, specials, "a_b_c_d_e_f_g_h_i_j"},
        {sheet, punctuated, "Иванов__1___x___y_"},
        {sheet, controls, "tab_line_end____"},
        {sheet, dotted, "Дата_рождения."},
        {split_file, specials, "a_b_c_d_e_f_g_h_i_j"},
        {split_file, punctuated, "Иванов_[1]__x___y_"},
        {split_file, controls, "tab_line_end____"},
        {split_file, dotted, "Дата_рождения_"},
        {birth_date_column, specials, "a_b_c_d_e_f_g_h_i_j"},
        {birth_date_column, punctuated, "Иванов_[1]_'x'+(y)"},
        {birth_date_column, controls, "tab_line_end\x01\x7F__"},
        {birth_date_column, dotted, "Дата_рождения."},
        {document_in_tree, specials, "a b c d e f g h i j"},
        {document_in_tree, punctuated, punctuated},
        {document_in_tree, controls, "tab line end    "},
        {document_in_tree, dotted, dotted},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rule(c.name), c.made) << c.name;
}

// The limit covers stem and extension together, so fit_file_name must be given the extension that
// will be added later. It returns the stem without it.
TEST(OperationKit, NamesAreCutToTheSystemsLongestFileName) {
    // 300 letters: 600 bytes of UTF-8, 300 UTF-16 units; too long for every system.
    const std::string cyrillic = QString(300, QChar(0x416)).toStdString();
    const std::string fitted = fit_file_name(cyrillic, ".docx");
    EXPECT_LE(file_name_units(fitted + ".docx"), kMaxFileNameUnits);
    // A Cyrillic letter takes two bytes, so a cut between letters may leave one unit unused but
    // not two. This keeps the cut from being shorter than it has to be.
    EXPECT_GT(file_name_units(fitted + ".docx"), kMaxFileNameUnits - 2);
    EXPECT_TRUE(QString::fromStdString(fitted).startsWith(QString(10, QChar(0x416))));
    // 200 letters fit where a name is counted in UTF-16 units, not where it is counted in bytes.
    const std::string two_hundred = QString(200, QChar(0x416)).toStdString();
#if defined(Q_OS_WIN)
    EXPECT_EQ(fit_file_name(two_hundred, ".docx"), two_hundred);
#else
    // 125 letters are 250 bytes, and the five of ".docx" bring the name to 255. On Windows the
    // same 200 letters count as 200 units, 205 with the extension, and need no cut.
    EXPECT_EQ(fit_file_name(two_hundred, ".docx"), QString(125, QChar(0x416)).toStdString());
#endif
    // Never inside a character: an emoji of four bytes (a surrogate pair in UTF-16) stays whole.
    const std::string emoji = "\xF0\x9F\x98\x80";
    std::string many;
    for (int i = 0; i < 100; ++i) many += emoji;
    const std::string fitted_emoji = fit_file_name(many, ".pdf");
    // Where bytes are counted, 255 less the four of ".pdf" leaves 251, which is not a multiple of
    // four. A cut by bytes alone would leave three bytes of a broken character; the whole ones
    // that fit are 62, or 248 bytes.
    EXPECT_EQ(fitted_emoji.size() % 4, 0u);
    EXPECT_EQ(fit_file_name("короткое", ".pdf"), "короткое");
}

// The third argument of take is the stem to use when the first one is taken; without it a number
// is added. Both forms are checked against the names already given and the files already in the
// folder.
TEST(OperationKit, RunFileNamesNeverGiveATakenName) {
    const std::string folder = fresh_folder("run_names");
    write_file("run_names/B.docx", "x");
    RunFileNames names(folder);
    // "A" is free, so its suffixed form is not used, nor is it reserved: a form that was merely
    // offered stays free for others.
    EXPECT_EQ(names.take("A", ".docx", "A_1"), "A.docx");
    EXPECT_EQ(names.take("A_24", ".docx", "A_24_2"), "A_24.docx");
    // The suffixed form of the third "A" would be the second name: it must not be given twice.
    EXPECT_EQ(names.take("A", ".docx", "A_24"), "A_24_2.docx");
    // Names that differ only in case count as the same, since on a file system that ignores case
    // "a.docx" would overwrite "A.docx".
    EXPECT_EQ(names.take("a", ".docx"), "a_2.docx");
    EXPECT_EQ(names.take("B", ".docx"), "B_2.docx");  // "B.docx" is in the folder
}

// A taken name gets a number in brackets, starting from 2. The second call moves on to (3)
// although nothing was saved as (2), because the first call already claimed that name.
TEST(OperationKit, FreshNamesDoNotReplaceEarlierFiles) {
    const std::string folder = fresh_folder("fresh_names");
    write_file("fresh_names/Отчет 10_00_00.xlsx", "x");
    OutputFolder output(folder, {"{name}", "unexpected"});
    EXPECT_EQ(output.fresh_name("Отчет 10_00_00", "xlsx"), "Отчет 10_00_00 (2).xlsx");
    EXPECT_EQ(output.fresh_name("Отчет 10_00_00", "xlsx"), "Отчет 10_00_00 (3).xlsx");
    EXPECT_EQ(output.fresh_name("Итог 10_00_00", "xlsx"), "Итог 10_00_00.xlsx");
}

// Two runs in one second into one folder: each claims its name before writing, so neither result
// replaces the other.
TEST(OperationKit, RunsStartedTogetherClaimDifferentNames) {
    // Two separate objects stand for two runs. They share no memory, so the second can learn of
    // the first one's claim only from the folder itself.
    const std::string folder = fresh_folder("claims");
    OutputFolder first(folder, {"{name}", "unexpected"});
    OutputFolder second(folder, {"{name}", "unexpected"});
    const std::string first_name = first.fresh_name("Итог 10_00_00", "xlsx");
    const std::string second_name = second.fresh_name("Итог 10_00_00", "xlsx");
    EXPECT_EQ(first_name, "Итог 10_00_00.xlsx");
    EXPECT_EQ(second_name, "Итог 10_00_00 (2).xlsx");
    // Saving starts after both names are claimed, which is the order that would lose a result if a
    // name were merely looked up and not held.
    for (auto [output, name, text] :
         {std::tuple{&first, first_name, "первый"}, std::tuple{&second, second_name, "второй"}}) {
        ResultWorkbook book;
        book.sheets().front().set(0, 0, Value(text));
        output->save(book, name);
    }
    EXPECT_EQ(testing::files_in(folder),
              (std::vector<std::string>{"Итог 10_00_00 (2).xlsx", "Итог 10_00_00.xlsx"}));
    const auto read = read_sheet(folder + "/Итог 10_00_00 (2).xlsx");
    ASSERT_TRUE(read.ok());
    // The text was written to row 0, which read_sheet takes as the header, so it comes back as the
    // column's name. Finding "второй" here shows that the second run's content went to the second
    // name.
    EXPECT_EQ(read->column(0).name(), Value("второй"));
}

// Two runs in one second make their combined documents in one folder: the first claims the
// document's name, so the second takes the next one and neither replaces the other. Only the
// document is claimed: no empty PDF stands in the folder for a run that makes none.
TEST(OperationKit, TimeStampedDocumentsOfRunsStartedTogetherGetDifferentNames) {
    const std::string folder = fresh_folder("document_claims");
    OutputFolder first(folder, {"{name}", "unexpected"});
    OutputFolder second(folder, {"{name}", "unexpected"});
    const std::string stem = "Объединенный файл от 10_00_00";
    // The first extension in the list is the one claimed on disk. The order matters: with ".pdf"
    // first, the empty file would be a PDF.
    const std::string first_stem = first.fresh_stem(stem, {".docx", ".pdf"});
    const std::string second_stem = second.fresh_stem(stem, {".docx", ".pdf"});
    EXPECT_EQ(first_stem, stem);
    EXPECT_EQ(second_stem, stem + " (2)");
    EXPECT_EQ(testing::files_in(folder),
              (std::vector<std::string>{stem + " (2).docx", stem + ".docx"}));
    for (auto [output, name, text] :
         {std::tuple{&first, first_stem, "первый"}, std::tuple{&second, second_stem, "второй"}}) {
        // This form of save takes a writer, which gets the full path and returns a SaveError, or
        // an empty optional on success. The text is copied by an init-capture because C++17 does
        // not let a lambda capture a structured binding by its name.
        output->save(name + ".docx", [text = std::string(text)](const std::string& path) {
            QFile file(QString::fromStdString(path));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.data(), static_cast<qint64>(text.size()));
            return std::optional<SaveError>();
        });
    }
    QFile second_file(QString::fromStdString(folder + "/" + stem + " (2).docx"));
    ASSERT_TRUE(second_file.open(QIODevice::ReadOnly));
    EXPECT_EQ(second_file.readAll().toStdString(), "второй");
}

TEST(OperationKit, AClaimNeverFilledIsGivenUpWhenTheRunEnds) {
    const std::string folder = fresh_folder("unfilled");
    {
        // The inner block matters: the claims are dropped when this object is destroyed, so the
        // folder must be looked at once inside the block and once after it.
        OutputFolder output(folder, {"{name}", "unexpected"});
        const std::string kept = output.fresh_name("Итог 10_00_00", "xlsx");
        // The returned name is left unused on purpose. It stands for a workbook the run planned
        // but had no reason to make.
        output.fresh_name("Ошибки 10_00_00", "xlsx");
        EXPECT_EQ(testing::files_in(folder),
                  (std::vector<std::string>{"Итог 10_00_00.xlsx", "Ошибки 10_00_00.xlsx"}));
        // Saving turns the claim into a result, so the destructor leaves this file alone even
        // though the workbook has no content.
        output.save(ResultWorkbook(), kept);
    }
    EXPECT_EQ(testing::files_in(folder), std::vector<std::string>{"Итог 10_00_00.xlsx"});
    // A folder that is not there gives the name unclaimed: the save says why it fails.
    OutputFolder missing(folder + "/нет", {"{name}", "unexpected"});
    EXPECT_EQ(missing.fresh_name("Итог 10_00_00", "xlsx"), "Итог 10_00_00.xlsx");
}

// The run's box comes right after its workbooks are put in place: names claimed for workbooks the
// run did not make are gone by then, not only once the folder object ends.
TEST(OperationKit, PublishingGivesUpTheClaimsNeverFilled) {
    const std::string folder = fresh_folder("published");
    OutputFolder output(folder, {"{name}", "unexpected"});
    const std::string held = output.fresh_name("Итог 10_00_00", "xlsx");
    const std::string saved = output.fresh_name("Проверка 10_00_00", "xlsx");
    output.fresh_name("Дубли 10_00_00", "xlsx");
    output.fresh_name("Смешения 10_00_00", "xlsx");
    output.save(ResultWorkbook(), saved);
    // Of four claims, one is filled by save and one by hold; the other two get nothing. publish
    // must put the held workbook in place and remove just those two.
    output.hold(ResultWorkbook(), held);
    output.publish();
    EXPECT_EQ(testing::files_in(folder),
              (std::vector<std::string>{"Итог 10_00_00.xlsx", "Проверка 10_00_00.xlsx"}));
    // The list of names alone would also fit two empty claims left behind. Reading the files back
    // shows that real workbooks took their place.
    EXPECT_TRUE(read_sheet(folder + "/Итог 10_00_00.xlsx").ok());
    EXPECT_TRUE(read_sheet(folder + "/Проверка 10_00_00.xlsx").ok());
}

TEST(OperationKit, ManyRunsAtOnceNeverGetOneName) {
    const std::string folder = fresh_folder("crowd");
    constexpr int kRuns = 4, kNames = 25;
    // Sized before the threads start, so the outer vector never moves and each thread appends to
    // its own element without a lock.
    std::vector<std::vector<std::string>> given(kRuns);
    {
        // One OutputFolder per thread, so the contest is for names on disk and not for a shared
        // object. The objects live outside the threads to keep the claims standing until the files
        // are counted.
        std::vector<std::unique_ptr<OutputFolder>> outputs;
        for (int r = 0; r < kRuns; ++r)
            outputs.push_back(
                std::make_unique<OutputFolder>(folder, SaveFailureTexts{"{name}", "unexpected"}));
        std::vector<std::thread> runs;
        for (int r = 0; r < kRuns; ++r)
            runs.emplace_back([&, r] {
                for (int n = 0; n < kNames; ++n)
                    given[r].push_back(outputs[r]->fresh_name("Итог 10_00_00", "xlsx"));
            });
        // All threads must be joined before `given` is read, as nothing else orders their writes
        // with the reads below.
        for (std::thread& run : runs) run.join();
        std::set<std::string> distinct;
        for (const auto& names : given) distinct.insert(names.begin(), names.end());
        // A name given twice would shrink the set below 4 * 25 = 100. The file count then shows
        // that each name given is backed by a claim.
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kRuns * kNames));
        EXPECT_EQ(testing::files_in(folder).size(), static_cast<std::size_t>(kRuns * kNames));
    }
    // The claims went when `outputs` was destroyed at the end of the block, and none of them had
    // been filled.
    EXPECT_TRUE(testing::files_in(folder).empty());
}

// A stem must be free with all the extensions listed. The folder has just the PDF, so a run that
// makes both kinds moves on to (2), while one that makes a .docx alone can keep the plain stem.
TEST(OperationKit, FreshStemsForTimeStampedDocuments) {
    const std::string folder = fresh_folder("fresh_stems");
    write_file("fresh_stems/Объединенный файл от 10_00_00.pdf", "x");
    EXPECT_EQ(fresh_stem(folder, "Объединенный файл от 10_00_00", {".docx", ".pdf"}),
              "Объединенный файл от 10_00_00 (2)");
    EXPECT_EQ(fresh_stem(folder, "Объединенный файл от 10_00_00", {".docx"}),
              "Объединенный файл от 10_00_00");
}

// A file the writer fails to make stops the run with the operation's text for the failure; the
// path-not-found text may name the file's path.
TEST(OperationKit, FilesSavedByTheirOwnWriterStopOnTheOperationsTexts) {
    const std::string folder = fresh_folder("own_writer");
    // The texts go by position: the file is in use, any other failure, the path was not found.
    // Other tests leave out the third.
    const SaveFailureTexts texts{"Файл {name} занят", "Сбой", "Не создан {path}"};
    const struct {
        std::optional<SaveErrorKind> failure;
        std::string box;
    } cases[] = {
        {std::nullopt, ""},
        {SaveErrorKind::AccessDenied, "error: Файл акт.docx занят"},
        {SaveErrorKind::PathNotFound, "error: Не создан " + folder + "/акт.docx"},
        {SaveErrorKind::General, "error: Сбой"},
    };
    for (const auto& c : cases) {
        testing::RecordingReporter reporter;
        std::string written_at;
        run_or_stop(reporter, [&] {
            OutputFolder(folder, texts).save("акт.docx", [&](const std::string& path) {
                written_at = path;
                // An empty `failure` plays a writer that succeeded, for which no box may appear.
                return c.failure ? std::optional(SaveError{*c.failure, "detail"}) : std::nullopt;
            });
        });
        // The writer is handed the final path, folder and name joined, and this holds for the
        // failing cases as well.
        EXPECT_EQ(written_at, folder + "/акт.docx");
        EXPECT_EQ(reporter.boxes,
                  c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    }
}

// The three bad choices are no path at all, a path that does not exist, and a path that is a file.
// The last shows that mere existence is not enough.
TEST(OperationKit, AnExistingFolderIsRequiredBeforeAnythingIsMade) {
    const std::string folder = fresh_folder("existing");
    write_file("existing/файл", "x");
    for (const std::string& chosen : {std::string(), folder + "/нет", folder + "/файл"}) {
        testing::RecordingReporter reporter;
        run_or_stop(reporter, [&] {
            OutputFolder::existing(reporter, chosen, {"занят", "сбой", "Нет папки"});
        });
        EXPECT_EQ(reporter.boxes, std::vector<std::string>{"error: Нет папки"}) << chosen;
        // The folder is reported after it passes the check, so a refused choice leaves the
        // reporter without one and no later message can name it.
        EXPECT_EQ(reporter.output_folder(), "");
    }
    testing::RecordingReporter reporter;
    const OutputFolder output = OutputFolder::existing(reporter, folder, {"занят", "сбой"});
    EXPECT_EQ(reporter.output_folder(), folder);
    EXPECT_EQ(output.fresh_stem("Объединенный файл", {".docx"}), "Объединенный файл");
    // Once a document of that name stands in the folder, the same request has to give the next
    // stem.
    write_file("existing/Объединенный файл.docx", "x");
    EXPECT_EQ(output.fresh_stem("Объединенный файл", {".docx"}), "Объединенный файл (2)");
}

TEST(OperationKit, StopsCarryTheOperationsTexts) {
    testing::RecordingReporter reporter;
    // An empty path stops the run in the constructor itself, with the kit's own message and not
    // one of the texts passed in.
    run_or_stop(reporter, [] { OutputFolder unchosen("", {"{name} занят", "сбой"}); });
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0], std::string("error: ") + kMoveFilesMessage);
    EXPECT_EQ(reporter.titles[0], kMessageTitle);

    const SaveFailureTexts texts{"Файл {name} занят", "Сбой", "Нет папки"};
    // A path that was not found is stopped with a message alone. The other two kinds carry the
    // failure's detail for error.log.
    const struct {
        SaveErrorKind kind;
        std::string message;
        bool logged;
    } cases[] = {
        {SaveErrorKind::AccessDenied, "Файл a.xlsx занят", true},
        {SaveErrorKind::PathNotFound, "Нет папки", false},
        {SaveErrorKind::General, "Сбой", true},
    };
    for (const auto& c : cases) {
        try {
            stop_on_save_failure(SaveError{c.kind, "detail"}, "a.xlsx", texts);
            // Reached only if nothing was thrown. Without it a missing stop would skip the checks
            // in the handler and the test would pass.
            ADD_FAILURE() << "no stop for " << c.message;
        } catch (const OperationStop& stop) {
            EXPECT_EQ(stop.message, c.message);
            EXPECT_EQ(stop.log_detail.has_value(), c.logged) << c.message;
        }
    }
    // An empty optional means the save succeeded, so the function returns and callers can pass on
    // any save's outcome without testing it first.
    EXPECT_NO_THROW(stop_on_save_failure(std::nullopt, "a.xlsx", texts));
}

// A named function and not a lambda, because its name is what the log line is searched for.
// Renaming it, or this source file, means changing the expected text below.
void stop_with_a_logged_failure() { throw OperationStop{"Сбой", "detail of the failure"}; }

// error.log names the module and function that stopped the run, not the kit.
TEST(OperationKit, LoggedStopsNameWhereTheyWereThrown) {
    const std::string log_path = testing::test_folder() + "/error.log";
    start_error_log(log_path);
    testing::RecordingReporter reporter;
    run_or_stop(reporter, stop_with_a_logged_failure);
    QFile log(QString::fromStdString(log_path));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const std::string text = log.readAll().toStdString();
    EXPECT_NE(text.find(" - operation_kit_test - ERROR - stop_with_a_logged_failure: "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("AN ERROR HAS OCCURRED\ndetail of the failure\n"), std::string::npos)
        << text;
}

const std::string kUnexpectedText = "Непредвиденная ошибка.\nПодробности записаны в файл error.log";

// An ordinary exception does not say where it was thrown, so the log names the function that
// called guard_operation. This wrapper gives that function a name the test can look for.
void run_with_unexpected_text(Reporter& reporter, const std::function<void()>& body) {
    guard_operation(reporter, kUnexpectedText, body);
}

// Any failure of a run ends it with the operation's own text; the log names the operation.
TEST(OperationKit, UnexpectedFailuresEndTheRunWithTheOperationsText) {
    // Five ways for a body to end. Unknown exceptions get the operation's text and a log entry,
    // with bad_alloc logged under a fixed wording. A stop without detail shows its own message and
    // logs nothing, a cancellation is an "info" box and not an error, and success shows no box.
    const struct {
        const char* name;
        std::function<void()> body;
        std::string box;
        std::string logged;  //!< empty: nothing logged
    } cases[] = {
        {"failure", [] { throw std::runtime_error("поломка"); }, "error: {unexpected}",
         "AN ERROR HAS OCCURRED\nполомка\n"},
        {"memory", [] { throw std::bad_alloc(); }, "error: {unexpected}",
         "AN ERROR HAS OCCURRED\nMemoryError: out of memory\n"},
        {"stop", [] { throw OperationStop{"Своя ошибка"}; }, "error: Своя ошибка", ""},
        {"cancel", [] { throw OperationCancelled{}; }, "info: Операция отменена. Файлы не созданы.",
         ""},
        {"success", [] {}, "", ""},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps the log entry of an earlier case from satisfying, or
        // spoiling, the search in this one.
        const std::string log_path =
            fresh_folder(std::string("unexpected ") + c.name) + "/error.log";
        start_error_log(log_path);
        testing::RecordingReporter reporter;
        run_with_unexpected_text(reporter, c.body);
        const std::vector<std::string> boxes =
            c.box.empty() ? std::vector<std::string>{}
                          : std::vector<std::string>{
                                fill_in(c.box, "unexpected", pointing_to_log(kUnexpectedText))};
        EXPECT_EQ(reporter.boxes, boxes) << c.name;
        QFile log(QString::fromStdString(log_path));
        // A log that cannot be opened counts as empty text, because a case that logs nothing need
        // not leave a file.
        const std::string text = log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : "";
        if (c.logged.empty()) {
            EXPECT_EQ(text.find("AN ERROR HAS OCCURRED"), std::string::npos) << c.name << text;
            continue;
        }
        EXPECT_NE(text.find(" - operation_kit_test - ERROR - run_with_unexpected_text: "),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    }
}

// The constructor that takes a reporter reports the folder itself, but an empty path stops it
// first, so the reporter's folder stays empty.
TEST(OperationKit, AnOutputFolderMadeForARunIsReportedOnlyOnceChosen) {
    testing::RecordingReporter reporter;
    run_or_stop(reporter, [&] { OutputFolder unchosen(reporter, "", {"{name} занят", "сбой"}); });
    EXPECT_EQ(reporter.output_folder(), "");
    const std::string chosen = testing::test_folder();
    OutputFolder folder(reporter, chosen, {"{name} занят", "сбой"});
    EXPECT_EQ(reporter.output_folder(), chosen);
}

// A run of ten rows, one workbook saved per row up to `rows_saving`, that the user stops after
// the second row.
struct CancelCase {
    // Also the name of the test instance, so it must keep to letters, digits and underscores.
    const char* name;
    int rows_saving;
    // Whether the reporter is told the folder before the run starts; the wording of the box
    // depends on it.
    bool folder_reported;
    std::string expected_box;  //!< "{folder}" stands for the folder
};

class CancelledRun : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelledRun, SaysWhetherItSavedFilesAndWhere) {
    const CancelCase& c = GetParam();
    const std::string chosen = fresh_folder(std::string("отмена ") + c.name);
    testing::RecordingReporter reporter;
    reporter.cancel_after_steps = 2;
    if (c.folder_reported) reporter.report_output_folder(chosen);
    int rows_done = 0;
    run_or_stop(reporter, [&] {
        // Made without the reporter, so that `folder_reported` alone decides whether the folder is
        // known to it.
        OutputFolder folder(chosen, {"{name} занят", "сбой"});
        for (int row = 1; row <= 10; ++row) {
            // The check comes before the row's save. Rows 1 and 2 each report a step, the check at
            // row 3 throws, and so row 3 neither saves a file nor counts as done.
            stop_if_cancelled(reporter);
            if (row <= c.rows_saving) folder.save(ResultWorkbook(), std::to_string(row) + ".xlsx");
            reporter.progress(row, 10);
            ++rows_done;
        }
    });
    EXPECT_EQ(rows_done, 2);
    const std::string native =
        QDir::toNativeSeparators(QString::fromStdString(chosen)).toStdString();
    EXPECT_EQ(reporter.boxes,
              (std::vector<std::string>{"info: " + fill_in(c.expected_box, "folder", native)}));
    EXPECT_EQ(reporter.titles[0], kMessageTitle);
    // Two rows ran, so the files number at most two: min(10, 2) = 2, min(1, 2) = 1 and min(0, 2) =
    // 0.
    EXPECT_EQ(testing::files_in(chosen).size(),
              static_cast<std::size_t>(std::min(c.rows_saving, 2)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CancelledRun,
    ::testing::Values(
        // The folder stands on a line of its own, so that the box breaks there, not in the path.
        CancelCase{"saved", 10, true,
                   "Операция отменена. Готовые файлы сохранены в папке\n{folder}"},
        CancelCase{"one_saved", 1, true,
                   "Операция отменена. Готовые файлы сохранены в папке\n{folder}"},
        CancelCase{"nothing_saved", 0, true, "Операция отменена. Файлы не созданы."},
        // A run stopped before it reported its folder has saved nothing there.
        CancelCase{"no_folder", 10, false, "Операция отменена. Файлы не созданы."}),
    [](const auto& test) { return std::string(test.param.name); });

// Scratch files of a run (a temporary folder elsewhere) are no results.
TEST(OperationKit, ACancelledRunWithOnlyScratchFilesMadeNoFiles) {
    const std::string chosen = fresh_folder("отмена без результатов");
    const std::string scratch = fresh_folder("черновики отмены");
    testing::RecordingReporter reporter;
    // With zero steps the first stop_if_cancelled already ends the run, but it comes after both
    // saves below.
    reporter.cancel_after_steps = 0;
    run_or_stop(reporter, [&] {
        reporter.report_output_folder(chosen);
        OutputFolder(scratch, {"{name} занят", "сбой"}).save(ResultWorkbook(), "черновик.xlsx");
        // A folder whose name only begins like the chosen one is another folder.
        const std::string beside = fresh_folder("отмена без результатов 2");
        // The path of this folder has the chosen path as its prefix. A check by leading text alone
        // would count the file as a result and announce saved files in a folder that has none.
        OutputFolder(beside, {"{name} занят", "сбой"}).save(ResultWorkbook(), "рядом.xlsx");
        stop_if_cancelled(reporter);
    });
    EXPECT_EQ(reporter.boxes, (std::vector<std::string>{testing::kCancelledWithoutFilesBox}));
}

// When error.log cannot be written, the user is not sent to it.
TEST(OperationKit, MessagesDoNotPointToALogThatCouldNotBeWritten) {
    // The sentence about error.log goes together with the line break or space before it, and the
    // punctuation of the sentence kept stays as it was. The last text begins with the same word
    // but does not mention the file, so it is left whole.
    EXPECT_EQ(without_log_reference(
                  "При разделении возникла ошибка.\nПодробности записаны в файл error.log"),
              "При разделении возникла ошибка.");
    EXPECT_EQ(without_log_reference("Возникла ошибка!!! Подробности ошибки в файле error.log"),
              "Возникла ошибка!!!");
    EXPECT_EQ(without_log_reference("Подробности нет"), "Подробности нет");

    const std::string folder_as_log =
        fresh_folder("журнал");  // a folder cannot be written as a file
    // From here on the log has no file it can write to, so the first stop must lose its reference
    // to error.log.
    start_error_log(folder_as_log);
    testing::RecordingReporter reporter;
    run_or_stop(reporter, [] {
        throw OperationStop{"Сбой.\nПодробности записаны в файл error.log", "detail"};
    });
    // The same stop with a working log keeps its full text, which ties the difference to the log.
    // It also leaves the tests that follow with a log that can be written.
    start_error_log(testing::test_folder() + "/error.log");
    run_or_stop(reporter, [] {
        throw OperationStop{"Сбой.\nПодробности записаны в файл error.log", "detail"};
    });
    EXPECT_EQ(reporter.boxes,
              (std::vector<std::string>{"error: Сбой.",
                                        "error: Сбой.\nПодробности записаны в файл error.log"}));
}

// One selection not made is enough to fail. The single box after two calls shows that the
// successful call displayed nothing.
TEST(OperationKit, SelectionsNeverMadeShowTheMessage) {
    testing::RecordingReporter reporter;
    EXPECT_TRUE(selections_made(reporter, {true, true}, "Выберите"));
    EXPECT_FALSE(selections_made(reporter, {true, false}, "Выберите"));
    EXPECT_EQ(reporter.boxes, std::vector<std::string>{"error: Выберите"});
}

}  // namespace
}  // namespace sornela

namespace sornela {
namespace {

TEST(OperationKit, UnreadableWorkbooksThatAreNoPackageGetAMessageNamingTheFile) {
    const std::string own = "Не удалось обработать файл. Возможно файл поврежден";
    const std::string legacy = testing::legacy_workbook("отчет 2019.xls");
    // The detail in the ReadError is what picks this message. With the same file but the detail
    // "bad zip", the check below gets the operation's own text, so here the file's content does
    // not decide.
    EXPECT_EQ(
        unreadable_message(ReadError{ReadErrorKind::ReadFailure, kLegacyBinaryWorkbookDetail},
                           legacy, own),
        "Файл отчет 2019.xls сохранен в старом формате .xls, который программа не читает.\n"
        "Откройте его в табличном редакторе, сохраните в формате .xlsx и повторите обработку.");
    EXPECT_EQ(unreadable_message(ReadError{ReadErrorKind::ReadFailure, "bad zip"}, legacy, own),
              own);
    // A reader of its own that gives no ReadError looks at the file.
    EXPECT_EQ(unreadable_file_message(legacy, own), testing::legacy_workbook_message(legacy));
    // A password-protected .xlsx is not a zip but a compound file with these two streams, the same
    // container that old .xls workbooks use. The stream names are what tell the two apart.
    const std::string encrypted = testing::write_file(
        "закрытый.xlsx", testing::compound_file_bytes({"EncryptionInfo", "EncryptedPackage"}));
    EXPECT_EQ("error: " + unreadable_file_message(encrypted, own),
              testing::password_protected_box(encrypted));
    // This file starts with the letters of a zip package, so it is neither of the two known cases
    // and the operation's own text stands. An empty path, with no file to look at, ends the same
    // way.
    EXPECT_EQ(unreadable_file_message(write_file("битый.xlsx", "PK not a zip"), own), own);
    EXPECT_EQ(unreadable_file_message("", own), own);
}

}  // namespace
}  // namespace sornela
