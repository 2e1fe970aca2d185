#pragma once

// Running a program from a test as a user would from a shell: its exit code and what it wrote.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>

struct TRun {
    int ExitCode = -1;
    std::string Out, Err;
};

/// Runs `program` with `args` to its end (at most two minutes); -1 as the exit code of a crash.
inline TRun RunProgram(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString() << " did not finish";
    TRun run;
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput().toStdString();
    run.Err = process.readAllStandardError().toStdString();
    return run;
}

/// Runs the database tool built beside the tests.
inline TRun RunTool(const QStringList& args) {
    return RunProgram(WINEDB_EXECUTABLE, args);
}
