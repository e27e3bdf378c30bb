/*
 * Runs a parsed body one statement at a time on the server inside the single transaction that
 * BeginSession starts and EndSession ends. ExecuteStatement handles structural items, EXIT, WHEN,
 * SUSPEND and a handler's bare EXCEPTION itself, without running a statement of their own. It
 * sends FOR loops to RunLoop, which keeps one open cursor per loop statement across visits. Every
 * other statement goes to RunWrapped, which reuses a prepared wrapper per text, protecting blocks
 * and null pattern. Before a statement runs, EnterBlocks brings the savepoint stack in line with
 * its protecting blocks. A caught error comes back as extra result columns, and CatchIn then rolls
 * that block back and moves on to the handler.
 */
#include "app/editors/DebugSession.h"

#include "access/QvSqlText.h"
#include "app/editors/DebugWords.h"
#include "components/ConvertError.h"
#include "platform/db/DatabaseError.h"

#include <algorithm>

namespace {

// Debugger and conversion errors carry their own text for the user; any other exception is worded
// by ErrorText.
QString messageOf(const std::exception& error)
{
    if (const auto* debug = dynamic_cast<const EDebugError*>(&error))
        return debug->Message();
    if (const auto* conversion = dynamic_cast<const EConvertError*>(&error))
        return conversion->message();
    return ErrorText(error);
}

// One name per block number, so EnterBlocks and CatchIn address the same savepoint: block 3 always
// gives QV$BLOCK3.
QString savepointName(int block)
{
    return QStringLiteral("QV$BLOCK%1").arg(block);
}

// Keeps the order of vars, which is the order in which CheckReturn binds them.
std::vector<TSQLVar> outputsOf(const TInOutVar& vars)
{
    std::vector<TSQLVar> outputs;
    for (const TSQLVar& var : vars.Items())
        if (var.Kind == vkOutput)
            outputs.push_back(var);
    return outputs;
}

} // namespace

TStatementRunner::TStatementRunner(TQvDatabase* database) : m_database(database)
{
    m_tran.SetTimeoutAction(TARollback);
    // Without a database nothing is attached; CheckDatabase refuses any later run before the null
    // pointer is used.
    if (database)
        m_tran.AddDatabase(database);
    m_exec.SetDatabase(database);
    m_exec.SetTransaction(&m_tran);
    m_exec.SetParamCheck(false);
    // A statement's cost is shown in rows only.
    m_stats.SetPageCounters(false);
}

TStatementRunner::~TStatementRunner()
{
    OnSend = nullptr;
    // EndSession reports its failures instead of throwing, so a session still open is rolled back
    // here without an exception leaving the destructor.
    EndSession(false);
}

void TStatementRunner::CheckDatabase() const
{
    // m_database is a QPointer, so it also reads null once the database object has been destroyed.
    if (!m_database)
        QvError(qveDatabaseNotAssigned);
    m_database->CheckActive();
}

TWrapperContext TStatementRunner::Context() const
{
    return {m_tag, m_dialect, m_mode};
}

void TStatementRunner::Send(TQvQuery& query, const QString& text)
{
    query.SetSQLText(text);
    if (OnSend)
        OnSend(text);
}

void TStatementRunner::Execute(const QString& text)
{
    Send(m_exec, text);
    m_exec.ExecQuery();
    m_exec.Close();
}

// Binds by position, variable i to parameter i, up to the shorter of the two: with three variables
// and two parameters, the third is not bound.
void TStatementRunner::Bind(TQvQuery& query, const std::vector<TSQLVar>& used)
{
    TQvXSQLDA& params = query.Params();
    for (std::size_t i = 0; i < used.size() && int(i) < params.Count(); ++i)
        BindVariable(params.Vars(int(i)), used[i]);
}

void TStatementRunner::BeginSession(TInOutVar& vars)
{
    // A second call during a session does nothing and keeps the variables as they are.
    if (m_inSession)
        return;
    CheckDatabase();
    m_dialect = m_database->SQLDialect();
    m_exec.SetSQLDialect(m_dialect);
    for (const TSQLVar& var : vars.Items())
        if (var.Kind == vkInput)
            CheckVariableValue(var);
    const TWrappedStatement start = BuildStartWrapper(vars.Items(), Context());
    m_tran.StartTransaction();
    // Set before anything is sent, so the catch below really rolls the transaction back through
    // EndSession.
    m_inSession = true;
    m_savepoints.clear();
    try {
        std::vector<TSQLVar> inputs;
        std::vector<TSQLVar*> set;
        for (TSQLVar& var : vars.Items()) {
            // Outputs and locals are filled from the start row; an input is bound only when the
            // start wrapper takes it.
            if (var.Kind != vkInput)
                set.push_back(&var);
            else if (StartWrapperTakes(var, vars.Items(), Context()))
                inputs.push_back(var);
        }
        // Nothing to check and nothing to give a value: nothing is sent.
        if (set.empty() && inputs.empty())
            return;
        Send(m_exec, start.Text);
        Bind(m_exec, inputs);
        m_exec.ExecQuery();
        // Variable i of set reads column i, so the columns follow the order of the non-input
        // variables in vars.
        if (!set.empty()) {
            const TQvXSQLDA& row = m_exec.Current();
            // A value given before the start (Modify value) stands.
            for (std::size_t i = 0; i < set.size(); ++i)
                if (set[i]->IsNull)
                    ReadVariable(row.Vars(int(i)), *set[i]);
        }
        m_exec.Close();
    } catch (...) {
        // Any failure ends the session rolled back before the error goes on, so the caller never
        // sees a half-started session.
        EndSession(false);
        throw;
    }
}

void TStatementRunner::CheckReturn(const TInOutVar& vars)
{
    const std::vector<TSQLVar> outputs = outputsOf(vars);
    // With no outputs, or in a trigger, nothing is sent and nothing can fail.
    if (outputs.empty() || m_mode == dmTrigger)
        return;
    Send(m_exec, BuildReturnCheck(outputs, Context()).Text);
    Bind(m_exec, outputs);
    m_exec.ExecQuery();
    m_exec.Close();
}

QStringList TStatementRunner::EndSession(bool keep)
{
    QStringList failures;
    // Closing a cursor never throws; each reports its own failure.
    m_loops.clear();
    m_runs.clear();
    m_preparedCount = 0;
    try {
        m_exec.FreeHandle();
    } catch (const std::exception& failure) {
        qWarning("Freeing statement: %s", failure.what());
    }
    m_savepoints.clear();
    m_caught = TCaught();
    // A failed commit or rollback is collected, and the transaction is then ended by force, so the
    // session never stays active afterwards.
    if (m_tran.Active()) {
        try {
            if (keep)
                m_tran.Commit();
            else
                m_tran.Rollback();
        } catch (const std::exception& error) {
            failures << messageOf(error);
            try {
                m_tran.EndTransaction(TARollback, true);
            } catch (...) {
                // Forced: the handle is gone either way.
            }
        }
    }
    // Cleared even after a failure, so BeginSession can start a new session.
    m_inSession = false;
    return failures;
}

// Both lists run outermost first, and their common prefix is kept. Example: savepoints {0,2,5} and
// blocks {0,3} share only block 0. Releasing block 2's savepoint also drops the later one of block
// 5, because a released savepoint takes those set after it with it. Then savepoint QV$BLOCK3 is
// set, leaving {0,3}.
void TStatementRunner::EnterBlocks(const std::vector<int>& blocks)
{
    std::size_t common = 0;
    while (common < m_savepoints.size() && common < blocks.size() && m_savepoints[common] == blocks[common])
        ++common;
    if (common < m_savepoints.size()) {
        // Left: its work stays, as a block's does that ends without error.
        Execute(QStringLiteral("release savepoint ") + savepointName(m_savepoints[common]));
        m_savepoints.resize(common);
    }
    for (std::size_t i = common; i < blocks.size(); ++i) {
        Execute(QStringLiteral("savepoint ") + savepointName(blocks[i]));
        m_savepoints.push_back(blocks[i]);
    }
}

// The handler's block is -1 when the handler is not found. Rolling back to that block's savepoint
// undoes the work done since the block was entered, and inner savepoints are erased with it.
int TStatementRunner::CatchIn(TSQLText& statements, const TCaught& caught)
{
    const TSQLString* handler = statements.Find(caught.HandlerID);
    const int block = handler ? handler->Block : -1;
    const auto entered = std::find(m_savepoints.begin(), m_savepoints.end(), block);
    if (entered != m_savepoints.end()) {
        Execute(QStringLiteral("rollback to savepoint ") + savepointName(block));
        Execute(QStringLiteral("release savepoint ") + savepointName(block));
        m_savepoints.erase(entered, m_savepoints.end());
    }
    // The loops of the block are left with it.
    for (auto loop = m_loops.begin(); loop != m_loops.end();) {
        const std::vector<int>& blocks = loop->second.Blocks;
        if (std::find(blocks.begin(), blocks.end(), block) != blocks.end())
            loop = m_loops.erase(loop);
        else
            ++loop;
    }
    m_caught = caught;
    m_caught.BodyEnd = handler ? handler->Jump : -1;
    // The run goes on with the first statement of the handler's body; with no handler, past
    // LastID, which ends the run.
    return handler ? handler->Next : statements.LastID + 1;
}

// Four columns in a row: the handler's ID, SQLCODE, GDSCODE and SQLSTATE.
TStatementRunner::TCaught TStatementRunner::CaughtOf(const TQvXSQLDA& row, int column, int line) const
{
    TCaught caught;
    caught.HandlerID = int(row.Vars(column).AsLong());
    caught.SqlCode = row.Vars(column + 1).AsLong();
    caught.GdsCode = row.Vars(column + 2).AsLong();
    caught.SqlState = row.Vars(column + 3).AsString().trimmed();
    caught.Line = line;
    return caught;
}

// Outside a handler body the text is unchanged. Inside it, SQLCODE -803 turns the word sqlcode
// into -803, and sqlstate becomes a quoted literal. The changed text is a new key in m_runs, so
// each distinct error prepares its own wrapper.
QString TStatementRunner::RunText(const TSQLString& statement) const
{
    if (m_caught.HandlerID < 0)
        return statement.Text;
    const QHash<QString, QString> codes{
        {QStringLiteral("sqlcode"), QString::number(m_caught.SqlCode)},
        {QStringLiteral("gdscode"), QString::number(m_caught.GdsCode)},
        {QStringLiteral("sqlstate"), QvSql::SingleQuoted(m_caught.SqlState)}};
    return ReplaceCodeWords(statement.Text, codes);
}

void TStatementRunner::Reraise(TSQLText& statements, const TSQLString& statement, TExecOutcome& outcome)
{
    const std::vector<int> blocks = statements.ProtectingBlocks(statement.ID);
    // Protecting blocks come outermost first, so walking them in reverse finds the innermost WHEN
    // ANY first. Only a handler whose whole text is "when any" matches, ignoring case and spacing.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        for (const int id : statements.Blocks[std::size_t(*block)].Handlers) {
            if (statements.Find(id)->Text.simplified().compare(u"when any", Qt::CaseInsensitive) == 0) {
                TCaught caught = m_caught;
                caught.HandlerID = id;
                outcome.NextID = CatchIn(statements, caught);
                outcome.Completed = true;
                return;
            }
        }
    }
    // With no WHEN ANY, Completed stays false and NextID stays on the EXCEPTION, so the run stops
    // there. The error's line is shown 1-based.
    outcome.NextID = statement.ID;
    outcome.Messages << QStringLiteral("The error caught on line %1 is raised again (SQLCODE %2, GDSCODE %3, SQLSTATE %4)")
                            .arg(m_caught.Line + 1)
                            .arg(m_caught.SqlCode)
                            .arg(m_caught.GdsCode)
                            .arg(m_caught.SqlState);
}

// One level per block, in the order of blocks, each listing its handlers' texts and IDs in source
// order.
TWrapperHandlers TStatementRunner::HandlersOf(const TSQLText& statements, const std::vector<int>& blocks) const
{
    TWrapperHandlers handlers;
    for (const int block : blocks) {
        std::vector<TWrapperHandler> level;
        for (const int id : statements.Blocks[std::size_t(block)].Handlers)
            level.push_back({statements.Find(id)->Text, id});
        handlers.push_back(level);
    }
    return handlers;
}

TExecOutcome TStatementRunner::ExecuteStatement(TSQLText& statements, int id, TInOutVar& vars)
{
    TExecOutcome outcome;
    TSQLString* statement = statements.Find(id);
    // An unknown ID or one past LastID completes nothing, carries no message and stays where it
    // is.
    if (!statement || id > statements.LastID) {
        outcome.NextID = id;
        return outcome;
    }
    if (statement->IsStructural()) {
        outcome.NextID = statement->Next;
        outcome.Completed = true;
        return outcome;
    }
    // Past the handler's body, its error is forgotten.
    if (m_caught.HandlerID >= 0 && (id <= m_caught.HandlerID || id >= m_caught.BodyEnd))
        m_caught = TCaught();
    const QString first = FirstWordOfStatement(statement->Text);
    // A bare EXCEPTION re-raises only inside a handler body; anywhere else it runs wrapped like
    // any statement.
    if (m_caught.HandlerID >= 0 && statement->Text.trimmed().compare(u"exception", Qt::CaseInsensitive) == 0) {
        Reraise(statements, *statement, outcome);
        return outcome;
    }
    // EXIT and WHEN are decided here without the server, so they need no session.
    if (first == u"exit") {
        // Leaves the body: past the last statement, so the session ends.
        outcome.NextID = statements.LastID + 1;
        outcome.Completed = true;
        return outcome;
    }
    if (first == u"when") {
        // Handlers run only when their error happens, never in the normal flow.
        outcome.NextID = statement->Jump;
        outcome.Completed = true;
        return outcome;
    }
    try {
        CheckDatabase();
        if (!m_inSession)
            QvError(qveNotInTransaction);
        if (first == u"suspend") {
            // The row goes to the caller; the server checks the outputs first.
            CheckReturn(vars);
            outcome.NextID = statement->Next;
            outcome.Completed = true;
            return outcome;
        }
        if (first == u"for")
            RunLoop(statements, *statement, vars, outcome);
        else
            RunWrapped(statements, *statement, vars, outcome);
    } catch (const std::exception& error) {
        // First the failure, then whatever cleaning up after it reported.
        outcome.Messages.prepend(messageOf(error));
        // NextID stays on the failed statement, so running it again retries it.
        outcome.NextID = id;
        outcome.Completed = false;
        // Set only for the debugger's own refusals, which fail before anything reaches the server.
        outcome.Refused = dynamic_cast<const EDebugError*>(&error) || dynamic_cast<const EConvertError*>(&error);
    }
    return outcome;
}

void TStatementRunner::RunWrapped(TSQLText& statements, TSQLString& statement, TInOutVar& vars,
                                  TExecOutcome& outcome)
{
    const QString text = RunText(statement);
    auto runs = m_runs.find(text);
    if (runs == m_runs.end()) {
        // The limit counts prepared wrappers, not texts, and is checked only when a new text
        // arrives; it then drops the whole cache.
        if (m_preparedCount >= kPreparedLimit) {
            m_runs.clear();
            m_preparedCount = 0;
        }
        runs = m_runs.emplace(text, TTextRuns{vars.UsedIndexes(text), {}}).first;
    }
    const std::vector<std::size_t>& places = runs->second.Used;
    // The run works on copies; results reach vars only through SetAt below.
    const std::vector<TSQLVar> used = vars.CopiesAt(places);
    // Nothing is sent before every value is known to convert.
    for (const TSQLVar& var : used)
        CheckVariableValue(var);
    const std::vector<int> blocks = statements.ProtectingBlocks(statement.ID);
    std::vector<bool> nulls;
    nulls.reserve(used.size());
    for (const TSQLVar& var : used)
        nulls.push_back(var.IsNull);
    // The block's text depends on the statement, its handlers and which of
    // its variables are null; a statement met again (a loop, a repeated
    // line) is neither written nor prepared again.
    std::vector<TPrepared>& preparedForText = runs->second.Prepared;
    auto prepared = std::find_if(preparedForText.begin(), preparedForText.end(), [&](const TPrepared& made) {
        return made.Blocks == blocks && made.Nulls == nulls;
    });
    if (prepared == preparedForText.end()) {
        TPrepared made;
        made.Blocks = blocks;
        made.Nulls = nulls;
        made.Wrapped = BuildWrapper(text, used, Context(), HandlersOf(statements, blocks));
        made.Query = std::make_unique<TQvQuery>();
        made.Query->SetDatabase(m_database);
        made.Query->SetTransaction(&m_tran);
        made.Query->SetParamCheck(false);
        made.Query->SetSQLDialect(m_dialect);
        // Only an assignment that reads no table, and whose variables all have built-in types, is
        // timed without counting rows.
        made.Counted = !IsTablelessAssignment(text)
            || !std::all_of(used.begin(), used.end(), [](const TSQLVar& var) { return HasBuiltInType(var); });
        preparedForText.push_back(std::move(made));
        ++m_preparedCount;
        prepared = preparedForText.end() - 1;
    }
    const TWrappedStatement& wrapped = prepared->Wrapped;
    TQvQuery& query = *prepared->Query;
    const bool counted = prepared->Counted;
    // Savepoints are set before the clock starts, so their statements do not count in this
    // statement's cost.
    EnterBlocks(blocks);
    // The cost counts from before the statement is prepared to after it is
    // closed: one statement's after is then the next one's before.
    if (counted)
        m_stats.TakeBefore(*m_database);
    else
        m_stats.StartClock(*m_database);
    // The first run of a prepared query sets its text and prepares it; a later run keeps the
    // handle and only reports the text.
    if (query.SQLText().isEmpty())
        Send(query, wrapped.Text);
    else if (OnSend)
        OnSend(wrapped.Text);
    Bind(query, used);
    query.ExecQuery();
    std::vector<TSQLVar> results = used;
    int condition = 0;
    TCaught caught;
    if (!query.Eof()) {
        // Column layout: the used variables first, then the condition, then the four handler
        // columns. With two variables, a condition and handlers, the variables take columns 0 and
        // 1, the condition column 2, and the caught error columns 3 to 6.
        const TQvXSQLDA& row = query.Current();
        for (std::size_t i = 0; i < results.size(); ++i)
            ReadVariable(row.Vars(int(i)), results[i]);
        int column = int(used.size());
        if (wrapped.IsCondition)
            condition = row.Vars(column++).AsLong();
        if (wrapped.HasHandlers)
            caught = CaughtOf(row, column, statement.Line);
    }
    query.Close();
    if (counted)
        m_stats.TakeAfter(*m_database);
    else
        m_stats.StopClock(*m_database);
    for (std::size_t i = 0; i < results.size() && i < places.size(); ++i)
        vars.SetAt(places[i], results[i].Value, results[i].IsNull);
    Accumulate(statement, counted);
    outcome.Completed = true;
    // Only a positive handler ID counts as caught. Otherwise a nonzero condition sends the run to
    // Jump, and zero to Next.
    if (caught.HandlerID > 0)
        outcome.NextID = CatchIn(statements, caught);
    else
        outcome.NextID = wrapped.IsCondition && condition != 0 ? statement.Jump : statement.Next;
}

void TStatementRunner::RunLoop(TSQLText& statements, TSQLString& statement, TInOutVar& vars, TExecOutcome& outcome)
{
    auto open = m_loops.find(statement.ID);
    // The first visit opens the loop's cursor under the statement's ID; a later visit only fetches
    // the next row.
    if (open == m_loops.end()) {
        const QString text = RunText(statement);
        const std::vector<TSQLVar> used = vars.CollectUsedVars(text);
        for (const TSQLVar& var : used)
            CheckVariableValue(var);
        TLoop loop;
        std::vector<TSQLVar> into;
        for (const QString& name : LoopIntoNames(text)) {
            const TSQLVar* var = vars.FindVar(name);
            // An unknown INTO name throws an EDebugError, so ExecuteStatement reports the loop as
            // Refused.
            if (!var)
                throw EDebugError(VariableNotFoundText(name));
            into.push_back(*var);
            loop.Into << var->Name;
        }
        loop.Blocks = statements.ProtectingBlocks(statement.ID);
        const TWrappedStatement wrapped =
            BuildLoopWrapper(text, used, into, Context(), HandlersOf(statements, loop.Blocks));
        loop.HasHandlers = wrapped.HasHandlers;
        EnterBlocks(loop.Blocks);
        m_stats.TakeBefore(*m_database);
        loop.Cursor = std::make_unique<TQvQuery>();
        loop.Cursor->SetDatabase(m_database);
        loop.Cursor->SetTransaction(&m_tran);
        loop.Cursor->SetParamCheck(false);
        loop.Cursor->SetSQLDialect(m_dialect);
        Send(*loop.Cursor, wrapped.Text);
        Bind(*loop.Cursor, used);
        loop.Cursor->ExecQuery();
        // The cost of a visit covers only opening or fetching, never the loop body's statements.
        m_stats.TakeAfter(*m_database);
        open = m_loops.emplace(statement.ID, std::move(loop)).first;
    } else {
        EnterBlocks(open->second.Blocks);
        m_stats.TakeBefore(*m_database);
        open->second.Cursor->Next();
        m_stats.TakeAfter(*m_database);
    }
    Accumulate(statement);
    outcome.Completed = true;
    TLoop& loop = open->second;
    // At the end of the rows the cursor is dropped, so a later visit to the statement opens it
    // again.
    if (loop.Cursor->Eof()) {
        m_loops.erase(open);
        outcome.NextID = statement.Jump;  // past the loop
        return;
    }
    const TQvXSQLDA& row = loop.Cursor->Current();
    // Each INTO column goes to its variable by name, looked up again on every visit; a name no
    // longer found is skipped.
    for (int i = 0; i < loop.Into.size() && i < row.Count(); ++i)
        if (TSQLVar* var = vars.FindVar(loop.Into.at(i)))
            ReadVariable(row.Vars(i), *var);
    // The handler columns follow right after the INTO columns.
    const TCaught caught = loop.HasHandlers ? CaughtOf(row, int(loop.Into.size()), statement.Line) : TCaught();
    if (caught.HandlerID > 0) {
        m_loops.erase(open);
        outcome.NextID = CatchIn(statements, caught);
        return;
    }
    outcome.NextID = statement.Next;
}

// Time is added on every run; rows only when the run was counted.
void TStatementRunner::Accumulate(TSQLString& statement, bool counted) const
{
    ++statement.Count;
    statement.Time += m_stats.ElapsedMs();
    if (!counted)
        return;
    qint64 reads = 0;
    // Bar kinds not named in the switch are left out.
    for (const TStatBar& bar : m_stats.Bars()) {
        switch (bar.Kind) {
        case skSeqReads:
        case skIdxReads:
            // The server's own catalog reads are not the statement's.
            if (bar.RelationId >= kFirstUserRelationId)
                reads += bar.Value;
            break;
        case skInserts:
            statement.Insert += bar.Value;
            break;
        case skUpdates:
            statement.Update += bar.Value;
            break;
        case skDeletes:
            statement.Delete += bar.Value;
            break;
        }
    }
    // Sequential and indexed reads of user tables sum to Select; a negative total adds nothing.
    statement.Select += std::max<qint64>(reads, 0);
}
