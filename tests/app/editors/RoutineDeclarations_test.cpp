// A routine's local declarations read back from its source as written, with
// the parts the debugger takes from them, and the texts a declaration cell
// accepts.

#include "app/editors/RoutineDeclarations.h"

#include "WindowTest_support.h"
#include "support/DatabaseSupport.h"
#include "access/QvDatabase.h"
#include "access/QvQuery.h"
#include "access/QvTransactionScope.h"
#include "app/editors/ProcSource.h"
#include "app/shell/CatalogQuery.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The section before the main block holds variables, a domain type, type-of forms, a cursor, a
// forward function, a sub-procedure with its own locals and nested blocks, the function's body,
// and a line comment containing begin.
const QString Source = QStringLiteral(
    "declare variable V_FLAG TBOOLEAN   /*a flag; set later */;\n"
    "declare V_INIT int = 1;\n"
    "declare \"v begin\" varchar(10) character set UTF8 not null collate UNICODE_CI default 'begin';\n"
    "declare V_STATE type of column PEER.STATE;\n"
    "declare V_UNIT type of DM_UNIT not null = 'kg';\n"
    "declare C_PEER scroll cursor for (select STATE from PEER where ID = :A_ID);\n"
    "declare function F_FWD (X integer) returns integer;\n"
    "declare procedure P_SUB (X integer) returns (Y integer) as\n"
    "  declare Z integer = 0;\n"
    "begin\n"
    "  Y = case when X > 0 then X else Z end;\n"
    "  begin suspend; end\n"
    "end\n"
    "declare function F_FWD (X integer) returns integer as begin return X; end\n"
    "-- the routine's own block: begin\n"
    "BEGIN\n"
    "  suspend;\n"
    "END");

TEST(RoutineDeclarations, LocalsAreReadAsWrittenPastSubRoutines)
{
    // The main BEGIN must be found past the begins in the sub-routines, in a string literal, in a
    // quoted name and in the comment.
    const qsizetype begin = MainBeginPosition(Source);
    ASSERT_EQ(Source.mid(begin, 5), QStringLiteral("BEGIN"));
    ASSERT_EQ(Source.lastIndexOf(QStringLiteral("BEGIN")), begin);
    // Only the text before the main BEGIN is read. The nine entries are six locals and three
    // sub-routines; the sub-procedure's own "declare Z" is not a separate entry.
    const TRoutineDeclarations declarations = ReadLocalDeclarations(QStringView(Source).left(begin));
    ASSERT_EQ(declarations.size(), 9);

    const TRoutineDeclaration& flag = declarations.at(0);
    EXPECT_EQ(flag.Kind, TDeclarationKind::Variable);
    EXPECT_EQ(flag.Name, QStringLiteral("V_FLAG"));
    // Text is the type as written, without the name or the comment. The description comes from the
    // block comment.
    EXPECT_EQ(flag.Text, QStringLiteral("TBOOLEAN"));
    EXPECT_EQ(flag.Description, QStringLiteral("a flag; set later"));
    EXPECT_EQ(flag.Parts.Domain, QStringLiteral("TBOOLEAN"));
    // From the text alone TBOOLEAN is read as a domain, and its base type stays unknown.
    EXPECT_TRUE(flag.Parts.BaseType.isEmpty());

    // "int = 1" splits into base type int and default 1.
    EXPECT_EQ(declarations.at(1).Parts.BaseType, QStringLiteral("int"));
    EXPECT_EQ(declarations.at(1).Parts.Default, QStringLiteral("1"));

    const TDeclarationParts& quoted = declarations.at(2).Parts;
    EXPECT_EQ(declarations.at(2).Name, QStringLiteral("\"v begin\""));
    EXPECT_TRUE(quoted.Valid);
    // The character set stays in BaseType, while NOT NULL, COLLATE and DEFAULT are split out.
    EXPECT_EQ(quoted.BaseType, QStringLiteral("varchar(10) character set UTF8"));
    EXPECT_TRUE(quoted.NotNull);
    EXPECT_EQ(quoted.Collation, QStringLiteral("UNICODE_CI"));
    EXPECT_EQ(quoted.Default, QStringLiteral("'begin'"));

    // "type of column" fills Column and sets TypeOf.
    EXPECT_EQ(declarations.at(3).Parts.Column, QStringLiteral("PEER.STATE"));
    EXPECT_TRUE(declarations.at(3).Parts.TypeOf);
    const TDeclarationParts& unit = declarations.at(4).Parts;
    EXPECT_EQ(unit.Domain, QStringLiteral("DM_UNIT"));
    EXPECT_TRUE(unit.TypeOf && unit.NotNull);
    EXPECT_EQ(unit.Default, QStringLiteral("'kg'"));

    EXPECT_EQ(declarations.at(5).Kind, TDeclarationKind::Cursor);
    // The cursor's select is stored without its surrounding parentheses.
    EXPECT_EQ(declarations.at(5).Parts.Select, QStringLiteral("select STATE from PEER where ID = :A_ID"));

    for (int i = 6; i < 9; ++i)
        EXPECT_EQ(declarations.at(i).Kind, TDeclarationKind::SubRoutine) << i;
    // A forward declaration's Text is the whole statement, including its semicolon.
    EXPECT_EQ(declarations.at(6).Text, QStringLiteral("declare function F_FWD (X integer) returns integer;"));
    // The sub-procedure's text runs past its nested block to its own final end.
    EXPECT_TRUE(declarations.at(7).Text.endsWith(QStringLiteral("begin suspend; end\nend")));
    // The function's body is a separate entry with the same name as its forward declaration.
    EXPECT_EQ(declarations.at(8).Name, QStringLiteral("F_FWD"));

    // Written back, each declares the same thing.
    for (int i = 0; i < 6; ++i) {
        const TRoutineDeclaration& declaration = declarations.at(i);
        const TRoutineDeclarations again = ReadLocalDeclarations(LocalDeclarationText(declaration, 3));
        ASSERT_EQ(again.size(), 1) << i;
        EXPECT_EQ(again.first(), declaration) << i;
    }
}

TEST(RoutineDeclarations, DeclarationCellsAcceptWhatTheServerDeclares)
{
    // The empty text and the forms the server accepts in a non-cursor cell: domains, quoted
    // domains, defaults with "=" or DEFAULT, type-of, character set, collation.
    for (const char* text : {"TBoolean", "int = 1", "integer DEFAULT 1", "TYPE OF DM_UNIT", "type of column T.C",
                             "\"my dom\" not null", "Varchar(10) CHARACTER SET WIN1252 NOT NULL COLLATE PXW_INTL",
                             "Numeric(18,2) = 0.5", "DM_SIGN default current_connection", ""})
        EXPECT_TRUE(IsValidDeclarationText(QString::fromUtf8(text), false)) << text;
    // Cursor texts are accepted only when the second argument is true.
    EXPECT_TRUE(IsValidDeclarationText(QStringLiteral("cursor for (select 1 from rdb$database)"), true));
    EXPECT_TRUE(IsValidDeclarationText(QStringLiteral("no scroll cursor for (select 1 from rdb$database)"), true));
    // Rejected texts: a trailing word, "=" without a value, an unknown type name, type-of without
    // a target, a column without a table, an unfinished "not", and a cursor in a non-cursor cell.
    for (const char* text : {"TBoolean x", "int =", "Intger(5)", "type of", "type of column T", "int not",
                             "cursor for (select 1 from rdb$database)"})
        EXPECT_FALSE(IsValidDeclarationText(QString::fromUtf8(text), false)) << text;
    // A cursor's select must be in parentheses.
    EXPECT_FALSE(IsValidDeclarationText(QStringLiteral("cursor for select 1 from rdb$database"), true));
}

// Locals changed in the grid are written anew: the sub-routines the grids do
// not show come first, where a cursor can call them, and the server
// compiles the text.
TEST(RoutineDeclarations, ChangedLocalsKeepTheSubRoutinesTheyCall)
{
    const QString header = QStringLiteral("create procedure P returns (R integer) as\n");
    const QString source = QStringLiteral("declare variable X integer = 1;\n"
                                          "declare function F (A integer) returns integer as begin return A + 1; end\n"
                                          "declare C no scroll cursor for (select F(1) as N from rdb$database);\n"
                                          "begin\n  R = X;\n  suspend;\nend");
    const TSourceLayout layout = TSourceLayout::Read(source, false);
    ASSERT_TRUE(layout.Known());
    // The function declaration is not one of the two grid rows; HasSubRoutines reports that it
    // exists.
    ASSERT_EQ(layout.Locals().size(), 2);
    EXPECT_TRUE(layout.HasSubRoutines());
    TParamRows locals = layout.Locals();
    locals << TParamRow{QStringLiteral("Y"), QStringLiteral("integer = 2"), QString()};
    // The header is regenerated from the grid rows while the body stays as stored.
    const QString changed = layout.Text(locals, layout.Body(), 3);

    const qvtest::TempDir dir;
    const qvtest::Target target = qvtest::embeddedTarget();
    const QString path = qvtest::createDialect3Database(target, dir, QStringLiteral("sub.fdb"), {}, QStringLiteral("UTF8"));
    qvtest::execute(target, path, {header + changed});
    // The server compiles the rewritten text, and R = X returns 1, so X kept its default.
    EXPECT_EQ(qvtest::column(target, path, QStringLiteral("select R from P")), QStringList{QStringLiteral("1")});
}

// What the debugger takes from a stored procedure: each parameter's base
// type beside the declaration as written.
TEST(RoutineDeclarations, BaseTypesComeFromTheCatalogue)
{
    const qvtest::Target target = qvtest::embeddedTarget();
    const qvtest::TempDir dir;
    auto database = std::make_unique<TQvDatabase>();
    // The schema is built for UTF8, so DM_NAME gets collate UNICODE_CI.
    database->SetDBName(qvtest::createDialect3Database(target, dir, QStringLiteral("decl.fdb"),
                                                       qveditors::DeclarationSchema(QStringLiteral("UTF8")),
                                                       QStringLiteral("UTF8")));
    database->SetDBParams(qvtest::connectParams(target));
    database->Open();
    TQvTransaction transaction;
    transaction.AddDatabase(database.get());
    // The query needs the open database and the transaction before ReadProcedureParameters can
    // read the catalogue.
    TQvQuery query;
    query.SetDatabase(database.get());
    query.SetTransaction(&transaction);
    TQvTransactionScope scope(transaction);
    const TRoutineDeclarations parameters = ReadProcedureParameters(query, QStringLiteral("SP_ADD"));
    // SP_ADD declares seven inputs and three outputs.
    ASSERT_EQ(parameters.size(), 10);
    const TDeclarationParts& id = parameters.at(0).Parts;
    EXPECT_EQ(id.Column, QStringLiteral("PEER.ID"));
    // PEER.ID is integer in the table, so the catalogue yields that base type along with NOT NULL.
    EXPECT_EQ(id.BaseType, QStringLiteral("Integer"));
    EXPECT_TRUE(id.NotNull);
    const TDeclarationParts& ignore = parameters.at(6).Parts;
    // Text is the declaration as written, while BaseType is resolved through the domain DM_SIGN to
    // Smallint.
    EXPECT_EQ(parameters.at(6).Text, QStringLiteral("DM_SIGN default 0"));
    EXPECT_EQ(ignore.Domain, QStringLiteral("DM_SIGN"));
    EXPECT_EQ(ignore.BaseType, QStringLiteral("Smallint"));
    EXPECT_EQ(ignore.Default, QStringLiteral("0"));
    // Outputs follow the inputs, so index 7 is R_STATE.
    EXPECT_EQ(parameters.at(7).Kind, TDeclarationKind::Output);
    // R_TXT uses DM_NAME, whose collation shows in the base type.
    EXPECT_EQ(parameters.at(9).Parts.BaseType, QStringLiteral("Varchar(20) COLLATE UNICODE_CI"));

    // The transaction is committed while the database is still open.
    scope.Commit();
}

} // namespace
