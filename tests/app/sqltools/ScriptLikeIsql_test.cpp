// Scripts that isql-fb runs, run by the executor from the same file as the
// script runner reads it: each must build what isql-fb builds, its
// definitions as isql-fb -x prints them and every row byte for byte.

#include "ExtractTest_support.h"

#include "access/QvSqlText.h"
#include "access/QvTextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct Script
{
    const char* name;
    // What follows the CREATE DATABASE.
    const char* body;
    // The database's and the script's, which a SET NAMES names unless it is UTF8.
    const char* characterSet = "UTF8";
    qsizetype rows = 5;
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

const Script scripts[] = {
    {"QLiterals", qLiterals},
    {"LoneCarriageReturns", loneCarriageReturns},
    {"SjisQLiterals", sjisQLiterals, "SJIS_0208", 7},
    {"GbkQLiterals", gbkQLiterals, "GBK", 4},
};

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
        QV_SKIP_UNLESS_REACHABLE(GetParam().target);
        if (!qvtest::IsqlAvailable())
            GTEST_SKIP() << "isql-fb is not installed";
    }

    qvtest::TempDir dir;
};

TEST_P(ScriptLikeIsql, BuildsWhatIsqlBuilds)
{
    const qvtest::Target& target = GetParam().target;
    const QString byIsql = target.databasePath(dir, QStringLiteral("by isql.fdb"));
    const QString byExecutor = target.databasePath(dir, QStringLiteral("by executor.fdb"));
    const QString characterSet = QLatin1String(GetParam().script->characterSet);
    const QString names = characterSet == QLatin1String("UTF8") ? QString() : "SET NAMES " + characterSet + ";\n";
    const QString create = names + QStringLiteral("SET SQL DIALECT 3;\nCREATE DATABASE %1 USER %2 PASSWORD %3 "
                                                  "DEFAULT CHARACTER SET %4;\n");
    const QString body = QString::fromUtf8(GetParam().script->body);
    // The same bytes for both, but for the database's name.
    const auto scriptFile = [&](const QString& path) {
        const QString fileName = dir.filePath(QFileInfo(path).baseName() + QStringLiteral(".sql"));
        QFile file(fileName);
        const QByteArray bytes = QvTextCodec(characterSet).encode(
            create.arg(QvSql::SingleQuoted(path), QvSql::SingleQuoted(target.user),
                       QvSql::SingleQuoted(target.password), characterSet)
            + body);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return fileName;
    };

    const QString isqlFailures = qvtest::RunIsql(target, scriptFile(byIsql), characterSet);
    ASSERT_TRUE(isqlFailures.isEmpty()) << "isql-fb -i:\n" << isqlFailures.toStdString();
    const QStringList executorFailures = qvtest::RunScriptFile(scriptFile(byExecutor), target);
    EXPECT_TRUE(executorFailures.isEmpty()) << "executor:\n" << executorFailures.join(QLatin1Char('\n')).toStdString();

    qvtest::ExpectSameExtract(qvtest::IsqlExtract(target, byIsql), qvtest::IsqlExtract(target, byExecutor),
                              "isql-fb -x");
    const auto rows = qvtest::AllRows(target, byIsql);
    ASSERT_TRUE(rows.contains(QStringLiteral("T")));
    EXPECT_GE(rows.value(QStringLiteral("T")).size(), GetParam().script->rows);
    qvtest::ExpectSameRows(rows, qvtest::AllRows(target, byExecutor), "the executor's rows");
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
