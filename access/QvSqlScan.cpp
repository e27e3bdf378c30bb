/*
 * Cuts SQL text into spans one call at a time. Next first finishes a string or comment left open
 * by an earlier piece. Otherwise it sorts the character at the current position into a string,
 * comment, line comment, terminator or code, and finds where that span ends. It then moves
 * position, line and column past the span. A span that runs off the end of the text leaves m_state
 * inside it, so a scanner started with State() goes on from there.
 */
#include "access/QvSqlScan.h"

namespace QvSql {

bool IsNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII letters count, so a letter such as é ends a name.
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'
        || u == u'$';
}

Scanner::Scanner(QStringView text, ScanState start) : m_text(text), m_state(start) {}

// A doubled quote is taken as content: scanning 'it''s' from after the opening quote skips the
// pair "''" and returns just past the last quote. When the text runs out first, the result is the
// size and `closed` is false.
qsizetype Scanner::stringEnd(qsizetype from, QChar quote, bool& closed) const
{
    const qsizetype size = m_text.size();
    for (qsizetype i = from; i < size; ++i) {
        if (m_text[i] != quote)
            continue;
        if (i + 1 < size && m_text[i + 1] == quote) {
            ++i;
            continue;
        }
        closed = true;
        return i + 1;
    }
    closed = false;
    return size;
}

qsizetype Scanner::alternativeEnd(qsizetype from, char16_t closer, bool closesAtFrom, bool& closed) const
{
    // A negative result means no closer was found, so the span runs to the end of the text.
    const qsizetype end = m_bytes.AlternativeQuoteEnd(m_text, from, closer, closesAtFrom);
    closed = end >= 0;
    return closed ? end : m_text.size();
}

// A "q" or "Q" that begins a word, then a quote and the opening character.
// A line break never opens one, so a line read on its own tells the same.
bool Scanner::alternativeStartsAt(qsizetype at, TAlternativeQuote& quote) const
{
    const QChar c = m_text[at];
    if ((c != u'q' && c != u'Q') || (at > 0 && IsNameCharacter(m_text[at - 1])))
        return false;
    return m_bytes.OpensAlternativeQuote(m_text, at, quote);
}

qsizetype Scanner::commentEnd(qsizetype from, bool& closed) const
{
    const qsizetype close = m_text.indexOf(u"*/", from);
    closed = close >= 0;
    return closed ? close + 2 : m_text.size();
}

bool Scanner::startsSpan(qsizetype at) const
{
    const QChar c = m_text[at];
    const QChar next = at + 1 < m_text.size() ? m_text[at + 1] : QChar();
    TAlternativeQuote quote;
    if (c == u'\'' || c == u'"' || alternativeStartsAt(at, quote))
        return true;
    if ((c == u'/' && next == u'*') || (c == u'-' && next == u'-'))
        return true;
    // This is checked only after the quote and comment marks, as Next does, so a code span stops
    // exactly where Next would start another kind of span.
    return !m_terminator.isEmpty() && m_text.mid(at).startsWith(m_terminator);
}

void Scanner::advanceTo(qsizetype end)
{
    for (qsizetype i = m_position; i < end; ++i) {
        const QChar c = m_text[i];
        // A CR followed by LF counts as one line break, at the LF; a lone CR or a lone LF each
        // counts as one.
        if (c == u'\n' || (c == u'\r' && (i + 1 >= m_text.size() || m_text[i + 1] != u'\n'))) {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
    }
    m_position = end;
}

bool Scanner::Next(Span& span)
{
    const qsizetype size = m_text.size();
    if (m_position >= size)
        return false;
    span.Start = m_position;
    span.Line = m_line;
    span.Column = m_column;
    span.Closed = true;
    qsizetype end = m_position;
    switch (m_state.In) {
    case ScanState::SingleQuoted:
    case ScanState::DoubleQuoted:
        span.Kind = SpanKind::String;
        end = stringEnd(m_position, m_state.In == ScanState::SingleQuoted ? u'\'' : u'"', span.Closed);
        break;
    case ScanState::AlternativeQuoted:
        span.Kind = SpanKind::String;
        end = alternativeEnd(m_position, m_state.Closer, false, span.Closed);
        break;
    case ScanState::Comment:
        span.Kind = SpanKind::Comment;
        end = commentEnd(m_position, span.Closed);
        break;
    case ScanState::Code: {
        const QChar c = m_text[m_position];
        const QChar next = m_position + 1 < size ? m_text[m_position + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            span.Kind = SpanKind::String;
            end = stringEnd(m_position + 1, c, span.Closed);
            if (!span.Closed)
                m_state = c == u'\'' ? ScanState::SingleQuoted : ScanState::DoubleQuoted;
        } else if (TAlternativeQuote quote; alternativeStartsAt(m_position, quote)) {
            span.Kind = SpanKind::String;
            end = alternativeEnd(quote.ContentStart, quote.Closer, quote.ClosesAfterOpener, span.Closed);
            if (!span.Closed)
                m_state = ScanState(ScanState::AlternativeQuoted, quote.Closer);
        } else if (c == u'/' && next == u'*') {
            span.Kind = SpanKind::Comment;
            end = commentEnd(m_position + 2, span.Closed);
            if (!span.Closed)
                m_state = ScanState::Comment;
        } else if (c == u'-' && next == u'-') {
            span.Kind = SpanKind::LineComment;
            // A line comment never leaves the scanner open: it ends at CR, LF or the end of the
            // text, and Closed stays true.
            end = m_position + 2;
            while (end < size && m_text[end] != u'\n' && m_text[end] != u'\r')
                ++end;
        } else if (!m_terminator.isEmpty() && m_text.mid(m_position).startsWith(m_terminator)) {
            span.Kind = SpanKind::Terminator;
            end = m_position + m_terminator.size();
        } else {
            span.Kind = SpanKind::Code;
            // A code span takes at least one character, so each call moves forward. In "A > 0 'x'"
            // the span is "A > 0 " and stops at the quote.
            end = m_position + 1;
            while (end < size && !startsSpan(end))
                ++end;
        }
        break;
    }
    }
    // A string or comment that was open and has closed leaves the scanner in code.
    if (span.Closed && span.Kind != SpanKind::Code)
        m_state = ScanState::Code;
    span.Length = end - span.Start;
    advanceTo(end);
    return true;
}

} // namespace QvSql
