#pragma once

// The texts that run one statement of a body on the server. A stored
// procedure cannot stop half-way, so each statement runs as an execute
// block of its own, in the session's one transaction: the variables it uses
// come in as parameters, are declared as the routine declares them (so a
// domain's NOT NULL and CHECK hold as in the routine) and go back out as
// results; a condition of an if or a while also returns which branch to
// take; the routine's error handlers that enclose the statement enclose it
// here too, and say which of them caught an error.
//
//   execute block (xabcdi Integer = ?)
//   returns (xabcd Integer)
//   as
//   declare variable x Integer;
//   begin
//   x = :xabcdi;
//   x = x + 1;
//   xabcd = x;
//   suspend;
//   end
//
// Names reach the text only as checked identifiers and types only as
// checked type texts; values never do (they are bound as parameters).

#include "app/editors/DebugVars.h"

#include <QString>
#include <QStringList>

#include <vector>

enum TDebugMode : int { dmTrigger = 0, dmProcedure = 1 };

// What the texts depend on besides the statement.
struct TWrapperContext
{
    QString Tag;       // four lower-case letters
    int Dialect = 1;   // of the database: the texts are prepared in it
    TDebugMode Mode = dmProcedure;
};

// One error handler of the routine: its "when ..." head and its statement.
struct TWrapperHandler
{
    QString Head;
    int StatementID = 0;
};
// The handlers of the blocks that enclose a statement, the outermost block first.
using TWrapperHandlers = std::vector<std::vector<TWrapperHandler>>;

struct TWrappedStatement
{
    QString Text;
    // An if or while condition: one more result, 0 when the condition held.
    bool IsCondition = false;
    // Enclosed by handlers: four more results, the statement of the handler
    // that caught an error (0 when none did), then the error's SQLCODE,
    // GDSCODE and SQLSTATE.
    bool HasHandlers = false;
};

// The block for a statement (a parsed statement's text; an if ends in
// "then", a while is its head before "do"). Raises EDebugError for a
// variable name or type that cannot be written safely.
TWrappedStatement BuildWrapper(const QString& statementText, const std::vector<TSQLVar>& used,
                               const TWrapperContext& context, const TWrapperHandlers& handlers = {});
// The block for a for-loop head ("for select ... into ..." or "for execute
// statement ... into ..."): one row per row of the loop, with the values of
// its INTO variables (into, a part of used); with handlers, a caught error
// gives one last row.
TWrappedStatement BuildLoopWrapper(const QString& loopHead, const std::vector<TSQLVar>& used,
                                   const std::vector<TSQLVar>& into, const TWrapperContext& context,
                                   const TWrapperHandlers& handlers = {});
// The variables after the INTO of a loop head, as written (":x, :y" gives
// x and y); empty when it has none.
QStringList LoopIntoNames(const QString& loopHead);
// The block that starts a routine's run: the inputs declared as the routine
// declares them (the server checks their NOT NULL and CHECK), and the
// outputs and locals with their initial values and domain defaults.
TWrappedStatement BuildStartWrapper(const std::vector<TSQLVar>& vars, const TWrapperContext& context);
// Whether the start block takes that input as a parameter (in the order of
// vars): where it has something to check or an initial value may read it.
bool StartWrapperTakes(const TSQLVar& input, const std::vector<TSQLVar>& vars, const TWrapperContext& context);
// The block that checks the outputs as the server does when the routine
// returns them.
TWrappedStatement BuildReturnCheck(const std::vector<TSQLVar>& outputs, const TWrapperContext& context);

// In trigger mode the columns "new.X" and "old.X" become the parameters
// tag + "1" + "X" and tag + "2" + "X", a quoted column a quoted parameter
// (new."my col" becomes "abcd1my col"); in a statement text they are written
// as ":" + parameter (a colon already there is kept, not doubled).
QString MapTriggerNames(const QString& text, const QString& tag);
// The variable a parameter name (quoted or not) stands for.
QString VariableOfParam(const QString& paramName, const TWrapperContext& context);

namespace DebugMessages {
inline const char* const InvalidVariableName = "\"%1\" is not a valid variable name";
inline const char* const InvalidVariableType = "\"%1\" is not a valid type for variable %2";
} // namespace DebugMessages
