#include "run/installation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include "support/workbook_fixture.h"

namespace sornela {
namespace {

// An unpacked installation: the program in usr/bin, its data in usr/share/sornela; the user's and
// the system's data folders of its own (XDG_DATA_HOME, XDG_DATA_DIRS).
class Installation : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_data_home_ = qgetenv("XDG_DATA_HOME");
        saved_data_dirs_ = qgetenv("XDG_DATA_DIRS");
        make_root();
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", saved_data_home_);
        qputenv("XDG_DATA_DIRS", saved_data_dirs_);
    }

    void make_root() {
        root_ = QString::fromStdString(testing::fresh_folder("установка"));
        qputenv("XDG_DATA_HOME", (root_ + QStringLiteral("/home")).toUtf8());
        qputenv("XDG_DATA_DIRS", (root_ + QStringLiteral("/system")).toUtf8());
    }

    QString program() const { return root_ + QStringLiteral("/usr/bin"); }
    void put(const QString& folder, const QString& name) const {
        QDir().mkpath(root_ + QLatin1Char('/') + folder);
        QFile file(root_ + QLatin1Char('/') + folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString root_;
    QByteArray saved_data_home_;
    QByteArray saved_data_dirs_;
};

TEST_F(Installation, FoldersRunFromBesideTheProgramToTheDataFolders) {
    const QStringList folders = resource_folders(program());
    EXPECT_EQ(folders, (QStringList{program() + QStringLiteral("/resources"), program(),
                                    root_ + QStringLiteral("/usr/share/sornela"),
                                    root_ + QStringLiteral("/home/sornela"),
                                    root_ + QStringLiteral("/system/sornela")}));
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
        const QString expected = c.found.isEmpty()
                                     ? QString()
                                     : root_ + QLatin1Char('/') + c.found + QLatin1Char('/') + name;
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
