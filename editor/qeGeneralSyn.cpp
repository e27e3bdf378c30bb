/*
 * Splits editor text into highlighting tokens, one line at a time, and keeps per-line breakpoint
 * and execution-point marks. SetLine loads a line and scans its first token. Each Next records
 * where the token starts, then either continues an open multi-line construct held in m_range or
 * dispatches on the first character through the table built in the constructor. The chosen
 * procedure advances m_run and sets m_tokenKind, and GetToken returns that span. SetLine does not
 * reset m_range, so comments and alternative-quote strings left open carry into the next line;
 * SetRange restores that state. When a canvas is set, each token gets its colours from the
 * matching attribute.
 */
#include "editor/qeGeneralSyn.h"

#include <QGuiApplication>
#include <QPalette>

// Removes only the first record that matches both line and kind; later duplicates stay.
void TLineColorMark::Delete(int line, quint8 kind)
{
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (m_records.at(i).Line == line && m_records.at(i).Kind == kind) {
            m_records.removeAt(i);
            return;
        }
    }
}

// Only the first record for the line is reported, whatever records for that line follow it.
bool TLineColorMark::Find(int line, int& kind) const
{
    for (const Record& r : m_records) {
        if (r.Line == line) {
            kind = r.Kind;
            return true;
        }
    }
    return false;
}

TqeGeneralSyn::TqeGeneralSyn(QObject* parent)
    : TqeCustomHighLighter(parent)
    , m_commentAttri(MakeAttribute(QStringLiteral("comment")))
    , m_identifierAttri(MakeAttribute(QStringLiteral("identifier")))
    , m_keyAttri(MakeAttribute(QStringLiteral("reserved word")))
    , m_numberAttri(MakeAttribute(QStringLiteral("number")))
    , m_spaceAttri(MakeAttribute(QStringLiteral("space")))
    , m_stringAttri(MakeAttribute(QStringLiteral("string")))
    , m_symbolAttri(MakeAttribute(QStringLiteral("symbol")))
    , m_hyperLinkAttri(MakeAttribute(QStringLiteral("Link")))
    , m_breakPointAttri(MakeAttribute(QStringLiteral("Breakpoint")))
    , m_executionPointAttri(MakeAttribute(QStringLiteral("ExecutionPoint")))
{
    m_commentAttri->SetStyle(fsItalic);
    m_keyAttri->SetStyle(fsBold);

    // The order of the tests matters: 0, LF and CR are picked out before the catch-all "c <= 32",
    // so they get their own handlers instead of hSpace. Codes above 127 fall through to hUnknown.
    for (int c = 0; c < 256; ++c) {
        Handler h = hUnknown;
        if (c == 0)
            h = hNull;
        else if (c == 10)
            h = hLF;
        else if (c == 13)
            h = hCR;
        else if (c <= 32)
            h = hSpace;
        else if (c == '"' || c == '\'')
            h = hString;
        else if (c == '#')
            h = hAsciiChar;
        else if (c == '$')
            h = hInteger;
        else if (c == '(')
            h = hRoundOpen;
        else if (c == '/')
            h = hSlash;
        else if (c >= '0' && c <= '9')
            h = hNumber;
        else if (c == ';')
            h = hPointComma;
        else if (c == '{')
            h = hBraceOpen;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
            h = hIdent;
        m_dispatch[static_cast<size_t>(c)] = h;
    }
}

TqeGeneralSyn::~TqeGeneralSyn() = default;

// Every attribute is owned by this highlighter through its QObject parent, and any change to it
// triggers DefHighlightChange.
TqeHighLightAttributes* TqeGeneralSyn::MakeAttribute(const QString& name)
{
    auto* attr = new TqeHighLightAttributes(name, this);
    connect(attr, &TqeHighLightAttributes::Changed, this, &TqeGeneralSyn::DefHighlightChange);
    return attr;
}

TqeHighLightAttributes* TqeGeneralSyn::GetAttribute(int index) const
{
    // The index order is not the order of construction: number is 2 and key is 3. The breakpoint
    // and execution-point attributes have no index, so indexes from 8 up give nullptr.
    switch (index) {
    case 0: return m_commentAttri;
    case 1: return m_identifierAttri;
    case 2: return m_numberAttri;
    case 3: return m_keyAttri;
    case 4: return m_spaceAttri;
    case 5: return m_stringAttri;
    case 6: return m_symbolAttri;
    case 7: return m_hyperLinkAttri;
    default: return nullptr;
    }
}

void TqeGeneralSyn::SetComments(CommentStyles comments)
{
    // An unchanged value returns early, so listeners are not told of a rescan needlessly.
    if (m_comments == comments)
        return;
    m_comments = comments;
    emit ScanRulesChanged();
    DefHighlightChange();
}

void TqeGeneralSyn::SetCharacterBytes(const TCharacterBytes& bytes)
{
    if (m_characterBytes == bytes)
        return;
    m_characterBytes = bytes;
    emit ScanRulesChanged();
    DefHighlightChange();
}

namespace {

QStringList upperCased(const QStringList& words)
{
    QStringList copy;
    copy.reserve(words.size());
    for (const QString& w : words)
        copy.append(w.toUpper());
    return copy;
}

} // namespace

void TqeGeneralSyn::SetKeyWords(const QStringList& words)
{
    // Words are stored upper-cased, so lookups only match words given in upper case.
    m_keyWords.Assign(upperCased(words));
    DefHighlightChange();
}

void TqeGeneralSyn::SetLinkWords(const QStringList& words)
{
    m_linkWords.Assign(upperCased(words));
    DefHighlightChange();
}

bool TqeGeneralSyn::IsKeyword(QStringView word) const
{
    return m_keyWords.Contains(word);
}

bool TqeGeneralSyn::IsLinkWord(QStringView word) const
{
    // An empty word is never a link, even if an empty string was put in the list.
    return !word.isEmpty() && m_linkWords.Contains(word);
}

QString TqeGeneralSyn::GetToken() const
{
    return m_text.mid(m_tokenPos, m_run - m_tokenPos);
}

void TqeGeneralSyn::SetRange(int range)
{
    // A range value packs the state in its low byte and, for an alternative string, the closing
    // character above it. For example, a closer of ']' (0x5D) arrives as (0x5D << 8) |
    // rsAlternativeString. A closer of 0, LF, CR or above 0xFFFF is rejected. Any other value
    // outside rsAnsi..rsUnKnown becomes rsUnKnown.
    const int closer = range >> 8;
    if ((range & 0xFF) == rsAlternativeString && closer > 0 && closer <= 0xFFFF && closer != 10 && closer != 13) {
        m_range = rsAlternativeString;
        m_closer = static_cast<char16_t>(closer);
    } else {
        m_range = (range >= rsAnsi && range <= rsUnKnown) ? range : rsUnKnown;
    }
}

void TqeGeneralSyn::SetLine(const QString& text)
{
    m_text = text;
    m_len = static_cast<int>(text.size());
    // m_range is deliberately kept, so a comment open at the end of the previous line goes on
    // here.
    m_run = 0;
    Next();
}

bool TqeGeneralSyn::IsIdentChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')
           || c == u'_' || c == u'$';
}

void TqeGeneralSyn::Next()
{
    // Called once per token; the caller repeats it until tkNull.
    m_tokenPos = m_run;
    switch (m_range) {
    case rsAnsi:
        AnsiProc();
        break;
    case rsPasStyle:
        PasStyleProc();
        break;
    case rsCStyle:
        CStyleProc();
        break;
    case rsAlternativeString:
        AlternativeStringContinueProc();
        break;
    default: {
        const char16_t c = At(m_run);
        // Characters outside the 256-entry table, such as non-Latin letters, are scanned one at a
        // time as unknown symbols.
        const Handler h = c < 256 ? m_dispatch[c] : hUnknown;
        switch (h) {
        case hNull: NullProc(); break;
        case hLF: LFProc(); break;
        case hCR: CRProc(); break;
        case hSpace: SpaceProc(); break;
        case hString: StringProc(); break;
        case hAsciiChar: AsciiCharProc(); break;
        case hInteger: IntegerProc(); break;
        case hRoundOpen: RoundOpenProc(); break;
        case hSlash: SlashProc(); break;
        case hNumber: NumberProc(); break;
        case hPointComma: PointCommaProc(); break;
        case hBraceOpen: BraceOpenProc(); break;
        case hIdent: IdentProc(); break;
        case hUnknown: UnknownProc(); break;
        }
    }
    }
    if (m_canvas)
        PaintToken();
}

void TqeGeneralSyn::PaintToken()
{
    const TqeHighLightAttributes* attr = nullptr;
    int mark = 0;
    // A breakpoint or execution-point mark overrides token colours for every token on the line.
    if (m_lineColors.Find(m_lineNumber, mark) && (mark == TLineColorMark::ExecutionPoint || mark == TLineColorMark::BreakPoint)) {
        attr = mark == TLineColorMark::ExecutionPoint ? m_executionPointAttri : m_breakPointAttri;
    } else {
        switch (m_tokenKind) {
        case tkComment: attr = m_commentAttri; break;
        case tkIdentifier: attr = m_identifierAttri; break;
        case tkKey: attr = m_keyAttri; break;
        case tkNumber: attr = m_numberAttri; break;
        case tkSpace: attr = m_spaceAttri; break;
        case tkString: attr = m_stringAttri; break;
        case tkSymbol:
        case tkUnknown: attr = m_symbolAttri; break;
        case tkLink: attr = m_hyperLinkAttri; break;
        default: break;
        }
    }
    if (!attr)
        return;
    m_canvas->BrushColor = attr->Background();
    m_canvas->FontColor = attr->Foreground();
    m_canvas->FontStyle = attr->Style();
}

void TqeGeneralSyn::NullProc()
{
    // The run is not advanced, so the scan stays at the end of the line.
    m_tokenKind = tkNull;
}

void TqeGeneralSyn::LFProc()
{
    m_tokenKind = tkSpace;
    ++m_run;
}

void TqeGeneralSyn::CRProc()
{
    m_tokenKind = tkSpace;
    ++m_run;
    // CR LF is taken as one space token.
    if (At(m_run) == 10)
        ++m_run;
}

void TqeGeneralSyn::SpaceProc()
{
    m_tokenKind = tkSpace;
    ++m_run;
    while (IsSpaceChar(At(m_run)))
        ++m_run;
}

void TqeGeneralSyn::StringProc()
{
    // The two quote characters are interchangeable: a string opened by one
    // ends at the next of either.
    auto isQuote = [](char16_t c) { return c == u'"' || c == u'\''; };
    m_tokenKind = tkString;
    // When the opening quote is followed by two more quotes, the scan starts on the third one. For
    // '''abc''' the token ends at the first quote after abc, giving '''abc'. For an empty '' the
    // loop stops on the second quote, and the last step takes it in.
    if (isQuote(At(m_run + 1)) && isQuote(At(m_run + 2)))
        m_run += 2;
    for (;;) {
        const char16_t c = At(m_run);
        if (c == 0 || c == 10 || c == 13)
            break;
        ++m_run;
        if (isQuote(At(m_run)))
            break;
    }
    if (At(m_run) != 0)
        ++m_run;
}

void TqeGeneralSyn::AsciiCharProc()
{
    m_tokenKind = tkString;
    ++m_run;
    // A '#' followed by decimal digits, as in #13, is coloured as a string.
    while (At(m_run) >= u'0' && At(m_run) <= u'9')
        ++m_run;
}

void TqeGeneralSyn::IntegerProc()
{
    m_tokenKind = tkNumber;
    ++m_run;
    for (;;) {
        const char16_t c = At(m_run);
        // A '$' followed by hexadecimal digits, as in $1F, is one number.
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'))
            ++m_run;
        else
            break;
    }
}

void TqeGeneralSyn::NumberProc()
{
    m_tokenKind = tkNumber;
    ++m_run;
    for (;;) {
        const char16_t c = At(m_run);
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E'))
            break;
        // Stopping before ".." keeps a range apart. In "1..5" the number token is "1", and the
        // dots are scanned next.
        if (c == u'.' && At(m_run + 1) == u'.')
            break;
        ++m_run;
    }
}

void TqeGeneralSyn::RunToClosingPair(char16_t first, char16_t second)
{
    for (;;) {
        const char16_t c = At(m_run);
        // At a line end the range stays set, so the next line continues the comment. Only the
        // closing pair resets it to rsUnKnown.
        if (c == 0 || c == 10 || c == 13)
            return;
        if (c == first && At(m_run + 1) == second) {
            m_range = rsUnKnown;
            m_run += 2;
            return;
        }
        ++m_run;
    }
}

void TqeGeneralSyn::RoundOpenProc()
{
    ++m_run;
    m_tokenKind = tkSymbol;
    // Without ANSI comments, '(' is a one-character symbol. With them, "(*" opens a comment and
    // "(." is taken as a two-character symbol.
    if (!(m_comments & csAnsiStyle))
        return;
    if (At(m_run) == u'*') {
        m_tokenKind = tkComment;
        m_range = rsAnsi;
        ++m_run;
        RunToClosingPair(u'*', u')');
    } else if (At(m_run) == u'.') {
        ++m_run;
    }
}

void TqeGeneralSyn::SlashProc()
{
    const char16_t next = At(m_run + 1);
    // A "//" comment is recognised whatever comment styles are set, and always ends at the line
    // end.
    if (next == u'/') {
        m_tokenKind = tkComment;
        m_run += 2;
        for (;;) {
            const char16_t c = At(m_run);
            if (c == 0 || c == 10 || c == 13)
                break;
            ++m_run;
        }
    } else if (next == u'*' && (m_comments & csCStyle)) {
        m_tokenKind = tkComment;
        m_range = rsCStyle;
        // The search for the closing pair starts on the opening star, so
        // "/*/" is a closed comment.
        ++m_run;
        RunToClosingPair(u'*', u'/');
    } else {
        m_tokenKind = tkSymbol;
        ++m_run;
    }
}

void TqeGeneralSyn::PointCommaProc()
{
    // In assembler or Basic style, ';' comments out the rest of the line and closes any open
    // range.
    if (m_comments & (csAsmStyle | csBasStyle)) {
        m_tokenKind = tkComment;
        m_range = rsUnKnown;
        m_run = m_len;
    } else {
        m_tokenKind = tkSymbol;
        ++m_run;
    }
}

void TqeGeneralSyn::BraceOpenProc()
{
    if (!(m_comments & csPasStyle)) {
        m_tokenKind = tkSymbol;
        ++m_run;
        return;
    }
    m_tokenKind = tkComment;
    m_range = rsPasStyle;
    ++m_run;
    for (;;) {
        const char16_t c = At(m_run);
        if (c == 0 || c == 10 || c == 13)
            return;
        ++m_run;
        if (c == u'}') {
            m_range = rsUnKnown;
            return;
        }
    }
}

bool TqeGeneralSyn::AlternativeStringProc()
{
    // The check only sees text up to the end of the current line, so an opener cannot be matched
    // across a line break.
    const QStringView line = QStringView(m_text).first(m_run + RestOfLine().size());
    TAlternativeQuote quote;
    if (!m_characterBytes.OpensAlternativeQuote(line, m_run, quote))
        return false;
    // Unlike a quoted string it goes on over line breaks, as the server reads it.
    m_tokenKind = tkString;
    m_range = rsAlternativeString;
    m_closer = quote.Closer;
    // The run jumps past the whole opener to where the content begins. ClosesAfterOpener tells the
    // end search that it may close right there.
    m_run = int(quote.ContentStart);
    RunToAlternativeQuoteEnd(quote.ClosesAfterOpener);
    return true;
}

QStringView TqeGeneralSyn::RestOfLine() const
{
    int end = m_run;
    while (end < m_len && m_text[end] != u'\n' && m_text[end] != u'\r')
        ++end;
    return QStringView(m_text).sliced(m_run, end - m_run);
}

void TqeGeneralSyn::RunToAlternativeQuoteEnd(bool closesAtRun)
{
    const QStringView rest = RestOfLine();
    // The end offset is relative to m_run. A negative result means no closer on this line, so the
    // rest of the line is taken and the range stays open.
    const qsizetype end = m_characterBytes.AlternativeQuoteEnd(rest, 0, m_closer, closesAtRun);
    if (end >= 0)
        m_range = rsUnKnown;
    m_run += int(end >= 0 ? end : rest.size());
}

void TqeGeneralSyn::IdentProc()
{
    // It is tried before reading a word, because such a literal begins with an identifier
    // character.
    if (AlternativeStringProc())
        return;
    while (IsIdentChar(At(m_run)))
        ++m_run;
    const QStringView word = QStringView(m_text).mid(m_tokenPos, m_run - m_tokenPos);
    // Keywords are tested first, so a word in both lists is coloured as a keyword.
    if (IsKeyword(word))
        m_tokenKind = tkKey;
    else if (IsLinkWord(word))
        m_tokenKind = tkLink;
    else
        m_tokenKind = tkIdentifier;
}

void TqeGeneralSyn::UnknownProc()
{
    m_tokenKind = tkUnknown;
    ++m_run;
}

bool TqeGeneralSyn::LineEndInRangeProc()
{
    // Inside an open range a line-end character is still its own token, before the range procedure
    // scans any content.
    switch (At(m_run)) {
    case 0: NullProc(); return true;
    case 10: LFProc(); return true;
    case 13: CRProc(); return true;
    default: return false;
    }
}

void TqeGeneralSyn::AnsiProc()
{
    if (LineEndInRangeProc())
        return;
    m_tokenKind = tkComment;
    RunToClosingPair(u'*', u')');
}

void TqeGeneralSyn::PasStyleProc()
{
    if (LineEndInRangeProc())
        return;
    m_tokenKind = tkComment;
    for (;;) {
        const char16_t d = At(m_run);
        if (d == 0 || d == 10 || d == 13)
            return;
        ++m_run;
        // This matches the loop in BraceOpenProc, for a Pascal comment carried over from an
        // earlier line.
        if (d == u'}') {
            m_range = rsUnKnown;
            return;
        }
    }
}

void TqeGeneralSyn::CStyleProc()
{
    if (LineEndInRangeProc())
        return;
    m_tokenKind = tkComment;
    RunToClosingPair(u'*', u'/');
}

void TqeGeneralSyn::AlternativeStringContinueProc()
{
    if (LineEndInRangeProc())
        return;
    m_tokenKind = tkString;
    // A string carried over from an earlier line cannot close at its very first character, so
    // false is passed here.
    RunToAlternativeQuoteEnd(false);
}

TqeGeneralSyn* NewSQLSyntax(QObject* parent, const QStringList& keyWords)
{
    auto* syntax = new TqeGeneralSyn(parent);
    syntax->setObjectName(QStringLiteral("Syntax"));
    // Only C-style block comments are switched on, and "//" line comments need no flag.
    syntax->SetComments(csCStyle);
    syntax->SetKeyWords(keyWords);
    return syntax;
}
