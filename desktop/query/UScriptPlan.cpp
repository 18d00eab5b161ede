/*
 * Cuts the last statement off a script when it writes or returns rows; otherwise the script stays
 * whole.
 */
#include "desktop/query/UScriptPlan.h"

#include "desktop/query/USqlText.h"

namespace SqlText {

TScriptPlan PlanScript(const std::string& text, const std::vector<TSqlStatement>& statements,
                       const std::function<bool(const std::string&)>& hasParameters)
{
    TScriptPlan plan;
    plan.Script = text;
    if (statements.empty())
        return plan;
    const TSqlStatement& last = statements.back();
    // Writing is tested first, so a statement that both writes and returns rows counts as writing
    // unless it has parameter marks.
    if (ChangesRows(last.Text) && !hasParameters(last.Text))
        plan.Last = TScriptPlan::TLast::WritesRows;
    else if (ReturnsRows(last.Text))
        plan.Last = TScriptPlan::TLast::OpensRows;
    else
        return plan;
    plan.LastText = last.Text;
    plan.LastLine = last.Line;
    plan.Script = text.substr(0, StatementOffset(text, last.Line, last.Text));
    return plan;
}

}  // namespace SqlText
