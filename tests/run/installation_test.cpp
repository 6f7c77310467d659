#include "run/installation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include "support/workbook_fixture.h"

namespace sornela {
namespace {

// An unpacked installation: the program in usr/bin, its data in usr/share/sornela. The user's and
// the system's data folders ("home" and "system" below) are folders of the test's own: on Linux
// through XDG_DATA_HOME and XDG_DATA_DIRS; on Windows, which takes them from the system, the
// user's is the one Qt's test mode gives and the system's is "data" beside the test program.
class Installation : public ::testing::Test {
  protected:
    void SetUp() override {
#if defined(Q_OS_WIN)
        QStandardPaths::setTestModeEnabled(true);
#else
        saved_data_home_ = qgetenv("XDG_DATA_HOME");
        saved_data_dirs_ = qgetenv("XDG_DATA_DIRS");
#endif
        make_root();
    }
    void TearDown() override {
#if defined(Q_OS_WIN)
        clear_data_folders();
        QStandardPaths::setTestModeEnabled(false);
#else
        qputenv("XDG_DATA_HOME", saved_data_home_);
        qputenv("XDG_DATA_DIRS", saved_data_dirs_);
#endif
    }

    void make_root() {
        root_ = QString::fromStdString(testing::fresh_folder("установка"));
#if defined(Q_OS_WIN)
        clear_data_folders();
#else
        qputenv("XDG_DATA_HOME", (root_ + QStringLiteral("/home")).toUtf8());
        qputenv("XDG_DATA_DIRS", (root_ + QStringLiteral("/system")).toUtf8());
#endif
    }

    // Where a folder of the cases lies: the data folders where the system has them.
    QString place(const QString& folder) const {
#if defined(Q_OS_WIN)
        const QString data = QStringLiteral("/sornela");
        if (folder == QStringLiteral("home") + data) return user_data() + data;
        if (folder == QStringLiteral("system") + data) return system_data() + data;
#endif
        return root_ + QLatin1Char('/') + folder;
    }
    // The data folders' "sornela", in the order the system gives them.
    QStringList data_folders() const {
#if defined(Q_OS_WIN)
        QStringList folders;
        for (const QString& data :
             QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            folders.push_back(data + QStringLiteral("/sornela"));
        return folders;
#else
        return {root_ + QStringLiteral("/home/sornela"), root_ + QStringLiteral("/system/sornela")};
#endif
    }

#if defined(Q_OS_WIN)
    static QString user_data() {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    }
    static QString system_data() {
        return QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation).last();
    }
    static void clear_data_folders() {
        for (const QString& data : {user_data(), system_data()})
            QDir(data + QStringLiteral("/sornela")).removeRecursively();
    }
#endif

    QString program() const { return root_ + QStringLiteral("/usr/bin"); }
    void put(const QString& folder, const QString& name) const {
        QDir().mkpath(place(folder));
        QFile file(place(folder) + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString root_;
    QByteArray saved_data_home_;
    QByteArray saved_data_dirs_;
};

TEST_F(Installation, FoldersRunFromBesideTheProgramToTheDataFolders) {
    const QStringList folders = resource_folders(program());
    EXPECT_EQ(folders, (QStringList{program() + QStringLiteral("/resources"), program(),
                                    root_ + QStringLiteral("/usr/share/sornela")} +
                        data_folders()));
}

// Which of the folders hold the file, and which one is found.
TEST_F(Installation, TheFirstFolderThatHoldsTheFileWins) {
    const struct {
        QStringList holding;
        QString found;
    } cases[] = {
        {{QStringLiteral("usr/bin/resources"), QStringLiteral("usr/bin"),
          QStringLiteral("usr/share/sornela"), QStringLiteral("system/sornela")},
         QStringLiteral("usr/bin/resources")},
        {{QStringLiteral("usr/bin"), QStringLiteral("usr/share/sornela")},
         QStringLiteral("usr/bin")},
        {{QStringLiteral("usr/share/sornela"), QStringLiteral("system/sornela")},
         QStringLiteral("usr/share/sornela")},
        {{QStringLiteral("home/sornela"), QStringLiteral("system/sornela")},
         QStringLiteral("home/sornela")},
        {{QStringLiteral("system/sornela")}, QStringLiteral("system/sornela")},
        {{QStringLiteral("usr/share")}, QString()},
        {{}, QString()},
    };
    int number = 0;
    for (const auto& c : cases) {
        make_root();
        const QString name = QStringLiteral("Ссылки %1.txt").arg(++number);
        for (const QString& folder : c.holding) put(folder, name);
        const QString expected =
            c.found.isEmpty() ? QString() : place(c.found) + QLatin1Char('/') + name;
        EXPECT_EQ(find_resource(name, program()), expected) << c.found.toStdString();
    }
}

// A folder that bears the file's name is not the file.
TEST_F(Installation, AFolderOfTheSameNameIsPassedOver) {
    QDir().mkpath(program() + QStringLiteral("/resources/logo.png"));
    put(QStringLiteral("usr/share/sornela"), QStringLiteral("logo.png"));
    EXPECT_EQ(find_resource(QStringLiteral("logo.png"), program()),
              root_ + QStringLiteral("/usr/share/sornela/logo.png"));
}

}  // namespace
}  // namespace sornela
