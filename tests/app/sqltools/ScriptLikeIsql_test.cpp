// Scripts that isql-fb runs, run by the executor and by the script runner
// window from the same file as the runner reads it: each must build what
// isql-fb builds, its definitions as isql-fb -x prints them and every row
// byte for byte, with the same statements failing.

#include "ExtractTest_support.h"

#include "access/QvSqlText.h"
#include "access/QvTextCodec.h"
#include "app/sqltools/ExecuteScript.h"
#include "components/ColorMemo.h"
#include "platform/DialogScript.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Script
{
    const char* name;
    // What follows the CREATE DATABASE.
    QString body;
    // The lines of the body whose statements the executor reports failing.
    std::vector<int> failedLines = {};
    // How many statements isql-fb reports failing.
    int isqlFailures = 0;
    // isql display commands the executor says it does not show.
    int notShown = 0;
    // What the script runner says at the end.
    QString runnerMessage = QStringLiteral("Script Executed Successfully !");
    // The character set SET NAMES chooses for the whole script, if any.
    const char* names = nullptr;
    // The database's default character set.
    const char* databaseSet = "UTF8";
    int minimumRowsOfT = 5;
};

// Firebird 3's alternative quoting: terminators, parameter marks, quotes
// and line breaks inside the literals are theirs, in plain statements and
// in a PSQL body.
const char* const qLiterals = R"(CREATE TABLE T (ID INTEGER, V VARCHAR(100));
insert into T(ID, V) values (1, q'{it's;}');
insert into T values (2, Q'#a:b '' c#');
insert into T values (3, q'[x;
y]'); insert into T values (4, q'<a<b>>');
insert into T values (5, q'(;)'); insert into T values (6, 'plain;' || q'!x!');
SET TERM ^ ;
CREATE PROCEDURE P RETURNS (R VARCHAR(100)) AS
BEGIN
  R = q'[x;y]'; SUSPEND;
  R = q'{a'^'}'; SUSPEND;
  R = Q'|:name ^ ;|'; SUSPEND;
  R = q'{two
lines;}'; SUSPEND;
END^
SET TERM ; ^
CREATE VIEW W (C) AS SELECT q'{view's;}' FROM RDB$DATABASE;
COMMIT;
insert into T select 10, R from P;
insert into T select 20, C from W;
)";

// A "--" comment holding a lone carriage return: between statements isql-fb
// drops it up to the line feed; inside a statement the server reads it.
const char* const loneCarriageReturns = "CREATE TABLE T (A INTEGER);\n"
                                        "insert into T values (1); -- note\r/*\n"
                                        "insert into T values (2);\n"
                                        "insert into T values (3); -- note\r, 4\n"
                                        "insert into T values (5);\n"
                                        "SET TERM ^ ;\n"
                                        "CREATE PROCEDURE P RETURNS (R INTEGER) AS\n"
                                        "BEGIN\n"
                                        "  R = 6; -- six\r R = 7;\n"
                                        "  SUSPEND;\n"
                                        "END^\n"
                                        "SET TERM ; ^\n"
                                        "COMMIT;\n"
                                        "insert into T select R from P;\n"
                                        "-- the end\r, 8\n";

// On SJIS_0208 and GBK the server, and isql-fb, find a q'...' literal's
// opener and closer in the bytes: a half-width katakana (one byte) opens
// one, a two-byte character opens one with its first byte, and one whose
// second byte is the closer ends it. In SJIS: ｱ B1, ― 81 5C, ア 83 41,
// 宴 89 83; in GBK: 乛 81 5E, 亖 81 81.
const char* const sjisQLiterals = R"(CREATE TABLE T (ID INTEGER, V VARCHAR(100), B VARCHAR(100) CHARACTER SET OCTETS);
insert into T values (1, q'ｱ';ｱ', null);
insert into T values (2, 'two', null);
insert into T(ID, B) values (3, _OCTETS q'\―'); insert into T values (4, '\', null);
insert into T(ID, B) values (5, _OCTETS q'ア宴'); insert into T values (6, q'{ア宴;}', q'ｱ
;ｱ');
SET TERM ^ ;
CREATE PROCEDURE P RETURNS (R VARCHAR(100)) AS
BEGIN
  R = q'ｱ^;ｱ'; SUSPEND;
END^
SET TERM ; ^
COMMIT;
insert into T(ID, V) select 7, R from P;
)";

const char* const gbkQLiterals = R"(CREATE TABLE T (ID INTEGER, V VARCHAR(100), B VARCHAR(100) CHARACTER SET OCTETS);
insert into T(ID, B) values (1, _OCTETS q'^乛'); insert into T values (2, '^', null);
insert into T values (3, q'{乛;}', null);
insert into T values (4, q'亖', ';');
)";

QString selectOfALiteral(int length, char filler)
{
    return QStringLiteral("select '%1' as R from RDB$DATABASE;").arg(QString(length, QLatin1Char(filler)));
}

const QString errorsDetected = QStringLiteral("Errors detected - see Error Window for details");

QString stoppedAt(int line, int lines)
{
    return QStringLiteral("Script stopped at line %1 of %2 - its open transaction was rolled back")
        .arg(line)
        .arg(lines);
}

// The header of every script is two lines long, three with SET NAMES.
const Script scripts[] = {
    {"QLiterals", QString::fromUtf8(qLiterals)},
    {"LoneCarriageReturns", QString::fromUtf8(loneCarriageReturns)},
    {.name = "SjisQLiterals",
     .body = QString::fromUtf8(sjisQLiterals),
     .names = "SJIS_0208",
     .databaseSet = "SJIS_0208",
     .minimumRowsOfT = 7},
    {.name = "GbkQLiterals", .body = QString::fromUtf8(gbkQLiterals), .names = "GBK", .databaseSet = "GBK", .minimumRowsOfT = 4},
    // Values longer than a signed 16-bit length, as a literal or an
    // expression has them on a connection without a character set.
    {.name = "LongValues",
     .body = QStringList{QStringLiteral("CREATE TABLE T (A INTEGER);"), selectOfALiteral(32768, 'x'),
                         QStringLiteral("insert into T values (1);"), selectOfALiteral(65000, 'y'),
                         QStringLiteral("insert into T select char_length('%1') from RDB$DATABASE;")
                             .arg(QString(65000, QLatin1Char('z')))}
                 .join(QLatin1Char('\n')),
     .names = "NONE",
     .minimumRowsOfT = 2},
    // Each DDL statement is committed on its own: one the server refuses at
    // commit takes no other with it, and is reported on its own line.
    {.name = "UniqueIndexOverDuplicates",
     .body = QStringLiteral("create table T(A int); insert into T values(1); insert into T values(1); commit;\n"
                            "create unique index IX on T(A);\n"
                            "create table T3(C int);\n"),
     .failedLines = {2},
     .isqlFailures = 1,
     .runnerMessage = errorsDetected,
     .minimumRowsOfT = 2},
    {.name = "DropOfATableADomainReads",
     .body = QStringLiteral("create table T(A int); insert into T values(1);\n"
                            "create domain D int check (value in (select A from T)); commit;\n"
                            "drop table T;\n"
                            "create table T3(C int);\n"),
     .failedLines = {3},
     .isqlFailures = 1,
     .runnerMessage = errorsDetected,
     .minimumRowsOfT = 1},
    // A DDL statement commits no work of the script's own transaction.
    {.name = "RollbackAfterADefinition",
     .body = QStringLiteral("create table T(A int);\n"
                            "insert into T values(1);\n"
                            "create table T2(B int);\n"
                            "rollback;\n"
                            "insert into T2 values(2); insert into T values(3);\n"),
     .minimumRowsOfT = 1},
    // Definitions among work not yet committed: statements after them know
    // their names, a definition the uncommitted rows hold fails alone, and
    // the work's own snapshot of the catalog stays as it was.
    {.name = "DefinitionsAmongUncommittedWork",
     .body = QStringLiteral("create table T(A int);\n"
                            "insert into T values(1);\n"
                            "create table T2(B int);\n"
                            "insert into T2 values(2); insert into T select B from T2;\n"
                            "alter table T2 add C int;\n"
                            "insert into T2 values(3, 4);\n"
                            "create index I2 on T2(B);\n"
                            "insert into T select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'T2';\n"
                            "commit;\n"
                            "insert into T select count(*) + 10 from RDB$RELATIONS where RDB$RELATION_NAME = 'T2';\n"),
     .failedLines = {7},
     .isqlFailures = 1,
     .runnerMessage = errorsDetected,
     .minimumRowsOfT = 4},
    // No value a script could give: refused, never run with made-up ones.
    {.name = "ParameterMarks",
     .body = QStringLiteral("create table T(A int); insert into T values(5); insert into T values(6);\n"
                            "update T set A = ?;\n"
                            "insert into T values(?);\n"
                            "delete from T where A = ?;\n"
                            "insert into T values(7);\n"),
     .failedLines = {2, 3, 4},
     .isqlFailures = 3,
     .runnerMessage = errorsDetected,
     .minimumRowsOfT = 3},
    // A SELECT runs to its end: every row's work is done, and the failure
    // of a later row is reported.
    {.name = "SelectRunsToItsEnd",
     .body = QStringLiteral("create table T(N int);\n"
                            "create exception BOOM 'boom';\n"
                            "create generator G;\n"
                            "set term ^;\n"
                            "create procedure P returns (N int) as\n"
                            "begin\n"
                            "  N = 0;\n"
                            "  while (N < 5) do begin\n"
                            "    N = N + 1;\n"
                            "    insert into T values(:N);\n"
                            "    if (N = 3) then exception BOOM;\n"
                            "    suspend;\n"
                            "  end\n"
                            "end^\n"
                            "set term ;^\n"
                            "select N from P;\n"
                            "select gen_id(G, 1) from RDB$DATABASE cross join\n"
                            "  (select 1 as X from RDB$DATABASE union all select 2 from RDB$DATABASE) D;\n"
                            "insert into T select gen_id(G, 0) + 100 from RDB$DATABASE;\n"),
     .failedLines = {16},
     .isqlFailures = 1,
     .runnerMessage = errorsDetected,
     .minimumRowsOfT = 3},
    {.name = "ExitCommitsAndEndsTheRun",
     .body = QStringLiteral("create table T(A int);\n"
                            "insert into T values(1);\n"
                            "exit;\n"
                            "insert into T values(2);\n"
                            "create table T2(B int);\n"),
     .minimumRowsOfT = 1},
    {.name = "QuitRollsBackAndEndsTheRun",
     .body = QStringLiteral("create table T(A int);\n"
                            "insert into T values(1);\n"
                            "QUIT;\n"
                            "insert into T values(2);\n"
                            "create table T2(B int);\n"),
     .minimumRowsOfT = 0},
    {.name = "BailStopsAtTheFirstFailure",
     .body = QStringLiteral("create table T(A int); insert into T values(1); commit;\n"
                            "insert into T values(2);\n"
                            "set bail on;\n"
                            "insert into X values(3);\n"
                            "insert into T values(4);\n"
                            "create table T2(B int);\n"),
     .failedLines = {4},
     .isqlFailures = 1,
     .runnerMessage = stoppedAt(6, 8),
     .minimumRowsOfT = 1},
    // Commands that would make later statements do what the executor does
    // not do stop the run where they stand.
    {.name = "PlanOnlyStopsTheRun",
     .body = QStringLiteral("create table T(A int); insert into T values(1); commit;\n"
                            "set planonly on;\n"
                            "insert into T values(2);\n"
                            "create table T2(B int);\n"),
     .failedLines = {2},
     .runnerMessage = stoppedAt(4, 6),
     .minimumRowsOfT = 1},
    {.name = "SetTransactionStopsTheRun",
     .body = QStringLiteral("create table T(A int); insert into T values(1); commit;\n"
                            "set transaction read only;\n"
                            "insert into T values(2);\n"),
     .failedLines = {2},
     .isqlFailures = 1,
     .runnerMessage = stoppedAt(4, 5),
     .minimumRowsOfT = 1},
    // "SET TERM ^;" while "^" ends statements gives back the semicolon.
    {.name = "RepeatedSetTerm",
     .body = QStringLiteral("create table T(A int);\n"
                            "set term ^;\n"
                            "insert into T values(1)^\n"
                            "set term ^;\n"
                            "insert into T values(2);\n"
                            "insert into T values(3);\n"),
     .minimumRowsOfT = 3},
    {.name = "DisplayCommands",
     .body = QStringLiteral("create table T(A int);\n"
                            "set list on; set count on; set heading off; set echo on; set stats on; set plan on;\n"
                            "set width A 10; set blob all; set time on; set sqlda_display on; set stat off;\n"
                            "show tables; show table T;\n"
                            "insert into T values(1); select A from T;\n"),
     .notShown = 13,
     .minimumRowsOfT = 1},
};

// The lines of a runner's result text that begin with the text.
int countLinesStartingWith(const QString& text, const QString& start)
{
    int count = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        count += line.startsWith(start) ? 1 : 0;
    return count;
}

int countContaining(const QStringList& lines, const QString& part)
{
    int count = 0;
    for (const QString& line : lines)
        count += line.contains(part) ? 1 : 0;
    return count;
}

struct Case
{
    qvtest::Target target;
    const Script* script;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.target.name.toStdString() << ' ' << c.script->name;
}

class ScriptLikeIsql : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        QV_SKIP_UNLESS_ISQL(GetParam().target);
    }

    qvtest::TempDir dir;
};

TEST_P(ScriptLikeIsql, BuildsWhatIsqlBuilds)
{
    const qvtest::Target& target = GetParam().target;
    const Script& given = *GetParam().script;
    const QString byIsql = target.databasePath(dir, QStringLiteral("by isql.fdb"));
    const QString byExecutor = target.databasePath(dir, QStringLiteral("by executor.fdb"));
    const QString byRunner = target.databasePath(dir, QStringLiteral("by runner.fdb"));
    const QString names = given.names ? QStringLiteral("SET NAMES %1;\n").arg(QLatin1String(given.names)) : QString();
    const int headerLines = given.names ? 3 : 2;
    // A domain beside the script's own objects: isql-fb -x has something to compare.
    const QString create = QStringLiteral("SET SQL DIALECT 3;\n") + names
                           + QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 DEFAULT CHARACTER SET %4; "
                                            "CREATE DOMAIN DM_NOTE VARCHAR(20) DEFAULT 'note' NOT NULL;\n");
    const auto script = [&](const QString& path) {
        return create.arg(QvSql::SingleQuoted(path), QvSql::SingleQuoted(target.user),
                          QvSql::SingleQuoted(target.password), QLatin1String(given.databaseSet))
            + given.body;
    };
    // The same bytes for every side, as a program writing in the set of its SET NAMES would.
    const QvTextCodec fileCodec(QLatin1String(given.names ? given.names : "UTF8"));
    const auto save = [&](const QString& name, const QString& path) {
        const QString scriptPath = dir.filePath(name);
        QFile file(scriptPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(fileCodec.encode(script(path))) > 0);
        return scriptPath;
    };

    const QString isqlFailures =
        qvtest::RunIsql(target, save(QStringLiteral("isql.sql"), byIsql),
                        QLatin1String(given.names ? given.names : "UTF8"));
    EXPECT_EQ(isqlFailures.count(QStringLiteral("Statement failed")), given.isqlFailures)
        << "isql-fb -i:\n" << isqlFailures.toStdString();

    const QStringList reports = qvtest::RunScriptText(script(byExecutor), target);
    QList<int> failedLines;
    for (const QString& report : reports)
        if (report.contains(QStringLiteral(": FAILED - ")))
            failedLines << report.section(QLatin1Char(' '), 1, 1).chopped(1).toInt() - headerLines;
    EXPECT_EQ(failedLines, QList<int>(given.failedLines.begin(), given.failedLines.end()))
        << "executor:\n" << reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(countContaining(reports, QStringLiteral(": an isql display command;")), given.notShown);

    {
        qv::DialogScript dialogs;
        TRunScript runner;
        dialogs.answerFile(save(QStringLiteral("runner.sql"), byRunner));
        runner.OpenFileBtnClick();
        dialogs.answerMessage(qv::mrOk);
        runner.RunBtnClick();
        const QString shown = runner.ResText->toPlainText();
        EXPECT_EQ(dialogs.messages(), QStringList{given.runnerMessage}) << shown.right(2000).toStdString();
        EXPECT_EQ(countLinesStartingWith(shown, QStringLiteral("FAILED - ")), int(given.failedLines.size()));
        EXPECT_EQ(countLinesStartingWith(shown, QStringLiteral("/*$$ ********  ERROR")), int(given.failedLines.size()));
        EXPECT_EQ(countLinesStartingWith(shown, QStringLiteral("/*$$ ********  NOT SHOWN")), given.notShown);
    }

    const QString extract = qvtest::IsqlExtract(target, byIsql);
    qvtest::ExpectSameExtract(extract, qvtest::IsqlExtract(target, byExecutor), "isql-fb -x of the executor's");
    qvtest::ExpectSameExtract(extract, qvtest::IsqlExtract(target, byRunner), "isql-fb -x of the runner's");
    const auto rows = qvtest::AllRows(target, byIsql);
    ASSERT_TRUE(rows.contains(QStringLiteral("T")));
    EXPECT_GE(rows.value(QStringLiteral("T")).size(), given.minimumRowsOfT);
    qvtest::ExpectSameRows(rows, qvtest::AllRows(target, byExecutor), "the executor's rows");
    qvtest::ExpectSameRows(rows, qvtest::AllRows(target, byRunner), "the runner's rows");
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const qvtest::Target& target : qvtest::allTargets())
        for (const Script& script : scripts)
            all.push_back({target, &script});
    return all;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return qvtest::targetName(::testing::TestParamInfo<qvtest::Target>(info.param.target, info.index)) + "_"
        + info.param.script->name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptLikeIsql, ::testing::ValuesIn(cases()), caseName);

} // namespace
