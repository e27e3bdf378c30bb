// The debugger's run of a stored procedure, as a user works the window
// (Edit, Debug procedure, inputs left Null, Run, Step Over, close), against
// the server's own run of the procedure on a copy of the same database: the
// same outputs, the same error, the same rows left behind.

#include "DebugTest_support.h"
#include "WindowTest_support.h"
#include "app/editors/DebugValueRow.h"
#include "app/editors/DebugWindow.h"
#include "app/editors/EditProc.h"
#include "app/shell/Main.h"
#include "platform/DialogScript.h"
#include "platform/db/DatabaseError.h"

#include <QAction>
#include <QCheckBox>
#include <QPointer>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Written the way applications write them: domains with NOT NULL, CHECK and
// DEFAULT, TYPE OF and TYPE OF COLUMN, initial values, a cursor, a handler,
// a temporary table whose rows go at each commit, CHAR and array columns.
const QStringList& schema()
{
    // Both databases are built from these statements, in this order. The list is built once and
    // shared. For P_ALL: GTT holds 2 rows when they are counted, which gives "start 2". NAMES has
    // one row with ID 1 and A is Null, so the second loop appends ":" and 5 + 1 to S.
    static const QStringList statements{
        QStringLiteral("create domain TBOOLEAN as smallint default 0 not null check (value in (0, 1))"),
        QStringLiteral("create domain DCOUNT as integer default 0"),
        QStringLiteral("create exception EX_A 'boom'"),
        QStringLiteral("create table LOG_ROWS (V varchar(40))"),
        QStringLiteral("create global temporary table GTT (X integer) on commit delete rows"),
        QStringLiteral("create table NAMES (ID integer, NAME char(25))"),
        QStringLiteral("insert into NAMES values (1, 'Ann')"),
        QStringLiteral("create table ARRT (ID integer, L integer[1:3])"),
        QStringLiteral("insert into ARRT (ID) values (1)"),
        QStringLiteral("create procedure P_ALL (A integer, B DCOUNT)\n"
                       "returns (R DCOUNT, S varchar(200), F TBOOLEAN, PAD integer, E integer)\n"
                       "as\n"
                       "declare variable flag TBOOLEAN;\n"
                       "declare variable k type of column NAMES.ID = 5;\n"
                       "declare variable t type of DCOUNT;\n"
                       "declare variable nm char(25);\n"
                       "declare variable i integer = 1;\n"
                       "declare c cursor for (select id from names);\n"
                       "begin\n"
                       "  insert into gtt values (1);\n"
                       "  insert into gtt values (2);\n"
                       "  select count(*) from gtt into :t;\n"
                       "  insert into log_rows values ('start ' || :t);\n"
                       "  for select name from names into :nm do\n"
                       "    pad = char_length(nm);\n"
                       "  begin\n"
                       "    insert into log_rows values ('undone');\n"
                       "    i = cast('x' || :i as integer);\n"
                       "    when gdscode convert_error do s = 'caught';\n"
                       "  end\n"
                       "  select first 1 l[:i] from arrt into :e;\n"
                       "  for select :k + id from names where :a is null into :t do\n"
                       "    s = s || ':' || t;\n"
                       "  r = coalesce(r, -1) + coalesce(b, 100) + flag;\n"
                       "  f = 1;\n"
                       "  suspend;\n"
                       "end"),
        QStringLiteral("create procedure P_CHECK (A TBOOLEAN) returns (R integer) as begin r = a; suspend; end"),
        QStringLiteral("create procedure P_FAIL returns (R integer) as\n"
                       "begin\n"
                       "  insert into log_rows values ('half');\n"
                       "  r = 1;\n"
                       "  exception ex_a;\n"
                       "  suspend;\n"
                       "end"),
        QStringLiteral("create procedure P_CODES returns (C integer, G integer, R integer) as\n"
                       "begin\n"
                       "  begin\n"
                       "    r = 1 / 0;\n"
                       "    when any do\n"
                       "    begin\n"
                       "      c = sqlcode;\n"
                       "      g = gdscode;\n"
                       "    end\n"
                       "  end\n"
                       "  begin\n"
                       "    begin\n"
                       "      insert into log_rows values ('again');\n"
                       "      r = cast('y' as integer);\n"
                       "      when gdscode convert_error do\n"
                       "      begin\n"
                       "        r = -1;\n"
                       "        exception;\n"
                       "      end\n"
                       "    end\n"
                       "    when any do r = r - 1;\n"
                       "  end\n"
                       "  suspend;\n"
                       "end"),
        QStringLiteral("create procedure P_SUB returns (R integer) as\n"
                       "declare function twice (x integer) returns integer as begin return x * 2; end\n"
                       "begin r = twice(2); suspend; end"),
        QStringLiteral("create procedure P_AUTO returns (R integer) as\n"
                       "begin\n"
                       "  in autonomous transaction do\n"
                       "    if (1 = 1) then r = 1; else r = 2;\n"
                       "  suspend;\n"
                       "end"),
        QStringLiteral("create procedure P_CURSOR returns (R integer) as\n"
                       "begin\n"
                       "  for select id from names as cursor c do\n"
                       "    r = c.id;\n"
                       "  suspend;\n"
                       "end"),
        QStringLiteral("create procedure P_CURSOR_INTO returns (R integer) as\n"
                       "begin\n"
                       "  for select id from names into :r as cursor c do\n"
                       "    update names set name = 'Bo' where current of c;\n"
                       "  suspend;\n"
                       "end"),
    };
    return statements;
}

// Each reachable target gets two databases from the same schema. One is registered for the
// windows. The other is a copy that only serverRun and rowsLeft read, so the server's run never
// sees the debugger's work.
class DebugServerRunTest : public ::testing::TestWithParam<qvtest::Target>
{
protected:
    void SetUp() override
    {
        // Targets that cannot be reached are skipped before anything is created.
        QV_SKIP_UNLESS_REACHABLE(GetParam());
        // registered and copy are built with the same schema and the same 3.
        registered = std::make_unique<qveditors::RegisteredDatabase>(GetParam(), dir, 3, schema());
        copy = qvdebug::createDatabase(GetParam(), copyDir, 3, schema());
        copy->Close();
        main = std::make_unique<TMainForm>();
        main->show();
        InstallDebugger();
    }

    // The opener is cleared first. The windows then go before the databases they use.
    void TearDown() override
    {
        TEditProc::DebuggerOpener() = nullptr;
        main.reset();
        copy.reset();
        registered.reset();
    }

    // Edit on the procedure, then Debug procedure: every input left Null.
    QPointer<Ts_debug> debug(const QString& procedure)
    {
        // The editor opens the procedure as an existing one, by name, under the main window. The
        // debug window is then looked up by database and procedure, and may be null; callers
        // ASSERT on it.
        auto* editor = new TEditProc(registered->id());
        editor->IsNew = false;
        editor->ProcName->setText(procedure);
        editor->LoadProcedure();
        main->AddChild(editor);
        editor->show();
        editor->DebugProcBtn->trigger();
        QPointer<Ts_debug> window = Ts_debug::Find(registered->id(), procedure);
        if (window) {
            // Each input row must start with Null checked, so each debug run matches a server run
            // with null arguments.
            for (const auto& row : window->InitialValueRows())
                EXPECT_TRUE(row->NullBox->isChecked()) << row->Name().toStdString();
        }
        return window;
    }

    static QString shown(const Ts_debug& window, const QString& name)
    {
        for (int row = 0; row < window.VarGrid->rowCount(); ++row)
            if (window.VarGrid->item(row, 0)->text() == name)
                return window.VarGrid->item(row, 1)->text();
        return QStringLiteral("<none>");
    }

    // The server's own run on the copy, as a select in autocommit; the error
    // it raised when it failed.
    QString serverRun(const QString& sql, QString* error = nullptr) const
    {
        // The values of the first column are joined by "|". On an exception the text goes to
        // error, if one is asked for, and the result is empty.
        try {
            return qvtest::column(GetParam(), copy->DBName(), sql).join(u'|');
        } catch (const std::exception& failure) {
            if (error)
                *error = ErrorText(failure);
            return QString();
        }
    }

    QStringList rowsLeft(const QString& path) const
    {
        // Ordering by v makes the comparison of the two databases independent of insert order.
        return qvtest::column(GetParam(), path, QStringLiteral("select v from log_rows order by v"));
    }

    qvtest::TempDir dir;
    qvtest::TempDir copyDir;
    std::unique_ptr<qveditors::RegisteredDatabase> registered;
    std::unique_ptr<TQvDatabase> copy;
    std::unique_ptr<TMainForm> main;
    // script collects the messages the windows show. Answers are queued on it before the action
    // that asks, and clearShown empties the list.
    qv::DialogScript script;
};

TEST_P(DebugServerRunTest, ARunEndsWithTheOutputsAndRowsOfTheServersOwnRun)
{
    const QString server = serverRun(QStringLiteral(
        "select coalesce(cast(r as varchar(20)), 'Null') || ';' || coalesce(s, 'Null') || ';' || f || ';' || pad"
        " || ';' || coalesce(cast(e as varchar(20)), 'Null') from P_ALL(null, null)"));
    // R is 100 because B is Null, so coalesce(b, 100) supplies 100. S is "caught" from the handler
    // followed by ":6". PAD is 25, the full length of a CHAR(25). E stays Null because ARRT's L
    // was never set.
    ASSERT_EQ(server, QStringLiteral("100;caught:6;1;25;Null"));

    QPointer<Ts_debug> window = debug(QStringLiteral("P_ALL"));
    ASSERT_TRUE(window);
    // The declarations the editor hands over all run: no message before or during the run.
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(u'\n').toStdString();
    window->RunItem->trigger();
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(u'\n').toStdString();
    // The run went through to its end and stopped.
    EXPECT_FALSE(window->Running());
    const QString debugged = QStringList{shown(*window, QStringLiteral("R")), shown(*window, QStringLiteral("S")),
                                         shown(*window, QStringLiteral("F")), shown(*window, QStringLiteral("PAD")),
                                         shown(*window, QStringLiteral("E"))}
                                 .join(u';');
    EXPECT_EQ(debugged, server);
    // The run ended as the server's does: its work is kept, the handler's block undone.
    EXPECT_EQ(rowsLeft(registered->path()), rowsLeft(copy->DBName()));
    // Only the row made before the handler's block is left.
    EXPECT_EQ(rowsLeft(registered->path()), QStringList{QStringLiteral("start 2")});
    // Nothing runs: the window closes without a question.
    window->close();
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(u'\n').toStdString();
}

TEST_P(DebugServerRunTest, HandlersReadTheErrorsCodesAndRaiseItAgain)
{
    // The handlers read sqlcode and gdscode, and the re-raised error is caught by the outer "when
    // any". The debugger must come to the same three values.
    const QString server = serverRun(QStringLiteral("select c || ';' || g || ';' || r from P_CODES"));
    ASSERT_FALSE(server.isEmpty());
    QPointer<Ts_debug> window = debug(QStringLiteral("P_CODES"));
    ASSERT_TRUE(window);
    window->RunItem->trigger();
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(u'\n').toStdString();
    const QString debugged = QStringList{shown(*window, QStringLiteral("C")), shown(*window, QStringLiteral("G")),
                                         shown(*window, QStringLiteral("R"))}
                                 .join(u';');
    EXPECT_EQ(debugged, server);
    EXPECT_EQ(rowsLeft(registered->path()), rowsLeft(copy->DBName()));
}

// P_CHECK's input is a TBOOLEAN, which the domain makes NOT NULL, so a Null argument fails before
// the body runs.
TEST_P(DebugServerRunTest, AFailedRunSaysTheServersErrorAndLeavesNothing)
{
    QString serverError;
    serverRun(QStringLiteral("select r from P_CHECK(null)"), &serverError);
    ASSERT_TRUE(serverError.contains(QStringLiteral("validation error for variable A"))) << serverError.toStdString();
    QPointer<Ts_debug> window = debug(QStringLiteral("P_CHECK"));
    ASSERT_TRUE(window);
    // A NOT NULL input run as Null fails at once, and only once.
    script.answerMessage(qv::mrOk);
    window->StepOverItem->trigger();
    ASSERT_EQ(script.messages().size(), 1);
    // The server's own words; only where it stood differs.
    const auto validation = [](const QString& message) {
        for (const QString& line : message.split(u'\n'))
            if (line.contains(QStringLiteral("validation error")))
                return line;
        return QString();
    };
    EXPECT_EQ(validation(script.messages()[0]), validation(serverError)) << script.messages()[0].toStdString();
    EXPECT_FALSE(window->Running());
    window->close();
    EXPECT_EQ(script.messages().size(), 1) << script.messages().join(u'\n').toStdString();
    // Clears the first half's message so that the count below starts again at one.
    script.clearShown();

    serverError.clear();
    serverRun(QStringLiteral("select r from P_FAIL"), &serverError);
    ASSERT_TRUE(serverError.contains(QStringLiteral("EX_A"))) << serverError.toStdString();
    window = debug(QStringLiteral("P_FAIL"));
    ASSERT_TRUE(window);
    script.answerMessage(qv::mrOk);
    // P_FAIL raises EX_A, whose text is "boom", after its insert.
    window->RunItem->trigger();
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].contains(QStringLiteral("EX_A"))) << script.messages()[0].toStdString();
    EXPECT_TRUE(script.messages()[0].contains(QStringLiteral("boom"))) << script.messages()[0].toStdString();
    EXPECT_FALSE(window->Running());
    // The insert before the failure is undone, as the server's run undoes it.
    EXPECT_EQ(rowsLeft(registered->path()), rowsLeft(copy->DBName()));
    EXPECT_TRUE(rowsLeft(registered->path()).isEmpty());
    window->close();
    EXPECT_EQ(script.messages().size(), 1) << script.messages().join(u'\n').toStdString();
}

// After one step the session is still running. Reset asks a question, answered Yes here, then
// stops the run and leaves no rows.
TEST_P(DebugServerRunTest, ResetUndoesTheSessionsWork)
{
    QPointer<Ts_debug> window = debug(QStringLiteral("P_FAIL"));
    ASSERT_TRUE(window);
    window->StepOverItem->trigger();
    EXPECT_TRUE(window->Running());
    script.answerMessage(qv::mrYes);
    window->ResetItem->trigger();
    EXPECT_FALSE(window->Running());
    EXPECT_TRUE(rowsLeft(registered->path()).isEmpty());
}

// These bodies use what the stepper refuses. The window says why once, as it opens, leaves Run
// disabled, and does nothing when Run is triggered. P_CURSOR_INTO gets the same message even
// though it has both INTO and AS CURSOR.
TEST_P(DebugServerRunTest, WhatCannotBeSteppedIsSaidBeforeTheRun)
{
    const std::pair<QString, QString> procedures[] = {
        {QStringLiteral("P_SUB"), QStringLiteral("declares its own functions or procedures")},
        {QStringLiteral("P_AUTO"), QStringLiteral("IN AUTONOMOUS TRANSACTION")},
        {QStringLiteral("P_CURSOR"), QStringLiteral("FOR SELECT loop without INTO or AS CURSOR")},
        {QStringLiteral("P_CURSOR_INTO"), QStringLiteral("FOR SELECT loop without INTO or AS CURSOR")},
    };
    for (const auto& [procedure, reason] : procedures) {
        // Valid Firebird PSQL: the server runs it.
        QString serverError;
        EXPECT_FALSE(serverRun(QStringLiteral("select r from ") + procedure, &serverError).isEmpty())
            << serverError.toStdString();
        // Each procedure starts with no messages shown and one Ok answer queued for the reason
        // box.
        script.clearShown();
        script.answerMessage(qv::mrOk);
        QPointer<Ts_debug> window = debug(procedure);
        ASSERT_TRUE(window);
        ASSERT_EQ(script.messages().size(), 1) << procedure.toStdString();
        EXPECT_TRUE(script.messages()[0].contains(reason)) << script.messages()[0].toStdString();
        EXPECT_FALSE(window->RunItem->isEnabled());
        window->RunItem->trigger();
        EXPECT_FALSE(window->Running());
        window->close();
        EXPECT_EQ(script.messages().size(), 1) << script.messages().join(u'\n').toStdString();
    }
}

// One instance runs per target, named after the target.
INSTANTIATE_TEST_SUITE_P(Targets, DebugServerRunTest, ::testing::ValuesIn(qvtest::allTargets()),
                         [](const ::testing::TestParamInfo<qvtest::Target>& info) {
                             return info.param.name.toStdString();
                         });

} // namespace
