#pragma once
// Running the built (or installed) programs as a user would, for the tests of this folder.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ProgramRun {
    int status = -1;
    QByteArray out;
    QStringList err; // lines of standard error
};

// Runs `program` with `arguments` in `workDir`; -1 as status when it did not finish normally.
inline ProgramRun
runProgram(const QString& program, const QStringList& arguments, const QString& workDir,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
           int timeoutMs = 120000) {
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
    } else {
        run.status = process.exitCode();
    }
    run.out = process.readAllStandardOutput();
    run.err =
        QString::fromLocal8Bit(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

inline QString builtCli() {
    return QStringLiteral(TOLVEX_BINARY_DIR "/bin/tolvex-cli");
}
