// The statements of the domain, generator and exception editors, and the
// reading of a domain's stored default and check, in both dialects.

#include "app/editors/ObjectEditorDDL.h"
#include "components/ConvertError.h"
#include "components/LocaleSettings.h"
#include "editor/qeEditList.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds the domain most tests share: a Numeric(9,2) named D with default 0, NOT NULL and a check.
// Every optional clause of CREATE DOMAIN is therefore present.
TDomainDefinition numericDomain()
{
    TDomainDefinition domain;
    domain.Name = QStringLiteral("D");
    domain.TypeName = QStringLiteral("Numeric");
    domain.Precision = 9;
    domain.Scale = 2;
    domain.Default = QStringLiteral("0");
    domain.NotNull = true;
    domain.Check = true;
    domain.CheckText = QStringLiteral("VALUE > 0");
    return domain;
}

TEST(DomainStatements, CreateWritesTypeSizeDefaultNotNullAndCheckInBothDialects)
{
    // The same expectations run for dialects 1 and 3, because for plain upper-case names the
    // statement text does not depend on the dialect.
    for (const int dialect : {1, 3}) {
        // The expected text shows the builder's spacing: after the default come two blanks before
        // NOT NULL, and two before CHECK, since each clause brings its own surrounding spaces.
        EXPECT_EQ(CreateDomainStatement(numericDomain(), dialect),
                  QStringLiteral("CREATE DOMAIN D AS Numeric(9,2) DEFAULT 0  NOT NULL  CHECK (VALUE > 0)"));
        TDomainDefinition text;
        text.Name = QStringLiteral("NAMES");
        text.TypeName = QStringLiteral("Varchar");
        text.Size = 20;
        text.Default = QStringLiteral("it's");
        // The apostrophe in the text default is doubled inside the single quotes. A trailing blank
        // is left after the default even though no NOT NULL or CHECK follows.
        EXPECT_EQ(CreateDomainStatement(text, dialect),
                  QStringLiteral("CREATE DOMAIN NAMES AS Varchar(20) DEFAULT 'it''s' "));
        TDomainDefinition plain;
        plain.Name = QStringLiteral("COUNTER");
        plain.TypeName = QStringLiteral("Integer");
        // With no size, default, NOT NULL or check, only the name and the bare type name are
        // written, with nothing trailing.
        EXPECT_EQ(CreateDomainStatement(plain, dialect), QStringLiteral("CREATE DOMAIN COUNTER AS Integer"));
    }
    // Dialect 3 quotes a name it could not otherwise write.
    TDomainDefinition reserved = numericDomain();
    // VALUE is a reserved word, so dialect 3 must quote it. Only the start is compared; the rest
    // is the same text as the numericDomain statement.
    reserved.Name = QStringLiteral("VALUE");
    EXPECT_TRUE(CreateDomainStatement(reserved, 3).startsWith(QStringLiteral("CREATE DOMAIN \"VALUE\" AS ")));
}

TEST(DomainStatements, DefaultsAreWrittenByTypeWithKeywordsAsKeywords)
{
    // USER is written as the keyword for both character types, and upper-cased when typed in lower
    // case. It is not quoted as the text "USER".
    EXPECT_EQ(DomainDefaultValue(QStringLiteral("Char"), QStringLiteral("USER")), QStringLiteral("USER"));
    EXPECT_EQ(DomainDefaultValue(QStringLiteral("Varchar"), QStringLiteral("user")), QStringLiteral("USER"));
    // NULL is a keyword for every type: it stays unquoted for Varchar as well as for Integer, and
    // is upper-cased.
    EXPECT_EQ(DomainDefaultValue(QStringLiteral("Varchar"), QStringLiteral("NULL")), QStringLiteral("NULL"));
    EXPECT_EQ(DomainDefaultValue(QStringLiteral("Integer"), QStringLiteral("null")), QStringLiteral("NULL"));
    // NOW is quoted whatever the type, Integer included, so it reaches the server as a literal.
    EXPECT_EQ(DomainDefaultValue(QStringLiteral("Date"), QStringLiteral("NOW")), QStringLiteral("'NOW'"));
    EXPECT_EQ(DomainDefaultValue(QStringLiteral("Integer"), QStringLiteral("NOW")), QStringLiteral("'NOW'"));
    // Double quotes pass through unchanged. Each single quote is doubled, and the whole value is
    // wrapped in single quotes.
    EXPECT_EQ(DomainDefaultValue(QStringLiteral("Varchar"), QStringLiteral("a \"b\" 'c'")),
              QStringLiteral("'a \"b\" ''c'''"));
    EXPECT_EQ(DomainDefaultValue(QStringLiteral("Date"), QStringLiteral("2021-03-04")), QStringLiteral("'2021-03-04'"));
    // A type text that carries its precision is still recognised as numeric, so the number stays
    // unquoted.
    EXPECT_EQ(DomainDefaultValue(QStringLiteral("Numeric(9,2)"), QStringLiteral("12.5")), QStringLiteral("12.5"));
    // Nothing but a number is pasted unquoted.
    EXPECT_THROW(DomainDefaultValue(QStringLiteral("Integer"), QStringLiteral("1; drop table T")), EConvertError);
    // For Integer, USER is neither a number nor a keyword the type accepts, so it is refused
    // rather than quoted or pasted.
    EXPECT_THROW(DomainDefaultValue(QStringLiteral("Integer"), QStringLiteral("USER")), EConvertError);
}

TEST(DomainStatements, DefaultsFollowTheLocaleButAreWrittenWithoutIt)
{
    // Starts from the current settings and changes only the separators and the date format, so the
    // defaults are read the German way.
    TLocaleSettings german = LocaleSettings();
    german.decimalSeparator = QLatin1Char(',');
    german.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    german.dateSeparator = QLatin1Char('.');
    // The German settings apply while scope is alive, which is the rest of this test.
    const TLocaleSettingsScope scope(german);
    // The locale's comma is read as the decimal point, and the value is written with a dot.
    EXPECT_EQ(DomainDefaultValue(QStringLiteral("Double precision"), QStringLiteral("1,25")), QStringLiteral("1.25"));
    // The date is parsed with dd.MM.yyyy and written back as a quoted year-month-day literal.
    EXPECT_EQ(DomainDefaultValue(QStringLiteral("Date"), QStringLiteral("31.12.2020")), QStringLiteral("'2020-12-31'"));
    // A text keeps its comma.
    EXPECT_EQ(DomainDefaultValue(QStringLiteral("Char"), QStringLiteral("1,25")), QStringLiteral("'1,25'"));
    // try/catch is used instead of EXPECT_THROW so the exception's message can be checked. 31
    // February passes the format but is no real date.
    try {
        DomainDefaultValue(QStringLiteral("Date"), QStringLiteral("31.02.2020"));
        ADD_FAILURE() << "a bad date was taken";
    } catch (const EConvertError& error) {
        // The expected message shows the entered value between doubled single quotes on each side.
        EXPECT_EQ(error.message(), QStringLiteral("''31.02.2020'' is not a valid date"));
    }
}

// The arguments are the edited domain, its stored default, its stored check text and the dialect.
// The statement is built from what differs between them.
TEST(DomainStatements, AlterWritesOnlyWhatChangedAndNothingWhenNothingDid)
{
    TDomainDefinition domain = numericDomain();
    // The size is part of the type text here; the alter statement never writes the type.
    domain.TypeName = QStringLiteral("Numeric(9,2)");
    // Default cleared, check changed.
    domain.Default.clear();
    domain.CheckText = QStringLiteral("VALUE > 1");
    // Old default "0", new default empty gives DROP DEFAULT. Old check "VALUE > 0", new "VALUE >
    // 1" gives DROP CONSTRAINT then ADD CHECK, all in one statement and in that order.
    EXPECT_EQ(AlterDomainStatement(domain, QStringLiteral("0"), QStringLiteral("VALUE > 0"), 1),
              QStringLiteral("ALTER DOMAIN D DROP DEFAULT DROP CONSTRAINT ADD CHECK (VALUE > 1)"));
    // Default cleared only.
    domain.CheckText = QStringLiteral("VALUE > 0");
    // The check now matches the stored one, so only DROP DEFAULT remains. Dialect 3 writes the
    // same text.
    EXPECT_EQ(AlterDomainStatement(domain, QStringLiteral("0"), QStringLiteral("VALUE > 0"), 3),
              QStringLiteral("ALTER DOMAIN D DROP DEFAULT"));
    // A new default on a domain without a check: no constraint clause.
    domain.Check = false;
    domain.Default = QStringLiteral("5");
    // Nothing was stored and the new default is 5, so SET DEFAULT is written. With Check off and
    // no stored check, no constraint clause follows.
    EXPECT_EQ(AlterDomainStatement(domain, QString(), QString(), 1), QStringLiteral("ALTER DOMAIN D SET DEFAULT 5"));
    // A check added, and one removed.
    domain.Default.clear();
    domain.Check = true;
    // Check is on with no stored check, so only ADD CHECK is written, with the current CheckText.
    EXPECT_EQ(AlterDomainStatement(domain, QString(), QString(), 1),
              QStringLiteral("ALTER DOMAIN D ADD CHECK (VALUE > 0)"));
    domain.Check = false;
    // Check is off but a check is stored, so only DROP CONSTRAINT is written.
    EXPECT_EQ(AlterDomainStatement(domain, QString(), QStringLiteral("VALUE > 0"), 1),
              QStringLiteral("ALTER DOMAIN D DROP CONSTRAINT"));
    // Nothing to change: no statement at all.
    EXPECT_EQ(AlterDomainStatement(domain, QString(), QString(), 1), QString());
    domain.Default = QStringLiteral("5");
    EXPECT_EQ(AlterDomainStatement(domain, QStringLiteral("5"), QString(), 1), QString());
    domain.Check = true;
    // The stored check " VALUE > 0" has a leading blank yet still matches "VALUE > 0", so the
    // comparison ignores that whitespace.
    EXPECT_EQ(AlterDomainStatement(domain, QStringLiteral("5"), QStringLiteral(" VALUE > 0"), 1), QString());
}

TEST(DomainStatements, TheListIndexOfATypeText)
{
    // Only the type word before the parenthesis decides the index. A type outside the list, such
    // as Timestamp, gives -1.
    EXPECT_EQ(DomainTypeIndex(QStringLiteral("Numeric(9,2)")), int(dtNumeric));
    EXPECT_EQ(DomainTypeIndex(QStringLiteral("Varchar(10)")), int(dtVarchar));
    EXPECT_EQ(DomainTypeIndex(QStringLiteral("Timestamp")), -1);
}

TEST(GeneratorAndExceptionStatements, AreSpelledForTheDialect)
{
    // Dialect 1 writes the keywords in lower case and the name unquoted.
    EXPECT_EQ(CreateGeneratorStatement(QStringLiteral("G"), 1), QStringLiteral("create generator G"));
    EXPECT_EQ(SetGeneratorStatement(QStringLiteral("G"), QStringLiteral("10"), 1), QStringLiteral("set generator G to 10"));
    // gen_id with an increment of 0 reads the current value without changing it.
    EXPECT_EQ(GeneratorValueSelect(QStringLiteral("G"), 1), QStringLiteral("select gen_id(G,0) from rdb$database"));
    // Dialect 3 quotes a name containing a blank. The negative value is written as given.
    EXPECT_EQ(SetGeneratorStatement(QStringLiteral("g x"), QStringLiteral("-3"), 3),
              QStringLiteral("set generator \"g x\" to -3"));
    // true means create. In dialect 1 the message goes in double quotes with inner double quotes
    // doubled; two blanks separate name and message.
    EXPECT_EQ(ExceptionStatement(true, QStringLiteral("E"), QStringLiteral("Bad \"x\"?"), 1),
              QStringLiteral("create exception E  \"Bad \"\"x\"\"?\""));
    // false means alter. Dialect 3 uses single quotes and doubles the apostrophe; the question
    // mark stays as typed.
    EXPECT_EQ(ExceptionStatement(false, QStringLiteral("E"), QStringLiteral("It's?"), 3),
              QStringLiteral("alter exception E  'It''s?'"));
}

} // namespace

TEST(ViewStatements, AnEditedViewIsAlteredUnderTheNameItsTextGives)
{
    // The leading CREATE is replaced by ALTER. The rest stays byte for byte, including the CR LF
    // line ends and the word CREATE inside the string literal.
    const TViewText plain = ReadViewText(QStringLiteral("CREATE VIEW V(A)\r\nAS\r\nselect 'CREATE' from T"), 1);
    EXPECT_EQ(plain.Name, QStringLiteral("V"));
    EXPECT_EQ(plain.AlterStatement, QStringLiteral("ALTER VIEW V(A)\r\nAS\r\nselect 'CREATE' from T"));
    // Comments before the statement are kept; recreate would drop the grants too.
    EXPECT_EQ(ReadViewText(QStringLiteral("/* x */ -- y\n recreate view v as select 1 from T"), 3).AlterStatement,
              QStringLiteral("/* x */ -- y\n ALTER view v as select 1 from T"));
    // An unquoted name is upper-cased in dialect 3 as well.
    EXPECT_EQ(ReadViewText(QStringLiteral("create view v as select 1 from T"), 3).Name, QStringLiteral("V"));
    // A quoted name is the exact name in dialect 3; doubled quotes stay one.
    const TViewText quoted = ReadViewText(QStringLiteral("create view \"Low \"\"v\"\"\"(A) as select A from T"), 3);
    EXPECT_EQ(quoted.Name, QStringLiteral("Low \"v\""));
    EXPECT_TRUE(quoted.AlterStatement.startsWith(QStringLiteral("ALTER view \"Low")));
    // Statements that already keep the grants stand as written.
    for (const QString& kept : {QStringLiteral("ALTER VIEW V AS select 1 from T"),
                                QStringLiteral("create or alter view V as select 1 from T")}) {
        const TViewText text = ReadViewText(kept, 1);
        EXPECT_EQ(text.Name, QStringLiteral("V"));
        EXPECT_EQ(text.AlterStatement, kept);
    }
    // Anything else is no view text at all.
    for (const QString& other : {QStringLiteral("select A from T"), QStringLiteral("CREATE TABLE V (A integer)"),
                                 QStringLiteral("CREATE VIEW"), QStringLiteral("/* CREATE VIEW V */ drop view V")})
        EXPECT_TRUE(ReadViewText(other, 3).Name.isEmpty()) << other.toStdString();
}

// What the editor shows as lines goes back with the line ends it was read
// with; only lines changed or added take the text's own.
TEST(ViewStatements, LinesKeepTheLineEndsTheyWereReadWith)
{
    // Mixes CR LF, LF, a lone CR and LF line ends, with no line end after the last line.
    const QString read = QStringLiteral("CREATE VIEW V(A)\r\nAS\r\nselect A\nfrom T\rwhere A > 0\n  and A < 9");
    const QStringList lines = TqeEditList::SplitLines(read);
    // Lines left unchanged rebuild the source exactly, every line end included.
    EXPECT_EQ(TextKeepingLineEnds(lines, read), read);
    QStringList changed = lines;
    changed[3] = QStringLiteral("from T2");
    changed.insert(4, QStringLiteral("join U on 1 = 1"));
    // The source's own line end is CR LF once it has one.
    EXPECT_EQ(TextKeepingLineEnds(changed, read),
              QStringLiteral("CREATE VIEW V(A)\r\nAS\r\nselect A\nfrom T2\r\njoin U on 1 = 1\r\nwhere A > 0\n  and A < 9"));
    // Only the last line changes. It had no line end, so none is added, and the LF before it is
    // kept.
    changed.last() += QStringLiteral(" -- last");
    EXPECT_TRUE(TextKeepingLineEnds(changed, read).endsWith(QStringLiteral("\n  and A < 9 -- last")));
    // This source has only LF line ends, so LF is its own line end. The trailing LF after the last
    // line survives the rebuild.
    const QString lf = QStringLiteral("select A\nfrom T\n");
    EXPECT_EQ(TextKeepingLineEnds({QStringLiteral("select B"), QStringLiteral("from T")}, lf),
              QStringLiteral("select B\nfrom T\n"));
}

// A stored default is shown so that, typed again, it is written as it was.
TEST(DomainStatements, ADefaultTypedAsShownIsWrittenAsItWas)
{
    // Each case pairs a type with a stored default source and the text the form should show for
    // it.
    const struct
    {
        const char* type;
        const char* source;
        const char* shown;
    } cases[] = {
        {"Integer", "DEFAULT -1", "-1"},
        {"Bigint", "default current_connection", "current_connection"},
        {"Boolean", "DEFAULT FALSE", "FALSE"},
        {"Boolean", "DEFAULT 0", "0"},
        {"Boolean", "DEFAULT 'TRUE'", "'TRUE'"},
        {"Varchar(10)", "DEFAULT 'abc'", "abc"},
        {"Varchar(10)", "DEFAULT 'USER'", "'USER'"},
        {"Varchar(10)", "DEFAULT CURRENT_ROLE", "CURRENT_ROLE"},
        {"Date", "DEFAULT '2021-03-04'", "2021-03-04"},
    };
    // In each case, the shown text must come back through DomainDefaultValue as the stored source.
    // A keyword-like string such as 'USER' or 'TRUE' is therefore shown quoted, while a plain
    // string such as 'abc' loses its quotes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const QString shown = ShownDomainDefault(QString::fromLatin1(c.type), QString::fromLatin1(c.source));
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        // Only the lower-case keyword "default" from the server is upper-cased before comparing. A
        // lower-case context name like current_connection must come back as it was.
        EXPECT_EQ(QStringLiteral("DEFAULT ") + DomainDefaultValue(QString::fromLatin1(c.type), shown),
                  QString::fromLatin1(c.source).replace(QStringLiteral("default"), QStringLiteral("DEFAULT")));
    }
}
