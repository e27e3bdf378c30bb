// The text side of the procedure and trigger editors: splitting stored
// sources, reading local variables back, the generated layout, and where a
// server message puts the caret.

#include "app/editors/ProcSource.h"

#include "access/QvSqlText.h"
#include "access/QvTextCodec.h"

#include <gtest/gtest.h>

// GoogleTest looks for a PrintTo overload to show a value in a failure message. This one prints a
// row as {Name|Type|Description}, so a failing comparison of rows shows readable text instead of
// raw bytes.
inline void PrintTo(const TParamRow& row, std::ostream* os)
{
    *os << '{' << row.Name.toStdString() << '|' << row.Type.toStdString() << '|' << row.Description.toStdString()
        << '}';
}

namespace {

const TParamRows ExampleInputs{{"A", "Integer", "first"}, {"BB", "Varchar(10)", ""}};
const TParamRows ExampleOutputs{{"R", "Integer", ""}};
const TParamRows ExampleLocals{{"X", "Integer", "tmp"}};

TEST(ProcSourceText, ExampleProcedureHasTheEditorsLayout)
{
    // With no layout passed, the whole text is generated: CRLF line ends, a five-space indent on
    // continuation lines, and a blank line before "end ".
    const QString text = ProcedureText("P", ExampleInputs, ExampleOutputs, ExampleLocals, {"R = A;"}, 1);
    EXPECT_EQ(text, QStringLiteral("CREATE PROCEDURE P (A  Integer /*first*/,\r\n     BB Varchar(10))\r\n"
                                   "returns (R Integer)\r\nAS \r\n"
                                   "     declare variable X Integer   /*tmp */;\r\n"
                                   "begin \r\nR = A;\r\n\r\nend "));
    // "ALTER PROCEDURE P (A  " is 22 characters, so this checks that only the leading keyword
    // changed and the padded first parameter follows it.
    EXPECT_EQ(AlterText(text).left(22), QStringLiteral("ALTER PROCEDURE P (A  "));
}

TEST(ProcSourceText, NoParametersNoLocals)
{
    // A single row with an empty name writes no parameter list at all. With no locals, an empty
    // line stands between "AS " and "begin ".
    const QString text = ProcedureText("P", {{"", "", ""}}, {}, {}, {"x = 1;", "y = 2;"}, 3);
    EXPECT_EQ(text, QStringLiteral("CREATE PROCEDURE P \r\nAS \r\n\r\nbegin \r\nx = 1;\r\ny = 2;\r\n\r\nend "));
}

// A stored source goes back as written; a changed part is the only part written anew.
TEST(ProcSourceText, StoredSourceKeepsItsOwnText)
{
    // LF line ends, mixed keyword case, spaces after BEGIN and a line comment are all things the
    // generator would not write. The stored text must keep them itself.
    const QString source = QStringLiteral("DECLARE VARIABLE x int; -- counts\n\nBEGIN  \n  x = 1;\n\n\nEND");
    const TSourceLayout layout = TSourceLayout::Read(source, true);
    ASSERT_TRUE(layout.Known());
    EXPECT_EQ(layout.Locals(), (TParamRows{{"x", "int", ""}}));
    // The blank lines before END are not part of the body, so the body is one line.
    EXPECT_EQ(layout.Body(), QStringList{"  x = 1;"});
    // With unchanged locals and body, the stored text comes back byte for byte.
    EXPECT_EQ(layout.Text(layout.Locals(), layout.Body(), 3), source);
    EXPECT_EQ(layout.Text(layout.Locals(), {"  x = 2;", "  y = 3;"}, 3),
              QStringLiteral("DECLARE VARIABLE x int; -- counts\n\nBEGIN  \n  x = 2;\n  y = 3;\n\n\nEND"));
    // Changing the locals regenerates only the header, using the source's LF line ends. The old
    // line comment is dropped, while BEGIN, the blank lines and END stay as stored.
    EXPECT_EQ(layout.Text({{"y", "bigint", ""}}, layout.Body(), 3),
              QStringLiteral("\n     declare variable y bigint;\nBEGIN  \n  x = 1;\n\n\nEND"));
    // Given the layout, ProcedureText appends the stored source after "AS \r\n" instead of
    // generating the locals and body.
    EXPECT_EQ(ProcedureText("P", {}, {}, layout.Locals(), layout.Body(), 3, layout),
              QStringLiteral("CREATE PROCEDURE P \r\nAS \r\n") + source);

    // "end" on the body's last line, and a body that was empty.
    const TSourceLayout sameLine = TSourceLayout::Read(QStringLiteral("begin\r\n  x = 1; end"), false);
    // When "end" shares the body's last line, the new last line is followed directly by "end".
    EXPECT_EQ(sameLine.Text({}, {"  x = 2; "}, 1), QStringLiteral("begin\r\n  x = 2; end"));
    const TSourceLayout empty = TSourceLayout::Read(QStringLiteral("begin end"), true);
    EXPECT_TRUE(empty.Body().isEmpty());
    // An empty one-line block is written back unchanged.
    EXPECT_EQ(empty.Text({}, {}, 1), QStringLiteral("begin end"));
    // Adding lines to it opens the block onto separate CRLF lines.
    EXPECT_EQ(empty.Text({}, {"x = 1;"}, 1), QStringLiteral("begin\r\nx = 1;\r\nend"));
    // Without a begin the layout is not Known.
    EXPECT_FALSE(TSourceLayout::Read(QStringLiteral("x = 1;"), true).Known());
}

TEST(ProcSourceText, DescriptionsCannotEndTheirComment)
{
    // The descriptions hold a comment end mark, a comment opening mark, a line comment mark and
    // line breaks.
    const TParamRows inputs{{"A", "Integer", "ends */ here\r\nand -- goes on"}};
    const TParamRows locals{{"X", "Integer", "a */ b /* c\nd"}};
    const QString text = ProcedureText("P", inputs, {}, locals, {"x = 1;"}, 3);
    // Only the two comments' own ends; an opening mark inside one opens nothing.
    EXPECT_EQ(text.count(QStringLiteral("*/")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("/*ends * / hereand -- goes on*/")));
    // What was written reads back as one declaration with its comment.
    const TSourceParts parts = SplitSource(text.mid(text.indexOf(QStringLiteral("AS \r\n")) + 2));
    const TParamRows read = ParseLocalVariables(parts.Header);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.at(0).Name, QStringLiteral("X"));
    EXPECT_EQ(read.at(0).Type, QStringLiteral("Integer"));
    EXPECT_EQ(read.at(0).Description, QStringLiteral("a * / b /* cd"));
}

TEST(ProcSourceText, NamesTheServerWouldChangeAreQuotedInDialect3)
{
    // With 3, a name such as date comes back upper-cased inside double quotes. With 1 it is only
    // upper-cased. An ordinary name is left as typed.
    EXPECT_EQ(QvSql::SourceName("abc", 3), QStringLiteral("abc"));
    EXPECT_EQ(QvSql::SourceName("date", 3), QStringLiteral("\"DATE\""));
    EXPECT_EQ(QvSql::SourceName("date", 1), QStringLiteral("DATE"));
    // The row with an empty name writes nothing. Rows are joined by CRLF with none after the last.
    EXPECT_EQ(LocalVariablesText({{"value", "Integer", ""}, {"", "", ""}, {"Y", "Date", ""}}, 3),
              QStringLiteral("     declare variable \"VALUE\" Integer;\r\n     declare variable Y Date;"));
}

TEST(ProcSourceLoading, SplitsAtTheFirstBeginOutsideComments)
{
    // "begin" appears inside a block comment, inside a line comment and nested in the body. Only
    // the bare BEGIN on its own line splits the text.
    const QString source = QStringLiteral("\r\n   \r\n  declare variable X integer; /* begin */\r\n"
                                          "-- begin here\r\nBEGIN\r\n  x = 1; begin end\r\nend");
    const TSourceParts parts = SplitSource(source);
    ASSERT_TRUE(parts.HasBegin);
    // The leading blank lines are dropped, and the header keeps its comments up to the BEGIN.
    EXPECT_EQ(parts.Header, QStringLiteral("  declare variable X integer; /* begin */\r\n-- begin here\r\n"));
    // The body starts right after the BEGIN keyword and still holds the final "end".
    EXPECT_EQ(parts.Body, QStringLiteral("\r\n  x = 1; begin end\r\nend"));
    // BodyText drops the rest of the BEGIN line and the closing "end" line, which leaves one line.
    EXPECT_EQ(BodyText(parts.Body, true), QStringList{QStringLiteral("  x = 1; begin end")});
}

TEST(ProcSourceLoading, CommentWithSemicolonIsSplitOnlyOutside)
{
    // A semicolon inside a block comment, a line comment and a q'{...}' literal must not end a
    // declaration. Declarations both with and without the word "variable" are read.
    const QString header = QStringLiteral(
        "\r\n     declare variable X Integer   /*one; two */;\r\n"
        "     declare variable NAME Varchar(20) character set UTF8;\r\n"
        "  -- a note; with a semicolon\r\n"
        "  declare TOTAL numeric(15, 2) = 0;\r\n"
        "  declare S varchar(10) = q'{it's;}';\r\n");
    const TParamRows rows = ParseLocalVariables(header);
    // The commented note yields no row, so there are four rows.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(0), (TParamRow{"X", "Integer", "one; two"}));
    EXPECT_EQ(rows.at(1), (TParamRow{"NAME", "Varchar(20) character set UTF8", ""}));
    // A default written with "=" stays in the Type text.
    EXPECT_EQ(rows.at(2), (TParamRow{"TOTAL", "numeric(15, 2) = 0", ""}));
    // The apostrophe inside q'{...}' does not close the literal, so the semicolon inside it is
    // kept.
    EXPECT_EQ(rows.at(3), (TParamRow{"S", "varchar(10) = q'{it's;}'", ""}));
}

TEST(ProcSourceLoading, QuotedNamesAndAnyDescriptionReadBackAsWritten)
{
    // Names that are keywords, and descriptions holding control characters, quotes, a semicolon
    // and "--".
    const TParamRows locals{{"VARIABLE", "Integer", "marks \x03 and \x04 are text"},
                            {"select", "Varchar(10)", "a ';' -- here"},
                            {"begin", "Date", ""}};
    const QString header = QStringLiteral("\r\n") + LocalVariablesText(locals, 3) + QStringLiteral("\r\n");
    // Even an already upper-case keyword is written in double quotes.
    EXPECT_TRUE(header.contains(QStringLiteral("declare variable \"VARIABLE\" Integer")));
    const TParamRows read = ParseLocalVariables(header);
    // The keyword names come back upper-cased and without their quotes.
    EXPECT_EQ(read, (TParamRows{{"VARIABLE", "Integer", "marks \x03 and \x04 are text"},
                                {"SELECT", "Varchar(10)", "a ';' -- here"},
                                {"BEGIN", "Date", ""}}));
    // Read again, written again: the text does not drift.
    EXPECT_EQ(QStringLiteral("\r\n") + LocalVariablesText(read, 3) + QStringLiteral("\r\n"), header);
    // A quoted name with lower case, a space and doubled quotes keeps its quotes as read.
    EXPECT_EQ(ParseLocalVariables(QStringLiteral("declare \"a \"\"b\"\"\" integer = 1;")),
              (TParamRows{{"\"a \"\"b\"\"\"", "integer = 1", ""}}));
}

TEST(ProcSourceLoading, BodyRoundTripsThroughTheGeneratedText)
{
    const QStringList bodies[] = {
        {"R = A;"},
        {"  if (a > 0) then", "    r = a; -- positive", "", "  /* done */", "  suspend;"},
        {"for select x from t into :r do", "begin", "  suspend;", "end"},
    };
    for (const QStringList& body : bodies) {
        const QString text = ProcedureText("P", ExampleInputs, ExampleOutputs, ExampleLocals, body, 3);
        // The +5 skips CRLF and "AS ", so the split text starts with the CRLF before the locals.
        const TSourceParts parts = SplitSource(text.mid(text.indexOf(QStringLiteral("\r\nAS ")) + 5));
        EXPECT_EQ(BodyText(parts.Body, true), body);
        EXPECT_EQ(ParseLocalVariables(parts.Header), ExampleLocals);
    }
}

TEST(ProcSourceLoading, TriggerBodiesKeepTheirBlankLines)
{
    // The text after a trigger's begin: a trailing space, blank lines around the statement, then
    // "end ".
    const QString afterBegin = QStringLiteral(" \r\n\r\n  new.ID = 1;\r\n\r\n\r\nend ");
    // With false, only the one blank line the generator puts before end is dropped. The leading
    // blank line and one trailing blank line stay.
    EXPECT_EQ(BodyText(afterBegin, false), (QStringList{"", "  new.ID = 1;", ""}));
    // With true, every trailing blank line is dropped; the leading one is still kept.
    EXPECT_EQ(BodyText(afterBegin, true), (QStringList{"", "  new.ID = 1;"}));
}

TEST(ProcSourceErrors, CaretFromTheServersLineAndColumn)
{
    // ProcedureText stores the body's offset within the generated text here.
    qsizetype bodyAt = -1;
    const QString text =
        ProcedureText("P", ExampleInputs, ExampleOutputs, ExampleLocals, {"R = A +;", "x = 1;"}, 3, {}, &bodyAt);
    const QStringList body{"R = A +;", "x = 1;"};
    ASSERT_TRUE(text.mid(bodyAt).startsWith(QStringLiteral("R = A +;\r\n")));
    // The body's first line is line 7 of the text; the server counts columns from 1.
    EXPECT_EQ(ErrorPosition("Token unknown - line 7, column 8\n;"), QPoint(8, 7));
    EXPECT_EQ(BodyCaretForError("Dynamic SQL Error\nToken unknown - line 7, column 8\n;", text, bodyAt, body),
              QPoint(8, 1));
    EXPECT_EQ(BodyCaretForError("Token unknown - line 8, column 1", text, bodyAt, body), QPoint(1, 2));
    // Trailing punctuation after the digits, a line past the body, one in the header.
    EXPECT_EQ(BodyCaretForError("At line 40, column 3.", text, bodyAt, body), QPoint(7, 2));
    EXPECT_TRUE(BodyCaretForError("Token unknown - line 2, column 3", text, bodyAt, body).isNull());
    EXPECT_TRUE(BodyCaretForError("no position in this line of text", text, bodyAt, body).isNull());
    // A line number too large to read gives no caret.
    EXPECT_TRUE(BodyCaretForError("line 99999999999999, column 2", text, bodyAt, body).isNull());

    // The server counts a column in the bytes of the text it was sent.
    const QStringList accented{QStringLiteral("R = '\u00e9\u00e9' || A +;")};
    const QString accentedText =
        ProcedureText("P", ExampleInputs, ExampleOutputs, ExampleLocals, accented, 3, {}, &bodyAt);
    const QvTextCodec utf8(QStringLiteral("UTF8"));
    const QvTextCodec win1252(QStringLiteral("WIN1252"));
    // In "R = 'éé' || A +;" the ";" is character 16. In UTF8 each é takes two bytes, so the server
    // reports column 18 and the codec maps it back to 16.
    EXPECT_EQ(BodyCaretForError("Token unknown - line 7, column 18", accentedText, bodyAt, accented, &utf8),
              QPoint(16, 1));
    // WIN1252 stores each é in one byte, so the server's column 16 is already the character
    // column.
    EXPECT_EQ(BodyCaretForError("Token unknown - line 7, column 16", accentedText, bodyAt, accented, &win1252),
              QPoint(16, 1));
}

} // namespace
