// Values longer than a statement can hold, under domain checks and a
// trigger that refuses updates, extracted and replayed by isql-fb and by
// the executor in both dialects: no statement fails and every row comes
// back byte for byte, whatever database triggers watch the replay; the
// script leaves alone what it did not make, and a row is stored whole or
// not at all.

#include "ExtractTest_support.h"

#include "access/QvQuery.h"
#include "access/QvSqlText.h"
#include "access/QvTextCodec.h"
#include "access/QvTransactionScope.h"
#include "app/sqltools/ExtractRun.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct Case
{
    qvtest::Target target;
    int dialect;
};

class ExtractLongValues : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        QV_SKIP_UNLESS_ISQL(GetParam().target);
    }

    const qvtest::Target& target() const { return GetParam().target; }
    int dialect() const { return GetParam().dialect; }
    // Dialect 3 in UTF8, dialect 1 without a character set.
    QString characterSet() const { return dialect() == 3 ? QStringLiteral("UTF8") : QStringLiteral("NONE"); }

    // A text literal of the database's dialect.
    QString text(const QString& value) const { return QvSql::Literal(value, dialect()); }

    // `pieces` times the pattern of `unit` characters, as a text blob.
    QString longText(const QString& pattern, int unit, int pieces) const
    {
        QString expression = QStringLiteral("cast(rpad(%1, %2, %3) as blob sub_type 1)")
                                 .arg(text(QString()))
                                 .arg(unit)
                                 .arg(pattern);
        for (int i = 1; i < pieces; ++i)
            expression += QStringLiteral(" || rpad(%1, %2, %3)").arg(text(QString())).arg(unit).arg(pattern);
        return expression;
    }

    // `more` follows the making of the table and its rows.
    QString original(const QStringList& more = {})
    {
        const QString crlf = QStringLiteral("ascii_char(13) || ascii_char(10)");
        const QString lines = text(QStringLiteral("x")) + QStringLiteral(" || ") + crlf;
        // é'q CR LF € ab: two- and three-byte characters, a quote and a line end.
        const QString wide = dialect() == 3 ? QStringLiteral("_UTF8 x'C3A927710D0AE282AC206162'")
                                            : text(QStringLiteral("a\"q")) + QStringLiteral(" || ") + crlf;
        QStringList statements{
            QStringLiteral("create domain NOT_EMPTY as varchar(4000) check (value <> %1)").arg(text(QString())),
            QStringLiteral("create domain LONG_TEXT as blob sub_type 1 check (char_length(value) > 100000)"),
            QStringLiteral("create domain LONG_BYTES as blob sub_type 0 check (octet_length(value) > 100000)"),
            QStringLiteral("create exception NO_UPDATE %1").arg(text(QStringLiteral("rows are not updated"))),
            QStringLiteral("create table T (ID integer not null primary key, C NOT_EMPTY, W NOT_EMPTY, "
                           "BIG LONG_TEXT, BYTES LONG_BYTES, FIXED char(3000))"),
            QStringLiteral("create trigger T_NO_UPDATE for T before update as begin exception NO_UPDATE; end"),
            // 1,300 lines of x: 3,900 characters, 2,600 of them CR or LF.
            QStringLiteral("insert into T (ID, C, W, FIXED) values (1, rpad(%1, 3900, %2), rpad(%1, 3900, %3), "
                           "rpad(%1, 2990, %2))")
                .arg(text(QString()), lines, wide),
            QStringLiteral("insert into T (ID, C, BIG, BYTES) values (2, %1, %2, %3)")
                .arg(text(QStringLiteral("a'b\"c")), longText(wide, 9000, 20),
                     QStringLiteral("cast(rpad(x'', 30000, x'00FF0D0A2722') as blob sub_type 0) || "
                                    "rpad(x'', 30000, x'41') || rpad(x'', 30000, x'0D') || rpad(x'', 30000, x'80')")),
            QStringLiteral("insert into T (ID, C, BIG) values (3, %1, %2)")
                .arg(text(QStringLiteral("short")), longText(text(QStringLiteral("plain text, no line ends. ")),
                                                             30000, 4))};
        statements << more;
        return dialect() == 3
            ? qvtest::createDialect3Database(target(), dir, QStringLiteral("original.fdb"), statements, characterSet())
            : qvtest::createDatabase(target(), dir, QStringLiteral("original.fdb"), statements);
    }

    // The script of `flags` for the database at `copy`, as a file in the
    // connection's character set, which isql-fb reads it in.
    QString scriptFile(const QString& path, int flags, const QString& copy, const QString& file)
    {
        qvtest::ExtractSource source(target(), path, characterSet());
        const TExtractResult result = source.Extract(flags | efUserPassword | efKeys | efIndices, copy);
        EXPECT_TRUE(result.reports.isEmpty()) << result.reports.join(QLatin1Char('\n')).toStdString();
        const QString fileName = dir.filePath(file);
        QFile output(fileName);
        const QByteArray bytes = QvTextCodec(characterSet()).encode(ScriptText(result.lines));
        EXPECT_TRUE(output.open(QIODevice::WriteOnly) && output.write(bytes) == bytes.size());
        return fileName;
    }

    // Runs the scripts in order by isql-fb into `byIsql` and by the
    // executor into `byExecutor`; each must run without a failed statement.
    void replay(const QString& path, const QList<int>& flags, const QString& byIsql, const QString& byExecutor)
    {
        for (qsizetype i = 0; i < flags.size(); ++i) {
            const QString name = QStringLiteral("script%1").arg(i);
            const QString forIsql = scriptFile(path, flags.at(i), byIsql, name + QStringLiteral("_isql.sql"));
            const QString isqlFailures = qvtest::RunIsql(target(), forIsql, characterSet());
            EXPECT_TRUE(isqlFailures.isEmpty()) << "isql-fb -i:\n" << isqlFailures.left(3000).toStdString();
            const QString forExecutor =
                scriptFile(path, flags.at(i), byExecutor, name + QStringLiteral("_executor.sql"));
            const QStringList executorFailures = qvtest::RunScriptFile(forExecutor, target());
            EXPECT_TRUE(executorFailures.isEmpty())
                << "executor:\n" << executorFailures.join(QLatin1Char('\n')).left(3000).toStdString();
        }
    }

    void expectSameRows(const QString& path, const QString& byIsql, const QString& byExecutor)
    {
        const auto rows = qvtest::AllRows(target(), path);
        ASSERT_EQ(rows.value(QStringLiteral("T")).size(), 3);
        qvtest::ExpectSameRows(rows, qvtest::AllRows(target(), byIsql), "replayed by isql-fb");
        qvtest::ExpectSameRows(rows, qvtest::AllRows(target(), byExecutor), "replayed by the executor");
        // The pieces' table is the script's own: gone from the copies.
        qvtest::ExpectSameExtract(qvtest::IsqlExtract(target(), path), qvtest::IsqlExtract(target(), byIsql),
                                  "isql-fb -x of the copy by isql-fb");
        qvtest::ExpectSameExtract(qvtest::IsqlExtract(target(), path), qvtest::IsqlExtract(target(), byExecutor),
                                  "isql-fb -x of the copy by the executor");
    }

    // The script of `flags` for `copy`, with `from` in its text replaced by
    // `to` once; the file's name.
    QString changedScriptFile(const QString& path, int flags, const QString& copy, const QString& file,
                              const QByteArray& from, const QByteArray& to)
    {
        const QString fileName = scriptFile(path, flags, copy, file);
        QFile script(fileName);
        EXPECT_TRUE(script.open(QIODevice::ReadWrite));
        QByteArray bytes = script.readAll();
        const qsizetype at = bytes.indexOf(from);
        EXPECT_GE(at, 0) << from.toStdString();
        if (at >= 0)
            bytes.replace(at, from.size(), to);
        EXPECT_TRUE(script.resize(0) && script.seek(0) && script.write(bytes) == bytes.size());
        return fileName;
    }

    // The IDs of T's rows in the database.
    QStringList ids(const QString& path) const
    {
        return qvtest::column(target(), path, QStringLiteral("select ID from T order by ID"));
    }

    qvtest::TempDir dir;
};

TEST_P(ExtractLongValues, AreWholeWhenAChecksAndTriggersSeeThem)
{
    const QString path = original();
    const QString byIsql = target().databasePath(dir, QStringLiteral("by isql.fdb"));
    const QString byExecutor = target().databasePath(dir, QStringLiteral("by executor.fdb"));
    replay(path, {efMetadataAndData | efCreateDatabase}, byIsql, byExecutor);
    expectSameRows(path, byIsql, byExecutor);
}

TEST_P(ExtractLongValues, DataOnlyScriptFiresNoUpdateTrigger)
{
    const QString path = original();
    const QString byIsql = target().databasePath(dir, QStringLiteral("by isql.fdb"));
    const QString byExecutor = target().databasePath(dir, QStringLiteral("by executor.fdb"));
    // The copy's trigger is active while the rows arrive.
    replay(path, {efMetadataOnly | efCreateDatabase, efDataOnly}, byIsql, byExecutor);
    expectSameRows(path, byIsql, byExecutor);
}

// A database whose triggers log and refuse DDL and log the transactions
// that start while a replay is under way (before its triggers are live or
// while the pieces' table exists), with a procedure holding the pieces'
// table's first name: the copies hold the same rows, logs included.
TEST_P(ExtractLongValues, DatabaseTriggersAndTheStagingNameSeeNothingOfTheReplay)
{
    const QString path = original(
        {QStringLiteral("create table DLOG (S varchar(300))"), QStringLiteral("create table TLOG (N integer)"),
         QStringLiteral("create exception E_FROZEN 'the schema is frozen'"),
         QStringLiteral("create procedure QV$LONG_VALUE_PIECES returns (N integer) as begin N = 1; suspend; end"),
         QStringLiteral("create trigger DDL_LOG after any ddl statement as begin insert into DLOG values ("
                        "rdb$get_context('DDL_TRIGGER', 'EVENT_TYPE') || ' ' || "
                        "rdb$get_context('DDL_TRIGGER', 'OBJECT_TYPE') || ' ' || "
                        "rdb$get_context('DDL_TRIGGER', 'OBJECT_NAME')); end"),
         QStringLiteral("create trigger TX_START on transaction start as begin insert into TLOG "
                        "select current_transaction from rdb$database where exists (select 1 from rdb$relations "
                        "where rdb$relation_name starting with 'QV$LONG_VALUE_PIECES') or exists (select 1 from "
                        "rdb$triggers where rdb$trigger_name = 'DDL_LOG' and rdb$trigger_inactive = 1); end"),
         QStringLiteral("create trigger DDL_FROZEN before any ddl statement as begin exception E_FROZEN; end")});
    ASSERT_FALSE(qvtest::column(target(), path, QStringLiteral("select S from DLOG")).isEmpty());
    const QString byIsql = target().databasePath(dir, QStringLiteral("by isql.fdb"));
    const QString byExecutor = target().databasePath(dir, QStringLiteral("by executor.fdb"));
    replay(path, {efMetadataAndData | efCreateDatabase}, byIsql, byExecutor);
    expectSameRows(path, byIsql, byExecutor);
}

// A data-only script run into another database that has a table of the
// pieces' table's name: that table keeps its rows, and the run stops,
// loudly, before its first row.
TEST_P(ExtractLongValues, DataOnlyScriptLeavesAnotherTableOfTheStagingNameAlone)
{
    const QString path = original();
    const QString intoIsql = target().databasePath(dir, QStringLiteral("into isql.fdb"));
    const QString intoExecutor = target().databasePath(dir, QStringLiteral("into executor.fdb"));
    replay(path, {efMetadataOnly | efCreateDatabase}, intoIsql, intoExecutor);
    const QStringList theirs{
        QStringLiteral("create table QV$LONG_VALUE_PIECES (V integer not null, N integer not null, L integer, "
                       "P varchar(100), B varchar(100) character set octets)"),
        QStringLiteral("insert into QV$LONG_VALUE_PIECES (V, N, L, P) values (1, 1, 1, 'theirs')")};
    qvtest::execute(target(), intoIsql, theirs);
    qvtest::execute(target(), intoExecutor, theirs);

    const QString isqlFailures =
        qvtest::RunIsql(target(), scriptFile(path, efDataOnly, intoIsql, QStringLiteral("data_isql.sql")), characterSet());
    const QLatin1String stopped("QV$LONG_VALUE_PIECES names an object here; the script stops");
    EXPECT_TRUE(isqlFailures.contains(stopped)) << isqlFailures.left(3000).toStdString();
    const QString executorFailures =
        qvtest::RunScriptFile(scriptFile(path, efDataOnly, intoExecutor, QStringLiteral("data_executor.sql")), target())
            .join(QLatin1Char('\n'));
    EXPECT_TRUE(executorFailures.contains(stopped)) << executorFailures.left(3000).toStdString();
    for (const QString& into : {intoIsql, intoExecutor}) {
        EXPECT_EQ(qvtest::column(target(), into,
                                 QStringLiteral("select V || ' ' || N || ' ' || L || ' ' || P from QV$LONG_VALUE_PIECES")),
                  QStringList{QStringLiteral("1 1 1 theirs")})
            << into.toStdString();
        // The run stopped before the first row.
        EXPECT_EQ(ids(into), QStringList{}) << into.toStdString();
    }
}

// A piece the server refuses (here: its key given twice) fails its row,
// naming it; the other rows are stored.
TEST_P(ExtractLongValues, RowWithARefusedPieceIsNotStored)
{
    const QString path = original();
    const QString byIsql = target().databasePath(dir, QStringLiteral("by isql.fdb"));
    const QString byExecutor = target().databasePath(dir, QStringLiteral("by executor.fdb"));
    const int flags = efMetadataAndData | efCreateDatabase;
    const QByteArray second = "QV$LONG_VALUE_PIECES(V,N,L,P) SELECT 1,2,";
    const QByteArray firstAgain = "QV$LONG_VALUE_PIECES(V,N,L,P) SELECT 1,1,";
    const QString isqlFailures = qvtest::RunIsql(
        target(), changedScriptFile(path, flags, byIsql, QStringLiteral("isql.sql"), second, firstAgain),
        characterSet());
    EXPECT_TRUE(isqlFailures.contains(QLatin1String("Table T, row 2: a piece of a long value is missing")))
        << isqlFailures.left(3000).toStdString();
    const QString executorFailures =
        qvtest::RunScriptFile(changedScriptFile(path, flags, byExecutor, QStringLiteral("executor.sql"), second,
                                                firstAgain),
                              target())
            .join(QLatin1Char('\n'));
    EXPECT_TRUE(executorFailures.contains(QLatin1String("Table T, row 2: a piece of a long value is missing")))
        << executorFailures.left(3000).toStdString();
    const QStringList stored{QStringLiteral("1"), QStringLiteral("3")};
    EXPECT_EQ(ids(byIsql), stored);
    EXPECT_EQ(ids(byExecutor), stored);
}

TEST_P(ExtractLongValues, ValueThatFitsIsWrittenWholeInItsInsert)
{
    const QString path = original();
    qvtest::ExtractSource source(target(), path, characterSet());
    const QStringList lines = source.Extract(efDataOnly, QStringLiteral("/p/db.fdb")).lines;
    qsizetype rows = 0;
    for (const QString& line : lines) {
        EXPECT_FALSE(line.startsWith(QLatin1String("UPDATE "))) << line.left(200).toStdString();
        if (!line.startsWith(QLatin1String("INSERT INTO T(")))
            continue;
        ++rows;
        // The checked 3,900 characters stand in the row's INSERT.
        if (line.contains(QLatin1String("VALUES(1,"))) {
            EXPECT_FALSE(line.contains(QLatin1String("SELECT LIST"))) << line.left(200).toStdString();
        }
    }
    EXPECT_EQ(rows, 3);
}

TEST_P(ExtractLongValues, TextOfLinesTakesAboutItsOwnSize)
{
    const QString path = original();
    qvtest::ExtractSource source(target(), path, characterSet());
    const QStringList lines = source.Extract(efDataOnly, QStringLiteral("/p/db.fdb")).lines;
    qsizetype pieces = 0;
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("INSERT INTO QV$LONG_VALUE_PIECES(V,N,L,P)")))
            pieces += line.size();
    // The long texts, one of lines ending in CR LF and one of plain text:
    // their pieces take about their bytes, where their bytes in hex would
    // take twice as many.
    qsizetype bytes = 0;
    {
        TQvTransactionScope scope(source.Transaction());
        TQvQuery query;
        query.SetDatabase(&source.Database());
        query.SetTransaction(&source.Transaction());
        query.SetSQLText(QStringLiteral("select sum(octet_length(BIG)) from T"));
        query.ExecQuery();
        bytes = qsizetype(query.Fields(0).AsInt64());
        query.Close();
        scope.Commit();
    }
    EXPECT_GT(bytes, 200000);
    EXPECT_LT(pieces, bytes * 5 / 4);
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const qvtest::Target& target : qvtest::allTargets())
        for (const int dialect : {1, 3})
            all.push_back({target, dialect});
    return all;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return qvtest::targetName(::testing::TestParamInfo<qvtest::Target>(info.param.target, info.index)) + "_dialect"
        + std::to_string(info.param.dialect);
}

INSTANTIATE_TEST_SUITE_P(Databases, ExtractLongValues, ::testing::ValuesIn(cases()), caseName);

} // namespace
