// Statements: parameter marks, prepare, execute, fetch, names, plans, and the
// typed values of parameters and columns.

#include "AccessTest_support.h"
#include "access/QvBlob.h"
#include "access/QvQuery.h"

#include <QLocale>
#include <QTimeZone>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using qvaccess::connectParams;
using qvaccess::createDatabase;

namespace {

// Hands back the EQvClientError the body throws; a body that returns normally records a failure
// and yields an error with code -1 and an empty message, so the caller's own comparisons fail too.
// Other exception types are not caught and leave the test.
template <typename Body>
EQvClientError clientErrorOf(Body body)
{
    try {
        body();
    } catch (const EQvClientError& error) {
        return error;
    }
    ADD_FAILURE() << "no client error raised";
    return EQvClientError(-1, QString());
}

// Every preprocessing error these tests expect carries SQL code 49; the helper checks that once
// and returns only the message.
QString parseErrorOf(const QString& sql)
{
    QStringList names;
    const EQvClientError error = clientErrorOf([&] { PreprocessSQL(sql, names); });
    EXPECT_EQ(error.SQLCode(), 49);
    return error.Message();
}

// Both ":a" and "?new_a" become "?", and the names are gathered in order with their case kept; the
// colon inside 'x:y' and the ":c" in the block comment stay text, and the line break at the end
// passes through as it was.
TEST(PreprocessSQL, NamedMarksBecomeQuestionMarks)
{
    QStringList names;
    EXPECT_EQ(PreprocessSQL(QStringLiteral("select * from t where a = :a and b = 'x:y'\r\n"), names),
              QStringLiteral("select * from t where a = ? and b = 'x:y'\r\n"));
    EXPECT_EQ(names, QStringList{QStringLiteral("a")});
    names.clear();
    EXPECT_EQ(PreprocessSQL(QStringLiteral("update t set a = ?new_a where id = :OLD_ID /* :c */\n"), names),
              QStringLiteral("update t set a = ? where id = ? /* :c */\n"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("new_a"), QStringLiteral("OLD_ID")}));
}

// Doubled quotes inside '...' and "..." do not end them, and a quote inside a block comment or
// after "--" opens no string. In the second text q'{...}' and Q'#...#' literals hide their colons,
// the second one across a line break, so only ":c" becomes a mark.
TEST(PreprocessSQL, StringsAndCommentsAreCopiedUnchanged)
{
    QStringList names;
    const QString sql = QStringLiteral("select 'it''s :x', \"q:\"\"\" from t /* a ' b */ -- don't :y\n"
                                       "where c = :c\n");
    EXPECT_EQ(PreprocessSQL(sql, names),
              QStringLiteral("select 'it''s :x', \"q:\"\"\" from t /* a ' b */ -- don't :y\nwhere c = ?\n"));
    EXPECT_EQ(names, QStringList{QStringLiteral("c")});
    names.clear();
    EXPECT_EQ(PreprocessSQL(QStringLiteral("select q'{it's :x}', Q'#a\n:b#' from t where c = :c\n"), names),
              QStringLiteral("select q'{it's :x}', Q'#a\n:b#' from t where c = ?\n"));
    EXPECT_EQ(names, QStringList{QStringLiteral("c")});
}

// A name ends at the first character that cannot belong to it, so a comment, a string or "--"
// written right after a name is still read as one: a, c and d are marks, while b and e stay inside
// comments.
TEST(PreprocessSQL, CommentOrStringRightAfterANameIsSeen)
{
    QStringList names;
    EXPECT_EQ(PreprocessSQL(QStringLiteral("where a = :a/* :b */ and c = :c'x:y' || :d-- :e\n"), names),
              QStringLiteral("where a = ?/* :b */ and c = ?'x:y' || ?-- :e\n"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}));
}

// A lone ":" or "?" before a blank, or ":" at the very end of the text, asks for a name; an
// unclosed block comment or string at the end of the text has its own message, and all share the
// header with two CR LF pairs.
TEST(PreprocessSQL, ParseErrors)
{
    const QString expected = QStringLiteral("SQL Parse Error:\r\n\r\n%1");
    EXPECT_EQ(parseErrorOf(QStringLiteral("select : from t\n")), expected.arg("Parameter name expected"));
    EXPECT_EQ(parseErrorOf(QStringLiteral("select ? from t\n")), expected.arg("Parameter name expected"));
    EXPECT_EQ(parseErrorOf(QStringLiteral("select 1 /* open\n")), expected.arg("EOF in comment detected"));
    EXPECT_EQ(parseErrorOf(QStringLiteral("select 'open\n")), expected.arg("EOF in string detected"));
    EXPECT_EQ(parseErrorOf(QStringLiteral("select :")), expected.arg("Parameter name expected"));
    QStringList names;
    // An apostrophe in a line comment opens no string, so the text preprocesses without an error.
    EXPECT_NO_THROW(PreprocessSQL(QStringLiteral("select 1 from t -- don't\n"), names));
}

// A set low bit in sqltype marks a nullable column, so all five start nullable and only the last
// is made not nullable. Names are compared without case: "id" after "ID" becomes "ID1", and the
// two empty aliases become F_1 and F_2 in turn.
TEST(XSQLDA, OutputNamesAreMadeUnique)
{
    TQvQuery query;
    TQvXSQLDA& output = query.Current();
    output.SetCount(5);
    const char* aliases[] = {"ID", "id", "", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"};
    for (int i = 0; i < 5; ++i) {
        XSQLVAR& var = output.AsXSQLDA()->sqlvar[i];
        var.sqltype = SQL_LONG + 1;
        var.sqllen = 4;
        var.aliasname_length = short(std::strlen(aliases[i]));
        std::memcpy(var.aliasname, aliases[i], std::strlen(aliases[i]));
    }
    output.AsXSQLDA()->sqlvar[4].sqltype = SQL_LONG;
    output.Initialize();
    EXPECT_EQ(output.Names(), (QStringList{QStringLiteral("ID"), QStringLiteral("ID1"), QStringLiteral("F_1"),
                                           QStringLiteral("F_2"),
                                           QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234")}));
    // Lookup by name ignores case too: "id1" finds the second variable.
    EXPECT_EQ(output.ByName(QStringLiteral("id1")), &output.Vars(1));
    EXPECT_EQ(output.Vars(3).Name(), QStringLiteral("F_2"));
    // Values and indicators lie in one buffer; only nullable ones have an indicator.
    EXPECT_NE(output.Vars(0).Data()->sqlind, nullptr);
    EXPECT_EQ(output.Vars(4).Data()->sqlind, nullptr);
    // Index 5 equals the count and -1 is below zero; both are refused, checked once by message and
    // once by code 22.
    EXPECT_EQ(clientErrorOf([&] { output.Vars(5); }).Message(), QStringLiteral("XSQLDA index out of range."));
    EXPECT_EQ(clientErrorOf([&] { output.Vars(-1); }).SQLCode(), 22);

    // A taken name with a number cut to stay within 31 characters.
    output.SetCount(2);
    for (int i = 0; i < 2; ++i) {
        XSQLVAR& var = output.AsXSQLDA()->sqlvar[i];
        var.aliasname_length = 31;
        std::memcpy(var.aliasname, aliases[4], 31);
    }
    output.Initialize();
    // Both names are the same 31 characters, so the second takes the suffix 1 in place of its last
    // character, '4', and stays 31 long.
    EXPECT_EQ(output.Names().at(1), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01231"));
}

// Types read through no special path still get a buffer of the length the server described; the
// table mixes nullable entries (low bit set) with boolean and time entries that have none.
TEST(XSQLDA, UnlistedTypesGetTheRoomTheyAskFor)
{
    TQvQuery query;
    TQvXSQLDA& output = query.Current();
    const struct
    {
        short type;
        short length;
    } described[] = {{SQL_INT64 + 1, 8}, {SQL_BOOLEAN, 1}, {SQL_NULL + 1, 0}, {SQL_TYPE_DATE + 1, 4},
                     {SQL_TYPE_TIME, 4}, {SQL_VARYING + 1, 5}, {SQL_LONG + 1, 4}};
    const int count = int(std::size(described));
    output.SetCount(count);
    for (int i = 0; i < count; ++i) {
        output.AsXSQLDA()->sqlvar[i].sqltype = described[i].type;
        output.AsXSQLDA()->sqlvar[i].sqllen = described[i].length;
    }
    output.Initialize();
    // No value overlaps the next one, and only nullable ones have an indicator.
    for (int i = 0; i < count; ++i) {
        const XSQLVAR* var = output.Vars(i).Data();
        ASSERT_NE(var->sqldata, nullptr);
        EXPECT_EQ(var->sqlind != nullptr, (described[i].type & 1) != 0) << i;
        if (i + 1 < count) {
            const std::ptrdiff_t room = output.Vars(i + 1).Data()->sqldata - var->sqldata;
            // A varying value also needs its 2-byte length word: the VARYING entry with sqllen 5
            // needs 7 bytes before the next value begins.
            const std::ptrdiff_t needed = var->sqllen + ((var->sqltype & ~1) == SQL_VARYING ? 2 : 0);
            // The NULL-type entry declares length 0, yet it must not share its address with the
            // next value, hence at least one byte.
            EXPECT_GE(room, std::max<std::ptrdiff_t>(needed, 1)) << i;
        }
    }
    // Every one reads as text (the zero-filled values: 0, False, nothing,
    // the server's day zero, midnight); the conversions that make no sense
    // are refused.
    const QStringList texts{QStringLiteral("0"), QStringLiteral("False"), QString(), QStringLiteral("1858-11-17"),
                            QStringLiteral("00:00:00")};
    // Only the first five are checked; after Initialize none of them reads as NULL, and AsQuad is
    // refused with code 32 for every one.
    for (int i = 0; i < 5; ++i) {
        const TQvXSQLVAR& var = output.Vars(i);
        EXPECT_FALSE(var.IsNull()) << i;
        EXPECT_EQ(var.AsString(), texts[i]) << i;
        EXPECT_EQ(clientErrorOf([&] { var.AsQuad(); }).SQLCode(), 32) << i;
    }
    EXPECT_EQ(output.Vars(0).AsLong(), 0);
    // Only the 64-bit entry gives a long; the boolean, NULL-type, date and time entries refuse
    // AsLong with "Invalid data conversion." and AsDouble with code 32.
    for (int i : {1, 2, 3, 4}) {
        EXPECT_EQ(clientErrorOf([&] { output.Vars(i).AsLong(); }).Message(), QStringLiteral("Invalid data conversion."))
            << i;
        EXPECT_EQ(clientErrorOf([&] { output.Vars(i).AsDouble(); }).SQLCode(), 32) << i;
    }
    // The date's zero value comes back as midnight in UTC on the server's day zero.
    EXPECT_EQ(output.Vars(3).AsDateTime(), QDateTime(QDate(1858, 11, 17), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(clientErrorOf([&] { output.Vars(0).AsDateTime(); }).SQLCode(), 32);
    EXPECT_EQ(clientErrorOf([&] { output.Vars(0).AsBoolean(); }).SQLCode(), 32);
    // NULL is NULL whatever the type.
    *output.Vars(0).Data()->sqlind = -1;
    EXPECT_TRUE(output.Vars(0).IsNull());
    EXPECT_EQ(output.Vars(0).AsString(), QString());
    EXPECT_EQ(output.Vars(0).AsLong(), 0);
}

// With no database, Prepare is refused and Next finds the dataset closed while Eof is already
// true. A field index is reported as "Field No: 5" in the not-found message, the plan is empty,
// and a cursor name of 8 characters exists even with no object name.
TEST(QueryChecks, WithoutDatabaseOrStatement)
{
    TQvQuery query;
    query.SetSQLText(QStringLiteral("select 1 from rdb$database"));
    EXPECT_EQ(clientErrorOf([&] { query.Prepare(); }).Message(), QStringLiteral("Database not assigned."));
    EXPECT_EQ(clientErrorOf([&] { query.Next(); }).Message(), QStringLiteral("Dataset closed."));
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(clientErrorOf([&] { query.FieldByName(QStringLiteral("X")); }).Message(),
              QStringLiteral("Field \"X\" not found."));
    EXPECT_EQ(clientErrorOf([&] { query.Fields(5); }).Message(), QStringLiteral("Field \"Field No: 5\" not found."));
    EXPECT_TRUE(query.Plan().isEmpty());
    EXPECT_EQ(query.CursorName().size(), 8);
}

// Each test runs once per target from allTargets; SetUp skips unreachable ones and otherwise
// creates a fresh database in the temporary directory with a started default transaction.
class QueryOnTarget : public ::testing::TestWithParam<qvtest::Target>
{
protected:
    void SetUp() override
    {
        QV_SKIP_UNLESS_REACHABLE(GetParam());
        database = createDatabase(GetParam(), dir);
        transaction = std::make_unique<TQvTransaction>();
        database->SetDefaultTransaction(transaction.get());
        transaction->StartTransaction();
    }

    void TearDown() override
    {
        // A skipped test never created the database, so there is nothing to undo.
        if (!database)
            return;
        // Statements are released before their transaction ends and before the database is
        // dropped.
        queries.clear();
        transaction.reset();
        database->DropDatabase();
    }

    // Reconnects with a connection character set, in a fresh transaction.
    void reconnect(const QString& lcCtype)
    {
        // The open statements belong to the old connection, so they go first, then the transaction
        // is committed before the database closes.
        queries.clear();
        transaction->Commit();
        database->Close();
        database->SetDBParams(connectParams(GetParam(), lcCtype));
        database->Open();
        transaction->StartTransaction();
    }

    // Each query stays in the fixture's list until TearDown or reconnect; being held by
    // unique_ptr, it does not move when the vector grows, so the returned reference stays valid.
    TQvQuery& query(const QString& sql)
    {
        queries.push_back(std::make_unique<TQvQuery>());
        TQvQuery& q = *queries.back();
        q.SetDatabase(database.get());
        q.SetSQLText(sql);
        return q;
    }

    void run(const QString& sql)
    {
        TQvQuery& q = query(sql);
        q.ExecQuery();
    }

    // One row's one column, fetched by a select.
    TQvXSQLVAR& value(const QString& sql)
    {
        // The query stays open in the list, so the returned column reference stays valid for the
        // rest of the test.
        TQvQuery& q = query(sql);
        q.ExecQuery();
        EXPECT_FALSE(q.Eof()) << qPrintable(sql);
        return q.Fields(0);
    }

    void ddl(const QString& sql)
    {
        // The statement is committed and a new transaction started, so later statements run after
        // the metadata change is committed.
        run(sql);
        transaction->Commit();
        transaction->StartTransaction();
    }

    qvtest::TempDir dir;
    std::unique_ptr<TQvDatabase> database;
    std::unique_ptr<TQvTransaction> transaction;
    std::vector<std::unique_ptr<TQvQuery>> queries;
};

// Preparing reads the statement type and the plan: the select scans its one table naturally, while
// a DDL statement has no plan.
TEST_P(QueryOnTarget, PlanOfASelect)
{
    TQvQuery& q = query(QStringLiteral("select * from rdb$database"));
    q.Prepare();
    EXPECT_EQ(q.SQLType(), isc_info_sql_stmt_select);
    EXPECT_EQ(q.Plan(), QStringLiteral("PLAN (RDB$DATABASE NATURAL)"));
    TQvQuery& create = query(QStringLiteral("create table T (A integer)"));
    create.Prepare();
    EXPECT_EQ(create.SQLType(), isc_info_sql_stmt_ddl);
    EXPECT_TRUE(create.Plan().isEmpty());
}

// The server rejects the misspelt statement with -104; its message is lines joined by CR LF, each
// ending with a period, with an empty last line after the final CR LF, and it names the bad word.
TEST_P(QueryOnTarget, SyntaxErrorHasMessageLayout)
{
    TQvQuery& q = query(QStringLiteral("selec 1 from rdb$database"));
    try {
        q.Prepare();
        FAIL() << "a misspelt statement was prepared";
    } catch (const EQvInterBaseError& error) {
        EXPECT_EQ(error.SQLCode(), -104);
        const QStringList lines = error.Message().split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 4) << qPrintable(error.Message());
        EXPECT_TRUE(lines.last().isEmpty());
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            EXPECT_TRUE(lines.at(i).endsWith(QLatin1Char('.'))) << qPrintable(lines.at(i));
        EXPECT_TRUE(error.Message().contains(QLatin1String("selec")));
    }
    // A failed prepare leaves no statement behind: not prepared and a handle of 0.
    EXPECT_FALSE(q.Prepared());
    EXPECT_EQ(q.Handle(), 0u);
}

TEST_P(QueryOnTarget, FetchRowsToTheEnd)
{
    ddl(QStringLiteral("create table T (ID integer, NAME varchar(20))"));
    for (int i = 1; i <= 3; ++i)
        run(QStringLiteral("insert into T values (%1, 'row %1')").arg(i));
    TQvQuery& q = query(QStringLiteral("select ID, NAME from T order by ID"));
    // With first-record fetching off, executing only opens the cursor: Bof true, Eof false and no
    // records counted yet.
    q.SetGoToFirstRecordOnExecute(false);
    q.ExecQuery();
    EXPECT_TRUE(q.Open());
    EXPECT_TRUE(q.Bof());
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 0);
    QStringList seen;
    // Next returns the row buffer after each fetch and null once past the last row, which also
    // sets Eof and clears Bof.
    while (TQvXSQLDA* row = q.Next())
        seen << (*row)[0].AsString() + QLatin1Char('=') + row->ByName(QStringLiteral("name"))->AsString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1=row 1"), QStringLiteral("2=row 2"), QStringLiteral("3=row 3")}));
    EXPECT_TRUE(q.Eof());
    EXPECT_FALSE(q.Bof());
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.Next(), nullptr);
    EXPECT_EQ(q.FieldIndex(QStringLiteral("NAME")), 1);
    EXPECT_EQ(clientErrorOf([&] { q.FieldByName(QStringLiteral("X")); }).Message(),
              QStringLiteral("Field \"X\" not found."));
    // The text cannot change while the dataset is open.
    EXPECT_EQ(clientErrorOf([&] { q.SetSQLText(QStringLiteral("select 1 from rdb$database")); }).Message(),
              QStringLiteral("Dataset open."));
    q.Close();
    EXPECT_FALSE(q.Open());
    EXPECT_EQ(q.RecordCount(), 0);
    q.Close();
    // Run again on the same prepared statement.
    q.SetGoToFirstRecordOnExecute(true);
    // The statement stays prepared across Close; with first-record fetching on, executing fetches
    // the first row at once, so RecordCount is 1.
    q.ExecQuery();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0).AsLong(), 1);
}

TEST_P(QueryOnTarget, SameAliasTwiceGetsANumber)
{
    // The same numbering as the XSQLDA test, on a live result: "id" counts as a duplicate of "ID",
    // so the third column is ID2, and "id" finds the first column, holding 1.
    TQvQuery& q = query(QStringLiteral("select 1 as ID, 2 as ID, 3 as id from rdb$database"));
    q.ExecQuery();
    EXPECT_EQ(q.Current().Names(), (QStringList{QStringLiteral("ID"), QStringLiteral("ID1"), QStringLiteral("ID2")}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID1")).AsLong(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsLong(), 1);
}

TEST_P(QueryOnTarget, NamedParameters)
{
    ddl(QStringLiteral("create table T (ID integer, NAME varchar(10))"));
    // By the time the parameters are read the named statement is prepared, with names upper-cased
    // and found by name in any case.
    TQvQuery& insert = query(QStringLiteral("insert into T values (:id, :name)"));
    QSignalSpy changing(&insert, &TQvQuery::OnSQLChanging);
    EXPECT_EQ(insert.Params().Count(), 2);
    EXPECT_TRUE(insert.Prepared());
    EXPECT_EQ(insert.Params().Names(), (QStringList{QStringLiteral("ID"), QStringLiteral("NAME")}));
    for (int i = 1; i <= 2; ++i) {
        insert.Params().ByName(QStringLiteral("id"))->SetAsLong(i);
        insert.Params().ByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("n%1").arg(i));
        EXPECT_TRUE(insert.Params()[1].Modified());
        insert.ExecQuery();
    }
    // Changing the text emits OnSQLChanging once and drops the prepared statement.
    insert.SetSQLText(QStringLiteral("insert into T values (:id, :id)"));
    EXPECT_EQ(changing.count(), 1);
    EXPECT_FALSE(insert.Prepared());
    // The same name twice: two positions, the first reachable by name.
    EXPECT_EQ(insert.Params().Count(), 2);
    // The same name twice gives two positions; only the first keeps the name, the second is
    // reached by index.
    EXPECT_EQ(insert.Params().Names(), (QStringList{QStringLiteral("ID"), QString()}));
    insert.Params().ByName(QStringLiteral("ID"))->SetAsLong(3);
    insert.Params()[1].SetAsString(QStringLiteral("3"));
    insert.ExecQuery();

    TQvQuery& select = query(QStringLiteral("select NAME from T where ID >= :low order by ID"));
    select.Params()[0].SetAsLong(2);
    select.ExecQuery();
    EXPECT_EQ(select.Fields(0).AsString(), QStringLiteral("n2"));
    ASSERT_NE(select.Next(), nullptr);
    // ID >= 2 gives rows 2 and 3, in that order: "n2", then "3", written by the insert with a
    // repeated name.
    EXPECT_EQ(select.Fields(0).AsString(), QStringLiteral("3"));

    // Without the check, marks reach the server as they are.
    TQvQuery& plain = query(QStringLiteral("select count(*) from T where ID > ?"));
    // With the check off the "?" is sent as it is; of IDs 1, 2 and 3, two are above 1.
    plain.SetParamCheck(false);
    plain.Params()[0].SetAsLong(1);
    plain.ExecQuery();
    EXPECT_EQ(plain.Fields(0).AsLong(), 2);
}

TEST_P(QueryOnTarget, NullFlags)
{
    ddl(QStringLiteral("create table T (ID integer not null, A integer, S varchar(5))"));
    TQvQuery& insert = query(QStringLiteral("insert into T values (:id, :a, :s)"));
    // NULL is set after the text, and the parameter still reports NULL, so the first row stores
    // NULL in S.
    insert.Params()[0].SetAsLong(1);
    insert.Params()[1].SetIsNull(true);
    insert.Params()[2].SetAsString(QStringLiteral("x"));
    insert.Params()[2].SetIsNull(true);
    EXPECT_TRUE(insert.Params()[2].IsNull());
    insert.ExecQuery();
    insert.Params()[0].SetAsLong(2);
    insert.Params()[1].SetAsLong(7); // clears NULL
    // Clearing NULL without writing again sends the "x" written before, as the second row's S
    // shows.
    insert.Params()[2].SetIsNull(false);
    insert.ExecQuery();

    TQvQuery& select = query(QStringLiteral("select A, S, ID from T order by ID"));
    select.ExecQuery();
    EXPECT_TRUE(select.Fields(0).IsNull());
    EXPECT_TRUE(select.Fields(1).IsNull());
    // A NULL reads as an empty string, 0 and 0.0, not as an error.
    EXPECT_EQ(select.Fields(0).AsString(), QString());
    EXPECT_EQ(select.Fields(0).AsLong(), 0);
    EXPECT_EQ(select.Fields(0).AsDouble(), 0.0);
    // ID is declared not null, so its column has no indicator and never reads as NULL.
    EXPECT_FALSE(select.Fields(2).IsNullable());
    EXPECT_FALSE(select.Fields(2).IsNull());
    select.Next();
    EXPECT_EQ(select.Fields(0).AsLong(), 7);
    EXPECT_EQ(select.Fields(1).AsString(), QStringLiteral("x"));
}

// numeric(9,2) comes back as a scaled SQL_LONG: its text applies the scale as "12.34", AsLong cuts
// to 12, and AsDouble gives 12.34. numeric(15,2) comes back as a double and numeric(4,2) as a
// short. Doubles cut toward zero: 2.9 gives 2 and -2.9 gives -2.
TEST_P(QueryOnTarget, ScaledNumbersInDialectOne)
{
    TQvQuery& q = query(QStringLiteral("select cast(12.34 as numeric(9,2)), cast(12.34 as numeric(15,2)),"
                                       " cast(-0.05 as numeric(4,2)), cast(12.30 as numeric(9,2)),"
                                       " cast(1234 as integer), cast(2.9 as double precision),"
                                       " cast(-2.9 as double precision), cast(1.5 as float)"
                                       " from rdb$database"));
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).SQLType(), SQL_LONG);
    EXPECT_EQ(q.Fields(0).SQLScale(), -2);
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("12.34"));
    EXPECT_EQ(q.Fields(0).AsLong(), 12);
    EXPECT_DOUBLE_EQ(q.Fields(0).AsDouble(), 12.34);
    EXPECT_EQ(q.Fields(1).SQLType(), SQL_DOUBLE);
    EXPECT_DOUBLE_EQ(q.Fields(1).AsDouble(), 12.34);
    EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("12.34"));
    EXPECT_EQ(q.Fields(2).SQLType(), SQL_SHORT);
    EXPECT_EQ(q.Fields(2).AsString(), QStringLiteral("-0.05"));
    EXPECT_EQ(q.Fields(2).AsLong(), 0);
    // The text of a scaled value drops trailing zeros: 12.30 reads as "12.3".
    EXPECT_EQ(q.Fields(3).AsString(), QStringLiteral("12.3"));
    EXPECT_EQ(q.Fields(4).AsString(), QStringLiteral("1234"));
    EXPECT_EQ(q.Fields(5).AsLong(), 2);
    EXPECT_EQ(q.Fields(5).AsString(), QStringLiteral("2.9"));
    EXPECT_EQ(q.Fields(6).AsLong(), -2);
    EXPECT_EQ(q.Fields(7).AsString(), QStringLiteral("1.5"));
    EXPECT_EQ(clientErrorOf([&] { q.Fields(4).AsDateTime(); }).Message(), QStringLiteral("Invalid data conversion."));
}

TEST_P(QueryOnTarget, WritersRoundTripEveryType)
{
    ddl(QStringLiteral("create table T (I integer, S smallint, N numeric(9,2), D double precision,"
                       " F float, TS timestamp, C char(4), V varchar(8))"));
    TQvQuery& insert = query(QStringLiteral("insert into T values (:i, :s, :n, :d, :f, :ts, :c, :v)"));
    // Each writer sets the parameter's type to its own (text, long, double, timestamp), and the
    // server converts it to the column's type.
    TQvXSQLDA& p = insert.Params();
    p[0].SetAsString(QStringLiteral("42"));
    p[1].SetAsLong(-7);
    p[2].SetAsLong(5); // five, not 0.05: the writer's own scale is 0
    p[3].SetAsDouble(0.1);
    p[4].SetAsString(QStringLiteral("2.5"));
    p[5].SetAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 250)));
    p[6].SetAsString(QStringLiteral("ab"));
    p[7].SetAsLong(325);
    EXPECT_EQ(p[0].SQLType(), SQL_TEXT);
    EXPECT_EQ(p[1].SQLType(), SQL_LONG);
    EXPECT_EQ(p[3].SQLType(), SQL_DOUBLE);
    EXPECT_EQ(p[5].SQLType(), SQL_TIMESTAMP);
    insert.ExecQuery();

    TQvQuery& select = query(QStringLiteral("select * from T"));
    select.ExecQuery();
    EXPECT_EQ(select.FieldByName(QStringLiteral("I")).AsLong(), 42);
    EXPECT_EQ(select.FieldByName(QStringLiteral("S")).AsString(), QStringLiteral("-7"));
    EXPECT_EQ(select.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("5"));
    EXPECT_EQ(select.FieldByName(QStringLiteral("D")).AsString(), QStringLiteral("0.1"));
    EXPECT_DOUBLE_EQ(select.FieldByName(QStringLiteral("F")).AsDouble(), 2.5);
    const TQvXSQLVAR& ts = select.FieldByName(QStringLiteral("TS"));
    EXPECT_EQ(ts.AsDateTime().date(), QDate(2024, 2, 29));
    EXPECT_EQ(ts.AsDateTime().time(), QTime(13, 45, 30, 250));
    // The milliseconds survive the round trip and the text shows them as ".250".
    EXPECT_EQ(ts.AsString(), QStringLiteral("2024-02-29 13:45:30.250"));
    // CHAR(4) comes back padded with blanks to four characters.
    EXPECT_EQ(select.FieldByName(QStringLiteral("C")).AsString(), QStringLiteral("ab  "));
    EXPECT_EQ(select.FieldByName(QStringLiteral("V")).AsString(), QStringLiteral("325"));
    EXPECT_EQ(select.FieldByName(QStringLiteral("V")).AsDouble(), 325.0);
    EXPECT_EQ(select.FieldByName(QStringLiteral("C")).AsString().trimmed(), QStringLiteral("ab"));
    // Text and timestamps are not read as numbers, and an integer is not read as a blob id.
    EXPECT_EQ(clientErrorOf([&] { select.FieldByName(QStringLiteral("C")).AsLong(); }).SQLCode(), 32);
    EXPECT_EQ(clientErrorOf([&] { select.FieldByName(QStringLiteral("TS")).AsLong(); }).SQLCode(), 32);
    EXPECT_EQ(clientErrorOf([&] { select.FieldByName(QStringLiteral("TS")).AsDouble(); }).SQLCode(), 32);
    EXPECT_EQ(clientErrorOf([&] { select.FieldByName(QStringLiteral("I")).AsQuad(); }).SQLCode(), 32);
}

TEST_P(QueryOnTarget, TextOfNumbersAndDatesIgnoresTheLocale)
{
    const QLocale saved;
    // A German default locale would write a decimal comma and local dates, so the texts below
    // prove the readers ignore the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ddl(QStringLiteral("create table T (D double precision, TS timestamp, DT timestamp)"));
    TQvQuery& insert = query(QStringLiteral("insert into T values (:d, :ts, :dt)"));
    insert.Params()[0].SetAsDouble(1234.5);
    insert.Params()[1].SetAsDateTime(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)));
    insert.Params()[2].SetAsDateTime(QDateTime(QDate(2001, 1, 2), QTime(0, 0)));
    insert.ExecQuery();
    TQvQuery& select = query(QStringLiteral("select D, TS, DT from T"));
    select.ExecQuery();
    const QString number = select.Fields(0).AsString();
    const QString stamp = select.Fields(1).AsString();
    const QString date = select.Fields(2).AsString();
    EXPECT_EQ(number, QStringLiteral("1234.5"));
    EXPECT_EQ(stamp, QStringLiteral("1999-12-31 23:59:58"));
    // A timestamp at midnight reads as its date alone, and whole seconds read without a fraction.
    EXPECT_EQ(date, QStringLiteral("2001-01-02"));
    // The texts read back on the server as written.
    TQvQuery& back = query(QStringLiteral("select count(*) from T where D = %1 and TS = '%2' and DT = '%3'")
                               .arg(number, stamp, date));
    back.ExecQuery();
    EXPECT_EQ(back.Fields(0).AsLong(), 1);
    // And through text parameters.
    TQvQuery& typed = query(QStringLiteral("select count(*) from T where D = :d and TS = :ts"));
    typed.Params()[0].SetAsString(number);
    typed.Params()[1].SetAsString(stamp);
    typed.ExecQuery();
    EXPECT_EQ(typed.Fields(0).AsLong(), 1);
    // The time stamp is read back as a UTC date-time.
    EXPECT_EQ(select.Fields(1).AsDateTime(), QDateTime::fromString(QStringLiteral("1999-12-31T23:59:58Z"), Qt::ISODate));
    QLocale::setDefault(saved);
}

TEST_P(QueryOnTarget, TextToDateTimeAndNumbers)
{
    // Text columns convert when read: a full timestamp and a date alone both parse, blanks around
    // a number are allowed and an exponent is taken, while text that is no date is refused for
    // both dates and numbers.
    TQvQuery& q = query(QStringLiteral("select '2020-05-06 07:08:09', '2020-05-06', 'no date', ' 17 ', '2.5e3'"
                                       " from rdb$database"));
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsDateTime().time(), QTime(7, 8, 9));
    EXPECT_EQ(q.Fields(1).AsDateTime().date(), QDate(2020, 5, 6));
    EXPECT_EQ(clientErrorOf([&] { q.Fields(2).AsDateTime(); }).SQLCode(), 32);
    EXPECT_EQ(clientErrorOf([&] { q.Fields(2).AsLong(); }).SQLCode(), 32);
    EXPECT_EQ(q.Fields(3).AsLong(), 17);
    EXPECT_EQ(q.Fields(4).AsDouble(), 2500.0);
}

// Parameters are checked on the client against their described sizes: six characters are refused
// for varchar(5), and a 40,000-character text for the integer is refused with code 32, while
// 32,767 characters are sent and the server reads "12" followed by blanks as 12.
TEST_P(QueryOnTarget, StringLongerThanTheColumnIsRefused)
{
    ddl(QStringLiteral("create table T (V varchar(5), I integer)"));
    TQvQuery& insert = query(QStringLiteral("insert into T values (:v, :i)"));
    EXPECT_EQ(clientErrorOf([&] { insert.Params()[0].SetAsString(QStringLiteral("123456")); }).Message(),
              QStringLiteral("Invalid data conversion."));
    EXPECT_EQ(clientErrorOf([&] { insert.Params()[1].SetAsString(QString(40000, QLatin1Char('1'))); }).SQLCode(), 32);
    insert.Params()[0].SetAsString(QStringLiteral("12345"));
    insert.Params()[1].SetAsString(QString(32767, QLatin1Char(' ')) .replace(0, 2, QStringLiteral("12")));
    insert.ExecQuery();
    TQvQuery& select = query(QStringLiteral("select V, I from T"));
    select.ExecQuery();
    EXPECT_EQ(select.Fields(0).AsString(), QStringLiteral("12345"));
    EXPECT_EQ(select.Fields(1).AsLong(), 12);
}

// A literal's or an expression's text runs past 32,767 bytes: compared with
// a parameter, left NULL or set, and selected, it never overruns the client
// library, and the value selected comes whole, as a text blob.
TEST_P(QueryOnTarget, TextsLongerThanASignedLengthNeverOverrunTheClientLibrary)
{
    const QString literal = QString(40000, QLatin1Char('x'));
    TQvQuery& compare = query(QStringLiteral("select 1 from RDB$DATABASE where :V = '%1'").arg(literal));
    // The parameter has no value yet and no row is found; after setting the first 32,767
    // characters there is still none, since they do not match the literal.
    compare.ExecQuery();
    EXPECT_TRUE(compare.Eof());
    compare.Close();
    compare.Params()[0].SetAsString(literal.left(32767));
    compare.ExecQuery();
    EXPECT_TRUE(compare.Eof());
    compare.Close();

    TQvQuery& select = query(QStringLiteral("select '%1' || 'y' from RDB$DATABASE").arg(literal));
    select.ExecQuery();
    ASSERT_FALSE(select.Eof());
    // The 40,001-character concatenation is returned as a blob, read whole through a blob stream
    // sized by Size.
    ASSERT_EQ(select.Fields(0).SQLType(), SQL_BLOB);
    TQvBlobStream blob;
    blob.SetDatabase(database.get());
    blob.SetTransaction(transaction.get());
    blob.SetBlobID(select.Fields(0).AsQuad());
    QByteArray bytes(int(blob.Size()), '\0');
    blob.Read(bytes.data(), bytes.size());
    // All characters are ASCII, so Latin-1 bytes compare exactly.
    EXPECT_EQ(bytes, (literal + QLatin1Char('y')).toLatin1());
}

// The value of a 64-bit column as the server put it into the row.
qint64 rawInt64(const TQvXSQLVAR& var)
{
    EXPECT_EQ(var.SQLType(), SQL_INT64);
    qint64 value = 0;
    std::memcpy(&value, var.Data()->sqldata, sizeof value);
    return value;
}


TEST_P(QueryOnTarget, SelectStarOnTriggersFetchesEveryRow)
{
    ddl(QStringLiteral("create table T (ID integer)"));
    ddl(QStringLiteral("create trigger T_BU for T before update as begin new.ID = old.ID + 1; end"));
    // RDB$TRIGGER_TYPE is BIGINT: the row holds it and every reader that fits reads it.
    TQvQuery& all = query(QStringLiteral("select * from rdb$triggers order by rdb$trigger_name"));
    // The listing reads the same rows in the same order through explicit columns, with the BIGINT
    // cast to integer, to check each column of the star select.
    TQvQuery& listed = query(QStringLiteral("select rdb$trigger_name, rdb$relation_name, rdb$trigger_sequence,"
                                            " rdb$system_flag, rdb$trigger_inactive,"
                                            " cast(rdb$trigger_type as integer)"
                                            " from rdb$triggers order by rdb$trigger_name"));
    all.ExecQuery();
    listed.ExecQuery();
    const TQvXSQLVAR& type = all.FieldByName(QStringLiteral("RDB$TRIGGER_TYPE"));
    int rows = 0;
    bool sawOwn = false;
    // Both queries advance together; the listing must not run out first, and it must be at its end
    // after the loop, so both have the same number of rows.
    for (; !all.Eof(); all.Next(), listed.Next(), ++rows) {
        ASSERT_FALSE(listed.Eof());
        const QString name = all.FieldByName(QStringLiteral("RDB$TRIGGER_NAME")).AsString();
        EXPECT_EQ(name, listed.Fields(0).AsString());
        EXPECT_EQ(all.FieldByName(QStringLiteral("RDB$RELATION_NAME")).AsString(), listed.Fields(1).AsString());
        EXPECT_EQ(all.FieldByName(QStringLiteral("RDB$TRIGGER_SEQUENCE")).AsLong(), listed.Fields(2).AsLong());
        EXPECT_EQ(all.FieldByName(QStringLiteral("RDB$SYSTEM_FLAG")).AsLong(), listed.Fields(3).AsLong());
        EXPECT_EQ(all.FieldByName(QStringLiteral("RDB$TRIGGER_INACTIVE")).IsNull(), listed.Fields(4).IsNull());
        EXPECT_FALSE(type.IsNull());
        EXPECT_EQ(rawInt64(type), listed.Fields(5).AsLong()) << qPrintable(name);
        EXPECT_EQ(type.AsLong(), listed.Fields(5).AsLong());
        EXPECT_EQ(type.AsString(), listed.Fields(5).AsString());
        if (name.trimmed() == QLatin1String("T_BU")) {
            sawOwn = true;
            EXPECT_EQ(rawInt64(type), 3); // before update
            // The trigger's source is a blob, which reads as "(Blob)".
            EXPECT_EQ(all.FieldByName(QStringLiteral("RDB$TRIGGER_SOURCE")).AsString(), QStringLiteral("(Blob)"));
            EXPECT_EQ(all.FieldByName(QStringLiteral("RDB$RELATION_NAME")).AsString().trimmed(), QStringLiteral("T"));
        }
    }
    EXPECT_TRUE(listed.Eof());
    EXPECT_TRUE(sawOwn);
    // RecordCount counts every row fetched, which equals count(*) and is more than the one trigger
    // made here.
    EXPECT_EQ(all.RecordCount(), rows);
    TQvQuery& count = query(QStringLiteral("select count(*) from rdb$triggers"));
    count.ExecQuery();
    EXPECT_EQ(rows, count.Fields(0).AsLong());
    EXPECT_GT(rows, 1);

    all.Close();
    // Reopened, the BIGINT column still refuses date-time and blob-id reads.
    all.ExecQuery();
    EXPECT_EQ(clientErrorOf([&] { all.FieldByName(QStringLiteral("RDB$TRIGGER_TYPE")).AsDateTime(); }).SQLCode(), 32);
    EXPECT_EQ(clientErrorOf([&] { all.FieldByName(QStringLiteral("RDB$TRIGGER_TYPE")).AsQuad(); }).SQLCode(), 32);
}

TEST_P(QueryOnTarget, SelectStarOnGeneratorsFetchesEveryRow)
{
    // The sequence starts with 7 and steps by 3, which the loop checks on its own row.
    ddl(QStringLiteral("create sequence G_TEST start with 7 increment by 3"));
    TQvQuery& all = query(QStringLiteral("select * from rdb$generators order by rdb$generator_name"));
    TQvQuery& listed = query(QStringLiteral("select rdb$generator_name, rdb$generator_id, rdb$system_flag,"
                                            " rdb$generator_increment, cast(rdb$initial_value as integer)"
                                            " from rdb$generators order by rdb$generator_name"));
    all.ExecQuery();
    listed.ExecQuery();
    // RDB$INITIAL_VALUE is BIGINT; its raw bytes are compared with the listing's integer cast on
    // every row.
    const TQvXSQLVAR& initial = all.FieldByName(QStringLiteral("RDB$INITIAL_VALUE"));
    int rows = 0;
    bool sawOwn = false;
    for (; !all.Eof(); all.Next(), listed.Next(), ++rows) {
        ASSERT_FALSE(listed.Eof());
        const QString name = all.FieldByName(QStringLiteral("RDB$GENERATOR_NAME")).AsString();
        EXPECT_EQ(name, listed.Fields(0).AsString());
        EXPECT_EQ(all.FieldByName(QStringLiteral("RDB$GENERATOR_ID")).AsLong(), listed.Fields(1).AsLong());
        EXPECT_EQ(all.FieldByName(QStringLiteral("RDB$SYSTEM_FLAG")).AsLong(), listed.Fields(2).AsLong());
        EXPECT_EQ(all.FieldByName(QStringLiteral("RDB$GENERATOR_INCREMENT")).AsLong(), listed.Fields(3).AsLong());
        EXPECT_EQ(rawInt64(initial), listed.Fields(4).AsLong()) << qPrintable(name);
        if (name.trimmed() == QLatin1String("G_TEST")) {
            sawOwn = true;
            EXPECT_EQ(rawInt64(initial), 7);
            EXPECT_EQ(all.FieldByName(QStringLiteral("RDB$GENERATOR_INCREMENT")).AsLong(), 3);
            EXPECT_EQ(all.FieldByName(QStringLiteral("RDB$SYSTEM_FLAG")).AsLong(), 0);
            EXPECT_EQ(initial.AsString(), QStringLiteral("7"));
            EXPECT_EQ(initial.AsLong(), 7);
            EXPECT_EQ(initial.AsInt64(), 7);
        }
    }
    EXPECT_TRUE(listed.Eof());
    EXPECT_TRUE(sawOwn);
    TQvQuery& count = query(QStringLiteral("select count(*) from rdb$generators"));
    count.ExecQuery();
    EXPECT_EQ(rows, count.Fields(0).AsLong());
}

TEST_P(QueryOnTarget, BigintAndBooleanColumnsFetchAndKeepTheirNulls)
{
    // Dialect 1 declares no BIGINT, but a column may take the server's own domain.
    ddl(QStringLiteral("create table T (ID integer, B RDB$GENERATOR_VALUE, F boolean, S varchar(10))"));
    run(QStringLiteral("insert into T values (1, 12345678901, true, 'one')"));
    run(QStringLiteral("insert into T values (2, null, null, 'two')"));
    TQvQuery& q = query(QStringLiteral("select * from T order by ID"));
    q.ExecQuery();
    // The domain gives column B a 64-bit type even in dialect 1.
    ASSERT_EQ(q.Current().Count(), 4);
    const TQvXSQLVAR& b = q.FieldByName(QStringLiteral("B"));
    const TQvXSQLVAR& f = q.FieldByName(QStringLiteral("F"));
    EXPECT_EQ(f.SQLType(), SQL_BOOLEAN);
    EXPECT_EQ(q.Fields(0).AsLong(), 1);
    EXPECT_EQ(rawInt64(b), Q_INT64_C(12345678901));
    // The boolean's single data byte is 1 for true.
    EXPECT_EQ(*f.Data()->sqldata, 1);
    EXPECT_EQ(q.Fields(3).AsString(), QStringLiteral("one"));
    EXPECT_FALSE(b.IsNull());
    EXPECT_FALSE(f.IsNull());
    // Exact, and 32-bit reads refused beyond 32 bits.
    EXPECT_EQ(b.AsString(), QStringLiteral("12345678901"));
    EXPECT_EQ(b.AsInt64(), Q_INT64_C(12345678901));
    // 12345678901 is above the 32-bit maximum of 2,147,483,647, so AsLong refuses it while
    // AsInt64, AsString and AsDouble give it exactly.
    EXPECT_EQ(clientErrorOf([&] { b.AsLong(); }).Message(), QStringLiteral("Invalid data conversion."));
    EXPECT_EQ(b.AsDouble(), 12345678901.0);
    EXPECT_EQ(f.AsString(), QStringLiteral("True"));
    EXPECT_TRUE(f.AsBoolean());
    for (const auto& read : {std::function<void()>([&] { f.AsLong(); }), std::function<void()>([&] { f.AsDouble(); }),
                             std::function<void()>([&] { f.AsDateTime(); }), std::function<void()>([&] { b.AsBoolean(); })})
        EXPECT_EQ(clientErrorOf(read).SQLCode(), 32);
    // b and f still refer to the query's own columns, so after Next they show the second row,
    // where both are NULL.
    ASSERT_NE(q.Next(), nullptr);
    EXPECT_EQ(q.Fields(0).AsLong(), 2);
    EXPECT_TRUE(b.IsNull());
    EXPECT_TRUE(f.IsNull());
    EXPECT_EQ(b.AsString(), QString()); // a NULL reads as nothing whatever its type
    EXPECT_EQ(q.Fields(3).AsString(), QStringLiteral("two"));
    EXPECT_EQ(q.Next(), nullptr);

    TQvQuery& constants = query(QStringLiteral("select true, false, 5 from rdb$database"));
    constants.ExecQuery();
    EXPECT_EQ(constants.Fields(0).AsString(), QStringLiteral("True"));
    EXPECT_EQ(constants.Fields(1).AsString(), QStringLiteral("False"));
    EXPECT_FALSE(constants.Fields(1).AsBoolean());
    EXPECT_EQ(constants.Fields(2).AsLong(), 5);

    // Dialect 1 itself refuses some of them in expressions.
    for (const QString& sql : {QStringLiteral("select cast(1 as bigint) from rdb$database"),
                              QStringLiteral("select current_time from rdb$database"),
                              QStringLiteral("select current_date from rdb$database")}) {
        TQvQuery& refused = query(sql);
        try {
            refused.Prepare();
            ADD_FAILURE() << qPrintable(sql);
        } catch (const EQvInterBaseError& error) {
            EXPECT_EQ(error.SQLCode(), -104);
        }
    }
}

// For ":p is null" only the NULL flag matters: NULL counts 1, not NULL counts 0, and a written
// value counts 0. countOf closes the query after each read so it can execute again.
TEST_P(QueryOnTarget, ParametersOfUnlistedTypes)
{
    // "? is null": the server describes the parameter as its NULL type.
    TQvQuery& isNull = query(QStringLiteral("select count(*) from rdb$database where :p is null"));
    ASSERT_EQ(isNull.Params().Count(), 1);
    TQvXSQLVAR& p = isNull.Params()[0];
    EXPECT_EQ(p.SQLType(), SQL_NULL);
    auto countOf = [&isNull] {
        isNull.ExecQuery();
        const int result = isNull.Fields(0).AsLong();
        isNull.Close();
        return result;
    };
    p.SetIsNull(true);
    EXPECT_EQ(countOf(), 1);
    p.SetIsNull(false);
    EXPECT_EQ(countOf(), 0);
    p.SetAsLong(5);
    EXPECT_EQ(countOf(), 0);
    p.SetIsNull(true);
    EXPECT_EQ(countOf(), 1);

    // The writer's own type goes and the server converts exactly, beyond 32 bits too.
    ddl(QStringLiteral("create table T (ID integer, B RDB$GENERATOR_VALUE, F boolean)"));
    TQvQuery& insert = query(QStringLiteral("insert into T values (:id, :b, :f)"));
    TQvXSQLDA& params = insert.Params();
    // The server describes the parameters by column: 64-bit integer and boolean.
    EXPECT_EQ(params[1].SQLType(), SQL_INT64);
    EXPECT_EQ(params[2].SQLType(), SQL_BOOLEAN);
    // A blob id is refused for the 64-bit parameter on the client, with code 32.
    EXPECT_EQ(clientErrorOf([&] { params[1].SetAsQuad(ISC_QUAD{0, 1}); }).SQLCode(), 32);
    params[0].SetAsLong(1);
    // Text goes as text and the server converts it: "12345678901" beyond 32 bits, and "true" to a
    // boolean.
    params[1].SetAsString(QStringLiteral("12345678901"));
    params[2].SetAsString(QStringLiteral("true"));
    insert.ExecQuery();
    params[0].SetAsLong(2);
    params[1].SetAsLong(-7);
    params[2].SetIsNull(true);
    insert.ExecQuery();
    params[0].SetAsLong(3);
    params[1].SetIsNull(true);
    params[2].SetAsString(QStringLiteral("false"));
    insert.ExecQuery();
    // A value the server cannot convert is its error, and nothing is written.
    params[0].SetAsLong(4);
    params[1].SetAsLong(1);
    params[2].SetAsLong(1);
    // A long for a boolean reaches the server, which refuses it with -303; row 4 is never written,
    // as the select below shows only rows 1 to 3.
    try {
        insert.ExecQuery();
        ADD_FAILURE() << "a number was taken for a boolean";
    } catch (const EQvInterBaseError& error) {
        EXPECT_EQ(error.SQLCode(), -303);
    }
    TQvQuery& select = query(QStringLiteral("select ID, cast(B as varchar(20)), cast(F as varchar(5)) from T"
                                            " order by ID"));
    select.ExecQuery();
    QStringList rows;
    for (; !select.Eof(); select.Next())
        rows << QStringLiteral("%1|%2|%3").arg(select.Fields(0).AsString(),
                                             select.Fields(1).IsNull() ? QStringLiteral("null") : select.Fields(1).AsString(),
                                             select.Fields(2).IsNull() ? QStringLiteral("null") : select.Fields(2).AsString());
    // A boolean cast to varchar reads upper-case, TRUE and FALSE.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1|12345678901|TRUE"), QStringLiteral("2|-7|null"),
                                 QStringLiteral("3|null|FALSE")}));
}

// On an SJIS_0208 connection the server ends q'\...\' at the second byte of
// U+2015 (81 5C): the mark after it is a parameter.
TEST_P(QueryOnTarget, ParameterMarksAfterAnAlternativeQuoteEndedInsideACharacter)
{
    // A separate dialect-3 database opened with an SJIS_0208 connection, with its own transaction.
    const std::unique_ptr<TQvDatabase> sjis =
        qvaccess::createDialect3Database(GetParam(), dir, QStringLiteral("sjis.fdb"), QStringLiteral("SJIS_0208"));
    TQvTransaction work;
    sjis->SetDefaultTransaction(&work);
    work.StartTransaction();
    TQvQuery q;
    q.SetDatabase(sjis.get());
    q.SetSQLText(QStringLiteral("select octet_length(_OCTETS q'\\\u2015'), cast(:p as integer), '\\' from rdb$database"));
    q.Prepare();
    ASSERT_EQ(q.Params().Names(), QStringList{QStringLiteral("P")});
    q.Params().ByName(QStringLiteral("P"))->SetAsLong(7);
    q.ExecQuery();
    // The literal ends at the character's second byte, so its text is the first byte alone: one
    // octet.
    EXPECT_EQ(q.Fields(0).AsLong(), 1);
    EXPECT_EQ(q.Fields(1).AsLong(), 7);
    EXPECT_EQ(q.Fields(2).AsString(), QStringLiteral("\\"));
    q.Close();
    work.Commit();
}

TEST_P(QueryOnTarget, DateTimeAndExactNumbersOfADialect3Database)
{
    using qvaccess::executeImmediate;
    // The table is created and filled through executeImmediate with dialect 3, which allows
    // BIGINT, DATE and TIME columns.
    const std::unique_ptr<TQvDatabase> other = qvaccess::createDialect3Database(GetParam(), dir);
    {
        TQvTransaction work;
        other->SetDefaultTransaction(&work);
        work.StartTransaction();
        executeImmediate(*other, work,
                         QStringLiteral("create table T3 (ID integer, B bigint, D date, T time, F boolean,"
                                        " TS timestamp, N numeric(18,2), I integer)"),
                         3);
        work.Commit();
        work.StartTransaction();
        executeImmediate(*other, work,
                         QStringLiteral("insert into T3 values (1, 12345678901, '2024-02-29', '13:45:30.5', true,"
                                        " '2024-01-02 03:04:05', 12.34, 7)"),
                         3);
        executeImmediate(*other, work,
                         QStringLiteral("insert into T3 values (2, null, null, null, null, null, null, null)"), 3);
        work.Commit();
        work.StartTransaction();

        TQvQuery q;
        q.SetDatabase(other.get());
        q.SetSQLText(QStringLiteral("select * from T3 order by ID"));
        q.ExecQuery();
        const TQvXSQLDA& row = q.Current();
        ASSERT_EQ(row.Count(), 8);
        EXPECT_EQ(row[2].SQLType(), SQL_TYPE_DATE);
        EXPECT_EQ(row[3].SQLType(), SQL_TYPE_TIME);
        // numeric(18,2) comes back as a 64-bit integer with scale -2, holding 1234 for 12.34.
        EXPECT_EQ(row[6].SQLType(), SQL_INT64);
        EXPECT_EQ(row[6].SQLScale(), -2);
        EXPECT_EQ(row[0].AsLong(), 1);
        EXPECT_EQ(rawInt64(row[1]), Q_INT64_C(12345678901));
        EXPECT_EQ(rawInt64(row[6]), 1234);
        EXPECT_EQ(row[5].AsString(), QStringLiteral("2024-01-02 03:04:05"));
        EXPECT_EQ(row[7].AsLong(), 7);
        EXPECT_EQ(row[1].AsString(), QStringLiteral("12345678901"));
        EXPECT_EQ(row[2].AsString(), QStringLiteral("2024-02-29"));
        // A date alone reads as UTC midnight of that day.
        EXPECT_EQ(row[2].AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0), QTimeZone::utc()));
        // The time's half second is written back with three digits, ".500".
        EXPECT_EQ(row[3].AsString(), QStringLiteral("13:45:30.500"));
        EXPECT_EQ(row[3].AsDateTime().time(), QTime(13, 45, 30, 500));
        EXPECT_EQ(row[4].AsString(), QStringLiteral("True"));
        EXPECT_EQ(row[6].AsString(), QStringLiteral("12.34"));
        EXPECT_DOUBLE_EQ(row[6].AsDouble(), 12.34);
        EXPECT_EQ(row[6].AsLong(), 12);
        // Date, time and boolean columns refuse AsLong.
        for (int i : {2, 3, 4})
            EXPECT_EQ(clientErrorOf([&] { row[i].AsLong(); }).SQLCode(), 32) << i;
        ASSERT_NE(q.Next(), nullptr);
        EXPECT_EQ(row[0].AsLong(), 2);
        for (int i = 1; i < 8; ++i)
            EXPECT_TRUE(row[i].IsNull()) << i;
        EXPECT_EQ(q.Next(), nullptr);
        q.Close();

        // Parameters of those types take text and time stamps the server converts.
        TQvQuery find;
        find.SetDatabase(other.get());
        find.SetSQLText(QStringLiteral("select ID from T3 where D = :d and T = :t and N = :n and B = :b"));
        TQvXSQLDA& params = find.Params();
        EXPECT_EQ(params[0].SQLType(), SQL_TYPE_DATE);
        EXPECT_EQ(params[1].SQLType(), SQL_TYPE_TIME);
        // The date parameter takes a date-time, the time one a text, the numeric one a double and
        // the BIGINT one a text, each converted by the server.
        params[0].SetAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
        params[1].SetAsString(QStringLiteral("13:45:30.5"));
        params[2].SetAsDouble(12.34);
        params[3].SetAsString(QStringLiteral("12345678901"));
        find.ExecQuery();
        ASSERT_FALSE(find.Eof());
        EXPECT_EQ(find.Fields(0).AsLong(), 1);
        find.Close();
        // A BIGINT one above the stored value finds no row, so the text is compared exactly.
        params[3].SetAsString(QStringLiteral("12345678902"));
        find.ExecQuery();
        EXPECT_TRUE(find.Eof());
        find.Close();
        work.Commit();
    }
    other->DropDatabase();
}

TEST_P(QueryOnTarget, TextIsPreparedInTheDialectAsked)
{
    const std::unique_ptr<TQvDatabase> other = qvaccess::createDialect3Database(GetParam(), dir);
    EXPECT_EQ(other->SQLDialect(), 3);
    {
        TQvTransaction work;
        other->SetDefaultTransaction(&work);
        work.StartTransaction();
        TQvQuery q;
        q.SetDatabase(other.get());
        // By default a statement follows its database; asked for, dialect 1.
        EXPECT_EQ(q.SQLDialect(), 0);
        EXPECT_EQ(q.EffectiveSQLDialect(), 3);
        q.SetSQLDialect(1);
        // Dialect 1 divides into a double (1.5 rounds to 2) and reads "..." as a string.
        q.SetSQLText(QStringLiteral("select cast(3/2 as integer), \"x\" from rdb$database"));
        q.ExecQuery();
        EXPECT_EQ(q.Fields(0).AsLong(), 2);
        EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("x"));
        q.Close();
        // Dialect 3 divides integers exactly and reads "..." as a name; the
        // statement prepared before is prepared again.
        q.SetSQLDialect(3);
        // Changing the dialect drops the prepared statement; in dialect 3 the old text's "x" is
        // read as a name and the prepare fails.
        EXPECT_FALSE(q.Prepared());
        EXPECT_THROW(q.ExecQuery(), EQvInterBaseError);
        q.SetSQLText(QStringLiteral("select cast(3/2 as integer), 'x' from rdb$database"
                                    " where \"RDB$RELATION_ID\" is not null"));
        q.ExecQuery();
        EXPECT_EQ(q.Fields(0).AsLong(), 1);
        EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("x"));
        q.Close();
        work.Commit();
    }
    other->DropDatabase();
}

TEST_P(QueryOnTarget, RefusedAndEmptyStatements)
{
    // "set transaction" is refused on the client and leaves no handle.
    TQvQuery& set = query(QStringLiteral("set transaction"));
    EXPECT_EQ(clientErrorOf([&] { set.Prepare(); }).Message(), QStringLiteral("Not permitted."));
    EXPECT_EQ(set.Handle(), 0u);
    EXPECT_FALSE(set.Prepared());
    TQvQuery& empty = query(QString());
    // Empty text is refused at ExecQuery, and text of blanks alone at Prepare with code 36.
    EXPECT_EQ(clientErrorOf([&] { empty.ExecQuery(); }).Message(), QStringLiteral("Empty query."));
    TQvQuery& blank = query(QStringLiteral("  \n"));
    EXPECT_EQ(clientErrorOf([&] { blank.Prepare(); }).SQLCode(), 36);
    TQvQuery& unbound = query(QStringLiteral("select 1 from rdb$database"));
    unbound.SetTransaction(nullptr);
    unbound.SetDatabase(nullptr);
    // With neither database nor transaction, Prepare is refused with code 20.
    EXPECT_EQ(clientErrorOf([&] { unbound.Prepare(); }).SQLCode(), 20);
    transaction->Commit();
    TQvQuery& inactive = query(QStringLiteral("select 1 from rdb$database"));
    EXPECT_EQ(clientErrorOf([&] { inactive.Prepare(); }).Message(), QStringLiteral("Transaction is not active."));
    // The default transaction is started again, as SetUp left it.
    transaction->StartTransaction();
}

TEST_P(QueryOnTarget, ExecuteProcedureFillsCurrent)
{
    ddl(QStringLiteral("create procedure TWICE (A integer) returns (B integer) as begin B = A * 2; end"));
    TQvQuery& q = query(QStringLiteral("execute procedure TWICE :a"));
    q.Params()[0].SetAsLong(21);
    // An executed procedure returns no cursor, yet its outputs fill the current row: 21 twice is
    // 42.
    q.ExecQuery();
    EXPECT_EQ(q.SQLType(), isc_info_sql_stmt_exec_procedure);
    EXPECT_FALSE(q.Open());
    EXPECT_EQ(q.FieldByName(QStringLiteral("B")).AsLong(), 42);
}

TEST_P(QueryOnTarget, CursorNameServesPositionedUpdate)
{
    ddl(QStringLiteral("create table T (ID integer, A integer)"));
    run(QStringLiteral("insert into T values (1, 0)"));
    run(QStringLiteral("insert into T values (2, 0)"));
    TQvQuery& cursor = query(QStringLiteral("select ID, A from T where ID = 2 for update"));
    cursor.setObjectName(QStringLiteral("Positioned"));
    // The generated cursor name begins with the object name.
    EXPECT_TRUE(cursor.CursorName().startsWith(QLatin1String("Positioned")));
    cursor.ExecQuery();
    ASSERT_FALSE(cursor.Eof());
    EXPECT_EQ(cursor.SQLType(), isc_info_sql_stmt_select_for_upd);
    // The update runs in the same transaction and names the open cursor, so it changes the row the
    // cursor stands on; after Close the sum for ID 2 is 9.
    run(QStringLiteral("update T set A = 9 where current of ") + cursor.CursorName());
    cursor.Close();
    TQvXSQLVAR& changed = value(QStringLiteral("select sum(A) from T where ID = 2"));
    EXPECT_EQ(changed.AsLong(), 9);
}

TEST_P(QueryOnTarget, DBKeyAndQuadValues)
{
    ddl(QStringLiteral("create table T (ID integer, B blob sub_type 1)"));
    run(QStringLiteral("insert into T values (1, 'blob text')"));
    TQvQuery& select = query(QStringLiteral("select rdb$db_key, B, ID from T"));
    select.ExecQuery();
    TQvXSQLVAR& key = select.Fields(0);
    EXPECT_EQ(key.Name(), QStringLiteral("DB_KEY"));
    const QString raw = key.AsString();
    // The 8-byte key reads as 8 characters, which as a text parameter find the row again.
    EXPECT_EQ(raw.size(), 8);
    EXPECT_EQ(select.Fields(1).AsString(), QStringLiteral("(Blob)"));
    const ISC_QUAD blob = select.Fields(1).AsQuad();
    EXPECT_TRUE(blob.gds_quad_high != 0 || blob.gds_quad_low != 0);

    // The key, as text, finds its row again.
    TQvQuery& byKey = query(QStringLiteral("select ID from T where rdb$db_key = :k"));
    byKey.Params()[0].SetAsString(raw);
    byKey.ExecQuery();
    ASSERT_FALSE(byKey.Eof());
    EXPECT_EQ(byKey.Fields(0).AsLong(), 1);

    // A blob id given to another row shares the text.
    TQvQuery& insert = query(QStringLiteral("insert into T values (2, :b)"));
    insert.Params()[0].SetAsQuad(blob);
    insert.ExecQuery();
    // An integer column does not give a blob id, and a blob id cannot be written to an integer
    // parameter.
    EXPECT_EQ(clientErrorOf([&] { select.Fields(2).AsQuad(); }).SQLCode(), 32);
    TQvQuery& wrong = query(QStringLiteral("insert into T (ID) values (:id)"));
    EXPECT_EQ(clientErrorOf([&] { wrong.Params()[0].SetAsQuad(blob); }).SQLCode(), 32);
    TQvXSQLVAR& same = value(QStringLiteral("select count(*) from T where cast(B as varchar(20)) = 'blob text'"));
    // The second row shares the first's blob, so both match the blob's text.
    EXPECT_EQ(same.AsLong(), 2);

    // A short key fills the start of the buffer and zeroes the rest.
    key.SetAsString(QStringLiteral("ab"));
    EXPECT_EQ(key.SQLType(), SQL_TEXT);
    // Writing text to the key's variable changes its type to text but keeps its 8-byte length:
    // "ab" is padded with zero bytes and "0123456789" cut to its first 8 characters.
    EXPECT_EQ(key.Data()->sqllen, 8);
    EXPECT_EQ(QByteArray(key.Data()->sqldata, 8), QByteArray("ab\0\0\0\0\0\0", 8));
    key.SetAsString(QStringLiteral("0123456789"));
    EXPECT_EQ(QByteArray(key.Data()->sqldata, 8), QByteArray("01234567"));
}

TEST_P(QueryOnTarget, CharacterSetNoneKeepsBytes)
{
    ddl(QStringLiteral("create table T (V varchar(10))"));
    TQvQuery& insert = query(QStringLiteral("insert into T values (:v)"));
    insert.Params()[0].SetAsString(QStringLiteral("caf\u00e9"));
    insert.ExecQuery();
    TQvQuery& select = query(QStringLiteral("select V, octet_length(V) from T"));
    select.ExecQuery();
    // The connection has no character set here, and é is stored as one byte: 4 octets for 4
    // characters.
    EXPECT_EQ(select.Fields(0).AsString(), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(select.Fields(1).AsLong(), 4);
}

TEST_P(QueryOnTarget, CharacterSetUtf8)
{
    ddl(QStringLiteral("create table T (V varchar(4) character set UTF8, W varchar(4) character set WIN1252)"));
    // The connection is reopened with UTF8, and the text codec follows it.
    reconnect(QStringLiteral("UTF8"));
    EXPECT_EQ(database->TextCodec().characterSet(), QStringLiteral("UTF8"));
    // Four characters: in UTF-8 2 + 3 + 2 + 1 = 8 bytes, in WIN1252 one byte each, 4, as the
    // lengths below check.
    const QString text = QStringLiteral("\u00fc\u20ac\u00df!");
    TQvQuery& insert = query(QStringLiteral("insert into T values (:v, :w)"));
    insert.Params()[0].SetAsString(text);
    insert.Params()[1].SetAsString(text);
    insert.ExecQuery();
    // Five characters do not fit four: within the column's bytes the server refuses them.
    insert.Params()[0].SetAsString(text + QStringLiteral("x"));
    EXPECT_THROW(insert.ExecQuery(), EQvInterBaseError);
    // More bytes than the column can ever hold never reach the server.
    EXPECT_EQ(clientErrorOf([&] { insert.Params()[0].SetAsString(QString(5, QChar(0x20ac)) + text); }).SQLCode(), 32);
    TQvQuery& select = query(QStringLiteral("select V, W, octet_length(V), octet_length(W) from T"));
    select.ExecQuery();
    EXPECT_EQ(select.Fields(0).AsString(), text);
    EXPECT_EQ(select.Fields(1).AsString(), text);
    EXPECT_EQ(select.Fields(2).AsLong(), 8);
    EXPECT_EQ(select.Fields(3).AsLong(), 4);
    // A literal in the UTF-8 statement text matches the stored value.
    TQvQuery& literal = query(QStringLiteral("select count(*) from T where V = '%1'").arg(text));
    literal.ExecQuery();
    EXPECT_EQ(literal.Fields(0).AsLong(), 1);
}

TEST_P(QueryOnTarget, CharacterSetByName)
{
    ddl(QStringLiteral("create table T (V varchar(6) character set WIN1251)"));
    reconnect(QStringLiteral("WIN1251"));
    // Six Cyrillic letters, one byte each in WIN1251, hence 6 octets.
    const QString text = QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442");
    TQvQuery& insert = query(QStringLiteral("insert into T values (:v)"));
    // Refused naming the character the set cannot carry; no substitute is sent.
    EXPECT_TRUE(clientErrorOf([&] { insert.Params()[0].SetAsString(QStringLiteral("ab\u65e5")); })
                    .Message()
                    .contains(QStringLiteral("\"\u65e5\" (U+65E5)")));
    insert.Params()[0].SetAsString(text);
    insert.ExecQuery();
    TQvQuery& select = query(QStringLiteral("select V, octet_length(V) from T"));
    select.ExecQuery();
    EXPECT_EQ(select.Fields(0).AsString(), text);
    EXPECT_EQ(select.Fields(1).AsLong(), 6);
}

TEST_P(QueryOnTarget, ALiteralHoldingANulReachesTheServerWhole)
{
    // The client library would read a statement only up to its first NUL:
    // the literal would stay open and the statement fail.
    ddl(QStringLiteral("create table T (V varchar(10))"));
    const QString value = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // The NUL stays inside the literal both through a prepared statement and through
    // ExecImmediate.
    run(QStringLiteral("insert into T values ('%1')").arg(value));
    TQvQuery& immediate = query(QStringLiteral("insert into T values ('%1' || 'c')").arg(value));
    immediate.ExecImmediate();
    // Ordering by octet length puts the 3-byte value first and the one with "c" appended after it.
    TQvQuery& select = query(QStringLiteral("select V, octet_length(V) from T order by 2"));
    select.ExecQuery();
    EXPECT_EQ(select.Fields(0).AsString(), value);
    EXPECT_EQ(select.Fields(1).AsLong(), 3);
    select.Next();
    EXPECT_EQ(select.Fields(0).AsString(), value + QStringLiteral("c"));
}

TEST_P(QueryOnTarget, CloseAfterTheServerClosedTheCursor)
{
    TQvQuery& q = query(QStringLiteral("select * from rdb$relations"));
    q.ExecQuery();
    ASSERT_TRUE(q.Open());
    // The transaction ends behind the query's back; its cursor goes with it.
    isc_tr_handle handle = *transaction->Handle();
    ASSERT_EQ(isc_commit_transaction(StatusVector(), &handle), 0);
    // Closing a cursor the server has already closed must not raise, and leaves the query not
    // open.
    EXPECT_NO_THROW(q.Close());
    EXPECT_FALSE(q.Open());
    *transaction->Handle() = 0;
    transaction->StartTransaction();
}

TEST_P(QueryOnTarget, DisconnectFreesStatements)
{
    TQvQuery& q = query(QStringLiteral("select * from rdb$database"));
    q.ExecQuery();
    EXPECT_TRUE(q.Open());
    // Closing the database closes the cursor and frees the statement: not open, not prepared,
    // handle 0.
    database->Close();
    EXPECT_FALSE(q.Open());
    EXPECT_FALSE(q.Prepared());
    EXPECT_EQ(q.Handle(), 0u);
    database->SetDBParams(connectParams(GetParam()));
    database->Open();
    transaction->StartTransaction();
    // After reconnecting and starting the transaction, ExecQuery prepares the same text again on
    // its own.
    q.ExecQuery();
    EXPECT_FALSE(q.Eof());
}

// One instance of every fixture test per target, each named by targetName.
INSTANTIATE_TEST_SUITE_P(Targets, QueryOnTarget, ::testing::ValuesIn(qvtest::allTargets()), qvtest::targetName);

} // namespace
