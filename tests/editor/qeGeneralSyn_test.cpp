// The SQL scanner: tokens, range states, keyword and link-word lookup,
// colours while painting, and the attribute and list properties.
#include "access/QvTextCodec.h"
#include "editor/qeGeneralSyn.h"
#include "qeSqlKeywords_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// One scanned token, copied out before Next moves the scanner on, so tests can inspect the whole
// line afterwards.
struct Token
{
    QString text;
    int pos;
    int kind;
};

// SetLine already scans the first token (the painting tests read its colour straight after
// SetLine), so the start range must be set before it. Tests pass the value GetRange returned after
// an earlier line to continue a construct that spans lines. GetRange after the call is the state
// at the end of this line.
std::vector<Token> scan(TqeGeneralSyn& syn, const QString& line, int range = rsUnKnown)
{
    syn.SetRange(range);
    syn.SetLine(line);
    std::vector<Token> tokens;
    while (!syn.GetEol()) {
        tokens.push_back({syn.GetToken(), syn.GetTokenPos(), syn.GetTokenKind()});
        syn.Next();
    }
    return tokens;
}

// Sets up C-style comments and the shared SQL keyword list. Tests that need other comment settings
// build their own TqeGeneralSyn instead.
class SqlSyn : public ::testing::Test
{
protected:
    SqlSyn()
    {
        syn.SetComments(csCStyle);
        syn.SetKeyWords(sqlKeywords());
    }
    TqeGeneralSyn syn;
};

} // namespace

// Trace: the opener is followed by a doubled quote, which is skipped as an escaped quote. Then abc
// is read and the last quote closes the string, so all 7 characters form one token.
TEST_F(SqlSyn, DoubledQuoteAfterOpenerIsSkippedSoTheWholeTextIsOneString)
{
    const auto t = scan(syn, QStringLiteral("'''abc'"));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, QStringLiteral("'''abc'"));
    EXPECT_EQ(t[0].kind, tkString);
}

// A string opened by a single quote is closed by the double quote after ab, so the string ends
// there and cd is scanned as a plain identifier.
TEST_F(SqlSyn, TheTwoQuoteCharactersAreInterchangeable)
{
    const auto t = scan(syn, QStringLiteral("'ab\"cd"));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, QStringLiteral("'ab\""));
    EXPECT_EQ(t[0].kind, tkString);
    EXPECT_EQ(t[1].text, QStringLiteral("cd"));
    EXPECT_EQ(t[1].kind, tkIdentifier);
}

// The string ends at the line end, but unlike a comment it carries no range, so the next line
// starts in the normal state.
TEST_F(SqlSyn, UnclosedStringRunsToLineEndAndLeavesNoRange)
{
    const auto t = scan(syn, QStringLiteral("x = 'open"));
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back().text, QStringLiteral("'open"));
    EXPECT_EQ(t.back().kind, tkString);
    EXPECT_EQ(syn.GetRange(), rsUnKnown);
}

// Tokens: x, (, q'{it's;}', comma, space, Q'<a>b>', ), and ; which makes 8. The closer is } for {
// and > for <. The inner quote and ; do not end the first literal, and in the second the > after a
// is not followed by a quote, so it does not end the literal either.
TEST_F(SqlSyn, AlternativeQuotingIsOneString)
{
    auto t = scan(syn, QStringLiteral("x(q'{it's;}', Q'<a>b>');"));
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[2].text, QStringLiteral("q'{it's;}'"));
    EXPECT_EQ(t[2].kind, tkString);
    EXPECT_EQ(t[5].text, QStringLiteral("Q'<a>b>'"));
    EXPECT_EQ(t[5].kind, tkString);
    EXPECT_EQ(t[7].text, QStringLiteral(";"));
    // A word that merely begins with q, and a q before a quote at the line's end.
    t = scan(syn, QStringLiteral("quick q'"));
    // quick, space, q and a lone quote: q followed by a quote with nothing after it is not an
    // opener, so the quote becomes a string token of its own.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].kind, tkIdentifier);
    EXPECT_EQ(t[2].text, QStringLiteral("q"));
    EXPECT_EQ(t[3].text, QStringLiteral("'"));
}

TEST_F(SqlSyn, AlternativeQuotingGoesOnOverLinesToItsOwnCloser)
{
    auto t = scan(syn, QStringLiteral("x = q'{it's"));
    // x, space, =, space and the open literal make 5 tokens. The range left behind encodes the
    // expected closer }.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[4].text, QStringLiteral("q'{it's"));
    EXPECT_EQ(t[4].kind, tkString);
    const int open = syn.GetRange();
    EXPECT_EQ(open, AlternativeStringRange(u'}'));

    // Quotes, comment marks, keywords and other closers are the literal's own.
    t = scan(syn, QStringLiteral("select ' -- /* ]' }"), open);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].kind, tkString);
    EXPECT_EQ(syn.GetRange(), open);
    // An empty line produces no tokens and passes the open range through unchanged.
    EXPECT_TRUE(scan(syn, QString(), open).empty());
    EXPECT_EQ(syn.GetRange(), open);
    // A closer at the end of one line and a quote on the next do not close it.
    scan(syn, QStringLiteral("'"), open);
    EXPECT_EQ(syn.GetRange(), open);

    t = scan(syn, QStringLiteral("end}' from t"), open);
    // end}' closes the literal, giving the literal, space, from, space and t. Once the literal is
    // closed, from is looked up again as a keyword.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].text, QStringLiteral("end}'"));
    EXPECT_EQ(t[0].kind, tkString);
    EXPECT_EQ(t[2].kind, tkKey);
    EXPECT_EQ(syn.GetRange(), rsUnKnown);

    // A line break inside one text is a space token within the literal.
    t = scan(syn, QStringLiteral("q'<a\r\nb>' c"));
    // Even within one SetLine call, the part after the line break resumes in the string state, so
    // b>' is still a string token.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].text, QStringLiteral("q'<a"));
    EXPECT_EQ(t[1].kind, tkSpace);
    EXPECT_EQ(t[2].text, QStringLiteral("b>'"));
    EXPECT_EQ(t[2].kind, tkString);
    EXPECT_EQ(t[4].kind, tkIdentifier);
}

// On SJIS_0208 the server reads a q'...' literal's opener and closer as
// bytes: the one-byte katakana U+FF71 opens one, and the second byte of
// U+2015 (81 5C) closes q'\...\', also on a later line.
TEST_F(SqlSyn, OnSjisAnAlternativeQuoteOpensAndEndsOnBytes)
{
    syn.SetCharacterBytes(QvTextCodec(QStringLiteral("SJIS_0208")).characterBytes());
    auto t = scan(syn, QStringLiteral("(q'\uff71';\uff71');"));
    // The tokens are (, the literal, ) and ;. The ; between the two katakana characters stays
    // inside the literal.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1].text, QStringLiteral("q'\uff71';\uff71'"));
    EXPECT_EQ(t[1].kind, tkString);

    // The line never reaches a closer, so the whole text after the opener is one token and the
    // range carries a backslash as the closer.
    t = scan(syn, QStringLiteral("q'\\ a"));
    ASSERT_EQ(t.size(), 1u);
    const int open = syn.GetRange();
    EXPECT_EQ(open, AlternativeStringRange(u'\\'));
    t = scan(syn, QStringLiteral("b\u2015' c"), open);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, QStringLiteral("b\u2015'"));
    EXPECT_EQ(t[0].kind, tkString);
    EXPECT_EQ(syn.GetRange(), rsUnKnown);
}

// A doubled quote right after the opener is skipped, so three quotes with no closer still form one
// string running to the line end.
TEST_F(SqlSyn, EmptyStringAndLoneQuote)
{
    auto t = scan(syn, QStringLiteral("''"));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, QStringLiteral("''"));
    t = scan(syn, QStringLiteral("'"));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].kind, tkString);
    t = scan(syn, QStringLiteral("'''"));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, QStringLiteral("'''"));
}

TEST_F(SqlSyn, OpenCommentContinuesOnTheNextLine)
{
    // The tokens are x, a space and a comment that runs to the line end. The rsCStyle range then
    // makes the next line start inside the comment.
    auto t = scan(syn, QStringLiteral("x /* open"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2].text, QStringLiteral("/* open"));
    EXPECT_EQ(t[2].kind, tkComment);
    const int end = syn.GetRange();
    EXPECT_EQ(end, rsCStyle);

    t = scan(syn, QStringLiteral("still */ x"), end);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, QStringLiteral("still */"));
    EXPECT_EQ(t[0].kind, tkComment);
    EXPECT_EQ(t[1].kind, tkSpace);
    EXPECT_EQ(t[2].text, QStringLiteral("x"));
    EXPECT_EQ(t[2].kind, tkIdentifier);
    EXPECT_EQ(syn.GetRange(), rsUnKnown);
}

TEST_F(SqlSyn, LineInsideACommentStaysInTheComment)
{
    const auto t = scan(syn, QStringLiteral("select * from t"), rsCStyle);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].kind, tkComment);
    EXPECT_EQ(syn.GetRange(), rsCStyle);
}

TEST_F(SqlSyn, SlashStarSlashIsAClosedComment)
{
    // The opening star also counts toward the closer, so these three characters form a closed
    // comment. Compare (*), which stays open in the Ansi test below.
    const auto t = scan(syn, QStringLiteral("/*/ x"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, QStringLiteral("/*/"));
    EXPECT_EQ(t[0].kind, tkComment);
    EXPECT_EQ(syn.GetRange(), rsUnKnown);
}

TEST_F(SqlSyn, CommentClosedOnTheSameLine)
{
    const auto t = scan(syn, QStringLiteral("a/* b */c"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].text, QStringLiteral("/* b */"));
    EXPECT_EQ(t[2].text, QStringLiteral("c"));
    EXPECT_EQ(syn.GetRange(), rsUnKnown);
}

TEST(GeneralSynComments, DoubleSlashIsACommentWhateverCommentsSays)
{
    TqeGeneralSyn syn;
    ASSERT_EQ(syn.Comments(), CommentStyles());
    const auto t = scan(syn, QStringLiteral("a // b /* c"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2].text, QStringLiteral("// b /* c"));
    EXPECT_EQ(t[2].kind, tkComment);
    EXPECT_EQ(syn.GetRange(), rsUnKnown);
}

// With only csCStyle set, { and } are symbols (giving 3 tokens), a ( before * is a symbol rather
// than a comment opener, and ; is a symbol too.
TEST(GeneralSynComments, WithCStyleAloneBracesAndParenStarAreSymbols)
{
    TqeGeneralSyn syn;
    syn.SetComments(csCStyle);
    auto t = scan(syn, QStringLiteral("{a}"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].kind, tkSymbol);
    t = scan(syn, QStringLiteral("(*a*)"));
    EXPECT_EQ(t[0].text, QStringLiteral("("));
    EXPECT_EQ(t[0].kind, tkSymbol);
    EXPECT_EQ(syn.GetRange(), rsUnKnown);
    t = scan(syn, QStringLiteral("a;b"));
    EXPECT_EQ(t[1].kind, tkSymbol);
}

TEST(GeneralSynComments, WithoutCStyleSlashStarIsASymbol)
{
    TqeGeneralSyn syn;
    // Without csCStyle, the slash, the star and x are three separate tokens.
    const auto t = scan(syn, QStringLiteral("/*x"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, QStringLiteral("/"));
    EXPECT_EQ(t[0].kind, tkSymbol);
    EXPECT_EQ(syn.GetRange(), rsUnKnown);
}

TEST(GeneralSynComments, AnsiPascalAndSemicolonForms)
{
    TqeGeneralSyn syn;
    syn.SetComments(csAnsiStyle | csPasStyle | csAsmStyle);
    auto t = scan(syn, QStringLiteral("(* a *) b"));
    EXPECT_EQ(t[0].text, QStringLiteral("(* a *)"));
    EXPECT_EQ(t[0].kind, tkComment);
    t = scan(syn, QStringLiteral("(*)"));
    EXPECT_EQ(syn.GetRange(), rsAnsi);
    t = scan(syn, QStringLiteral("x *) y"), rsAnsi);
    EXPECT_EQ(t[0].text, QStringLiteral("x *)"));
    t = scan(syn, QStringLiteral("(.x"));
    EXPECT_EQ(t[0].text, QStringLiteral("(."));
    EXPECT_EQ(t[0].kind, tkSymbol);
    t = scan(syn, QStringLiteral("{ open"));
    EXPECT_EQ(syn.GetRange(), rsPasStyle);
    t = scan(syn, QStringLiteral("end } z"), rsPasStyle);
    EXPECT_EQ(t[0].text, QStringLiteral("end }"));
    EXPECT_EQ(syn.GetRange(), rsUnKnown);
    t = scan(syn, QStringLiteral("a ; rest of line"));
    EXPECT_EQ(t.back().text, QStringLiteral("; rest of line"));
    EXPECT_EQ(t.back().kind, tkComment);
}

TEST(GeneralSynComments, SettingCommentsAsksLinkedEditorsToRescan)
{
    TqeGeneralSyn syn;
    // One SetComments call emits ScanRulesChanged once and AttributesChanged once. Setting the
    // same value again emits no new ScanRulesChanged.
    QSignalSpy rules(&syn, &TqeCustomHighLighter::ScanRulesChanged);
    QSignalSpy repaint(&syn, &TqeCustomHighLighter::AttributesChanged);
    syn.SetComments(csCStyle);
    EXPECT_EQ(rules.count(), 1);
    EXPECT_EQ(repaint.count(), 1);
    syn.SetComments(csCStyle);
    EXPECT_EQ(rules.count(), 1);
}

TEST_F(SqlSyn, Numbers)
{
    // 1.5e3 is one number. In 1..2 the second dot stops the number, and both dots become separate
    // unknown tokens, giving 4 tokens.
    auto t = scan(syn, QStringLiteral("1.5e3"));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].kind, tkNumber);

    t = scan(syn, QStringLiteral("1..2"));
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].text, QStringLiteral("1"));
    EXPECT_EQ(t[0].kind, tkNumber);
    EXPECT_EQ(t[1].text, QStringLiteral("."));
    EXPECT_EQ(t[1].kind, tkUnknown);
    EXPECT_EQ(t[2].text, QStringLiteral("."));
    EXPECT_EQ(t[2].kind, tkUnknown);
    EXPECT_EQ(t[3].text, QStringLiteral("2"));
    EXPECT_EQ(t[3].kind, tkNumber);

    // The sign after e is not taken into the number, so the token ends at 1e.
    t = scan(syn, QStringLiteral("1e-5"));
    EXPECT_EQ(t[0].text, QStringLiteral("1e"));

    // After $, only hex digits continue the number, so z starts an identifier. Each # followed by
    // digits is its own string token, so #13#10 gives two.
    t = scan(syn, QStringLiteral("$1Fz"));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, QStringLiteral("$1F"));
    EXPECT_EQ(t[0].kind, tkNumber);
    EXPECT_EQ(t[1].text, QStringLiteral("z"));
    EXPECT_EQ(t[1].kind, tkIdentifier);

    t = scan(syn, QStringLiteral("#13#10"));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, QStringLiteral("#13"));
    EXPECT_EQ(t[0].kind, tkString);
    EXPECT_EQ(t[1].text, QStringLiteral("#10"));
    EXPECT_EQ(t[1].kind, tkString);
}

TEST_F(SqlSyn, SpacesAndLineBreakCharacters)
{
    // Spaces and tabs merge into one space token, and \r\n or a lone \n is also scanned as space.
    auto t = scan(syn, QStringLiteral(" \t a"));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, QStringLiteral(" \t "));
    EXPECT_EQ(t[0].kind, tkSpace);
    t = scan(syn, QStringLiteral("\r\nx"));
    EXPECT_EQ(t[0].text, QStringLiteral("\r\n"));
    EXPECT_EQ(t[0].kind, tkSpace);
    t = scan(syn, QStringLiteral("\nx"));
    EXPECT_EQ(t[0].text, QStringLiteral("\n"));
}

TEST_F(SqlSyn, EveryKeywordOfTheListIsAReservedWord)
{
    // The count of 261 is pinned on both the source list and the loaded list. Each word, scanned
    // in lower case as a line of its own, must be one key token, so lookup ignores case.
    const QStringList words = sqlKeywords();
    ASSERT_EQ(words.size(), 261);
    ASSERT_EQ(syn.KeyWords().Count(), 261);
    for (const QString& w : words) {
        EXPECT_TRUE(syn.IsKeyword(w)) << w.toStdString();
        const auto t = scan(syn, w.toLower());
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].kind, tkKey) << w.toStdString();
    }
    for (const char* w : {"NUMERIC", "GENERATOR", "CHARACTER", "BASE_NAME", "RDB$DB_KEY"})
        EXPECT_TRUE(syn.IsKeyword(QString::fromLatin1(w))) << w;
    // The lookup matches whole words only: NUMERICS, which merely starts with a keyword, is not
    // found, and neither is the empty string.
    EXPECT_FALSE(syn.IsKeyword(QStringLiteral("NUMERICS")));
    EXPECT_FALSE(syn.IsKeyword(QStringLiteral("")));
}

TEST_F(SqlSyn, KeywordGoesBeforeLinkWord)
{
    // select is in both lists but scans as a key, so the keyword lookup wins. IsLinkWord also
    // ignores case.
    syn.SetLinkWords({QStringLiteral("select"), QStringLiteral("customer")});
    auto t = scan(syn, QStringLiteral("select customer"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].kind, tkKey);
    EXPECT_EQ(t[2].kind, tkLink);
    EXPECT_TRUE(syn.IsLinkWord(QStringLiteral("Customer")));
    EXPECT_FALSE(syn.IsLinkWord(QStringLiteral("")));
}

TEST_F(SqlSyn, LinkWordsFilledThroughTheListKeepTheirCaseAndAreFound)
{
    // Filling the list directly with Assign keeps the original case at index 0, yet upper-case
    // lookups still find the words.
    syn.LinkWords().Assign({QStringLiteral("Orders"), QStringLiteral("rdb$x_y")});
    EXPECT_EQ(syn.LinkWords().Strings(0), QStringLiteral("Orders"));
    EXPECT_TRUE(syn.IsLinkWord(QStringLiteral("ORDERS")));
    EXPECT_TRUE(syn.IsLinkWord(QStringLiteral("RDB$X_Y")));
    const auto t = scan(syn, QStringLiteral("orders"));
    EXPECT_EQ(t[0].kind, tkLink);
}

TEST_F(SqlSyn, KeyWordsWriterCopiesTheCallersList)
{
    // The caller's list is left unchanged. The stored list is upper-cased, de-duplicated and
    // sorted: foo, Bar, foo becomes BAR, FOO, so FOO sits at index 1 of the link list.
    QStringList mine = {QStringLiteral("foo"), QStringLiteral("Bar"), QStringLiteral("foo")};
    const QStringList before = mine;
    syn.SetKeyWords(mine);
    EXPECT_EQ(mine, before);
    EXPECT_EQ(syn.KeyWords().ToStringList(), (QStringList{QStringLiteral("BAR"), QStringLiteral("FOO")}));
    syn.SetLinkWords(mine);
    EXPECT_EQ(mine, before);
    EXPECT_EQ(syn.LinkWords().Strings(1), QStringLiteral("FOO"));
}

TEST_F(SqlSyn, ListWritersRepaintButDirectFillingDoesNot)
{
    // SetLinkWords emits AttributesChanged, Assign on the list does not, and an attribute emits
    // only when its colour actually changes.
    QSignalSpy repaint(&syn, &TqeCustomHighLighter::AttributesChanged);
    syn.SetLinkWords({QStringLiteral("A")});
    EXPECT_EQ(repaint.count(), 1);
    syn.LinkWords().Assign({QStringLiteral("B")});
    EXPECT_EQ(repaint.count(), 1);
    syn.KeyAttri()->SetForeground(Qt::red);
    EXPECT_EQ(repaint.count(), 2);
    syn.KeyAttri()->SetForeground(Qt::red);
    EXPECT_EQ(repaint.count(), 2);
}

TEST_F(SqlSyn, LookAheadsStopAtTheEndOfTheText)
{
    // Each of these ends where a look-ahead reads past the last character.
    for (const char* line : {"'", "''", "/", "/*", "(", "$", "#", "1.", "1..", "{", "x /* a *", "'a"}) {
        const auto t = scan(syn, QString::fromLatin1(line));
        int covered = 0;
        for (const Token& tok : t) {
            EXPECT_EQ(tok.pos, covered) << line;
            covered += static_cast<int>(tok.text.size());
        }
        EXPECT_EQ(covered, static_cast<int>(qstrlen(line))) << line;
    }
    // A text that is a view of a longer buffer: nothing behind its end is read.
    const QString whole = QStringLiteral("'abc'");
    // The scanner sees only the three characters 'ab, so the unclosed string stops there even
    // though the underlying buffer goes on.
    const auto t = scan(syn, whole.left(3));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, QStringLiteral("'ab"));
}

TEST_F(SqlSyn, CharactersAbove255AreUnknownTokens)
{
    // Each UTF-16 unit above 255 is its own unknown token, so the emoji's surrogate pair gives
    // two. That makes a, four unknown tokens and b, 6 in all.
    const QString line = QStringLiteral("a\u0416\u4E2D\U0001F600b");
    const auto t = scan(syn, line);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].kind, tkIdentifier);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(t[i].kind, tkUnknown) << i;
    EXPECT_EQ(t[5].text, QStringLiteral("b"));
}

TEST_F(SqlSyn, NulInsideALineDoesNotHideTheRest)
{
    // The NUL replaces the space and is scanned as a one-character space token, and scanning
    // continues to b.
    QString line = QStringLiteral("a b");
    line[1] = QChar(0);
    const auto t = scan(syn, line);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, QStringLiteral("a"));
    EXPECT_EQ(t[1].kind, tkSpace);
    EXPECT_EQ(t[1].text.size(), 1);
    EXPECT_EQ(t[2].text, QStringLiteral("b"));
}

TEST_F(SqlSyn, EmptyLineIsEndOfLineAtOnce)
{
    // With an empty line, GetEol is true at once and the token kind is tkNull.
    syn.SetLine(QString());
    EXPECT_TRUE(syn.GetEol());
    EXPECT_EQ(syn.GetTokenKind(), tkNull);
}

TEST_F(SqlSyn, RangeStateZeroAndOutOfRangeBehaveAsNone)
{
    // A range of 0 and an unknown value such as 77 both scan as the normal state. ResetRange
    // brings GetRange back to rsUnKnown.
    auto t = scan(syn, QStringLiteral("a"), 0);
    EXPECT_EQ(t[0].kind, tkIdentifier);
    t = scan(syn, QStringLiteral("a"), 77);
    EXPECT_EQ(t[0].kind, tkIdentifier);
    syn.SetRange(rsCStyle);
    syn.ResetRange();
    EXPECT_EQ(syn.GetRange(), rsUnKnown);
    // An open q'...' literal needs a closer that could have opened it.
    for (const int range : {int(rsAlternativeString), AlternativeStringRange(u'\n'), AlternativeStringRange(u'\r'),
                            rsAlternativeString | (0x10000 << 8), -256 | rsAlternativeString}) {
        syn.SetRange(range);
        EXPECT_EQ(syn.GetRange(), rsUnKnown) << range;
    }
    syn.SetRange(AlternativeStringRange(u'\u0416'));
    EXPECT_EQ(syn.GetRange(), AlternativeStringRange(u'\u0416'));
}

// GetAttribCount reports 7, yet GetAttribute accepts indexes 0 through 7, where 7 is Link. Indexes
// 8 and -1 give nullptr.
TEST(GeneralSynAttributes, NamesStylesAndIndexes)
{
    TqeGeneralSyn syn;
    EXPECT_EQ(syn.GetLanguageName(), QStringLiteral("General"));
    EXPECT_EQ(syn.GetAttribCount(), 7);
    EXPECT_EQ(syn.GetRange(), rsUnKnown);
    const char* names[] = {"comment", "identifier", "number", "reserved word", "space", "string", "symbol", "Link"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(syn.GetAttribute(i)->Name(), QString::fromLatin1(names[i]));
    EXPECT_EQ(syn.GetAttribute(8), nullptr);
    EXPECT_EQ(syn.GetAttribute(-1), nullptr);
    EXPECT_EQ(syn.CommentAttri()->Style(), TFontStyles(fsItalic));
    EXPECT_EQ(syn.KeyAttri()->Style(), TFontStyles(fsBold));
    EXPECT_EQ(syn.BreakPointAttri()->Name(), QStringLiteral("Breakpoint"));
    EXPECT_EQ(syn.ExecutionPointAttri()->Name(), QStringLiteral("ExecutionPoint"));
    EXPECT_EQ(syn.GetFlags(), 2);
}

TEST(GeneralSynAttributes, IntegerStyleAndAssign)
{
    TqeHighLightAttributes a(QStringLiteral("a"));
    // 0b1011 maps to bold, italic and strike-out, and IntegerStyle gives the same value back.
    a.SetIntegerStyle(0b1011);
    EXPECT_EQ(a.Style(), fsBold | fsItalic | fsStrikeOut);
    EXPECT_EQ(a.IntegerStyle(), 0b1011);
    TqeHighLightAttributes b(QStringLiteral("b"));
    QSignalSpy changed(&b, &TqeHighLightAttributes::Changed);
    a.SetForeground(Qt::blue);
    // Assign copies the name, colours and style without emitting Changed on the target.
    b.Assign(a);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(b.Name(), QStringLiteral("a"));
    EXPECT_EQ(b.Foreground(), QColor(Qt::blue));
    EXPECT_EQ(b.Style(), a.Style());
}

TEST(GeneralSynPainting, CanvasTakesTheTokenKindsColours)
{
    TqeGeneralSyn syn;
    syn.SetComments(csCStyle);
    syn.SetKeyWords({QStringLiteral("SELECT")});
    syn.KeyAttri()->SetForeground(Qt::darkBlue);
    syn.NumberAttri()->SetForeground(Qt::blue);
    syn.SymbolAttri()->SetForeground(Qt::magenta);
    TqeCanvas canvas;
    syn.SetCanvas(&canvas);
    syn.SetLineNumber(0);
    syn.ResetRange();
    // SetLine paints the first token, select, in the key colour. Two Next calls reach 1, and two
    // more reach the comma, which is tkUnknown but painted with the symbol colour.
    syn.SetLine(QStringLiteral("select 1 ,"));
    EXPECT_EQ(canvas.FontColor, QColor(Qt::darkBlue));
    EXPECT_EQ(canvas.FontStyle, TFontStyles(fsBold));
    syn.Next();
    syn.Next();
    EXPECT_EQ(canvas.FontColor, QColor(Qt::blue));
    syn.Next();
    syn.Next();  // "," is unknown, painted as a symbol
    EXPECT_EQ(syn.GetTokenKind(), tkUnknown);
    EXPECT_EQ(canvas.FontColor, QColor(Qt::magenta));
    syn.SetCanvas(nullptr);
}

TEST(GeneralSynPainting, LineColourMarkColoursEveryTokenAndTheFirstRecordDecides)
{
    TqeGeneralSyn syn;
    syn.BreakPointAttri()->SetBackground(Qt::red);
    syn.ExecutionPointAttri()->SetBackground(Qt::blue);
    syn.LineColors().Add(3, TLineColorMark::BreakPoint);
    syn.LineColors().Add(3, TLineColorMark::ExecutionPoint);
    TqeCanvas canvas;
    syn.SetCanvas(&canvas);
    syn.SetLineNumber(3);
    syn.ResetRange();
    syn.SetLine(QStringLiteral("a b"));
    EXPECT_EQ(canvas.BrushColor, QColor(Qt::red));
    syn.Next();
    EXPECT_EQ(syn.GetTokenKind(), tkSpace);
    EXPECT_EQ(canvas.BrushColor, QColor(Qt::red));

    syn.LineColors().Delete(3, TLineColorMark::BreakPoint);
    syn.SetLine(QStringLiteral("a"));
    EXPECT_EQ(canvas.BrushColor, QColor(Qt::blue));

    syn.SetLineNumber(4);
    syn.SetLine(QStringLiteral("a"));
    EXPECT_EQ(canvas.BrushColor, syn.IdentifierAttri()->Background());
    syn.SetCanvas(nullptr);
}

TEST(LineColorMark, AddDeleteFind)
{
    TLineColorMark marks;
    int kind = 0;
    EXPECT_FALSE(marks.Find(1, kind));
    // Duplicates are kept, giving three records. Find returns the first record for the line, so it
    // gives 2.
    marks.Add(1, 2);
    marks.Add(1, 1);
    marks.Add(1, 2);
    ASSERT_TRUE(marks.Find(1, kind));
    EXPECT_EQ(kind, 2);
    // Delete removes the first matching record, which leaves (1,1) first with 2 records. Deleting
    // a pair that is not present changes nothing.
    marks.Delete(1, 2);
    ASSERT_TRUE(marks.Find(1, kind));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(marks.Count(), 2);
    marks.Delete(9, 1);
    EXPECT_EQ(marks.Count(), 2);
}

TEST(HighlighterBase, DefaultFilterAndIdentChars)
{
    TqeGeneralSyn syn;
    syn.SetDefaultFilter(QStringLiteral("SQL files (*.sql)"));
    EXPECT_EQ(syn.DefaultFilter(), QStringLiteral("SQL files (*.sql)"));
    // Identifier characters include '!', 255 and U+0416, but not the plain space or the
    // ideographic space.
    const TqeIdentChars chars = syn.GetIdentChars();
    EXPECT_FALSE(chars.Contains(QLatin1Char(' ')));
    EXPECT_TRUE(chars.Contains(QLatin1Char('!')));
    EXPECT_TRUE(chars.Contains(QChar(255)));
    EXPECT_TRUE(chars.Contains(QChar(0x416)));
    EXPECT_FALSE(chars.Contains(QChar(0x3000)));  // ideographic space
    // UseSetting is false, and ListSettings clears whatever the caller passed in.
    EXPECT_FALSE(syn.UseSetting());
    QStringList settings = {QStringLiteral("x")};
    syn.ListSettings(settings);
    EXPECT_TRUE(settings.isEmpty());
}
