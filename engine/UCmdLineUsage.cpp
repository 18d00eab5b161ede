/*
 * Builds the help text of the console program as one string and leaves printing to the caller.
 * Between a fixed head and tail it walks the type registry and lists, per database type, the
 * parameter names its logon option reports, so a newly registered type shows up without an edit
 * here.
 */
#include "engine/UCmdLineUsage.h"

#include <algorithm>

#include "database/UDBTypeRegistry.h"
#include "database/ULogonOption.h"

std::string CmdLineUsage() {
  std::string text =
      "Usage: VendrakolithCmd name=value ...\n"
      "  task=FILE            run an import or export task (.ilt .ist .elt .est)\n"
      "  sql=FILE             run an SQL script when no task is given\n"
      "  logfile=FILE         where every line of the run goes (nothing is printed here)\n"
      "  source_db_type=TYPE  the database type, unless the task's SourceDB section names it\n"
      "  password=...         a password for a logon that brings none; better the\n"
      "                       environment variable VENDRAKOLITH_PASSWORD\n"
      "\n"
      "Types and their logon parameters:\n";
  for (const TDBTypeEntry* entry : DBTypeRegistry()) {
    // An entry without a factory for logon options has no parameters to list and gets no line.
    if (!entry->MakeLogonOption) continue;
    const auto option = entry->MakeLogonOption();
    // The type's own names carry its prefix; the generic names it falls back to have none.
    std::vector<std::string> own, generic;
    for (const std::string& name : option->KnownParamNames()) {
      auto& list = name.find('_') == std::string::npos ? generic : own;
      // A linear search keeps the names in the order the option reports them while dropping
      // repeats.
      if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    }
    std::string line = std::string("  ") + entry->TypeName + ":";
    auto add = [&](const std::string& word) {
      // Wrapped under the type's name, so that the list stays readable in 80 columns.
      if (line.size() + 1 + word.size() > 78) {
        text += line + "\n";
        line = "     ";
      }
      line += " " + word;
    };
    for (const std::string& name : own) add(name);
    if (!generic.empty()) {
      text += line + "\n";
      line = "     ";
      add("(when absent:");
      // The closing parenthesis is glued to the last name, so the width check counts it and no
      // wrap can part them.
      for (size_t i = 0; i < generic.size(); ++i) add(generic[i] + (i + 1 == generic.size() ? ")" : ""));
    }
    text += line + "\n";
  }
  text +=
      "\n"
      "Example:\n"
      "  VendrakolithCmd source_db_type=SQLite sqlite_database=docs.db task=import.ilt logfile=run.log\n"
      "\n"
      "Exit status: 0 all ran, 1 the logon, the task, the script or a record failed,\n"
      "2 unusable parameters. See README.md of the source for task files and passwords.\n";
  return text;
}
