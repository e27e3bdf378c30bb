// The debugger on real databases: statements run as execute blocks in one transaction,
// loops over cursors, failures, resets and breakpoints, and what reached the
// database, read back through a connection of its own.

#include "DebugTest_support.h"

#include "access/QvQuery.h"
#include "app/editors/Debugger.h"

#include <QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Each instance runs against one target and SQL dialect pair taken from the parameter; SetUp skips
// the test when that target's server cannot be reached, so every test below works on a live
// database.
class DebuggerOnDatabase : public ::testing::TestWithParam<qvdebug::TargetDialect>
{
protected:
    void SetUp() override
    {
        std::tie(target, dialect) = GetParam();
        QV_SKIP_UNLESS_REACHABLE(target);
    }

    // The database with the statements run in it, and a debugger on it
    // whose statement texts are logged.
    void open(const QStringList& statements = {})
    {
        // A fresh database in the temporary directory, with the given statements already run in
        // it. The fixed tag abcd keeps the generated names predictable, and OnSend records every
        // text the debugger sends so tests can count and inspect them.
        database = qvdebug::createDatabase(target, dir, dialect, statements);
        path = database->DBName();
        debugger = std::make_unique<TDebugger>(database.get());
        debugger->SetTag(QStringLiteral("abcd"));
        debugger->OnSend = [this](const QString& text) { sent << text; };
    }

    void parse(const QStringList& lines)
    {
        // ParseProcText turns the lines into the statement list that stepping walks; a failed
        // parse stops the test and prints the parser's error.
        const TParseResult result = debugger->ParseProcText(lines);
        ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    }

    void addVar(const char* name, const char* type, int kind = vkLocal)
    {
        // The kind defaults to a local variable.
        debugger->Vars().AddVar(QString::fromLatin1(name), QString::fromLatin1(type), kind);
    }

    QString value(const char* name) const
    {
        const TSQLVar* var = debugger->Vars().FindVar(QString::fromLatin1(name));
        // A missing variable and a null one both read as <null>, so this helper cannot tell them
        // apart.
        return var && !var->IsNull ? var->Value : QStringLiteral("<null>");
    }

    // Steps until the session ends, answering the line of every statement run.
    std::vector<int> stepToTheEnd()
    {
        // The line is recorded before each step, so the list starts with the first statement and
        // ends with the one whose step ended the session. The cap of 100 steps stops a loop that
        // never ends, and a failed step is reported and ends the walk. After every step that
        // leaves the session running, the current line must match the current statement's line.
        std::vector<int> lines;
        for (int step = 0; step < 100; ++step) {
            lines.push_back(debugger->Statements().Find(debugger->CurrentID())->Line);
            const TStepResult result = debugger->StepOver();
            EXPECT_FALSE(result.Failed) << result.Messages.join(QLatin1Char('\n')).toStdString();
            if (result.SessionEnded || result.Failed)
                break;
            EXPECT_TRUE(debugger->Running());
            EXPECT_EQ(debugger->CurrentLine(), debugger->Statements().Find(debugger->CurrentID())->Line);
        }
        return lines;
    }


    qvtest::Target target;
    int dialect = 1;
    qvtest::TempDir dir;
    std::unique_ptr<TQvDatabase> database;
    QString path;
    std::unique_ptr<TDebugger> debugger;
    // Every text handed to OnSend, in the order sent.
    QStringList sent;
};

TEST_P(DebuggerOnDatabase, AssignmentRunsInABlockOfItsOwn)
{
    open();
    addVar("X", "Integer", vkInput);
    parse({QStringLiteral("x = x + 1;")});
    // The value is set from OnSessionStart, so it is in place when the first step opens the
    // session and runs the block.
    debugger->OnSessionStart = [this] { debugger->ModifyValue(QStringLiteral("x"), QStringLiteral("1")); };

    const TStepResult result = debugger->StepOver();
    EXPECT_TRUE(result.Messages.isEmpty()) << result.Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(result.SessionEnded);
    EXPECT_FALSE(debugger->Running());
    EXPECT_EQ(value("X"), QStringLiteral("2"));

    // One block for the statement, no object made; a plain input has nothing
    // to check at the start.
    ASSERT_EQ(sent.size(), 1);
    // The sent block holds the statement, then the copy of x into its output and the suspend;
    // Count 1 records the statement's single run.
    EXPECT_TRUE(sent[0].contains(QStringLiteral("x = x + 1;\r\nxabcd = x;\r\nsuspend;"))) << sent[0].toStdString();
    EXPECT_EQ(debugger->Statements().Items()[0].Count, 1);
}

TEST_P(DebuggerOnDatabase, SteppingFollowsIfWhileAndForSelect)
{
    open({QStringLiteral("create table T (ID integer not null primary key)"),
          QStringLiteral("create table LOG_ROWS (V integer)"), QStringLiteral("insert into T values (1)"),
          QStringLiteral("insert into T values (2)"), QStringLiteral("insert into T values (3)")});
    // All four are locals; only total is given a value at session start, so the loop adds its rows
    // to 0 rather than to null.
    addVar("n", "Integer");
    addVar("s", "Varchar(10)");
    addVar("x", "Integer");
    addVar("total", "Integer");
    parse({QStringLiteral("n = 0;"), QStringLiteral("if (n = 0) then"), QStringLiteral("  s = 'zero';"),
           QStringLiteral("else"), QStringLiteral("  s = 'other';"), QStringLiteral("while (n < 2) do"),
           QStringLiteral("begin"), QStringLiteral("  n = n + 1;"), QStringLiteral("end"),
           QStringLiteral("for select id from t order by id into :x do"), QStringLiteral("  total = total + x;"),
           QStringLiteral("insert into log_rows values (:total);"), QStringLiteral("exit;"),
           QStringLiteral("s = 'never';")});
    debugger->OnSessionStart = [this] { debugger->ModifyValue(QStringLiteral("total"), QStringLiteral("0")); };

    EXPECT_EQ(stepToTheEnd(), (std::vector<int>{0, 1, 2, 5, 7, 5, 7, 5, 9, 10, 9, 10, 9, 10, 9, 11, 12}));
    EXPECT_FALSE(debugger->Running());
    EXPECT_EQ(debugger->CurrentID(), 0);
    EXPECT_EQ(debugger->CurrentLine(), -1);
    EXPECT_EQ(value("n"), QStringLiteral("2"));
    EXPECT_EQ(value("s"), QStringLiteral("zero"));
    EXPECT_EQ(value("x"), QStringLiteral("3"));
    EXPECT_EQ(value("total"), QStringLiteral("6"));
    // The total 1 + 2 + 3 = 6 is read through the support's own connection, so the insert was
    // committed when the session ended.
    EXPECT_EQ(qvdebug::column(target, path, QStringLiteral("select V from LOG_ROWS")),
              QStringList{QStringLiteral("6")});
    EXPECT_EQ(debugger->OpenCursorCount(), 0);

    // What each statement cost: the loop's open and three fetches read the
    // three rows of T and nothing else counts; the insert inserted one row.
    const auto& items = debugger->Statements().Items();
    const TSQLString& loop = items[8];
    ASSERT_TRUE(loop.Text.startsWith(QStringLiteral("for select")));
    EXPECT_EQ(loop.Count, 4);
    EXPECT_EQ(loop.Select, 3);
    const TSQLString& insert = items[11];
    ASSERT_TRUE(insert.Text.startsWith(QStringLiteral("insert")));
    EXPECT_EQ(insert.Count, 1);
    EXPECT_EQ(insert.Insert, 1);
    EXPECT_EQ(items[0].Select, 0);
    // The while head ran three times; the statement after exit never ran.
    EXPECT_EQ(items[5].Count, 3);
    EXPECT_EQ(items[13].Count, 0);
    // Statements never reached cost nothing, and nothing but the loop read rows.
    int rowsRead = 0;
    // Summing Select over all items must give only the loop's three rows, and items that never ran
    // must show neither rows nor time.
    for (const TSQLString& item : items) {
        rowsRead += item.Select;
        if (item.Count == 0) {
            EXPECT_EQ(item.Select, 0) << item.Text.toStdString();
            EXPECT_EQ(item.Time, 0) << item.Text.toStdString();
        }
    }
    EXPECT_EQ(rowsRead, 3);
}

// A block right after a one-statement then-branch runs whatever the
// condition: stepping the body ends with what the server's own run gives.
TEST_P(DebuggerOnDatabase, SteppingEndsWhereTheServersRunEnds)
{
    // With a = 0 the if skips r = r + 1 but the begin block still adds 10. Each of the two loop
    // passes adds 5, and the first adds 100 as well, so r ends at 120; with a = 1 it ends at 121.
    const QStringList body{
        QStringLiteral("r = 0;"),
        QStringLiteral("if (a = 1) then"),
        QStringLiteral("  r = r + 1;"),
        QStringLiteral("begin"),
        QStringLiteral("  r = r + 10;"),
        QStringLiteral("end"),
        QStringLiteral("n = 0;"),
        QStringLiteral("while (n < 2) do"),
        QStringLiteral("begin"),
        QStringLiteral("  n = n + 1;"),
        QStringLiteral("  if (n = 1) then r = r + 100;"),
        QStringLiteral("  begin"),
        QStringLiteral("    r = r + 5;"),
        QStringLiteral("  end"),
        QStringLiteral("end"),
    };
    // The procedure has the same body, so selecting from it gives the server's own result to
    // compare the stepped run with.
    open({QStringLiteral("create procedure P (a integer) returns (r integer) as\n"
                         "declare variable n integer;\nbegin\n")
          + body.join(QLatin1Char('\n')) + QStringLiteral("\nsuspend;\nend")});
    for (const int a : {0, 1}) {
        SCOPED_TRACE(a);
        const QStringList direct = qvdebug::column(target, path, QStringLiteral("select r from P(%1)").arg(a));
        ASSERT_EQ(direct.size(), 1);
        // Variables are cleared and added again for each round, so nothing carries over from the
        // previous value of a.
        debugger->Vars().Clear();
        addVar("a", "Integer", vkInput);
        addVar("r", "Integer", vkOutput);
        addVar("n", "Integer");
        parse(body);
        debugger->OnSessionStart = [this, a] { debugger->ModifyValue(QStringLiteral("a"), QString::number(a)); };
        const std::vector<int> lines = stepToTheEnd();
        EXPECT_FALSE(debugger->Running());
        EXPECT_EQ(value("r"), direct.at(0));
        // The block after the if is visited on either branch.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), 4), 1);
    }
}

TEST_P(DebuggerOnDatabase, ResetAndTheEndOfASessionCloseTheCursors)
{
    open({QStringLiteral("create table T (ID integer)"), QStringLiteral("insert into T values (1)"),
          QStringLiteral("insert into T values (2)")});
    addVar("x", "Integer");
    addVar("y", "Integer");
    parse({QStringLiteral("for select id from t into :x do"), QStringLiteral("  y = x;")});
    EXPECT_FALSE(debugger->StepOver().Failed);
    EXPECT_EQ(debugger->OpenCursorCount(), 1);
    EXPECT_EQ(value("x"), QStringLiteral("1"));
    EXPECT_EQ(debugger->CurrentLine(), 1);
    // Reset closes the open cursor and ends the session.
    debugger->Reset();
    EXPECT_EQ(debugger->OpenCursorCount(), 0);
    EXPECT_FALSE(debugger->Running());

    // The next session opens the loop afresh.
    EXPECT_FALSE(debugger->StepOver().Failed);
    EXPECT_EQ(value("x"), QStringLiteral("1"));
    EXPECT_EQ(debugger->OpenCursorCount(), 1);
    // Run goes on from the first row to the end: y takes the last row's value, and the end of the
    // session closes the cursor.
    const TStepResult run = debugger->Run();
    EXPECT_TRUE(run.SessionEnded);
    EXPECT_EQ(value("y"), QStringLiteral("2"));
    EXPECT_EQ(debugger->OpenCursorCount(), 0);

    // A loop over no rows runs once, closes its cursor and goes on after it.
    parse({QStringLiteral("for select id from t where id > 10 into :x do"), QStringLiteral("  y = 0;"),
           QStringLiteral("x = 9;")});
    EXPECT_FALSE(debugger->StepOver().Failed);
    EXPECT_EQ(debugger->CurrentLine(), 2);
    EXPECT_EQ(debugger->OpenCursorCount(), 0);
    EXPECT_EQ(debugger->Statements().Items()[0].Count, 1);
    EXPECT_TRUE(debugger->StepOver().SessionEnded);
    EXPECT_EQ(value("x"), QStringLiteral("9"));
    EXPECT_EQ(value("y"), QStringLiteral("<null>"));

    // Destroyed in the middle of a loop: the session is ended all the same.
    parse({QStringLiteral("for select id from t into :x do"), QStringLiteral("  y = x;")});
    EXPECT_FALSE(debugger->StepOver().Failed);
    EXPECT_EQ(debugger->OpenCursorCount(), 1);
    debugger.reset();
}

TEST_P(DebuggerOnDatabase, ModifiedNullAndConditionsOnNull)
{
    open();
    addVar("x", "Integer");
    addVar("y", "Integer");
    parse({QStringLiteral("x = 5;"), QStringLiteral("if (x > 0) then"), QStringLiteral("  y = 1;"),
           QStringLiteral("else"), QStringLiteral("  y = 2;"), QStringLiteral("x = coalesce(x, 7);")});
    EXPECT_FALSE(debugger->StepOver().Failed);
    EXPECT_EQ(value("x"), QStringLiteral("5"));
    // ModifyValue finds the name in any case and takes NuLL as null; an unknown name answers
    // false.
    EXPECT_TRUE(debugger->ModifyValue(QStringLiteral("X"), QStringLiteral("NuLL")));
    EXPECT_TRUE(debugger->Vars().FindVar(QStringLiteral("x"))->IsNull);
    EXPECT_FALSE(debugger->ModifyValue(QStringLiteral("z"), QStringLiteral("1")));
    EXPECT_FALSE(debugger->StepOver().Failed);  // x null: the condition fails
    EXPECT_EQ(debugger->CurrentLine(), 4);
    EXPECT_FALSE(debugger->StepOver().Failed);
    EXPECT_TRUE(debugger->StepOver().SessionEnded);
    EXPECT_EQ(value("y"), QStringLiteral("2"));
    EXPECT_EQ(value("x"), QStringLiteral("7"));
}

TEST_P(DebuggerOnDatabase, NumbersDatesAndTextAreBoundExactly)
{
    // Dialect 1 gets a nine-digit numeric and a value that fits it; dialect 3 tests the full
    // eighteen digits.
    const QString numeric = dialect == 3 ? QStringLiteral("Numeric(18,4)") : QStringLiteral("Numeric(9,4)");
    const QString number = dialect == 3 ? QStringLiteral("12345678901234.5678") : QStringLiteral("-12345.6789");
    // The text mixes a single quote, double quotes, a semicolon and a comment opener, and must
    // come back unchanged.
    const QString text = QStringLiteral("it's \"q\"; --");
    open({QStringLiteral("create table V (N %1, D date, S varchar(20))").arg(numeric)});
    {
        TQvTransaction transaction;
        transaction.AddDatabase(database.get());
        TQvQuery insert;
        insert.SetDatabase(database.get());
        insert.SetTransaction(&transaction);
        insert.SetSQLDialect(dialect);
        insert.SetSQLText(QStringLiteral("insert into V values (?n, ?d, ?s)"));
        transaction.StartTransaction();
        // Each value goes through BindVariable into a plain query's parameters, outside any
        // debugger, with IsNull false for all three; the reads below check what reached the table.
        TSQLVar n{QStringLiteral("n"), numeric, number, vkInput, false, {}, {}};
        TSQLVar d{QStringLiteral("d"), QStringLiteral("Date"), QStringLiteral("2024-02-29"), vkInput, false, {}, {}};
        TSQLVar s{QStringLiteral("s"), QStringLiteral("Varchar(20)"), text, vkInput, false, {}, {}};
        BindVariable(insert.Params().Vars(0), n);
        BindVariable(insert.Params().Vars(1), d);
        BindVariable(insert.Params().Vars(2), s);
        insert.ExecQuery();
        transaction.Commit();
    }
    // The numeric is compared as text, so any rounding would show.
    EXPECT_EQ(qvdebug::column(target, path, QStringLiteral("select cast(N as varchar(30)) from V")),
              QStringList{number});
    EXPECT_EQ(qvdebug::column(target, path,
                              QStringLiteral("select cast(count(*) as integer) from V where D = '2024-02-29'")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(qvdebug::column(target, path, QStringLiteral("select S from V")), QStringList{text});
}

TEST_P(DebuggerOnDatabase, AQLiteralIsOneLiteralOfItsStatement)
{
    open();
    addVar("S", "Varchar(30)");
    // A q-literal keeps its semicolons, quotes and the word end inside it, so the two lines stay
    // two statements and S ends as both literals joined.
    parse({QStringLiteral("s = q'[x;y]';"), QStringLiteral("s = s || q'{ s'; end}';")});
    ASSERT_EQ(debugger->Statements().Count(), 2);
    EXPECT_EQ(stepToTheEnd(), (std::vector<int>{0, 1}));
    EXPECT_EQ(value("S"), QStringLiteral("x;y s'; end"));
}

TEST_P(DebuggerOnDatabase, VariablesComeBackFromTheServer)
{
    open({QStringLiteral("create table V (N integer, D date, S varchar(20), F double precision)")});
    addVar("n", "Integer");
    // Dialect 1's Date carries a time of day, like dialect 3's Timestamp, so adding one to the
    // timestamp reads back as the next day at the same time under either type.
    addVar("d", dialect == 3 ? "Timestamp" : "Date");
    addVar("s", "Varchar(20)");
    addVar("f", "Double precision");
    parse({QStringLiteral("n = -2147483648;"), QStringLiteral("d = cast('2024-02-29 10:30:00' as timestamp) + 1;"),
           QStringLiteral("s = 'it''s ' || n;"), QStringLiteral("f = 1.5e-3;"),
           QStringLiteral("insert into v values (:n, :d, :s, :f);")});
    // Run goes through all five statements at once. Each value is then read back in the server's
    // form: the smallest 32-bit integer stays intact, and 1.5e-3 comes back as 0.0015.
    const TStepResult run = debugger->Run();
    EXPECT_TRUE(run.SessionEnded) << run.Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(value("n"), QStringLiteral("-2147483648"));
    EXPECT_EQ(value("d"), QStringLiteral("2024-03-01 10:30:00"));
    EXPECT_EQ(value("s"), QStringLiteral("it's -2147483648"));
    EXPECT_EQ(value("f"), QStringLiteral("0.0015"));
    EXPECT_EQ(qvdebug::column(target, path, QStringLiteral("select S from V")),
              QStringList{QStringLiteral("it's -2147483648")});

    if (dialect == 3) {
        // Quoted names and single-quoted strings as the user wrote them.
        addVar("c", "Integer");
        // Only in dialect 3 are double-quoted words identifiers, so the select names the table and
        // column in quotes and doubles the quote inside its literal.
        parse({QStringLiteral("select count(*) from \"V\" where \"S\" = 'it''s -2147483648' into :c;"),
               QStringLiteral("s = 'a' || 'b';")});
        const TStepResult quoted = debugger->Run();
        EXPECT_TRUE(quoted.SessionEnded) << quoted.Messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(value("c"), QStringLiteral("1"));
        EXPECT_EQ(value("s"), QStringLiteral("ab"));
    }
}

TEST_P(DebuggerOnDatabase, RunStopsBeforeBreakpointsAndTheCursorLine)
{
    open();
    for (const char* name : {"a", "b", "c", "d", "e"})
        addVar(name, "Integer");
    parse({QStringLiteral("a = 1;"), QStringLiteral("b = 2;"), QStringLiteral("c ="), QStringLiteral("  3;"),
           QStringLiteral("d = 4;"), QStringLiteral("e = 5;")});
    // A breakpoint on a statement's second line belongs to the statement.
    EXPECT_EQ(debugger->ToggleBreakpoint(3), 2);
    EXPECT_TRUE(debugger->Breakpoints().HasStatement(2));
    EXPECT_TRUE(debugger->Breakpoints().HasLine(2));

    // Run stops before the statement at the breakpoint, so b is set and c is still null.
    TStepResult run = debugger->Run();
    EXPECT_FALSE(run.SessionEnded);
    EXPECT_EQ(debugger->CurrentLine(), 2);
    EXPECT_EQ(value("b"), QStringLiteral("2"));
    EXPECT_EQ(value("c"), QStringLiteral("<null>"));

    // Run again runs the statement at the breakpoint first; then the cursor line.
    run = debugger->RunToLine(5);
    EXPECT_FALSE(run.SessionEnded);
    EXPECT_EQ(debugger->CurrentLine(), 5);
    EXPECT_EQ(value("d"), QStringLiteral("4"));
    EXPECT_EQ(value("e"), QStringLiteral("<null>"));
    run = debugger->Run();
    EXPECT_TRUE(run.SessionEnded);
    EXPECT_EQ(value("e"), QStringLiteral("5"));

    EXPECT_EQ(debugger->ToggleBreakpoint(2), 2);
    EXPECT_TRUE(debugger->Breakpoints().Items().empty());
    EXPECT_EQ(debugger->ToggleBreakpoint(-1), -1);

    // Run lets messages through between statements; Reset there stops it,
    // and destroying the debugger there stops it too.
    int calls = 0;
    // The callback runs between statements during Run; a Reset on its third call stops the run,
    // leaving the debugger stopped and b null.
    debugger->OnBetweenStatements = [&] {
        if (++calls == 3)
            debugger->Reset();
    };
    run = debugger->Run();
    EXPECT_FALSE(debugger->Running());
    EXPECT_EQ(value("b"), QStringLiteral("<null>"));
    calls = 0;
    debugger->OnBetweenStatements = [&] {
        if (++calls == 4)
            debugger.reset();
    };
    // The raw pointer keeps Run callable after the callback empties debugger; the test requires
    // Run to return even though the object was destroyed under it.
    TDebugger* running = debugger.get();
    run = running->Run();
    EXPECT_EQ(debugger, nullptr);
}

// One transaction for the session, the routine's handlers catching what
// they name: the debugger's run leaves what the server's own run leaves.
TEST_P(DebuggerOnDatabase, OneTransactionAndHandlersAsTheServersOwnRun)
{
    open();
    // These objects are made after open, through the test support, in the same database.
    qvtest::runStatements(*database, {QStringLiteral("create exception EX_A 'boom'"),
                                      QStringLiteral("create table LOG_ROWS (V integer)"),
                                      QStringLiteral("create domain DPOS as integer default 7 not null check (value > 0)")});
    addVar("R", "Integer", vkOutput);
    // R is declared through the domain, so it starts at the domain's default 7 and must stay above
    // 0; K starts at its initial value 2.
    debugger->Vars().Items().back().Declared = QStringLiteral("DPOS");
    addVar("K", "Integer", vkLocal);
    debugger->Vars().Items().back().Initial = QStringLiteral("2");
    // Traced: the first insert stays. Inside the block the second insert is followed by ex_a,
    // which the block's handler catches, undoing that block's insert and adding K to R, so R = 7 +
    // 2 = 9. The last insert stays.
    parse({QStringLiteral("insert into log_rows values (1);"),
           QStringLiteral("begin"),
           QStringLiteral("  insert into log_rows values (2);"),
           QStringLiteral("  exception ex_a;"),
           QStringLiteral("  when exception ex_a do"),
           QStringLiteral("    r = r + k;"),
           QStringLiteral("end"),
           QStringLiteral("insert into log_rows values (3);")});
    TStepResult result = debugger->Run();
    EXPECT_TRUE(result.Messages.isEmpty()) << result.Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(result.SessionEnded);
    // The domain's default, the initial value, the handler's block undone.
    EXPECT_EQ(value("R"), QStringLiteral("9"));
    // Rows are read through the support's connection, so the session's transaction was committed
    // at the end.
    EXPECT_EQ(qvdebug::column(target, path, QStringLiteral("select v from log_rows order by v")),
              (QStringList{QStringLiteral("1"), QStringLiteral("3")}));

    // A run that fails half way leaves nothing; a Reset neither.
    parse({QStringLiteral("insert into log_rows values (4);"), QStringLiteral("r = 0;")});
    // r = 0 breaks the domain's check, so the run fails with one validation message and the
    // transaction is rolled back, taking insert 4 with it.
    result = debugger->Run();
    EXPECT_TRUE(result.Failed);
    ASSERT_EQ(result.Messages.size(), 1);
    EXPECT_TRUE(result.Messages[0].contains(QStringLiteral("validation error for variable R"))) << result.Messages[0].toStdString();
    EXPECT_FALSE(debugger->Running());
    parse({QStringLiteral("insert into log_rows values (5);"), QStringLiteral("r = 1;")});
    // A step inserts 5, and Reset ends the session without keeping it.
    debugger->StepOver();
    debugger->Reset();
    EXPECT_EQ(qvdebug::column(target, path, QStringLiteral("select v from log_rows order by v")),
              (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
}

// An assignment that reads no table asks the server for nothing besides the
// run of its block; one whose value reads a table, through a subquery or a
// stored function, still has its rows counted.
TEST_P(DebuggerOnDatabase, OnlyStatementsThatCanReadATableHaveTheirCountersRead)
{
    open({QStringLiteral("create table T (ID integer not null primary key)"), QStringLiteral("insert into T values (1)"),
          QStringLiteral("insert into T values (2)"), QStringLiteral("insert into T values (3)"),
          QStringLiteral("create function ROWS_OF_T returns integer as begin return (select count(*) from t); end")});
    addVar("x", "Integer");
    parse({QStringLiteral("x = 0;"), QStringLiteral("x = x + 1;"), QStringLiteral("x = x + 1;"),
           QStringLiteral("x = (select count(*) from t);"), QStringLiteral("x = x + rows_of_t();")});

    // What one more run of a prepared block asks of the server.
    quint64 blockRun = 0;
    {
        // This measures, in the database's Activity count, one more run of a block that is already
        // prepared. The block is run once first, so preparing it falls outside the measured run.
        TQvTransaction transaction;
        transaction.AddDatabase(database.get());
        TQvQuery block;
        block.SetDatabase(database.get());
        block.SetTransaction(&transaction);
        block.SetSQLText(QStringLiteral("execute block returns (x integer) as begin x = 1; suspend; end"));
        transaction.StartTransaction();
        block.ExecQuery();
        block.Close();
        const quint64 before = database->Activity();
        block.ExecQuery();
        EXPECT_EQ(block.Current().Vars(0).AsLong(), 1);
        block.Close();
        blockRun = database->Activity() - before;
        transaction.Commit();
    }
    ASSERT_GT(blockRun, 0u);

    // Two steps run first; the third, x = x + 1 again, must cost exactly one block run, with no
    // counter read added.
    debugger->StepOver();
    debugger->StepOver();
    const quint64 before = database->Activity();
    ASSERT_FALSE(debugger->StepOver().Failed);
    EXPECT_EQ(database->Activity() - before, blockRun);
    EXPECT_EQ(value("x"), QStringLiteral("2"));

    // The subquery and the stored function each read T's three rows, so x goes 2, 3, 6 and both
    // show Select 3, while the plain assignments read none.
    stepToTheEnd();
    EXPECT_EQ(value("x"), QStringLiteral("6"));
    const auto& items = debugger->Statements().Items();
    EXPECT_EQ(items[1].Count, 1);
    EXPECT_EQ(items[2].Count, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(items[i].Select, 0) << i;
    EXPECT_EQ(items[3].Select, 3);
    EXPECT_EQ(items[4].Select, 3);
}

TEST_P(DebuggerOnDatabase, NothingRunsAfterAParseError)
{
    open();
    addVar("x", "Integer");
    parse({QStringLiteral("x = 1;")});
    EXPECT_TRUE(debugger->CanRun());
    // A body that fails to parse leaves the debugger unable to run, even though an earlier parse
    // succeeded.
    const TParseResult result = debugger->ParseProcText({QStringLiteral("while (x < 1) do;")});
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(debugger->CanRun());
    // Stepping then does nothing: no failure, no session and no text sent.
    const TStepResult step = debugger->StepOver();
    EXPECT_FALSE(step.Failed);
    EXPECT_FALSE(debugger->Running());
    EXPECT_TRUE(sent.isEmpty());
}

// Every target and dialect pair from the support gets an instance, named by targetDialectName.
INSTANTIATE_TEST_SUITE_P(Targets, DebuggerOnDatabase, ::testing::ValuesIn(qvdebug::allTargetDialects()),
                         qvdebug::targetDialectName);

} // namespace
