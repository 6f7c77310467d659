// Stands in for the office in the tests on Windows, as a shell script does elsewhere. Like the
// office's launcher, it runs the converter as its child and waits for it; the child converts the
// documents it is given one by one, slowly, writes each PDF under a temporary name, renames it
// when complete and notes its name in the log that SORNELA_STAND_IN_LOG names.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {

int convert(const QStringList& arguments) {
    QString folder;
    QFile log(qEnvironmentVariable("SORNELA_STAND_IN_LOG"));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--outdir") && i + 1 < arguments.size()) {
            folder = arguments[++i];
            continue;
        }
        if (argument.startsWith(QLatin1Char('-')) || argument == QStringLiteral("pdf")) continue;
        QThread::msleep(300);
        const QString name = QFileInfo(argument).completeBaseName();
        QFile made(QDir(folder).filePath(name + QStringLiteral(".tmp")));
        if (!made.open(QIODevice::WriteOnly) || made.write("%PDF-1.4\n") != 9) return 1;
        made.close();
        if (!made.rename(QDir(folder).filePath(name + QStringLiteral(".pdf")))) return 1;
        if (!log.open(QIODevice::Append) || log.write((name + QLatin1Char('\n')).toUtf8()) < 0)
            return 1;
        log.close();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!arguments.isEmpty() && arguments.first() == QStringLiteral("--child"))
        return convert(arguments.mid(1));
    arguments.prepend(QStringLiteral("--child"));
    return QProcess::execute(QCoreApplication::applicationFilePath(), arguments);
}
