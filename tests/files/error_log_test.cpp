#include "files/error_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <stdexcept>

#include "run/installation.h"
#include "run/operation_guard.h"
#include "run/operation_kit.h"
#include "support/recording_reporter.h"
#include "support/workbook_fixture.h"

namespace sornela {
namespace {

const char* const kLoggedStop = "Сбой.\nПодробности записаны в файл error.log";

std::string text_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(missing)";
}

// A program started in `working` with the user's data folder at `data_home` (on Linux a folder of
// the test's own through XDG_DATA_HOME; on Windows, which takes it from the system, the one Qt's
// test mode gives, made empty before and removed after); the test's own log and working folder come
// back afterwards.
class LogPlace : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_folder_ = QDir::currentPath();
        working_ = QString::fromStdString(testing::fresh_folder("рабочая"));
#if defined(Q_OS_WIN)
        QStandardPaths::setTestModeEnabled(true);
        data_home_ = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        remove_data_home();
        ASSERT_TRUE(QDir().mkpath(data_home_));
#else
        saved_data_home_ = qgetenv("XDG_DATA_HOME");
        data_home_ = QString::fromStdString(testing::fresh_folder("данные"));
        qputenv("XDG_DATA_HOME", data_home_.toUtf8());
#endif
        name_application();
        ASSERT_TRUE(QDir::setCurrent(working_));
    }
    void TearDown() override {
        QDir::setCurrent(saved_folder_);
        start_error_log(testing::test_folder() + "/error.log");
#if defined(Q_OS_WIN)
        remove_data_home();
        QStandardPaths::setTestModeEnabled(false);
#else
        qputenv("XDG_DATA_HOME", saved_data_home_);
#endif
    }

    // The user's data folder made a file, so that no folder can be made in it.
    void block_data_home() {
#if defined(Q_OS_WIN)
        remove_data_home();
        QFile blocking(data_home_);
        ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
#else
        qputenv("XDG_DATA_HOME",
                QString::fromStdString(testing::write_file("не папка", "x")).toUtf8());
#endif
    }
    void remove_data_home() const {
        QFile::remove(data_home_);
        QDir(data_home_).removeRecursively();
    }

    // The boxes of a logged stop and of an unexpected failure.
    std::vector<std::string> failure_boxes() const {
        testing::RecordingReporter reporter;
        run_or_stop(reporter, [] { throw OperationStop{kLoggedStop, "detail of the stop"}; });
        guard_operation(reporter, [] { throw std::runtime_error("detail of the failure"); });
        return reporter.boxes;
    }

    QString data_log() const { return data_home_ + QStringLiteral("/Sornela/Sornela/error.log"); }

    QString saved_folder_;
    QByteArray saved_data_home_;
    QString working_;
    QString data_home_;
};

TEST_F(LogPlace, AWritableWorkingFolderKeepsTheLog) {
    start_error_log();
    EXPECT_EQ(error_log_name(), "error.log");
    EXPECT_EQ(
        failure_boxes(),
        (std::vector<std::string>{
            "error: Сбой.\nПодробности записаны в файл error.log",
            "error: Возникла непредвиденная ошибка.\nПодробности записаны в файл error.log"}));
    const std::string log = text_of(working_ + QStringLiteral("/error.log"));
    EXPECT_NE(log.find("AN ERROR HAS OCCURRED\ndetail of the stop\n"), std::string::npos) << log;
    EXPECT_NE(log.find("AN ERROR HAS OCCURRED\ndetail of the failure\n"), std::string::npos) << log;
    EXPECT_FALSE(QFile::exists(data_log()));
}

// A working folder where error.log cannot be made (here a folder holds its name): the log goes
// to the user's data folder, emptied as at every start, and the boxes name it in full.
TEST_F(LogPlace, AnUnwritableWorkingFolderSendsTheLogToTheUsersDataFolder) {
    ASSERT_TRUE(QDir(working_).mkdir(QStringLiteral("error.log")));
    QDir().mkpath(data_home_ + QStringLiteral("/Sornela/Sornela"));
    {
        QFile earlier(data_log());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("a record of the last run\n");
    }
    start_error_log();
    const std::string shown = QDir::toNativeSeparators(data_log()).toStdString();
    EXPECT_EQ(error_log_name(), shown);
    EXPECT_EQ(failure_boxes(),
              (std::vector<std::string>{
                  "error: Сбой.\nПодробности записаны в файл " + shown,
                  "error: Возникла непредвиденная ошибка.\nПодробности записаны в файл " + shown}));
    const std::string log = text_of(data_log());
    EXPECT_EQ(log.find("a record of the last run"), std::string::npos) << log;
    EXPECT_NE(log.find("AN ERROR HAS OCCURRED\ndetail of the stop\n"), std::string::npos) << log;
    EXPECT_NE(log.find("AN ERROR HAS OCCURRED\ndetail of the failure\n"), std::string::npos) << log;
}

// Nowhere to write: the boxes do not send the user to a log that does not exist.
TEST_F(LogPlace, NoWritablePlaceLeavesTheBoxesWithoutAPointer) {
    ASSERT_TRUE(QDir(working_).mkdir(QStringLiteral("error.log")));
    block_data_home();
    start_error_log();
    EXPECT_FALSE(error_log_writable());
    EXPECT_EQ(failure_boxes(),
              (std::vector<std::string>{"error: Сбой.", "error: Возникла непредвиденная ошибка."}));
}

// A scratch log at a given path keeps the messages as they are.
TEST_F(LogPlace, AScratchLogKeepsTheMessagesPointingToErrorLog) {
    start_error_log((data_home_ + QStringLiteral("/scratch.log")).toStdString());
    EXPECT_EQ(pointing_to_log(kLoggedStop), kLoggedStop);
    EXPECT_EQ(pointing_to_log("Возникла ошибка!!! Подробности ошибки в файле error.log"),
              "Возникла ошибка!!! Подробности ошибки в файле error.log");
    EXPECT_EQ(pointing_to_log("error.log без подробностей"), "error.log без подробностей");
}

}  // namespace
}  // namespace sornela
