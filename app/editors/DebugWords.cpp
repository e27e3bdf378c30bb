/*
 * Scans procedure-body text word by word, keeping code apart from string literals and comments.
 * CodeMask builds a per-character code flag from QvSql::ForEachSpan, and most routines build that
 * mask first and then split the text at IsWordBoundary characters, skipping anything that is not
 * code. forEachCodeWord hands each code word, and each single code boundary character, to a
 * visitor that stops the walk by returning false. FindTerminator, FindTopLevelWord and
 * IsTablelessAssignment are built on it and keep their own CASE/END depth. PosWord and FirstWordOf
 * return 1-based positions; the scanners return 0-based positions or -1.
 */
#include "app/editors/DebugWords.h"

#include "access/QvSqlScan.h"
#include "components/StrUtils.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The word is that keyword, in any letter case; most words differ in length.
bool isKeyword(QStringView word, QStringView keyword)
{
    return word.size() == keyword.size() && word.compare(keyword, Qt::CaseInsensitive) == 0;
}

bool isWordStart(const QString& text, qsizetype at)
{
    // The start of the text counts as a word start.
    return at == 0 || IsWordBoundary(text.at(at - 1));
}

bool isWordEnd(const QString& text, qsizetype after)
{
    // Running past the end of the text counts as a word end.
    return after >= text.size() || IsWordBoundary(text.at(after));
}

// The code words of text in order: position and length, CASE depth tracked
// so that the caller can skip what lies inside a CASE expression.
template <typename Visit>
void forEachCodeWord(const QString& text, Visit&& visit)
{
    const std::vector<bool> code = CodeMask(text);
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        // Characters outside code are skipped without a call. Each code boundary character, blanks
        // included, is reported alone with length 1, so visitors see "=", "(" and ";" as words.
        if (!code[std::size_t(i)] || IsWordBoundary(text.at(i))) {
            if (code[std::size_t(i)] && !visit(i, 1))
                return;
            ++i;
            continue;
        }
        qsizetype end = i;
        // A word also stops where code stops, so a name directly followed by a quote ends at the
        // quote.
        while (end < size && code[std::size_t(end)] && !IsWordBoundary(text.at(end)))
            ++end;
        if (!visit(i, end - i))
            return;
        i = end;
    }
}

} // namespace

bool IsWordBoundary(QChar c)
{
    // Brackets and the other operators too: l[:i] and a||b read as their names.
    static const TCharSet boundaries(u"\n\r \t()*+,-/:;<=>[]|!^~%?");
    // ".", "$" and quotes are not boundaries, so new.id and rdb$get_context each read as one word.
    return boundaries.contains(c);
}

std::vector<bool> CodeMask(QStringView text)
{
    // Without a quote, "-" or "/" nothing can open a literal or a comment.
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\'' || c == u'"' || c == u'-' || c == u'/';
    });
    // With none of these characters the text is all code, and the span scan is skipped.
    if (plain)
        return std::vector<bool>(std::size_t(text.size()), true);
    std::vector<bool> code(std::size_t(text.size()), false);
    // The mask starts all false and only code spans set it. Returning true keeps the scan going to
    // the last span.
    QvSql::ForEachSpan(text, [&](const QvSql::Span& span) {
        if (span.Kind == QvSql::SpanKind::Code)
            std::fill_n(code.begin() + span.Start, span.Length, true);
        return true;
    });
    return code;
}

int OpenLiteralStart(QStringView text)
{
    int openAt = -1;
    QvSql::ForEachSpan(text, [&](const QvSql::Span& span) {
        // Each span overwrites the result, so only the last span decides; a closed last span gives
        // -1.
        openAt = span.Closed ? -1 : int(span.Start);
        return true;
    });
    return openAt;
}

bool EndsInsideLiteral(QStringView text)
{
    return OpenLiteralStart(text) >= 0;
}

int PosWord(const QString& text, const QString& word)
{
    // An empty word or text gives 0, the same as not found.
    if (word.isEmpty() || text.isEmpty())
        return 0;
    const std::vector<bool> code = CodeMask(text);
    // A word such as ";" or "(" that begins with a boundary character matches anywhere in code.
    const bool needsBoundary = !IsWordBoundary(word.front());
    // The search advances by one, so a hit rejected for its boundaries does not hide a later one.
    // In "xinto into", the hit at 1 fails because "x" precedes it, and the hit at 6 returns 7.
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        // Only the first character of a hit is checked against the mask.
        if (!code[std::size_t(at)])
            continue;
        if (needsBoundary && (!isWordStart(text, at) || !isWordEnd(text, at + word.size())))
            continue;
        return int(at + 1);
    }
    return 0;
}

QStringList NamesInText(const QString& text)
{
    QStringList names;
    // Set only after a code word has been added, so names is never empty when it equals a span
    // start.
    qsizetype wordEnd = -1; // where the last code word ended
    QvSql::ForEachSpan(text, [&](const QvSql::Span& span) {
        const QStringView piece = QStringView(text).mid(span.Start, span.Length);
        if (span.Kind == QvSql::SpanKind::String && piece.startsWith(u'"')) {
            // A quoted name that starts exactly where a code word ending in "." stopped is
            // appended to it. For new."Id", the word "new." ends at 4, the string span starts at
            // 4, and the name becomes new."Id".
            if (wordEnd == span.Start && names.last().endsWith(u'.'))
                names.last() += piece;
            else
                names << piece.toString();
        } else if (span.Kind == QvSql::SpanKind::Code) {
            qsizetype i = 0;
            while (i < piece.size()) {
                if (IsWordBoundary(piece[i])) {
                    ++i;
                    continue;
                }
                const qsizetype start = i;
                while (i < piece.size() && !IsWordBoundary(piece[i]))
                    ++i;
                names << piece.mid(start, i - start).toString();
                // Kept in text coordinates so that it can be compared with the next span's Start.
                wordEnd = span.Start + i;
            }
        }
        return true;
    });
    return names;
}

QString ReplaceCodeWords(const QString& text, const QHash<QString, QString>& words)
{
    const std::vector<bool> code = CodeMask(text);
    QString replaced;
    replaced.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (!code[std::size_t(i)] || IsWordBoundary(text.at(i))) {
            replaced += text.at(i++);
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && code[std::size_t(i)] && !IsWordBoundary(text.at(i)))
            ++i;
        const QString word = text.mid(start, i - start);
        // Lookup uses the lower-cased word, so only lower-case keys in words can match. With {"x":
        // "y"}, "X+1" becomes "y+1". A word not found is kept as written.
        const auto found = words.constFind(word.toLower());
        replaced += found == words.constEnd() ? word : found.value();
    }
    return replaced;
}

int FirstWordOf(const QString& text, const QString& words, QString& found)
{
    found.clear();
    int best = 0;
    // An alternative that is empty (as from "a__b") gets PosWord 0 and is skipped.
    for (const QString& word : words.split(QLatin1Char('_'))) {
        const int at = PosWord(text, word);
        // The strict "<" means that, at equal positions, the alternative listed first wins.
        if (at > 0 && (best == 0 || at < best)) {
            best = at;
            found = word;
        }
    }
    return best;
}

int CountLines(QStringView text)
{
    // A lone CR or LF is not counted.
    return int(text.count(u"\r\n"));
}

QString FirstWordOfStatement(const QString& text)
{
    qsizetype end = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Leading blanks are not skipped: " if" gives "", while "If(x=1)" gives "if".
        if (c == u'=' || c == u' ' || c == u'\t' || c == u'(' || c == u';' || c == u'\r' || c == u'\n') {
            end = i;
            break;
        }
    }
    return text.left(end).toLower();
}

bool IsTablelessAssignment(const QString& statement)
{
    // Functions the server computes itself, none of which reads a table.
    static const QSet<QString> builtIn{
        u"abs"_s, u"acos"_s, u"ascii_char"_s, u"ascii_val"_s, u"asin"_s, u"atan"_s, u"atan2"_s,
        u"bin_and"_s, u"bin_not"_s, u"bin_or"_s, u"bin_shl"_s, u"bin_shr"_s, u"bin_xor"_s,
        u"bit_length"_s, u"cast"_s, u"ceil"_s, u"ceiling"_s, u"char_length"_s, u"char_to_uuid"_s,
        u"character_length"_s, u"coalesce"_s, u"cos"_s, u"cosh"_s, u"cot"_s, u"dateadd"_s,
        u"datediff"_s, u"decode"_s, u"exp"_s, u"extract"_s, u"floor"_s, u"gen_id"_s, u"gen_uuid"_s,
        u"hash"_s, u"iif"_s, u"left"_s, u"ln"_s, u"log"_s, u"log10"_s, u"lower"_s, u"lpad"_s,
        u"maxvalue"_s, u"minvalue"_s, u"mod"_s, u"nullif"_s, u"octet_length"_s, u"overlay"_s,
        u"pi"_s, u"position"_s, u"power"_s, u"rand"_s, u"rdb$get_context"_s, u"rdb$set_context"_s,
        u"replace"_s, u"reverse"_s, u"right"_s, u"round"_s, u"rpad"_s, u"sign"_s, u"sin"_s,
        u"sinh"_s, u"sqrt"_s, u"substring"_s, u"tan"_s, u"tanh"_s, u"trim"_s, u"trunc"_s,
        u"upper"_s, u"uuid_to_char"_s};
    int token = 0;
    bool tableless = true;
    QStringView pendingWord;  // the last word, while only blanks followed it
    forEachCodeWord(statement, [&](qsizetype at, qsizetype length) {
        const QStringView word = QStringView(statement).mid(at, length);
        // Blanks count as no token.
        if (word == u" " || word == u"\t" || word == u"\r" || word == u"\n")
            return true;
        ++token;
        // The name assigned to, then "=".
        if ((token == 1 && IsWordBoundary(word.front())) || (token == 2 && word != u"=")) {
            tableless = false;
            return false;
        }
        // A "(" that follows a name with only blanks between is a call: "x = upper(y)" passes,
        // while "x = f (1)" fails. A "(" right after "=" has no pending word.
        if (word == u"(" && !pendingWord.isEmpty() && !builtIn.contains(pendingWord.toString().toLower())) {
            tableless = false;
            return false;
        }
        if (word.compare(u"select", Qt::CaseInsensitive) == 0) {
            tableless = false;
            return false;
        }
        // Any boundary token clears the pending word, so "a + (b)" is not taken for a call.
        pendingWord = token > 2 && !IsWordBoundary(word.front()) ? word : QStringView();
        return true;
    });
    // At least the name and "=" must have been seen.
    return tableless && token >= 2;
}

TTerminator FindTerminator(const QString& text)
{
    TTerminator found;
    int caseDepth = 0;
    forEachCodeWord(text, [&](qsizetype at, qsizetype length) {
        const QStringView word = QStringView(text).mid(at, length);
        // ";" and "begin" end the search even inside a CASE expression.
        if (word == u";") {
            found = {int(at), QStringLiteral(";")};
            return false;
        }
        if (isKeyword(word, u"case")) {
            ++caseDepth;
        } else if (isKeyword(word, u"end")) {
            // For "case when a then 1 end;", the CASE raises the depth to 1 and its end lowers it
            // to 0, so ";" is found. With no terminator, Pos stays -1 and Word stays empty.
            if (caseDepth == 0) {
                found = {int(at), QStringLiteral("end")};
                return false;
            }
            --caseDepth;
        } else if (isKeyword(word, u"begin")) {
            found = {int(at), QStringLiteral("begin")};
            return false;
        }
        return true;
    });
    return found;
}

int FindTopLevelWord(const QString& text, const QString& word)
{
    int found = -1;
    int caseDepth = 0;
    forEachCodeWord(text, [&](qsizetype at, qsizetype length) {
        const QStringView current = QStringView(text).mid(at, length);
        if (current.compare(u"case", Qt::CaseInsensitive) == 0) {
            ++caseDepth;
        } else if (current.compare(u"end", Qt::CaseInsensitive) == 0 && caseDepth > 0) {
            --caseDepth;
        } else if (caseDepth == 0 && current.compare(word, Qt::CaseInsensitive) == 0) {
            found = int(at);
            return false;
        }
        return true;
    });
    return found;
}

QString SearchCopy(const QString& text)
{
    // Without any CR there is nothing to blank.
    if (!text.contains(u'\r'))
        return text;
    QString copy = text;
    const std::vector<bool> code = CodeMask(text);
    for (qsizetype i = 0; i + 1 < copy.size(); ++i) {
        // Only the CR is checked against the mask. The copy keeps the text's length, so a position
        // found in it is a position in text.
        if (copy.at(i) == u'\r' && copy.at(i + 1) == u'\n' && code[std::size_t(i)]) {
            copy[i] = u' ';
            copy[i + 1] = u' ';
            // Skips the LF just blanked.
            ++i;
        }
    }
    return copy;
}
