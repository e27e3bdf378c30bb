/*
 * Reads SQL text through the scanner's spans, so quoted strings, comments and terminators are
 * never taken for code. Its functions find a statement's leading words, strip quotes from a
 * literal or quoted name, recover a stored default's value and a parenthesized clause, recognize
 * context values and literals, list the names code uses, and tell whether text ends inside a "--"
 * comment. Positions in a Span are relative to the view handed to the scanner, so functions that
 * scan `text.mid(from)` add `from` back before indexing `text`.
 */
#include "access/QvSqlRead.h"

#include "access/QvSqlScan.h"

#include <algorithm>
#include <vector>

namespace QvSql {

namespace {

// A word runs over letters, digits, "_" and "$"; LeadWords ends a word at the first other
// character.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Where the parenthesis opened at `open` closes, in code; -1 when it never does.
qsizetype matchingParenthesis(QStringView text, qsizetype open)
{
    // Spans start at `open`, so their positions are shifted back by `open`. A string or comment
    // span carries on only when closed; an unclosed one ends the scan with -1. Example: "(a(b))"
    // with open 0 reaches depth 2, then closes at 5.
    int depth = 0;
    qsizetype close = -1;
    ForEachSpan(text.mid(open), [&](const Span& span) {
        if (span.Kind != SpanKind::Code)
            return span.Closed;
        for (qsizetype i = open + span.Start; i < open + span.End(); ++i) {
            if (text[i] == u'(') {
                ++depth;
            } else if (text[i] == u')' && --depth == 0) {
                close = i;
                return false;
            }
        }
        return true;
    });
    return close;
}

} // namespace

Quoting QuotingOf(QStringView text)
{
    // Only text that is exactly one closed string span counts as quoted: "'a' b" and an
    // unterminated "'a" are Quoting::None.
    Scanner scanner(text);
    Span span;
    if (!scanner.Next(span) || span.Kind != SpanKind::String || !span.Closed || span.Length != text.size())
        return Quoting::None;
    if (text.front() == u'\'')
        return Quoting::Single;
    return text.front() == u'"' ? Quoting::Double : Quoting::Alternative;
}

QString Unquoted(QStringView text)
{
    switch (QuotingOf(text)) {
    case Quoting::None:
        break;
    case Quoting::Alternative:
        // q'<c> ... <c>': nothing inside is doubled.
        return text.mid(3, text.size() - 5).toString();
    case Quoting::Single:
    case Quoting::Double: {
        const QChar quote = text.front();
        // Doubled quotes fold to one: 'it''s' gives it's.
        return text.mid(1, text.size() - 2).toString().replace(QString(2, quote), QString(quote));
    }
    }
    // Unquoted text comes back unchanged.
    return text.toString();
}

qsizetype SkipBlanksAndComments(QStringView text, qsizetype from)
{
    // Returns the first position at or after `from` that is neither blank nor inside a comment. A
    // string or terminator span stops the scan at its start; past the text's end, or with nothing
    // left to scan, `from` itself is returned.
    qsizetype at = from;
    ForEachSpan(text.mid(from), [&](const Span& span) {
        at = from + span.Start;
        if (span.IsComment()) {
            at = from + span.End();
            return true;
        }
        if (span.Kind != SpanKind::Code)
            return false;
        while (at < from + span.End() && text[at].isSpace())
            ++at;
        return at == from + span.End();
    });
    return at;
}

QList<Word> LeadWords(QStringView text, int count)
{
    QList<Word> words;
    qsizetype at = 0;
    // Each word is either a whole string literal with its quotes or a run of word characters. A
    // character that is neither, such as "(" or ";", ends the list early. Example: "CREATE TABLE
    // t(x)" with count 5 gives CREATE, TABLE, t.
    while (words.size() < count) {
        at = SkipBlanksAndComments(text, at);
        if (at >= text.size())
            break;
        qsizetype end = at;
        Scanner scanner(text.mid(at));
        Span span;
        if (scanner.Next(span) && span.Kind == SpanKind::String) {
            end = at + span.Length;
        } else {
            while (end < text.size() && isWordCharacter(text[end]))
                ++end;
            if (end == at)
                break;
        }
        words << Word{at, end - at};
        at = end;
    }
    return words;
}

bool IsKeyword(QStringView text, const Word& word, QLatin1String keyword)
{
    return text.mid(word.Start, word.Length).compare(keyword, Qt::CaseInsensitive) == 0;
}

QString StoredDefault(QStringView source)
{
    return Unquoted(StoredDefaultSource(source));
}

QString StoredDefaultSource(QStringView source)
{
    qsizetype at = SkipBlanksAndComments(source);
    const QList<Word> first = LeadWords(source, 1);
    if (!first.isEmpty() && IsKeyword(source, first.front(), QLatin1String("DEFAULT")))
        at = first.front().End();
    else if (at < source.size() && source[at] == u'=')
        ++at;
    QString value;
    ForEachSpan(source.mid(at), [&](const Span& span) {
        if (!span.IsComment())
            value += source.mid(at + span.Start, span.Length);
        return true;
    });
    return QStringView(value).trimmed().toString();
}

namespace {

// The context values, those of a time with or without a precision.
const QLatin1String PlainContextValues[] = {
    QLatin1String("NULL"),         QLatin1String("USER"),          QLatin1String("CURRENT_USER"),
    QLatin1String("CURRENT_ROLE"), QLatin1String("CURRENT_DATE"),  QLatin1String("CURRENT_CONNECTION"),
    QLatin1String("CURRENT_TRANSACTION")};
// These two may carry a precision in parentheses.
const QLatin1String TimeContextValues[] = {QLatin1String("CURRENT_TIME"), QLatin1String("CURRENT_TIMESTAMP")};

bool IsDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

bool IsContextValue(QStringView word)
{
    for (const QLatin1String value : PlainContextValues)
        if (word.compare(value, Qt::CaseInsensitive) == 0)
            return true;
    // The time values may carry a precision: CURRENT_TIMESTAMP(3).
    qsizetype end = word.size();
    // Only digits may stand inside the parentheses, blanks around them allowed, and the name
    // before "(" is trimmed too, so "CURRENT_TIME (3)" counts while "CURRENT_TIME()" and
    // "CURRENT_TIME(a)" do not.
    if (word.endsWith(u')')) {
        const qsizetype open = word.indexOf(u'(');
        if (open < 0)
            return false;
        const QStringView digits = word.mid(open + 1, word.size() - open - 2).trimmed();
        if (digits.isEmpty() || !IsDigits(digits))
            return false;
        end = open;
    }
    const QStringView name = word.left(end).trimmed();
    for (const QLatin1String value : TimeContextValues)
        if (name.compare(value, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool BeginsContextValue(QStringView typed)
{
    // True while `typed` is still a prefix of a context value, as when it is typed: "CURR",
    // "CURRENT_TIME(" (empty digits pass IsDigits), "CURRENT_TIME(1" and "CURRENT_TIME(1)" all
    // pass.
    for (const QLatin1String value : PlainContextValues)
        if (value.startsWith(typed, Qt::CaseInsensitive))
            return true;
    for (const QLatin1String value : TimeContextValues) {
        if (value.startsWith(typed, Qt::CaseInsensitive))
            return true;
        // What may follow the name: "(", the precision's digits, ")".
        if (!typed.startsWith(value, Qt::CaseInsensitive) || typed.size() == value.size())
            continue;
        const QStringView precision = typed.mid(value.size());
        if (precision.front() != u'(')
            continue;
        const QStringView rest = precision.endsWith(u')') ? precision.mid(1, precision.size() - 2) : precision.mid(1);
        if (IsDigits(rest))
            return true;
    }
    return false;
}

namespace {

// What may stand right before a string literal and make it another literal:
// a character set introducer (blanks may follow it) or the X of a binary one.
bool isLiteralPrefix(QStringView code)
{
    // The X of a binary literal must touch its quote; an introducer such as _UTF8 may have blanks
    // after it, and "_" alone is no introducer.
    if (code.size() == 1 && (code[0] == u'x' || code[0] == u'X'))
        return true;
    const QStringView introducer = code.trimmed();
    return introducer.size() > 1 && introducer.front() == u'_'
        && std::all_of(introducer.begin(), introducer.end(), IsNameCharacter);
}

} // namespace

bool IsWrittenValue(QStringView text)
{
    // A written value is either a lone context value or one closed string, optionally after a
    // literal prefix, with nothing after it. A double-quoted string is a name, not a value.
    // Example: "_UTF8 'a'" is one, while "'a' || 'b'" is not.
    const QStringView value = text.trimmed();
    Scanner scanner(value);
    Span first;
    if (!scanner.Next(first))
        return false;
    Span string = first;
    if (first.Kind == SpanKind::Code) {
        if (!scanner.Next(string))
            return IsContextValue(value);
        if (!isLiteralPrefix(scanner.Text(first)))
            return false;
    }
    Span after;
    return string.Kind == SpanKind::String && string.Closed && value[string.Start] != u'"'
        && !scanner.Next(after);
}

QString ParenthesizedText(QStringView source, QLatin1String keyword)
{
    // With a keyword, e.g. "CHECK (a > 0)" and CHECK, the text inside its parentheses is "a > 0".
    // When the keyword or "(" is missing, the whole source comes back trimmed; when ")" never
    // closes, everything after "(" does.
    qsizetype open = SkipBlanksAndComments(source);
    if (!keyword.isEmpty()) {
        const QList<Word> first = LeadWords(source, 1);
        if (first.isEmpty() || !IsKeyword(source, first.front(), keyword))
            return source.trimmed().toString();
        open = SkipBlanksAndComments(source, first.front().End());
    }
    if (open >= source.size() || source[open] != u'(')
        return source.trimmed().toString();
    const qsizetype close = matchingParenthesis(source, open);
    const QStringView inner = close < 0 ? source.mid(open + 1) : source.mid(open + 1, close - open - 1);
    return inner.trimmed().toString();
}

namespace {

// What a name use is made of: names, ".", "(" and anything else.
struct NameToken
{
    // Only the kind matters for Dot, Open and Other; `name` is filled for Name alone.
    enum Kind { Name, Dot, Open, Other } kind;
    QString name;
};

// Names are uppercased, as the server folds unquoted names; a run starting with a digit becomes
// Other, so "1e" is not a name.
void appendCodeTokens(QStringView code, std::vector<NameToken>& tokens)
{
    for (qsizetype at = 0; at < code.size();) {
        const QChar c = code[at];
        if (c.isSpace()) {
            ++at;
            continue;
        }
        if (IsNameCharacter(c)) {
            qsizetype end = at;
            while (end < code.size() && IsNameCharacter(code[end]))
                ++end;
            // A number is no name.
            const bool name = c.isLetter();
            tokens.push_back({name ? NameToken::Name : NameToken::Other,
                              name ? code.mid(at, end - at).toString().toUpper() : QString()});
            at = end;
            continue;
        }
        tokens.push_back({c == u'.' ? NameToken::Dot : c == u'(' ? NameToken::Open : NameToken::Other, QString()});
        ++at;
    }
}

} // namespace

// Tokens are built over every span, then each Name token becomes a use: qualified when a Name and
// "." come right before it, called when "(" follows. Blanks between them do not matter. Example:
// "a.b(c)" gives A, B qualified by A and called, then C. In dialect 1 a double-quoted string is a
// literal, so it is Other.
QList<NameUse> NamesUsed(QStringView text, int dialect)
{
    std::vector<NameToken> tokens;
    ForEachSpan(text, [&](const Span& span) {
        const QStringView piece = text.mid(span.Start, span.Length);
        switch (span.Kind) {
        case SpanKind::Code:
            appendCodeTokens(piece, tokens);
            break;
        case SpanKind::String:
            // The server drops a quoted name's trailing blanks, as the catalog keeps it.
            if (dialect != 1 && span.Closed && QuotingOf(piece) == Quoting::Double) {
                QString name = Unquoted(piece);
                while (name.endsWith(u' '))
                    name.chop(1);
                tokens.push_back({NameToken::Name, name});
            } else {
                tokens.push_back({NameToken::Other, QString()});
            }
            break;
        case SpanKind::Terminator:
            tokens.push_back({NameToken::Other, QString()});
            break;
        case SpanKind::Comment:
        case SpanKind::LineComment:
            break;
        }
        return true;
    });
    QList<NameUse> uses;
    const auto is = [&tokens](std::size_t at, NameToken::Kind kind) {
        return at < tokens.size() && tokens[at].kind == kind;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != NameToken::Name)
            continue;
        NameUse use;
        if (i >= 2 && is(i - 1, NameToken::Dot) && is(i - 2, NameToken::Name))
            use.Qualifier = tokens[i - 2].name;
        use.Name = tokens[i].name;
        use.Called = is(i + 1, NameToken::Open);
        uses << use;
    }
    return uses;
}

bool EndsInLineComment(QStringView text)
{
    // Only the last span decides: a "--" comment with no line end runs to the end of the text.
    bool inComment = false;
    ForEachSpan(text, [&](const Span& span) {
        inComment = span.Kind == SpanKind::LineComment;
        return true;
    });
    return inComment;
}

QString Fragment(const QString& fragment)
{
    // A line end after a trailing "--" comment keeps whatever is joined after the fragment out of
    // that comment.
    return EndsInLineComment(fragment) ? fragment + QStringLiteral("\r\n") : fragment;
}

} // namespace QvSql
