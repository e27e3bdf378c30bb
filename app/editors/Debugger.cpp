/*
 * Drives a debug session of a routine body one statement at a time. StartSession opens a server
 * session through the runner with every variable null; StepOver and RunUntil run the current
 * statement and move CurrentID on; EndSession keeps the session's work after the return check, and
 * FailSession and Reset undo it. Each public command holds a TCommandScope over the shared life
 * state, so a command entered while another is in progress returns an empty result. A run also
 * checks after each handler it lets through that the debugger still exists and is still running.
 */
#include "app/editors/Debugger.h"

#include "platform/db/DatabaseError.h"

#include <algorithm>

// RunUntil asks this after each move, by statement ID rather than by line.
bool TBreakPoint::HasStatement(int statementID) const
{
    return std::any_of(m_points.begin(), m_points.end(),
                       [&](const TBPoint& point) { return point.StatementID == statementID; });
}

bool TBreakPoint::HasLine(int line) const
{
    return std::any_of(m_points.begin(), m_points.end(), [&](const TBPoint& point) { return point.Line == line; });
}

// Erase-remove drops every point on that line and answers whether there was one; ToggleBreakpoint
// adds a point only when this answers false.
bool TBreakPoint::RemoveLine(int line)
{
    const auto removed = std::remove_if(m_points.begin(), m_points.end(),
                                        [&](const TBPoint& point) { return point.Line == line; });
    const bool any = removed != m_points.end();
    m_points.erase(removed, m_points.end());
    return any;
}

// Marks the debugger busy for one command. It keeps the shared state, so
// ending a command after the debugger was destroyed touches nothing freed.
class TDebugger::TCommandScope
{
public:
    // Acquired only when no command holds the state yet: a nested scope leaves Busy set, and its
    // destructor leaves clearing it to the outer scope.
    explicit TCommandScope(std::shared_ptr<TLifeState> state)
        : m_state(std::move(state)), m_acquired(!m_state->Busy)
    {
        m_state->Busy = true;
    }
    ~TCommandScope()
    {
        if (m_acquired)
            m_state->Busy = false;
    }
    TCommandScope(const TCommandScope&) = delete;
    TCommandScope& operator=(const TCommandScope&) = delete;
    bool Acquired() const { return m_acquired; }

private:
    std::shared_ptr<TLifeState> m_state;
    bool m_acquired;
};

TDebugger::TDebugger(TQvDatabase* database) : m_runner(database) {}

TDebugger::~TDebugger()
{
    // Cleared first, so a run on this state that is still in progress stops at its next check.
    m_state->Alive = false;
    // The handlers may belong to a window that is being destroyed.
    OnSend = nullptr;
    m_runner.OnSend = nullptr;
    // The session is ended without keeping its work; a destructor cannot report, so the messages
    // only go to the warning log.
    for (const QString& message : m_runner.EndSession(false))
        qWarning("Ending the debug session: %s", qPrintable(message));
}

void TDebugger::SetMode(TDebugMode mode)
{
    m_mode = mode;
    m_runner.SetMode(mode);
}

TParseResult TDebugger::ParseProcText(const QStringList& lines)
{
    // A running session ends before the statements are replaced; the breakpoints go too, since
    // their statement IDs belong to the old parse.
    Reset();
    m_breakpoints.Clear();
    return ::ParseProcText(lines, m_statements);
}

QString TDebugger::Tag()
{
    // Drawn once and kept until ClearTag or SetTag replaces it.
    if (m_tag.isEmpty())
        m_tag = DrawSessionTag(m_vars);
    return m_tag;
}

int TDebugger::CurrentLine() const
{
    if (!m_running)
        return -1;
    const TSQLString* statement = m_statements.Find(m_statements.CurrentID);
    return statement ? statement->Line : -1;
}

bool TDebugger::StartSession(TStepResult& result)
{
    // Calling it while running changes nothing.
    if (m_running)
        return true;
    // The order matters: statistics and variables are reset before OnSessionStart sets initial
    // values, and the runner gets mode, tag and OnSend before BeginSession reads the variables.
    m_statements.ClearStatistics();
    m_statements.CurrentID = 0;
    m_vars.SetAllNull();
    if (OnSessionStart)
        OnSessionStart();
    m_runner.SetMode(m_mode);
    m_runner.SetTag(Tag());
    m_runner.OnSend = OnSend;
    try {
        m_runner.BeginSession(m_vars);
    } catch (const std::exception& error) {
        // A refusal shows its own message, any other error the general error text; either goes
        // first in the messages, and m_running stays false.
        const auto* refused = dynamic_cast<const EDebugError*>(&error);
        result.Messages.prepend(refused ? refused->Message() : ErrorText(error));
        result.Failed = true;
        return false;
    }
    m_running = true;
    return true;
}

void TDebugger::EndSession(TStepResult& result)
{
    // Past the last statement the routine returns: its outputs are checked,
    // and only then is its work kept.
    bool returned = true;
    // Only a body without a suspend has its outputs checked here; a failed check makes
    // EndSession(false) undo the work.
    if (!m_statements.HasSuspend()) {
        try {
            m_runner.CheckReturn(m_vars);
        } catch (const std::exception& error) {
            result.Messages << ErrorText(error);
            result.Failed = true;
            returned = false;
        }
    }
    result.Messages << m_runner.EndSession(returned);
    m_running = false;
    m_statements.CurrentID = 0;
    result.SessionEnded = true;
}

void TDebugger::FailSession(TStepResult& result)
{
    // An error no handler caught ends the routine's run, and undoes its work.
    result.Failed = true;
    result.Messages << m_runner.EndSession(false);
    m_running = false;
    m_statements.CurrentID = 0;
    result.SessionEnded = true;
}

// Follows Next from id while the statement is structural and returns the first ID that is unknown,
// past LastID or has text. Example: 3 structural with Next 4, and 4 a statement, gives 4. After
// Count()+1 steps it returns LastID + 1, which every caller treats as past the end.
int TDebugger::SkipStructural(int id) const
{
    // Structural items only pass on; the bound guards against a cycle.
    for (int steps = 0; steps <= m_statements.Count(); ++steps) {
        const TSQLString* statement = m_statements.Find(id);
        if (!statement || id > m_statements.LastID || !statement->IsStructural())
            return id;
        id = statement->Next;
    }
    return m_statements.LastID + 1;
}

TStepResult TDebugger::StepOver()
{
    TStepResult result;
    const TCommandScope command(m_state);
    if (!command.Acquired() || !CanRun() || !StartSession(result))
        return result;
    const int current = m_statements.CurrentID;
    // CurrentID is 0 right after StartSession; an ID outside 0..LastID means the body is done.
    if (current < 0 || current > m_statements.LastID) {
        EndSession(result);
        return result;
    }
    const TExecOutcome outcome = m_runner.ExecuteStatement(m_statements, current, m_vars);
    result.Messages << outcome.Messages;
    if (!outcome.Completed) {
        // A refused value leaves CurrentID unchanged, so the same statement runs again on the next
        // step.
        if (outcome.Refused)
            result.Failed = true;  // stays current: the value can be changed
        else
            FailSession(result);
        return result;
    }
    const int next = SkipStructural(outcome.NextID);
    if (next < 0 || next > m_statements.LastID)
        EndSession(result);
    else
        m_statements.CurrentID = next;
    return result;
}

TStepResult TDebugger::Run()
{
    // -1 never matches: next is compared with target only after next < 0 has ended the session.
    return RunUntil(-1);
}

TStepResult TDebugger::RunToLine(int line)
{
    // A line without a statement gives an ID that no reached statement may equal, and the run then
    // stops only where Run would.
    return RunUntil(m_statements.StatementAtLine(line));
}

TStepResult TDebugger::RunUntil(int target)
{
    TStepResult result;
    const TCommandScope command(m_state);
    if (!command.Acquired() || !CanRun() || !StartSession(result))
        return result;
    // The local copy keeps the life state alive even if the debugger is destroyed during the run.
    const std::shared_ptr<TLifeState> state = m_state;
    // False when the debugger was destroyed or reset meanwhile. The handler
    // is copied first: it may destroy the debugger that holds it.
    const auto letMessagesThrough = [&] {
        if (const std::function<void()> between = OnBetweenStatements)
            between();
        return state->Alive && m_running;
    };
    for (;;) {
        const int current = m_statements.CurrentID;
        if (current < 0 || current > m_statements.LastID) {
            EndSession(result);
            return result;
        }
        // Checked before and after each statement: when a handler reset or destroyed the debugger,
        // the run returns at once and changes nothing more.
        if (!letMessagesThrough())
            return result;
        // Inside the loop every statement runs, structural ones included; they are skipped only
        // once the run stops, below.
        const TExecOutcome outcome = m_runner.ExecuteStatement(m_statements, current, m_vars);
        result.Messages << outcome.Messages;
        if (!outcome.Completed) {
            if (!outcome.Refused) {
                FailSession(result);
                return result;
            }
            result.Failed = true;
            break;
        }
        if (!letMessagesThrough())
            return result;
        const int next = outcome.NextID;
        if (next < 0 || next > m_statements.LastID) {
            EndSession(result);
            return result;
        }
        m_statements.CurrentID = next;
        // The run stops before the statement at a breakpoint or the target, leaving it current and
        // not yet run.
        if (m_breakpoints.HasStatement(next) || next == target)
            break;
    }
    // The statement shown is the next one with text; when none remains, the session ends.
    const int shown = SkipStructural(m_statements.CurrentID);
    if (shown > m_statements.LastID)
        EndSession(result);
    else
        m_statements.CurrentID = shown;
    return result;
}

QStringList TDebugger::Reset()
{
    // Idle: nothing to end, no messages.
    if (!m_running)
        return {};
    const QStringList messages = m_runner.EndSession(false);
    m_running = false;
    m_statements.CurrentID = 0;
    return messages;
}

int TDebugger::ToggleBreakpoint(int line)
{
    // Any line of a statement maps to that statement, and the mark is kept on its first line, so
    // toggling any of its lines toggles the same breakpoint.
    const TSQLString* statement = m_statements.Find(m_statements.StatementAtLine(line));
    if (!statement)
        return -1;
    if (!m_breakpoints.RemoveLine(statement->Line))
        m_breakpoints.Add({statement->Line, statement->ID});
    return statement->Line;
}

bool TDebugger::ModifyValue(const QString& name, const QString& text)
{
    const bool isNull = IsNullText(text);
    // A null value is stored as an empty string with the null flag; the answer is SetVar's.
    return m_vars.SetVar(name, isNull ? QString() : text, isNull);
}
