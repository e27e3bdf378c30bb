// NONE and OCTETS text keeps its bytes in the copy whatever set the
// connection has: strings, CHAR, text blobs (long ones staged in pieces) and
// a value that begins with a byte order mark. The original is made by
// isql-fb, extracted with its data over a UTF8, a NONE, a WIN1252 and an ASCII
// connection, and replayed by isql-fb and by the executor. A name the
// connection's set cannot carry loses only the characters it cannot.

#include "ExtractTest_support.h"

#include "access/QvSqlText.h"
#include "access/QvTextCodec.h"
#include "app/sqltools/ExtractRun.h"

#include <QFile>
#include <gtest/gtest.h>

#include <ostream>

namespace {

struct Case
{
    qvtest::Target target;
    const char* characterSet;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.target.name.toStdString() << ' ' << c.characterSet;
}

// A UTF8 database whose NONE and OCTETS columns hold bytes that are no
// UTF-8 text; a WIN1252 or ASCII connection cannot read a byte order mark
// of a UTF8 column, so that one is left out for them.
QString Schema(const QString& path, const qvtest::Target& target, bool utf8Bom)
{
    QString script =
        QStringLiteral("SET SQL DIALECT 3;\n"
                       "CREATE DATABASE %1 USER %2 PASSWORD %3 DEFAULT CHARACTER SET UTF8;\n")
            .arg(QvSql::SingleQuoted(path), QvSql::SingleQuoted(target.user), QvSql::SingleQuoted(target.password))
        + QStringLiteral(
            "CREATE TABLE T_BYTES (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10) CHARACTER SET NONE,"
            " C CHAR(4) CHARACTER SET NONE, O VARCHAR(10) CHARACTER SET OCTETS,"
            " L VARCHAR(20000) CHARACTER SET NONE, NB BLOB SUB_TYPE TEXT CHARACTER SET NONE,"
            " OB BLOB SUB_TYPE TEXT CHARACTER SET OCTETS, U VARCHAR(10) CHARACTER SET UTF8);\n"
            "INSERT INTO T_BYTES (ID, S, C, O, NB, OB) VALUES (1, x'E9', x'C0FF', x'C0FF', x'E9E8', x'C0FFE9');\n"
            "INSERT INTO T_BYTES (ID, S, C, NB) VALUES (2, x'EFBBBF42', 'ab', x'EFBBBF42');\n"
            "INSERT INTO T_BYTES (ID, S, C) VALUES (3, 'plain', x'0A41');\n"
            "SET TERM ^;\n"
            "EXECUTE BLOCK AS\n"
            "  DECLARE I INTEGER = 0;\n"
            "  DECLARE B BLOB SUB_TYPE TEXT CHARACTER SET NONE = '';\n"
            "  DECLARE P VARCHAR(100) CHARACTER SET NONE;\n"
            "BEGIN\n"
            "  P = CAST(x'E9' AS VARCHAR(1) CHARACTER SET NONE)"
            " || CAST(RPAD('', 99, 'a') AS VARCHAR(99) CHARACTER SET NONE);\n"
            "  WHILE (I < 400) DO BEGIN B = B || P; I = I + 1; END\n"
            "  INSERT INTO T_BYTES (ID, NB, L) VALUES (4, :B, SUBSTRING(:B FROM 1 FOR 20000));\n"
            "END^\n"
            "SET TERM ;^\n");
    if (utf8Bom)
        script += QStringLiteral("INSERT INTO T_BYTES (ID, U) VALUES (5, _UTF8 x'EFBBBF42');\n");
    return script + QStringLiteral("COMMIT;\n");
}

class ExtractKeepsBytes : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        QV_SKIP_UNLESS_ISQL(GetParam().target);
    }

    qvtest::TempDir dir;
};

TEST_P(ExtractKeepsBytes, NoneAndOctetsTextComeBackByteForByte)
{
    const qvtest::Target& target = GetParam().target;
    const QString characterSet = QLatin1String(GetParam().characterSet);
    const QString original = target.databasePath(dir, QStringLiteral("original.fdb"));
    const QString schemaPath = dir.filePath(QStringLiteral("schema.sql"));
    {
        QFile file(schemaPath);
        const QByteArray bytes = Schema(original, target, characterSet == QLatin1String("UTF8") || characterSet == QLatin1String("NONE")).toUtf8();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const QString made = qvtest::RunIsql(target, schemaPath, QStringLiteral("UTF8"));
    ASSERT_TRUE(made.isEmpty()) << "making the original:\n" << made.toStdString();
    EXPECT_EQ(qvtest::column(target, original, QStringLiteral("select octet_length(NB) from T_BYTES where ID = 4")),
              QStringList{QStringLiteral("40000")});

    const QString byIsql = target.databasePath(dir, QStringLiteral("by isql.fdb"));
    const QString byExecutor = target.databasePath(dir, QStringLiteral("by executor.fdb"));
    const QString scriptPath = dir.filePath(QStringLiteral("extracted.sql"));
    TExtractResult extracted;
    ASSERT_TRUE(qvtest::ExtractSource(target, original, characterSet)
                    .ExtractEverythingToFile(byIsql, scriptPath, extracted));
    EXPECT_TRUE(extracted.reports.isEmpty()) << extracted.reports.join(QLatin1Char('\n')).toStdString();

    qvtest::ReplayByIsqlAndExecutor(target, scriptPath, characterSet, 3, byIsql, byExecutor);
    qvtest::ExpectSameCopies(target, original, byIsql, byExecutor);
    if (HasFailure()) {
        QFile script(scriptPath);
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        const QByteArray bytes = script.readAll();
        ADD_FAILURE() << "--- the extracted script:\n"
                      << QvTextCodec(characterSet).decode(bytes.constData(), bytes.size()).left(20000).toStdString();
    }
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const qvtest::Target& target : qvtest::allTargets())
        for (const char* set : {"UTF8", "NONE", "WIN1252", "ASCII"})
            all.push_back({target, set});
    return all;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return qvtest::targetName(::testing::TestParamInfo<qvtest::Target>(info.param.target, info.index)) + "_"
        + info.param.characterSet;
}

INSTANTIATE_TEST_SUITE_P(Connections, ExtractKeepsBytes, ::testing::ValuesIn(cases()), caseName);

class ExtractHeaderName : public ::testing::TestWithParam<qvtest::Target>
{
protected:
    void SetUp() override { QV_SKIP_UNLESS_REACHABLE(GetParam()); }

    qvtest::TempDir dir;
};

// The registration's name is only a comment of the script: over a WIN1251
// connection a character that set cannot carry is left out of it, the others
// are kept, and the script is written.
TEST_P(ExtractHeaderName, LosesOnlyTheCharactersTheScriptsSetCannotCarry)
{
    const QString path = qvtest::createDatabase(GetParam(), dir, QStringLiteral("named.fdb"),
                                                {QStringLiteral("create table T (ID integer)")});
    qvtest::ExtractSource source(GetParam(), path, QStringLiteral("WIN1251"));
    const TExtractHeader header{QStringLiteral("\u0421\u043a\u043b\u0430\u0434/\u65e5"), path, GetParam().user,
                                GetParam().password, QStringLiteral("WIN1251")};
    const QString scriptPath = dir.filePath(QStringLiteral("named.sql"));
    TExtractResult result;
    ASSERT_TRUE(ExtractScriptToFile(source.Database(), source.Transaction(), header, source.AllObjects(),
                                    efMetadataOnly, scriptPath, result));
    QFile file(scriptPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(QvTextCodec(QStringLiteral("WIN1251"))
                    .decode(bytes.constData(), bytes.size())
                    .contains(QStringLiteral("/* Create database : \u0421\u043a\u043b\u0430\u0434/?       */")))
        << bytes.left(300).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Targets, ExtractHeaderName, ::testing::ValuesIn(qvtest::allTargets()), qvtest::targetName);

} // namespace
