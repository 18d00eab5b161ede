// Writes a task's shell file as the shell-file dialog of the desktop program at the given
// path would, with the task's logon on the SQLite database:
//   vk_write_shell_file <desktop program> <task> <log file> <shell file> <SQLite database>
// A refusal of the options goes to standard error with status 1.
#include "database/types/sqlite/USqliteDBLogonOption.h"
#include "desktop/tasks/UBatchFileCreator.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <desktop program> <task> <log file> <shell file> <SQLite database>\n", argv[0]);
        return 2;
    }
    try {
        TSqliteDBLogonOption logon;
        logon.Database = argv[5];
        TLogonBatchOptions options;
        options.KeyName = "task";
        options.ConsoleProgram = ConsoleProgramPath(argv[1]);
        options.SourceOption = &logon;
        options.TargetOption = &logon;
        options.SessionFile = argv[2];
        options.LogFile = argv[3];
        options.ShellFile = argv[4];
        if (!options.Validate()) {
            std::fprintf(stderr, "%s\n", options.ErrorText.c_str());
            return 1;
        }
        options.Save();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
