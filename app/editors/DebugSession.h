#pragma once

// Running the statements of a body on the server, one at a time, in one
// transaction for the whole session: the session's work is kept (committed)
// only when the run comes to its end as the routine's own run would, and
// undone when it fails or is reset, so no row is left behind that the
// routine's own run would not leave. Each statement runs as an execute
// block (DebugWrapper.h); a for-loop keeps its block open as a cursor
// across visits and hands one row to the variables per visit. The
// routine's error handlers catch what they catch on the server: the work of
// the block they end is undone (a savepoint per block entered) and the run
// goes on in the handler. Each run adds what it cost (time, rows read from
// the user's tables, inserted, updated, deleted) to its statement.

#include "access/QvDatabase.h"
#include "access/QvQuery.h"
#include "app/editors/DebugParser.h"
#include "app/editors/DebugWrapper.h"
#include "app/shell/TableCounters.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>
#include <unordered_map>
#include <memory>

// What running one statement came to.
struct TExecOutcome
{
    // The statement to run next; meaningful when Completed.
    int NextID = -1;
    // False when the statement failed and no handler of the routine caught it.
    bool Completed = false;
    // Not completed because the debugger refused what it was given (a value
    // its type cannot take, an unknown variable): nothing was sent for it.
    bool Refused = false;
    // What to tell the user, in order (server errors, refused values,
    // unknown variables).
    QStringList Messages;
};

class TStatementRunner
{
public:
    explicit TStatementRunner(TQvDatabase* database);
    // Undoes a session still running; never throws.
    ~TStatementRunner();
    TStatementRunner(const TStatementRunner&) = delete;
    TStatementRunner& operator=(const TStatementRunner&) = delete;

    TQvDatabase* Database() const { return m_database; }
    void SetMode(TDebugMode mode) { m_mode = mode; }
    void SetTag(const QString& tag) { m_tag = tag; }

    // Starts the session's transaction and gives the variables what the
    // routine's start gives them: the inputs checked as declared, the outputs
    // their domains' defaults, the locals their initial values. Raises the server's errors
    // (the session has not started then).
    void BeginSession(TInOutVar& vars);
    // The outputs checked as the server checks them when the routine
    // returns them; raises the server's error.
    void CheckReturn(const TInOutVar& vars);
    // Closes every cursor and ends the transaction: committed when keep is
    // set, else rolled back. Never throws; answers what failed.
    QStringList EndSession(bool keep);
    bool InSession() const { return m_inSession; }

    // Runs the statement with that ID and tells which one comes next.
    TExecOutcome ExecuteStatement(TSQLText& statements, int id, TInOutVar& vars);

    int OpenCursorCount() const { return int(m_loops.size()); }
    // Every statement text as it is sent.
    std::function<void(const QString&)> OnSend;

private:
    void CheckDatabase() const;
    TWrapperContext Context() const;
    void Send(TQvQuery& query, const QString& text);
    void Execute(const QString& text);
    // Savepoints for the blocks with handlers that the statement stands in.
    void EnterBlocks(const std::vector<int>& blocks);
    // An error caught by the handler of that statement: its block's work undone.
    // What a handler caught: its SQLCODE, GDSCODE and SQLSTATE, which the
    // statements of the handler's body may read.
    struct TCaught
    {
        int HandlerID = -1;  // the "when ..." statement; -1: none caught
        int BodyEnd = -1;    // the first statement after the handler's body
        int Line = 0;        // where the error happened
        qint64 SqlCode = 0;
        qint64 GdsCode = 0;
        QString SqlState;
    };
    int CatchIn(TSQLText& statements, const TCaught& caught);
    // Reads the handler and the error's codes from the results after column.
    TCaught CaughtOf(const TQvXSQLDA& row, int column, int line) const;
    // The statement as it runs: in a handler's body, the error's codes in place
    // of SQLCODE, GDSCODE and SQLSTATE.
    QString RunText(const TSQLString& statement) const;
    // A handler's bare EXCEPTION: the error it caught goes on to the
    // handlers around it (WHEN ANY); with none, the run fails.
    void Reraise(TSQLText& statements, const TSQLString& statement, TExecOutcome& outcome);
    TWrapperHandlers HandlersOf(const TSQLText& statements, const std::vector<int>& blocks) const;
    void RunWrapped(TSQLText& statements, TSQLString& statement, TInOutVar& vars, TExecOutcome& outcome);
    void RunLoop(TSQLText& statements, TSQLString& statement, TInOutVar& vars, TExecOutcome& outcome);
    void Bind(TQvQuery& query, const std::vector<TSQLVar>& used);
    // Adds the last run's time and, when counted, its rows to the statement.
    void Accumulate(TSQLString& statement, bool counted = true) const;

    QPointer<TQvDatabase> m_database;
    TQvTransaction m_tran;
    TQvQuery m_exec;
    struct TLoop
    {
        std::unique_ptr<TQvQuery> Cursor;
        QStringList Into;
        bool HasHandlers = false;
        std::vector<int> Blocks;
    };
    std::map<int, TLoop> m_loops;
    // A block written and prepared in this session, for the protecting
    // blocks and the null variables it was written for.
    struct TPrepared
    {
        std::vector<int> Blocks;
        std::vector<bool> Nulls;
        TWrappedStatement Wrapped;
        std::unique_ptr<TQvQuery> Query;
        // Its cost is counted in rows; an assignment that reads no table
        // has none, and only its time is taken.
        bool Counted = true;
    };
    // Per statement text: where the variables it uses stand, and its blocks.
    struct TTextRuns
    {
        std::vector<std::size_t> Used;
        std::vector<TPrepared> Prepared;
    };
    static constexpr std::size_t kPreparedLimit = 256;
    // The server gives the relations users create ids from 128 on; those
    // below are its own catalog (monitoring and security tables included).
    static constexpr int kFirstUserRelationId = 128;
    std::unordered_map<QString, TTextRuns> m_runs;
    std::size_t m_preparedCount = 0;
    // The blocks with handlers entered, the outermost first; each has a savepoint.
    std::vector<int> m_savepoints;
    TCaught m_caught;
    TExecStatistics m_stats;
    TDebugMode m_mode = dmProcedure;
    QString m_tag;
    int m_dialect = 1;
    bool m_inSession = false;
};
