// How the query window runs a script, decided without a window or a connection: the
// statements before the last run as a script of their own, with their own line numbers; a
// last statement that returns rows opens in the grid (run once, not twice), and one that
// writes rows runs on its own, so the user learns how many it wrote.
#pragma once
#include "database/dac/UUniDAC.h"

#include <functional>
#include <string>
#include <vector>

namespace SqlText {

struct TScriptPlan {
    enum class TLast { InScript, OpensRows, WritesRows };
    TLast Last = TLast::InScript;
    std::string Script;    // what runs as a script: the whole text, or the text before the last statement
    std::string LastText;  // the last statement, when it runs on its own
    size_t LastLine = 0;   // and the line of the script it starts on (from 1)
};

// `statements` are the script's, split for its database; `hasParameters` tells whether a
// statement has parameter marks: a writing one with them stays in the script, which binds
// none.
TScriptPlan PlanScript(const std::string& text, const std::vector<TSqlStatement>& statements,
                       const std::function<bool(const std::string&)>& hasParameters);

}  // namespace SqlText
