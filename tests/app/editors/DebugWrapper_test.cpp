// The execute block a statement runs in, the loop heads, the
// trigger names, and the variables with the values they may carry.

#include "app/editors/DebugWrapper.h"

#include <gtest/gtest.h>

namespace {

// Builds a variable whose IsNull follows the value: leaving the value out passes a null QString,
// so the variable is null, while an explicit empty literal would not be.
TSQLVar variable(const QString& name, const QString& type, const QString& value = QString())
{
    TSQLVar var;
    var.Name = name;
    var.Type = type;
    var.Value = value;
    var.IsNull = value.isNull();
    return var;
}

// Every context here uses the tag abcd, so each generated name in the expected texts is a variable
// name with abcd joined to it; dialect 1 and procedure mode unless a test asks otherwise.
TWrapperContext context(int dialect = 1, TDebugMode mode = dmProcedure)
{
    return {QStringLiteral("abcd"), dialect, mode};
}

TEST(DebugWrapper, AStatementBecomesABlockWithItsVariablesDeclaredInAndOut)
{
    TSQLVar x = variable(QStringLiteral("x"), QStringLiteral("Integer"), QStringLiteral("1"));
    // Traced for x: the input parameter is x plus the tag plus i (xabcdi), and the output is x
    // plus the tag (xabcd). The local keeps the name x, is loaded from the parameter before the
    // statement and copied to the output after it, and suspend returns that one row. The statement
    // gets its semicolon, and lines end in CRLF.
    const TWrappedStatement wrapped = BuildWrapper(QStringLiteral("x = x + 1"), {x}, context());
    EXPECT_EQ(wrapped.Text, QStringLiteral("execute block (xabcdi Integer = ?)\r\n"
                                           "returns (xabcd Integer)\r\n"
                                           "as\r\n"
                                           "declare variable x Integer;\r\n"
                                           "begin\r\n"
                                           "x = :xabcdi;\r\n"
                                           "x = x + 1;\r\n"
                                           "xabcd = x;\r\n"
                                           "suspend;\r\n"
                                           "end"));
    // Without variables nothing comes back: the block only runs.
    EXPECT_EQ(BuildWrapper(QStringLiteral("insert into t values (1)"), {}, context()).Text,
              QStringLiteral("execute block\r\nas\r\nbegin\r\ninsert into t values (1);\r\nend"));
}

TEST(DebugWrapper, ADomainIsDeclaredAsWrittenAndCarriedAsItsType)
{
    TSQLVar flag = variable(QStringLiteral("flag"), QStringLiteral("TBOOLEAN"));
    flag.Declared = QStringLiteral("TBOOLEAN not null");
    // flag has no value, so it is null. The parameter takes the type of the domain, while the
    // local is declared with the Declared text, constraint included.
    const QString text = BuildWrapper(QStringLiteral("flag = true"), {flag}, context()).Text;
    EXPECT_TRUE(text.contains(QStringLiteral("(flagabcdi type of TBOOLEAN = ?)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("declare variable flag TBOOLEAN not null;"))) << text.toStdString();
    // A null NOT NULL variable was never given a value: reading it fails as in the routine.
    EXPECT_TRUE(text.contains(QStringLiteral("begin flag = null; when any do begin end end")));
    // A column-typed variable is accepted, but a type text carrying a semicolon and more words is
    // refused with EDebugError.
    TSQLVar column = variable(QStringLiteral("s"), QStringLiteral("TYPE OF COLUMN PEER.STATE"));
    EXPECT_NO_THROW(BuildWrapper(QStringLiteral("s = 1"), {column}, context()));
    TSQLVar bad = variable(QStringLiteral("s"), QStringLiteral("Integer; drop table t"));
    EXPECT_THROW(BuildWrapper(QStringLiteral("s = 1"), {bad}, context()), EDebugError);
}

TEST(DebugWrapper, TheRoutinesHandlersEncloseTheStatementInnermostLast)
{
    // The first list is the outer level and the second the inner one; each handler pairs its when
    // clause with a number. In the expected text the handler that catches stores its number in
    // abcdw and copies sqlcode, gdscode and sqlstate into abcdc, abcdg and abcdq. abcdw starts at
    // 0, so 0 afterwards means no handler caught.
    const TWrapperHandlers handlers{{{QStringLiteral("when any"), 9}},
                                    {{QStringLiteral("when exception ex_a"), 5}, {QStringLiteral("when sqlcode -803"), 6}}};
    const TWrappedStatement wrapped = BuildWrapper(QStringLiteral("exception ex_a"), {}, context(), handlers);
    EXPECT_TRUE(wrapped.HasHandlers);
    EXPECT_EQ(wrapped.Text,
              QStringLiteral("execute block\r\nreturns (abcdw integer,\r\nabcdc integer,\r\nabcdg integer,\r\n"
                             "abcdq char(5))\r\nas\r\nbegin\r\nabcdw = 0;\r\nbegin\r\nbegin\r\nexception ex_a;\r\n"
                             "when exception ex_a do begin abcdw = 5; abcdc = sqlcode; abcdg = gdscode; abcdq = sqlstate; end\r\n"
                             "when sqlcode -803 do begin abcdw = 6; abcdc = sqlcode; abcdg = gdscode; abcdq = sqlstate; end\r\n"
                             "end\r\n"
                             "when any do begin abcdw = 9; abcdc = sqlcode; abcdg = gdscode; abcdq = sqlstate; end\r\n"
                             "end\r\nsuspend;\r\nend"));
    // Only the names after into come back, without their colons and with quotes kept; the :x in
    // the where clause is not one of them.
    EXPECT_EQ(LoopIntoNames(QStringLiteral("for select a, b from t where c = :x into :a, :\"B\"")),
              (QStringList{QStringLiteral("a"), QStringLiteral("\"B\"")}));
}

TEST(DebugWrapper, TriggerColumnsTravelAsTaggedParameters)
{
    // new. becomes :abcd1 and old. becomes :abcd2, with or without a leading colon, and the column
    // keeps its case. Text inside quotes, and a name such as renew.y that merely ends in new.,
    // stay as they are.
    EXPECT_EQ(MapTriggerNames(QStringLiteral("new.ID = old.ID + :new.N || 'new.x' || renew.y"), QStringLiteral("abcd")),
              QStringLiteral(":abcd1ID = :abcd2ID + :abcd1N || 'new.x' || renew.y"));
    const TWrappedStatement wrapped =
        BuildWrapper(QStringLiteral("new.ID = old.ID + 1"),
                     {variable(QStringLiteral("old.id"), QStringLiteral("Integer"), QStringLiteral("1")),
                      variable(QStringLiteral("new.id"), QStringLiteral("Integer"))},
                     context(1, dmTrigger));
    // Both trigger variables get an input parameter and an output, but only old.id, which has a
    // value, is loaded from its parameter, so new.id stays null. The statement runs as mapped, so
    // it reads and writes the tagged locals.
    EXPECT_EQ(wrapped.Text, QStringLiteral("execute block (abcd2idabcdi Integer = ?,\r\nabcd1idabcdi Integer = ?)\r\n"
                                           "returns (abcd2idabcd Integer,\r\nabcd1idabcd Integer)\r\n"
                                           "as\r\ndeclare variable abcd2id Integer;\r\ndeclare variable abcd1id Integer;\r\n"
                                           "begin\r\nabcd2id = :abcd2idabcdi;\r\n"
                                           ":abcd1ID = :abcd2ID + 1;\r\n"
                                           "abcd2idabcd = abcd2id;\r\nabcd1idabcd = abcd1id;\r\nsuspend;\r\nend"));
    // Mapping back ignores case in the tag and happens only in trigger mode: the same name in
    // procedure mode, or a name without the tag, comes back unchanged.
    EXPECT_EQ(VariableOfParam(QStringLiteral("ABCD1ID"), context(1, dmTrigger)), QStringLiteral("new.ID"));
    EXPECT_EQ(VariableOfParam(QStringLiteral("abcd2ID"), context(1, dmTrigger)), QStringLiteral("old.ID"));
    EXPECT_EQ(VariableOfParam(QStringLiteral("abcd1ID"), context()), QStringLiteral("abcd1ID"));
    EXPECT_EQ(VariableOfParam(QStringLiteral("x"), context(1, dmTrigger)), QStringLiteral("x"));
    // A quoted column travels quoted, unless it reads the same unquoted.
    EXPECT_EQ(MapTriggerNames(QStringLiteral("new.\"my col\" = old.\"ID\" || :new.\"a\"\"b\" || '\"'"),
                              QStringLiteral("abcd")),
              QStringLiteral(":\"abcd1my col\" = :abcd2ID || :\"abcd1a\"\"b\" || '\"'"));
    // In dialect 3 the quoted parameter maps back to a quoted column of new.
    EXPECT_EQ(VariableOfParam(QStringLiteral("\"abcd1my col\""), context(3, dmTrigger)),
              QStringLiteral("new.\"my col\""));
}

TEST(DebugVars, FindSetAndCollectByWholeName)
{
    TInOutVar vars;
    // Names are stored with spaces and line breaks removed, so the name given here becomes myVar,
    // and a new variable starts null.
    vars.AddVar(QStringLiteral(" my\r\nVar "), QStringLiteral("Integer"), vkInput);
    vars.AddVar(QStringLiteral("s"), QStringLiteral("Varchar(10)"), vkLocal);
    vars.AddVar(QStringLiteral("new.ID"), QStringLiteral("Integer"), vkInput);
    ASSERT_EQ(vars.Count(), 3);
    EXPECT_EQ(vars.Items()[0].Name, QStringLiteral("myVar"));
    EXPECT_TRUE(vars.Items()[0].IsNull);
    // Lookup also ignores case and spaces in the name asked for. An unknown name yields nullptr,
    // and SetVar answers false for it.
    EXPECT_EQ(vars.FindVar(QStringLiteral("MY VAR")), &vars.Items()[0]);
    EXPECT_EQ(vars.FindVar(QStringLiteral("other")), nullptr);
    EXPECT_TRUE(vars.SetVar(QStringLiteral("s"), QStringLiteral("abc"), false));
    EXPECT_FALSE(vars.SetVar(QStringLiteral("t"), QStringLiteral("abc"), false));
    EXPECT_EQ(VariableNotFoundText(QStringLiteral("t")), QStringLiteral("Variable t not found!"));

    // Each match yields the variable with its current value, as s carries abc, named in lower
    // case; three come back for this text. The smyvar check below shows that a name must stand
    // whole to count.
    const std::vector<TSQLVar> used =
        vars.CollectUsedVars(QStringLiteral("MYVAR = s || 'myvar' /* s */ || t.s || new.id"));
    ASSERT_EQ(used.size(), 3u);
    EXPECT_EQ(used[0].Name, QStringLiteral("myvar"));
    EXPECT_EQ(used[1].Name, QStringLiteral("s"));
    EXPECT_EQ(used[1].Value, QStringLiteral("abc"));
    EXPECT_EQ(used[2].Name, QStringLiteral("new.id"));
    EXPECT_TRUE(vars.CollectUsedVars(QStringLiteral("smyvar = 1")).empty());

    vars.SetAllNull();
    EXPECT_TRUE(vars.Items()[1].IsNull);
    // IsNullText matches the word null in any case, and nothing shorter.
    EXPECT_TRUE(IsNullText(QStringLiteral("NuLL")));
    EXPECT_FALSE(IsNullText(QStringLiteral("nul")));
}

TEST(DebugVars, TagNeverClashesWithAName)
{
    TInOutVar vars;
    vars.AddVar(QStringLiteral("aaaa"), QStringLiteral("Integer"), vkInput);
    vars.AddVar(QStringLiteral("x"), QStringLiteral("Integer"), vkInput);
    vars.AddVar(QStringLiteral("xbbbb"), QStringLiteral("Integer"), vkInput);
    // Draws aaaa (a name), then bbbb (x + bbbb is a name), then cccc.
    int draw = 0;
    // The generator is asked for an index below 25, with a for 0, once per letter; integer
    // division by 4 holds each answer for a whole four-letter tag.
    const QString tag = DrawSessionTag(vars, [&](int n) {
        EXPECT_EQ(n, 25);
        return (draw++ / 4) % 25;
    });
    EXPECT_EQ(tag, QStringLiteral("cccc"));
    // Without a generator the draw is random, so only its length and letter range are checked.
    const QString drawn = DrawSessionTag(vars);
    ASSERT_EQ(drawn.size(), 4);
    for (const QChar c : drawn)
        EXPECT_TRUE(c >= u'a' && c <= u'y');
}

TEST(DebugVars, ValuesAreCheckedByTheirTypeBeforeSending)
{
    // The lambda answers the refusal message, or an empty string when the value is accepted.
    const auto refusal = [](const QString& type, const QString& value) {
        try {
            CheckVariableValue(variable(QStringLiteral("v"), type, value));
        } catch (const EDebugError& error) {
            return error.Message();
        }
        return QString();
    };
    EXPECT_EQ(refusal(QStringLiteral("Integer"), QStringLiteral("abc")),
              QStringLiteral("'abc' is not a valid integer value for variable v"));
    EXPECT_EQ(refusal(QStringLiteral("Integer"), QStringLiteral("1.5")),
              QStringLiteral("'1.5' is not a valid integer value for variable v"));
    // Integers accept surrounding spaces and values beyond the range a double holds exactly.
    EXPECT_EQ(refusal(QStringLiteral("Bigint"), QStringLiteral(" -9007199254740993 ")), QString());
    EXPECT_EQ(refusal(QStringLiteral("Numeric(18,4)"), QStringLiteral("12345678901234.5678")), QString());
    // An exact numeric takes all 18 digits with 4 decimals but refuses exponent form, which the
    // floating types accept.
    EXPECT_EQ(refusal(QStringLiteral("Numeric(18,4)"), QStringLiteral("1e3")),
              QStringLiteral("'1e3' is not a valid number for variable v"));
    EXPECT_EQ(refusal(QStringLiteral("Double precision"), QStringLiteral("-1.5E-3")), QString());
    EXPECT_EQ(refusal(QStringLiteral("Float"), QStringLiteral("1,2,3")),
              QStringLiteral("'1,2,3' is not a valid number for variable v"));
    // Dates may carry a time part and are checked as calendar days, so a leap day passes only in a
    // leap year; a time with an hour past 23 is refused.
    EXPECT_EQ(refusal(QStringLiteral("Date"), QStringLiteral("2024-02-29 10:30:00")), QString());
    EXPECT_EQ(refusal(QStringLiteral("Date"), QStringLiteral("2023-02-29")),
              QStringLiteral("'2023-02-29' is not a valid date for variable v"));
    EXPECT_EQ(refusal(QStringLiteral("Time"), QStringLiteral("25:00")),
              QStringLiteral("'25:00' is not a valid time for variable v"));
    EXPECT_EQ(refusal(QStringLiteral("Boolean"), QStringLiteral("maybe")),
              QStringLiteral("'maybe' is not a valid boolean value for variable v"));
    // Text types accept any value, quotes included.
    EXPECT_EQ(refusal(QStringLiteral("Varchar(5)"), QStringLiteral("anything ' goes")), QString());
    // A null value is sent as null whatever its text.
    EXPECT_NO_THROW(CheckVariableValue(variable(QStringLiteral("v"), QStringLiteral("Integer"))));

    // Type texts are classified without regard to case; a domain name such as D_MONEY matches no
    // type and falls back to Text.
    EXPECT_EQ(ValueKindOf(QStringLiteral("CHAR(3)")), TValueKind::Text);
    EXPECT_EQ(ValueKindOf(QStringLiteral("Timestamp")), TValueKind::DateTime);
    EXPECT_EQ(ValueKindOf(QStringLiteral("smallint")), TValueKind::Integer);
    EXPECT_EQ(ValueKindOf(QStringLiteral("Decimal(9,2)")), TValueKind::Exact);
    EXPECT_EQ(ValueKindOf(QStringLiteral("D_MONEY")), TValueKind::Text);
}

} // namespace
