// The script executor: statements split at the terminator outside strings and
// comments, the script-only statements, DDL and other statements in separate
// transactions, and failures reported once while the run goes on. Every
// script runs against a real database.

#include "AccessTest_support.h"
#include "access/QvScript.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdlib>

using qvaccess::connectParams;

namespace {

// Holds the three arguments of one OnError or OnProcessLine signal. Line numbers count from 1: the
// tenth script line arrives as lineNo 10, and numLines is the script's full line count.
struct Report
{
    QString text;
    int lineNo;
    int numLines;
};

// Sets an environment variable for one test and puts the old value back.
class EnvironmentGuard
{
public:
    // Reads both the set flag and the old bytes before changing anything, so the destructor can
    // tell a variable that was absent from one that was set to empty. A null QString unsets the
    // variable; any other value is put as UTF-8, and that includes an empty but non-null string.
    EnvironmentGuard(const char* name, const QString& value) : m_name(name)
    {
        m_wasSet = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    // Restores the variable as it was found. A variable that was absent is unset again rather than
    // left present and empty.
    ~EnvironmentGuard()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name passed in must outlive the guard. The tests pass
    // string literals.
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// Tokens run across lines. Comments are dropped, a -- comment ends only its own line, and a quoted
// value keeps its quotes and any doubled quote. The three lines here give six tokens, one of them
// 'SYS''DBA' unchanged.
TEST(ScriptTokens, CommentsGoAndQuotedValuesStayWhole)
{
    EXPECT_EQ(ScriptTokens({QStringLiteral("  CONNECT  '/tmp/my db.fdb' /* who */ USER"),
                            QStringLiteral("'SYS''DBA' -- the rest; ignored"), QStringLiteral("PASSWORD \"x y\"")}),
              (QStringList{QStringLiteral("CONNECT"), QStringLiteral("'/tmp/my db.fdb'"), QStringLiteral("USER"),
                           QStringLiteral("'SYS''DBA'"), QStringLiteral("PASSWORD"), QStringLiteral("\"x y\"")}));
    EXPECT_EQ(ScriptTokens({QStringLiteral("a/*x*/b"), QStringLiteral("/* only"), QStringLiteral("comment */")}),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(ScriptTokens({QStringLiteral("'a /* not */ -- kept'")}),
              QStringList{QStringLiteral("'a /* not */ -- kept'")});
    // A null line and lines that hold only comments give no tokens at all.
    EXPECT_TRUE(ScriptTokens({QStringLiteral("-- nothing"), QString(), QStringLiteral("/* here */")}).isEmpty());
}

TEST(ScriptTokens, UnpairedCommentMarks)
{
    EXPECT_THROW(ScriptTokens({QStringLiteral("select 1 /* open")}), EScriptCommentError);
    EXPECT_THROW(ScriptTokens({QStringLiteral("select 1 */ from x")}), EScriptCommentError);
    // The message checked here is the same text the executor reports after "FAILED - " for an
    // unclosed comment in a script.
    try {
        ScriptTokens({QStringLiteral("/*")});
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Error parsing comments");
    }
    EXPECT_NO_THROW(ScriptTokens({QStringLiteral("select '*/' from x")}));
}

TEST(ScriptTokens, LimitKeepsTheFirstWordsAndStillChecksTheComments)
{
    // A limit of 2 keeps only the first two tokens, even though the remaining words and the string
    // 'a b' come on a later line.
    EXPECT_EQ(ScriptTokens({QStringLiteral("INSERT INTO T"), QStringLiteral("VALUES (1, 'a b')")}, 2),
              (QStringList{QStringLiteral("INSERT"), QStringLiteral("INTO")}));
    // Five words with a limit of 4 give exactly four tokens.
    EXPECT_EQ(ScriptTokens({QStringLiteral("SET TERM ^ x y")}, 4).size(), 4);
    EXPECT_THROW(ScriptTokens({QStringLiteral("INSERT INTO T /* open")}, 1), EScriptCommentError);
    EXPECT_THROW(ScriptTokens({QStringLiteral("INSERT"), QStringLiteral("INTO T */")}, 1), EScriptCommentError);
}

// Each test runs once per target from qvtest::allTargets(). SetUp skips a target that cannot be
// reached.
class ScriptOnTarget : public ::testing::TestWithParam<qvtest::Target>
{
protected:
    // The wiring order matters: the transaction gets its default database, then the script gets
    // both objects, with parameter checking off. The three signal handlers append to the fixture's
    // lists, so each test can inspect every report once the run is over.
    void SetUp() override
    {
        QV_SKIP_UNLESS_REACHABLE(GetParam());
        transaction.SetDefaultDatabase(&database);
        script.SetDatabase(&database);
        script.SetTransaction(&transaction);
        script.SetParamCheck(false);
        // Each OnError report is stored whole, so a test can check the text together with the line
        // and line count it carries.
        QObject::connect(&script, &TQvScript::OnError, [this](const QString& text, int lineNo, int numLines) {
            errors.append({text, lineNo, numLines});
        });
        QObject::connect(&script, &TQvScript::OnProcessLine, [this](const QString& text, int lineNo, int numLines) {
            processed.append({text, lineNo, numLines});
        });
        // SQLText() is read at the moment the signal fires, so each entry is the exact text sent
        // for one statement. The counts in the tests show that CREATE DATABASE and SET TERM do not
        // add an entry here.
        QObject::connect(&script, &TQvScript::OnExecuteSQL, [this] { executed.append(script.SQLText()); });
    }

    // The path comes from the target, so a server target and an embedded one can each build the
    // database name their own way inside the temporary directory.
    QString path(const QString& file = QStringLiteral("script.fdb")) const
    {
        return GetParam().databasePath(dir, file);
    }
    // The password clause is added only for server targets. Its leading blank lets it follow USER
    // '...' directly.
    QString passwordClause() const
    {
        return GetParam().isServer() ? QStringLiteral(" PASSWORD '%1'").arg(GetParam().password) : QString();
    }
    // Builds a dialect-free CREATE DATABASE with page size 4096 and character set NONE, ended by
    // ';'. Some tests swap that terminator for another.
    QString createStatement(const QString& file = QStringLiteral("script.fdb")) const
    {
        return QStringLiteral("CREATE DATABASE '%1' USER '%2'%3 PAGE_SIZE 4096 DEFAULT CHARACTER SET NONE;")
            .arg(path(file), GetParam().user, passwordClause());
    }
    // Builds a CONNECT to the same file, with user and password written out.
    QString connectStatement(const QString& file = QStringLiteral("script.fdb")) const
    {
        return QStringLiteral("CONNECT '%1' USER '%2'%3;").arg(path(file), GetParam().user, passwordClause());
    }

    // The lists are cleared before each run, so counts and line numbers always refer to this run
    // alone.
    void run(const QStringList& lines)
    {
        errors.clear();
        processed.clear();
        executed.clear();
        script.SetScript(lines);
        script.ExecuteScript();
    }
    // Keeps only the message texts, dropping line numbers, so a test can compare all failures of a
    // run with one list.
    QStringList errorTexts() const
    {
        QStringList texts;
        for (const Report& report : errors)
            texts << report.text;
        return texts;
    }

    // Reads the result of a query in a connection of its own.
    QStringList rows(const QString& sql, const QString& file = QStringLiteral("script.fdb"),
                     const QString& lcCtype = QString())
    {
        // Uses a connection and a transaction of its own rather than the script's. It therefore
        // sees only what the script committed, which is how the tests tell committed work from
        // work that was rolled back.
        TQvDatabase check;
        TQvTransaction checkTransaction;
        check.SetDBName(path(file));
        // An empty lcCtype is passed when the caller gives none. Tests that check non-ASCII text
        // ask for UTF8 so the values read back as Unicode.
        check.SetDBParams(connectParams(GetParam(), lcCtype));
        checkTransaction.SetDefaultDatabase(&check);
        check.Open();
        checkTransaction.StartTransaction();
        TQvQuery query;
        query.SetDatabase(&check);
        query.SetTransaction(&checkTransaction);
        query.SetSQLText(sql);
        query.ExecQuery();
        QStringList result;
        // Walks the result set to its end. Each row becomes one string, and a NULL field is
        // written as <null>.
        for (; !query.Eof(); query.Next()) {
            QStringList fields;
            for (int i = 0; i < query.Current().Count(); ++i)
                fields << (query.Fields(i).IsNull() ? QStringLiteral("<null>") : query.Fields(i).AsString());
            // Fields are joined with '|', so the row (1, 'one') reads "1|one".
            result << fields.join(QLatin1Char('|'));
        }
        return result;
    }

    // Opens its own connection only to read the dialect the file was created with.
    int dialectOf(const QString& file = QStringLiteral("script.fdb"))
    {
        TQvDatabase check;
        check.SetDBName(path(file));
        check.SetDBParams(connectParams(GetParam()));
        check.Open();
        return check.SQLDialect();
    }

    // Members are destroyed in reverse order of declaration, so the script, transaction and
    // database objects go before the temporary directory that holds their files.
    qvtest::TempDir dir;
    TQvDatabase database;
    TQvTransaction transaction;
    TQvScript script;
    QList<Report> errors;
    QList<Report> processed;
    QStringList executed;
};

TEST_P(ScriptOnTarget, WholeScriptWithProcedureRunsWithoutErrors)
{
    // Fourteen lines, with the procedure body inside SET TERM ^ so that the semicolons within it
    // do not end the statement.
    run({createStatement(),
         QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20));"),
         QStringLiteral("INSERT INTO T VALUES (1, 'one');"),
         QStringLiteral("INSERT INTO T VALUES (2, 'two');"),
         QStringLiteral("SET TERM ^ ;"),
         QStringLiteral("CREATE PROCEDURE DOUBLED (X INTEGER)"),
         QStringLiteral("RETURNS (Y INTEGER)"),
         QStringLiteral("AS"),
         QStringLiteral("BEGIN"),
         QStringLiteral("  Y = X * 2;"),
         QStringLiteral("  SUSPEND;"),
         QStringLiteral("END ^"),
         QStringLiteral("SET TERM ; ^"),
         QStringLiteral("INSERT INTO T VALUES (3, 'three');")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_FALSE(script.ErrorsOccurred());
    // The run itself closes what it opened: the database is no longer connected and the
    // transaction is no longer active.
    EXPECT_FALSE(database.Connected());
    EXPECT_FALSE(transaction.Active());
    // The terminator set by the last SET TERM is the one left after the run, here ';' again.
    EXPECT_EQ(script.Terminator(), QStringLiteral(";"));

    // The whole body went as one statement, without its terminator, as it
    // stands in the script: blanks and line breaks kept.
    ASSERT_EQ(executed.size(), 5);
    // The five entries are CREATE TABLE, the two inserts, the procedure and the last insert, so
    // the procedure is entry 3. The sent text ends in CR LF after END, in place of " ^".
    EXPECT_EQ(executed[3].toStdString(), "CREATE PROCEDURE DOUBLED (X INTEGER)\nRETURNS (Y INTEGER)\nAS\n"
                                         "BEGIN\n  Y = X * 2;\n  SUSPEND;\nEND\r\n");
    // The procedure really works: 21 doubled gives 42.
    EXPECT_EQ(rows(QStringLiteral("select Y from DOUBLED(21)")), QStringList{QStringLiteral("42")});
    EXPECT_EQ(rows(QStringLiteral("select ID, NAME from T order by ID")),
              (QStringList{QStringLiteral("1|one"), QStringLiteral("2|two"), QStringLiteral("3|three")}));

    // Every line reached OnProcessLine with its number and the line count.
    ASSERT_EQ(processed.size(), 14);
    // Index 9 is the tenth line, which is reported as lineNo 10 out of 14.
    EXPECT_EQ(processed[9].text, QStringLiteral("  Y = X * 2;"));
    EXPECT_EQ(processed[9].lineNo, 10);
    EXPECT_EQ(processed[9].numLines, 14);
}

TEST_P(ScriptOnTarget, StringsAndCommentsNeverCutAStatement)
{
    // The rows are inserted in the order 1, 2, 3, 5, 4, and the query sorts them by ID.
    run({createStatement(),
         QStringLiteral("CREATE TABLE T (ID INTEGER, V VARCHAR(100));"),
         QStringLiteral("INSERT INTO T VALUES (1, 'a;b /* c ; */ -- d; ''e''');"),
         QStringLiteral("INSERT INTO T /* one; */ VALUES (2, \"x;y\"); -- two; three"),
         QStringLiteral("INSERT INTO T VALUES (3, '  left blanks"),
         QString(),
         QStringLiteral("  ;right blanks  ');"),
         QStringLiteral("INSERT INTO T VALUES (5, 'windows\r"),
         QStringLiteral("line');\r"),
         QStringLiteral("/* a comment that spans;"),
         QStringLiteral("   lines; */ INSERT INTO T VALUES (4, 'after');")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    // Row 3 shows that the null line between its two parts becomes an empty line, giving "\n\n"
    // inside the value. Row 5 shows that the CR ending the first line stays, and the line join
    // adds LF, giving "\r\n".
    EXPECT_EQ(rows(QStringLiteral("select ID, V from T order by ID")),
              (QStringList{QStringLiteral("1|a;b /* c ; */ -- d; 'e'"), QStringLiteral("2|x;y"),
                           QStringLiteral("3|  left blanks\n\n  ;right blanks  "), QStringLiteral("4|after"),
                           QStringLiteral("5|windows\r\nline")}));
}

TEST_P(ScriptOnTarget, StatementsSharingALineAllRun)
{
    // Seven inserts: several on one line, one that spans two lines, and one between SET TERM
    // commands on a single line.
    run({createStatement(),
         QStringLiteral("CREATE TABLE T (ID INTEGER);"),
         QStringLiteral("INSERT INTO T VALUES (1); INSERT INTO T VALUES (2);INSERT INTO T VALUES (3);"),
         QStringLiteral("INSERT INTO T VALUES (4); INSERT INTO T"),
         QStringLiteral("VALUES (5);   "),
         QStringLiteral("SET TERM ^ ; INSERT INTO T VALUES (6) ^ SET TERM ; ^ INSERT INTO T VALUES (7);")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    // Seven rows with IDs 1 to 7, whose sum is 28.
    EXPECT_EQ(rows(QStringLiteral("select count(*), sum(ID) from T")), QStringList{QStringLiteral("7|28")});
}

TEST_P(ScriptOnTarget, FailureIsReportedOnceAndTheRunGoesOn)
{
    // Only the fourth of five lines names a table that does not exist.
    run({createStatement(),
         QStringLiteral("CREATE TABLE T (ID INTEGER);"),
         QStringLiteral("INSERT INTO T VALUES (1);"),
         QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (2);"),
         QStringLiteral("INSERT INTO T VALUES (3);")});
    // The failing statement gives exactly one report.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("FAILED - "))) << qPrintable(errors[0].text);
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("SQL error code = -204"))) << qPrintable(errors[0].text);
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("NO_SUCH_TABLE")));
    // The report carries the failing statement's line, 4, and the script's five lines.
    EXPECT_EQ(errors[0].lineNo, 4);
    EXPECT_EQ(errors[0].numLines, 5);
    EXPECT_TRUE(script.ErrorsOccurred());
    // The run went on after the failure, so ID 3 was inserted as well as ID 1.
    EXPECT_EQ(rows(QStringLiteral("select ID from T order by ID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
}

// isql's own commands, abbreviated as isql takes them: those asking for
// what every run does pass, a display command is said not to show, and one
// that would change what later statements do stops the run, named.
TEST_P(ScriptOnTarget, IsqlCommandsArePassedSaidOrStopTheRun)
{
    // The common ending of every report for a command that stops the run.
    const QString stops = QStringLiteral(": an isql command the script runner does not carry out; the run stops here");
    const QStringList head{createStatement(), QStringLiteral("CREATE TABLE T (ID INTEGER);"),
                           QStringLiteral("set auto on; set planonly off; set maxrows 0; set keep_tran on;"),
                           QStringLiteral("INSERT INTO T VALUES (1); set blob all; commit;"),
                           QStringLiteral("INSERT INTO T VALUES (2);")};
    run(head + QStringList{QStringLiteral("SET AUTO OFF; INSERT INTO T VALUES (3);")});
    EXPECT_EQ(errorTexts(), (QStringList{QStringLiteral("set blob all: an isql display command; the script runner "
                                                        "does not show its output"),
                                         QStringLiteral("FAILED - SET AUTO OFF") + stops}));
    EXPECT_EQ(script.StoppedAtLine(), 6);
    EXPECT_TRUE(script.ErrorsOccurred());
    EXPECT_EQ(rows(QStringLiteral("select ID from T")), QStringList{QStringLiteral("1")});

    for (const QString& command : {QStringLiteral("set maxrows 10"), QStringLiteral("in other.sql"),
                                   QStringLiteral("SET TRANS ISOLATION LEVEL READ COMMITTED")}) {
        run({connectStatement(), QStringLiteral("INSERT INTO T VALUES (4);"), command + QLatin1Char(';'),
             QStringLiteral("INSERT INTO T VALUES (5);")});
        ASSERT_EQ(errors.size(), 1) << qPrintable(command);
        // The report starts with the command's first two words as typed: "set maxrows", "in
        // other.sql" and "SET TRANS".
        EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("FAILED - ") + command.section(u' ', 0, 1)))
            << qPrintable(errors[0].text);
        EXPECT_TRUE(errors[0].text.endsWith(stops)) << qPrintable(errors[0].text);
        EXPECT_EQ(script.StoppedAtLine(), 3);
    }
    // None of the three runs committed anything: ID 4 was rolled back and ID 5 never ran.
    EXPECT_EQ(rows(QStringLiteral("select ID from T")), QStringList{QStringLiteral("1")});
}

TEST_P(ScriptOnTarget, ScriptOnlyStatementErrors)
{
    run({createStatement(),
         QStringLiteral("CREATE TABLE T (ID INTEGER);"),
         QStringLiteral("DROP DATABASE NOW;"),
         QStringLiteral("SET TERM ^ ^;"),
         QStringLiteral("CONNECT;"),
         QStringLiteral("CREATE DATABASE;"),
         QStringLiteral("INSERT INTO T VALUES (1);"),
         QStringLiteral("INSERT INTO T /* never closed;"),
         QStringLiteral("VALUES (2);")});
    EXPECT_EQ(errorTexts(), (QStringList{QStringLiteral("FAILED - Incorrect Drop Database"),
                                         QStringLiteral("FAILED - Incorrect Set Term"),
                                         QStringLiteral("FAILED - Too few paramters for connect"),
                                         QStringLiteral("FAILED - Too few paramters for create"),
                                         QStringLiteral("FAILED - Error parsing comments")}));
    // That failure is reported on the script's last line, 9, where the comment is still open.
    EXPECT_EQ(errors.last().lineNo, 9);
    // The failures touched neither the database nor the good statement.
    EXPECT_EQ(rows(QStringLiteral("select ID from T")), QStringList{QStringLiteral("1")});
}

TEST_P(ScriptOnTarget, LastStatementNeedsNoTerminator)
{
    // The final statement, spread over two lines, is run at the end of the script even though
    // nothing terminates it.
    run({createStatement(), QStringLiteral("CREATE TABLE T (ID INTEGER);"), QStringLiteral("INSERT INTO T"),
         QStringLiteral("VALUES (9)")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_EQ(rows(QStringLiteral("select ID from T")), QStringList{QStringLiteral("9")});
}

TEST_P(ScriptOnTarget, CommentsAfterTheLastStatementAreNotAStatement)
{
    run({createStatement(), QStringLiteral("CREATE TABLE T (ID INTEGER); /* done */"), QStringLiteral("-- bye"),
         QString()});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    // Only CREATE TABLE is counted. The trailing comment, the -- line and the null line start no
    // statement.
    EXPECT_EQ(executed.size(), 1);
}

TEST_P(ScriptOnTarget, SlashTerminatorAndCommentMarks)
{
    run({createStatement(), QStringLiteral("CREATE TABLE T (ID INTEGER, V VARCHAR(10));"), QStringLiteral("SET TERM / ;"),
         QStringLiteral("/* a whole comment */ INSERT INTO T VALUES (1, '/') /"),
         QStringLiteral("INSERT INTO T VALUES (2, 'x')"), QStringLiteral("/"),
         QStringLiteral("SET TERM * /"), QStringLiteral("INSERT INTO T /* mark */ VALUES (3, '*')*")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_EQ(rows(QStringLiteral("select ID, V from T order by ID")),
              (QStringList{QStringLiteral("1|/"), QStringLiteral("2|x"), QStringLiteral("3|*")}));
}

TEST_P(ScriptOnTarget, DropDatabaseAndSetTermBeforeConnectReportNoFailure)
{
    // Every ';' in the CREATE statement becomes '^', to match the terminator set on the line
    // before.
    run({QStringLiteral("SET TERM ^ ;"), createStatement().replace(QLatin1Char(';'), QLatin1Char('^')),
         QStringLiteral("CREATE TABLE T (ID INTEGER)^"), QStringLiteral("DROP DATABASE^")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_FALSE(script.ErrorsOccurred());
    EXPECT_FALSE(database.Connected());
    EXPECT_FALSE(transaction.Active());
    // DROP DATABASE removes the file and leaves no connection open.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("script.fdb"))));
}

TEST_P(ScriptOnTarget, ConnectTakesAnySubsetOfItsClauses)
{
    // The first run creates the database and the CS table, with explicit user and password.
    run({createStatement(), QStringLiteral("CREATE TABLE CS (NAME VARCHAR(31));")});
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));

    // User and password from the environment, as the server's tools take them.
    EnvironmentGuard user("ISC_USER", GetParam().user);
    EnvironmentGuard password("ISC_PASSWORD", GetParam().password);
    // Each run of this statement records the character set of the attachment that runs it.
    const QString recordCharacterSet = QStringLiteral(
        "INSERT INTO CS SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A JOIN RDB$CHARACTER_SETS C "
        "ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION;");
    // The three CONNECT statements give no clauses, user plus character set, and character set
    // plus role, with the path in double quotes in the last one. Each CONNECT leaves the insert
    // before it committed.
    run({QStringLiteral("CONNECT '%1';").arg(path()), recordCharacterSet,
         QStringLiteral("CONNECT '%1' USER '%2' DEFAULT CHARACTER SET UTF8;").arg(path(), GetParam().user),
         recordCharacterSet,
         QStringLiteral("CONNECT \"%1\" DEFAULT CHARACTER SET WIN1252 ROLE 'NOBODY';").arg(path()),
         recordCharacterSet});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    // The names come back sorted: the connection without a character set records NONE.
    EXPECT_EQ(rows(QStringLiteral("select NAME from CS order by NAME")),
              (QStringList{QStringLiteral("NONE"), QStringLiteral("UTF8"), QStringLiteral("WIN1252")}));
    EXPECT_TRUE(database.DBParams().contains(QStringLiteral("isc_dpb_lc_ctype=WIN1252")));
    EXPECT_TRUE(database.DBParams().contains(QStringLiteral("isc_dpb_sql_role_name=NOBODY")));
    // The last CONNECT has no USER clause, yet a user name still appears in the parameters kept
    // after the run.
    EXPECT_TRUE(database.DBParams().contains(QStringLiteral("isc_dpb_user_name=") + GetParam().user));
}

TEST_P(ScriptOnTarget, UnknownOrIncompleteClausesAreRefused)
{
    // Five bad clauses: an unknown word, USER with no value, DEFAULT not followed by CHARACTER
    // SET, a misspelled PAGE_SIZE, and PAGE_SIZE with no value.
    run({createStatement(), QStringLiteral("CREATE TABLE T (ID INTEGER);"),
         QStringLiteral("CONNECT '%1' CACHE 100;").arg(path()),
         QStringLiteral("CONNECT '%1' USER;").arg(path()),
         QStringLiteral("CONNECT '%1' DEFAULT COLLATION X;").arg(path()),
         QStringLiteral("CREATE DATABASE '%1' PAGESIZE 4096;").arg(path(QStringLiteral("other.fdb"))),
         QStringLiteral("CREATE DATABASE '%1' PAGE_SIZE;").arg(path(QStringLiteral("other.fdb"))),
         QStringLiteral("INSERT INTO T VALUES (1);")});
    EXPECT_EQ(errorTexts(), (QStringList{QStringLiteral("FAILED - Unknown clause for connect: CACHE"),
                                         QStringLiteral("FAILED - Too few paramters for connect"),
                                         QStringLiteral("FAILED - Unknown clause for connect: DEFAULT"),
                                         QStringLiteral("FAILED - Unknown clause for create: PAGESIZE"),
                                         QStringLiteral("FAILED - Too few paramters for create")}));
    // The refused statements left the first connection as it was.
    EXPECT_EQ(rows(QStringLiteral("select ID from T")), QStringList{QStringLiteral("1")});
    // The refused CREATE DATABASE statements made no file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("other.fdb"))));
}

TEST_P(ScriptOnTarget, CreateDatabaseTakesAnySubsetOfItsClauses)
{
    EnvironmentGuard user("ISC_USER", GetParam().user);
    EnvironmentGuard password("ISC_PASSWORD", GetParam().password);
    // With ShowParams on, each statement's options are reported through OnProcessLine under the
    // statement's own line number.
    script.SetShowParams(true);
    // a.fdb is given only a path, so user and password come from the environment guards.
    run({QStringLiteral("CREATE DATABASE '%1';").arg(path(QStringLiteral("a.fdb"))),
         QStringLiteral("CREATE DATABASE '%1' PAGE_SIZE=8192 DEFAULT CHARACTER SET UTF8 COLLATION UNICODE;")
             .arg(path(QStringLiteral("b.fdb")))});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_EQ(rows(QStringLiteral("select MON$PAGE_SIZE from MON$DATABASE"), QStringLiteral("b.fdb")),
              QStringList{QStringLiteral("8192")});
    EXPECT_EQ(rows(QStringLiteral("select trim(RDB$CHARACTER_SET_NAME) from RDB$DATABASE"), QStringLiteral("b.fdb")),
              QStringList{QStringLiteral("UTF8")});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from RDB$DATABASE"), QStringLiteral("a.fdb")),
              QStringList{QStringLiteral("1")});
    // The options went to OnProcessLine, user and password first.
    QStringList shown;
    for (const Report& report : processed)
        if (report.lineNo == 2)
            shown << report.text;
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown[1], QStringLiteral("USER '%1'").arg(GetParam().user));
    EXPECT_EQ(shown[3], QStringLiteral("PAGE_SIZE = 8192"));
    EXPECT_EQ(shown[4], QStringLiteral("DEFAULT CHARACTER SET UTF8 COLLATION UNICODE"));
}

TEST_P(ScriptOnTarget, DDLAndOtherStatementsNeverShareATransaction)
{
    // INSERT ... SELECT into U can run only once CREATE TABLE U, and the insert into T before it,
    // have been committed.
    run({createStatement(), QStringLiteral("RECREATE TABLE T (ID INTEGER);"), QStringLiteral("INSERT INTO T VALUES (1);"),
         QStringLiteral("CREATE TABLE U (ID INTEGER);"), QStringLiteral("INSERT INTO U SELECT ID FROM T;")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_EQ(rows(QStringLiteral("select ID from U")), QStringList{QStringLiteral("1")});
}

TEST_P(ScriptOnTarget, AFailedDefinitionIsReportedOnItsOwnLineAndTheNextStatementRuns)
{
    // The two inserts of 1 into D are left uncommitted, and the unique index on D comes after
    // them.
    run({createStatement(), QStringLiteral("CREATE TABLE T (ID INTEGER);"), QStringLiteral("CREATE TABLE D (A INTEGER);"),
         QStringLiteral("INSERT INTO D VALUES (1);"), QStringLiteral("INSERT INTO D VALUES (1);"),
         // The rows the script has not committed hold the table.
         QStringLiteral("CREATE UNIQUE INDEX D_A ON D (A);"), QStringLiteral("INSERT INTO T VALUES (5);")});
    ASSERT_EQ(errors.size(), 1) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("FAILED - ")));
    // The failure is reported on the index's own line, 6, not on a later line.
    EXPECT_EQ(errors[0].lineNo, 6);
    EXPECT_TRUE(script.ErrorsOccurred());
    EXPECT_EQ(rows(QStringLiteral("select ID from T")), QStringList{QStringLiteral("5")});
    // The index was not created.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = 'D_A'")),
              QStringList{QStringLiteral("0")});
}

TEST_P(ScriptOnTarget, ConnectingAgainLeavesTheFirstConnectionCommitted)
{
    // A second CREATE DATABASE, and then a CONNECT back to the first file, end the work pending on
    // each connection by committing it.
    run({createStatement(), QStringLiteral("CREATE TABLE T (ID INTEGER);"), QStringLiteral("INSERT INTO T VALUES (1);"),
         createStatement(QStringLiteral("second.fdb")), QStringLiteral("CREATE TABLE S (ID INTEGER);"),
         connectStatement(), QStringLiteral("INSERT INTO T VALUES (2);")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_EQ(rows(QStringLiteral("select ID from T order by ID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The table S exists in second.fdb and holds no rows.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from S"), QStringLiteral("second.fdb")),
              QStringList{QStringLiteral("0")});
}

TEST_P(ScriptOnTarget, EachRunStartsWithTheSemicolon)
{
    // The first run ends with "!!" as its terminator.
    run({createStatement(), QStringLiteral("CREATE TABLE T (ID INTEGER);"), QStringLiteral("SET TERM !! ;")});
    EXPECT_EQ(script.Terminator(), QStringLiteral("!!"));
    // The next run splits at ';' again, so both inserts on the line run: two rows.
    run({connectStatement(), QStringLiteral("INSERT INTO T VALUES (1); INSERT INTO T VALUES (2);")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from T")), QStringList{QStringLiteral("2")});
}

TEST_P(ScriptOnTarget, StopEndsTheRunBeforeTheNextStatementAndRollsBack)
{
    // Stopped while line 5 is read: the committed table stays, the uncommitted
    // inserts go, and nothing after line 5 is read or run.
    const auto connection = QObject::connect(&script, &TQvScript::OnProcessLine, [this](const QString&, int lineNo, int) {
        if (lineNo == 5)
            script.Stop();
    });
    run({createStatement(), QStringLiteral("CREATE TABLE T (ID INTEGER);"), QStringLiteral("INSERT INTO T VALUES (1);"),
         QStringLiteral("INSERT INTO T VALUES (2); INSERT INTO T VALUES (3);"),
         QStringLiteral("INSERT INTO T VALUES (4);"), QStringLiteral("CREATE TABLE U (ID INTEGER);")});
    QObject::disconnect(connection);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_EQ(script.StoppedAtLine(), 5);
    EXPECT_EQ(processed.size(), 5);
    EXPECT_EQ(executed.size(), 4);
    EXPECT_FALSE(database.Connected());
    EXPECT_FALSE(transaction.Active());
    // T survives because its DDL was committed, but all three inserts were rolled back.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from T")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'U'")),
              QStringList{QStringLiteral("0")});

    // A stop asked for while a statement runs: it finishes, the next one on
    // the same line does not run. The next run starts afresh.
    const auto second = QObject::connect(&script, &TQvScript::OnExecuteSQL, [this] {
        // This handler was connected after the one in SetUp, and Qt calls slots in connection
        // order, so the "(12)" statement is recorded in executed before Stop is asked for.
        if (script.SQLText().contains(QStringLiteral("(12)")))
            script.Stop();
    });
    run({connectStatement(), QStringLiteral("INSERT INTO T VALUES (11); INSERT INTO T VALUES (12); INSERT INTO T VALUES (13);"),
         QStringLiteral("INSERT INTO T VALUES (14);")});
    QObject::disconnect(second);
    EXPECT_EQ(script.StoppedAtLine(), 2);
    EXPECT_EQ(executed.size(), 2);
    EXPECT_EQ(processed.size(), 2);
    // Both inserts were rolled back.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from T")), QStringList{QStringLiteral("0")});

    run({connectStatement(), QStringLiteral("INSERT INTO T VALUES (21);")});
    // A StoppedAtLine of 0 shows that this run was not stopped.
    EXPECT_EQ(script.StoppedAtLine(), 0);
    EXPECT_EQ(rows(QStringLiteral("select ID from T")), QStringList{QStringLiteral("21")});
}

TEST_P(ScriptOnTarget, SetSqlDialectMakesADialect3DatabaseAndPreparesInIt)
{
    // SET SQL DIALECT comes before CREATE DATABASE, so the new file is dialect 3. 9007199254740993
    // is 2^53 + 1, and it survives only if it is stored as a 64-bit integer.
    run({QStringLiteral("set sql dialect 3;"), createStatement(), QStringLiteral("CREATE DOMAIN D_BIG AS BIGINT;"),
         QStringLiteral("CREATE TABLE T (ID D_BIG, N NUMERIC(18,2), D DATE, \"Quoted\" VARCHAR(5));"),
         QStringLiteral("INSERT INTO T VALUES (9007199254740993, 105900.01, '2024-02-29', 'q');"),
         QStringLiteral("INSERT INTO T VALUES (2, 12345678901234.56, DATE '2000-01-01', 'it''s');")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_EQ(script.ScriptDialect(), 3);
    EXPECT_EQ(dialectOf(), 3);
    // Stored as 64-bit integers, to the cent.
    EXPECT_EQ(rows(QStringLiteral("select ID, N, D, \"Quoted\" from T order by ID")),
              (QStringList{QStringLiteral("2|12345678901234.56|2000-01-01|it's"),
                           QStringLiteral("9007199254740993|105900.01|2024-02-29|q")}));
    // The type code and scale the server stored for column N.
    EXPECT_EQ(rows(QStringLiteral("select rdb$field_type, rdb$field_scale from rdb$fields f join rdb$relation_fields r "
                                  "on r.rdb$field_source = f.rdb$field_name where r.rdb$field_name = 'N'")),
              QStringList{QStringLiteral("16|-2")});

    // Each run starts without a dialect of its own: CREATE DATABASE makes a
    // dialect-1 database, as it always did.
    run({createStatement(QStringLiteral("old.fdb")), QStringLiteral("CREATE TABLE T (D DATE);")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_EQ(script.ScriptDialect(), 0);
    EXPECT_EQ(dialectOf(QStringLiteral("old.fdb")), 1);
    // The type code stored for a DATE column in that dialect-1 file.
    EXPECT_EQ(rows(QStringLiteral("select rdb$field_type from rdb$fields f join rdb$relation_fields r "
                                  "on r.rdb$field_source = f.rdb$field_name where r.rdb$relation_name = 'T'"),
                   QStringLiteral("old.fdb")),
              QStringList{QStringLiteral("35")});
}

TEST_P(ScriptOnTarget, ADialectSetLaterAppliesToEveryStatementAfterIt)
{
    run({QStringLiteral("SET SQL DIALECT 3;"), createStatement(), QStringLiteral("CREATE TABLE T (ID INTEGER, V VARCHAR(10));"),
         QStringLiteral("SET SQL DIALECT 1;"), QStringLiteral("INSERT INTO T VALUES (1, \"dq\");"),
         QStringLiteral("SET SQL DIALECT 3;"), QStringLiteral("INSERT INTO T VALUES (2, 'sq');"),
         QStringLiteral("INSERT INTO T VALUES (3, \"dq\");")});
    // In dialect 3 the double-quoted word names a column.
    ASSERT_EQ(errors.size(), 1) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_EQ(errors[0].lineNo, 8);
    EXPECT_EQ(rows(QStringLiteral("select ID, V from T order by ID")),
              (QStringList{QStringLiteral("1|dq"), QStringLiteral("2|sq")}));
}

TEST_P(ScriptOnTarget, SetSqlDialectTakesOneOrThree)
{
    run({createStatement(), QStringLiteral("SET SQL DIALECT 2;"), QStringLiteral("SET SQL DIALECT;"),
         QStringLiteral("SET SQL DIALECT 3 4;"), QStringLiteral("CREATE TABLE T (ID INTEGER);"),
         QStringLiteral("INSERT INTO T VALUES (1);")});
    // 2 is named in the message. A missing or an extra argument gets the general message.
    EXPECT_EQ(errorTexts(), (QStringList{QStringLiteral("FAILED - Unsupported SQL dialect 2: a script can set dialect 1 or 3"),
                                         QStringLiteral("FAILED - Incorrect Set SQL Dialect"),
                                         QStringLiteral("FAILED - Incorrect Set SQL Dialect")}));
    // A refused SET SQL DIALECT leaves the run without a dialect.
    EXPECT_EQ(script.ScriptDialect(), 0);
    EXPECT_EQ(rows(QStringLiteral("select ID from T")), QStringList{QStringLiteral("1")});
}

TEST_P(ScriptOnTarget, SetNamesIsTheCharacterSetOfTheNextConnection)
{
    QStringList connectionSets;
    // Records the connection's character set each time a statement is sent.
    QObject::connect(&script, &TQvScript::OnExecuteSQL,
                     [this, &connectionSets] { connectionSets << database.TextCodec().characterSet(); });
    script.SetShowParams(true);
    // The five characters, three umlauts, the euro sign and one emoji outside the BMP, exactly
    // fill VARCHAR(5).
    run({QStringLiteral("SET NAMES UTF8;"),
         QStringLiteral("CREATE DATABASE '%1' USER '%2'%3 DEFAULT CHARACTER SET UTF8;")
             .arg(path(), GetParam().user, passwordClause()),
         QStringLiteral("CREATE TABLE T (ID INTEGER, V VARCHAR(5));"),
         QStringLiteral("INSERT INTO T VALUES (1, '\u00e4\u00f6\u00fc\u20ac\U0001F600');")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    // Two statements, CREATE TABLE and the insert, both sent on a UTF8 connection.
    EXPECT_EQ(connectionSets, (QStringList{QStringLiteral("UTF8"), QStringLiteral("UTF8")}));
    EXPECT_EQ(script.Names(), QStringLiteral("UTF8"));

    processed.clear();
    // The quotes around WIN1252 are accepted.
    run({QStringLiteral("SET NAMES 'WIN1252';"), connectStatement(),
         QStringLiteral("INSERT INTO T VALUES (2, '\u00e9\u20ac');")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    bool shown = false;
    for (const Report& report : processed)
        shown = shown || report.text == QStringLiteral("isc_dpb_lc_ctype=WIN1252");
    EXPECT_TRUE(shown);
    // Both went in their own character set and read back as written.
    EXPECT_EQ(rows(QStringLiteral("select V from T order by ID"), QStringLiteral("script.fdb"), QStringLiteral("UTF8")),
              (QStringList{QStringLiteral("\u00e4\u00f6\u00fc\u20ac\U0001F600"), QStringLiteral("\u00e9\u20ac")}));

    // A run without SET NAMES connects without a character set.
    run({connectStatement(), QStringLiteral("INSERT INTO T VALUES (3, 'x');")});
    EXPECT_TRUE(script.Names().isEmpty());
    EXPECT_EQ(connectionSets.last(), QStringLiteral("NONE"));
    // SET NAMES with no value is refused.
    run({QStringLiteral("SET NAMES;")});
    EXPECT_EQ(errorTexts(), QStringList{QStringLiteral("FAILED - Incorrect Set Names")});
}

// The server reads a statement's bytes in the connection's character set;
// the script is cut into statements as the server will read them.
TEST_P(ScriptOnTarget, AnAlternativeQuoteWithANonAsciiOpenerIsReadAsTheConnectionReadsIt)
{
    // In WIN1252, é is one byte, so q'é;é' holds ";". The second q'é' runs to the next é, which
    // makes row 2 hold the text up to the third statement's quote, and the third statement is
    // swallowed.
    const QString statements = QStringLiteral("INSERT INTO T VALUES (1, q'\u00e9;\u00e9'); "
                                              "INSERT INTO T VALUES (2, q'\u00e9'); INSERT INTO T VALUES (3, '\u00e9');");
    // One byte per character: both q'...' literals are taken.
    run({QStringLiteral("SET NAMES WIN1252;"),
         QStringLiteral("CREATE DATABASE '%1' USER '%2'%3 DEFAULT CHARACTER SET WIN1252;")
             .arg(path(QStringLiteral("win.fdb")), GetParam().user, passwordClause()),
         QStringLiteral("CREATE TABLE T (ID INTEGER, V VARCHAR(40));"), statements});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_EQ(rows(QStringLiteral("select ID, V from T order by ID"), QStringLiteral("win.fdb"), QStringLiteral("UTF8")),
              (QStringList{QStringLiteral("1|;"), QStringLiteral("2|'); INSERT INTO T VALUES (3, '")}));

    // UTF8: "q" and a quote before a two-byte character are a name and a
    // string; each statement goes on its own, and only the server refuses
    // the two that hold such a name.
    run({QStringLiteral("SET NAMES UTF8;"),
         QStringLiteral("CREATE DATABASE '%1' USER '%2'%3 DEFAULT CHARACTER SET UTF8;")
             .arg(path(QStringLiteral("utf.fdb")), GetParam().user, passwordClause()),
         QStringLiteral("CREATE TABLE T (ID INTEGER, V VARCHAR(40));"), statements});
    // Under UTF8 the script sends all three inserts, plus CREATE TABLE, as 4 statements. The two
    // with q before a quote fail, and only row 3 is stored.
    ASSERT_EQ(errors.size(), 2) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    EXPECT_EQ(executed.size(), 4);
    for (const Report& report : errors)
        EXPECT_TRUE(report.text.contains(QStringLiteral("Token unknown"))) << qPrintable(report.text);
    EXPECT_EQ(rows(QStringLiteral("select ID, V from T order by ID"), QStringLiteral("utf.fdb"), QStringLiteral("UTF8")),
              QStringList{QStringLiteral("3|\u00e9")});
}

TEST_P(ScriptOnTarget, LineBreaksAndBlanksReachTheServerAsTheyStand)
{
    // Lines that end in a carriage return: it is part of the line (a text's
    // line ends are gone once ScriptLines split it), and reaches the server.
    const QStringList crlf{QStringLiteral("CREATE PROCEDURE P RETURNS (S VARCHAR(100)) AS\r"),
                           QStringLiteral("  DECLARE X INTEGER = 1;   \r"),
                           QStringLiteral("\r"),
                           QStringLiteral("BEGIN\r"),
                           QStringLiteral("\tS = 'a' || '\r"),
                           QStringLiteral("b';  -- a comment; with a semicolon\r"),
                           QStringLiteral("  SUSPEND;\r"),
                           QStringLiteral("END ^\r")};
    const QStringList lf{QStringLiteral("CREATE PROCEDURE Q RETURNS (S VARCHAR(100)) AS"), QStringLiteral("BEGIN"),
                         QString(), QStringLiteral("  S = 'c"), QStringLiteral("d';"), QStringLiteral("  SUSPEND;"),
                         QStringLiteral("END ^")};
    run(QStringList{createStatement(), QStringLiteral("SET TERM ^ ;")} + crlf + lf
        + QStringList{QStringLiteral("SET TERM ; ^")});
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errorTexts().join(QLatin1Char('\n')));
    // The statements as sent: their lines joined by line feeds.
    ASSERT_EQ(executed.size(), 2);
    // The expected sent text: the lines joined by LF, with " ^\r" (3 characters) cut from the end
    // and CR LF added.
    QString crlfText = crlf.join(QLatin1Char('\n'));
    crlfText.chop(QStringLiteral(" ^\r").size());
    EXPECT_EQ(executed[0], crlfText + QStringLiteral("\r\n"));
    QString lfText = lf.join(QLatin1Char('\n'));
    // The LF lines end in " ^", so only 2 characters are cut.
    lfText.chop(2);
    EXPECT_EQ(executed[1], lfText + QStringLiteral("\r\n"));
    // The sources the server keeps, and the text inside the strings.
    const QString source = QStringLiteral("select cast(rdb$procedure_source as varchar(1000)) from rdb$procedures "
                                          "where rdb$procedure_name = ");
    // The source the server keeps for P keeps the CR of every line, so its line breaks are CR LF.
    EXPECT_EQ(rows(source + QStringLiteral("'P'")),
              QStringList{QStringLiteral("DECLARE X INTEGER = 1;   \r\n\r\nBEGIN\r\n\tS = 'a' || '\r\nb';  "
                                         "-- a comment; with a semicolon\r\n  SUSPEND;\r\nEND")});
    EXPECT_EQ(rows(source + QStringLiteral("'Q'")),
              QStringList{QStringLiteral("BEGIN\n\n  S = 'c\nd';\n  SUSPEND;\nEND")});
    // The CR inside P's string literal is part of the value, giving "a\r\nb". In Q the value is
    // "c\nd".
    EXPECT_EQ(rows(QStringLiteral("select S from P")), QStringList{QStringLiteral("a\r\nb")});
    EXPECT_EQ(rows(QStringLiteral("select S from Q")), QStringList{QStringLiteral("c\nd")});
}

// Each target becomes one instance of the suite, named by qvtest::targetName.
INSTANTIATE_TEST_SUITE_P(Targets, ScriptOnTarget, ::testing::ValuesIn(qvtest::allTargets()), qvtest::targetName);

} // namespace
