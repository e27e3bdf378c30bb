#include "app/editors/ProcSource.h"

#include "app/editors/RoutineDeclarations.h"

#include "access/QvSqlRead.h"
#include "access/QvSqlScan.h"
#include "access/QvSqlText.h"
#include "access/QvTextCodec.h"
#include "app/shell/MyConst.h"
#include "components/StrUtils.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString JoinLines(const QStringList& lines)
{
    QString text;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QString& line : lines) {
        text += line;
        text += CRLF;
    }
    return text;
}

bool IsBlankLine(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// Start of the last word of text, or -1.
qsizetype LastWordStart(QStringView text)
{
    const TCharSet& delimiters = SourceWordDelimiters();
    qsizetype end = text.size();
    while (end > 0 && delimiters.contains(text.at(end - 1)))
        --end;
    if (end == 0)
        return -1;
    qsizetype start = end;
    while (start > 0 && !delimiters.contains(text.at(start - 1)))
        --start;
    return start;
}

// A line's text within the whole, without its line break.
struct TLineSpan
{
    qsizetype Start = 0;
    qsizetype Length = 0;
};

// Lines as the editors keep them, where they stand: split at CR LF, LF or
// CR; a final line break adds no empty line.
QList<TLineSpan> LineSpans(QStringView text)
{
    QList<TLineSpan> lines;
    const char16_t* const chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        // Most characters lie above both line-break characters.
        if (c > u'\r' || (c != u'\r' && c != u'\n'))
            continue;
        lines << TLineSpan{start, i - start};
        if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines << TLineSpan{start, size - start};
    return lines;
}

// Whether a CR LF stands anywhere in text; the rare CR is searched for alone.
bool HasCRLF(QStringView text)
{
    for (qsizetype at = text.indexOf(u'\r'); at >= 0; at = text.indexOf(u'\r', at + 1))
        if (at + 1 < text.size() && text.at(at + 1) == u'\n')
            return true;
    return false;
}

// The body's lines and where they stand in the text after "begin": from
// Start to End, what is before and after is the source's frame.
struct TBodyRange
{
    QStringList Lines;
    qsizetype Start = 0;
    qsizetype End = 0;
};

TBodyRange FindBody(QStringView afterBegin, bool dropTrailingBlankLines)
{
    const QList<TLineSpan> spans = LineSpans(afterBegin);
    const auto text = [&](qsizetype k) { return afterBegin.mid(spans.at(k).Start, spans.at(k).Length); };
    qsizetype first = 0;
    // The rest of the "begin" line, when blank, is not part of the body.
    if (!spans.isEmpty() && IsBlankLine(text(0)) && afterBegin.size() > spans.first().Length)
        first = 1;
    qsizetype last = spans.size(); // one past the last line kept
    qsizetype lastLength = -1;     // the last line's length when the final word is cut from it
    // Cut before the last word (the final "end"). When it began its line,
    // the line break before it goes too, and with it an empty line there.
    for (qsizetype k = spans.size() - 1; k >= first; --k) {
        const qsizetype endWord = LastWordStart(text(k));
        if (endWord < 0)
            continue;
        if (endWord > 0) {
            last = k + 1;
            lastLength = endWord;
        } else {
            last = k;
            if (last > first && spans.at(last - 1).Length == 0)
                --last;
        }
        break;
    }
    TBodyRange range;
    range.Lines.reserve(std::max<qsizetype>(0, last - first));
    for (qsizetype k = first; k < last; ++k)
        range.Lines << (k + 1 == last && lastLength >= 0 ? text(k).left(lastLength) : text(k)).toString();
    if (dropTrailingBlankLines) {
        while (!range.Lines.isEmpty() && StrDeleteSpaces(range.Lines.last()).isEmpty())
            range.Lines.removeLast();
    }
    const qsizetype kept = range.Lines.size();
    range.Start = first < spans.size() ? spans.at(first).Start : afterBegin.size();
    range.End = kept == 0 ? range.Start : spans.at(first + kept - 1).Start + range.Lines.last().size();
    return range;
}

} // namespace

const TCharSet& SourceWordDelimiters()
{
    static const TCharSet delimiters(u"\n\r\t *+-/:;<=>");
    return delimiters;
}

namespace {

// Where a source's parts stand: its leading blank lines end at Start, its
// first "begin" in code stands at BeginAt (-1 without one).
struct TSourceSplit
{
    qsizetype Start = 0;
    qsizetype BeginAt = -1;
};

TSourceSplit FindSplit(QStringView source)
{
    TSourceSplit split;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == u'\r' || c == u'\n')
            split.Start = i + 1;
        else if (c != u' ' && c != u'\t')
            break;
    }
    const qsizetype at = MainBeginPosition(source.mid(split.Start));
    if (at >= 0)
        split.BeginAt = split.Start + at;
    return split;
}

} // namespace

TSourceParts SplitSource(const QString& source)
{
    const TSourceSplit split = FindSplit(source);
    const QStringView text = QStringView(source).mid(split.Start);
    TSourceParts parts;
    if (split.BeginAt < 0) {
        parts.Header = text.toString();
        return parts;
    }
    parts.HasBegin = true;
    parts.Header = QStringView(source).mid(split.Start, split.BeginAt - split.Start).toString();
    parts.Body = QStringView(source).mid(split.BeginAt + 5).toString();
    return parts;
}

TParamRows ParseLocalVariables(const QString& header)
{
    TParamRows rows;
    for (const TRoutineDeclaration& declaration : ReadLocalDeclarations(header))
        if (declaration.Kind != TDeclarationKind::SubRoutine && !declaration.Name.isEmpty())
            rows << TParamRow{declaration.Name, declaration.Text, declaration.Description};
    return rows;
}

QStringList BodyText(const QString& afterBegin, bool dropTrailingBlankLines)
{
    return FindBody(afterBegin, dropTrailingBlankLines).Lines;
}

TSourceLayout TSourceLayout::Read(const QString& source, bool dropTrailingBlankLines)
{
    const TSourceSplit split = FindSplit(source);
    TSourceLayout layout;
    if (split.BeginAt < 0)
        return layout;
    // The source is kept whole (shared, not copied) and its parts are
    // places in it: a long body is not copied again for what stays unseen.
    layout.m_source = source;
    layout.m_beginAt = split.BeginAt;
    for (const TRoutineDeclaration& declaration :
         ReadLocalDeclarations(QStringView(source).mid(split.Start, split.BeginAt - split.Start))) {
        if (declaration.Kind == TDeclarationKind::SubRoutine)
            layout.m_subRoutines << declaration.Text;
        else if (!declaration.Name.isEmpty())
            layout.m_locals << TParamRow{declaration.Name, declaration.Text, declaration.Description};
    }
    const qsizetype afterBegin = split.BeginAt + 5;
    TBodyRange body = FindBody(QStringView(source).mid(afterBegin), dropTrailingBlankLines);
    layout.m_body = std::move(body.Lines);
    layout.m_bodyStart = afterBegin + body.Start;
    layout.m_bodyEnd = afterBegin + body.End;
    return layout;
}

QString TSourceLayout::Text(const TParamRows& locals, const QStringList& body, int dialect, qsizetype* bodyAt) const
{
    TParamRows named;
    for (const TParamRow& row : locals)
        if (!row.Name.isEmpty())
            named << row;
    const QStringView source(m_source);
    const qsizetype afterBegin = m_beginAt + 5;
    // What is written anew takes the source's own line break.
    const QString lineBreak = HasCRLF(source) || !source.contains(u'\n') ? CRLF : QStringLiteral("\n");
    QString text;
    if (named == m_locals) {
        text = source.left(m_beginAt).toString();
    } else {
        // The sub-routines the grids do not show stay, before the variables:
        // they read none of the routine's own, and a cursor may call them.
        QStringList declarations = m_subRoutines;
        if (!named.isEmpty())
            declarations << LocalVariablesText(named, dialect);
        text = lineBreak + declarations.join(lineBreak) + lineBreak;
    }
    text += source.mid(m_beginAt, 5);
    const auto bodyHere = [&] {
        if (bodyAt)
            *bodyAt = text.size();
    };
    if (body == m_body) {
        text += source.mid(afterBegin, m_bodyStart - afterBegin);
        bodyHere();
        text += source.mid(m_bodyStart);
        return text;
    }
    const QString lines = body.join(lineBreak);
    // An empty body leaves nothing to tell where the lines go but before the final word.
    if (m_body.isEmpty()) {
        text += lineBreak;
        bodyHere();
        text += lines + lineBreak;
        text += source.mid(m_bodyEnd).trimmed();
        return text;
    }
    text += source.mid(afterBegin, m_bodyStart - afterBegin);
    // A body that shared the "begin" line keeps a blank after the word.
    if (m_bodyStart == afterBegin && !lines.isEmpty() && QvSql::IsNameCharacter(lines.front()))
        text += u' ';
    bodyHere();
    text += lines;
    text += source.mid(m_bodyEnd);
    return text;
}

QString CommentText(const QString& description)
{
    QString text = description;
    text.remove(u'\r');
    text.remove(u'\n');
    return QvSql::CommentTextKeepingControls(text);
}

QString LocalVariablesText(const TParamRows& locals, int dialect)
{
    QStringList lines;
    for (const TParamRow& row : locals) {
        if (row.Name.isEmpty())
            continue;
        TRoutineDeclaration declaration;
        declaration.Kind = IsCursorText(row.Type) ? TDeclarationKind::Cursor : TDeclarationKind::Variable;
        declaration.Name = row.Name;
        declaration.Text = row.Type;
        declaration.Description = row.Description;
        lines << LocalDeclarationText(declaration, dialect);
    }
    return lines.join(CRLF);
}

QString ParameterListText(const TParamRows& parameters, int dialect)
{
    qsizetype width = 0;
    for (const TParamRow& row : parameters)
        width = std::max(width, QvSql::SourceName(row.Name, dialect).size());
    QString text;
    for (const TParamRow& row : parameters) {
        if (row.Name.isEmpty())
            continue;
        if (!text.isEmpty())
            text += QStringLiteral(",\r\n     ");
        const QString name = QvSql::SourceName(row.Name, dialect);
        text += name + QString(std::max<qsizetype>(1, width + 1 - name.size()), u' ') + row.Type;
        // A comment after a default would be kept as part of it; COMMENT ON
        // gives the description to the parameter anyway.
        if (!row.Description.isEmpty() && ParseDeclarationText(row.Type, false).Default.isEmpty())
            text += QStringLiteral(" /*") + CommentText(row.Description) + QStringLiteral("*/");
    }
    return text;
}

QString ProcedureText(const QString& name, const TParamRows& inputs, const TParamRows& outputs,
                      const TParamRows& locals, const QStringList& bodyLines, int dialect,
                      const TSourceLayout& layout, qsizetype* bodyAt)
{
    QString text = QStringLiteral("CREATE PROCEDURE ") + QvSql::SourceName(name, dialect) + u' ';
    const QString inputText = ParameterListText(inputs, dialect);
    if (!inputText.isEmpty())
        text += u'(' + inputText + u')';
    const QString outputText = ParameterListText(outputs, dialect);
    if (!outputText.isEmpty())
        text += QStringLiteral("\r\nreturns (") + outputText + u')';
    text += QStringLiteral("\r\nAS \r\n");
    if (layout.Known()) {
        qsizetype inSource = 0;
        const QString source = layout.Text(locals, bodyLines, dialect, &inSource);
        if (bodyAt)
            *bodyAt = text.size() + inSource;
        return text + source;
    }
    text += LocalVariablesText(locals, dialect);
    text += QStringLiteral("\r\nbegin \r\n");
    if (bodyAt)
        *bodyAt = text.size();
    text += JoinLines(bodyLines);
    text += QStringLiteral("\r\nend ");
    return text;
}

QString AlterText(const QString& createText)
{
    if (!createText.startsWith(QStringLiteral("CREATE")))
        return createText;
    return QStringLiteral("ALTER") + createText.mid(6);
}

QPoint ErrorPosition(const QString& message)
{
    static const QRegularExpression position(QStringLiteral(R"(line\s+(\d+)\s*,\s*column\s+(\d+))"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = position.match(message);
    if (!match.hasMatch())
        return {};
    bool lineOk = false;
    bool columnOk = false;
    const int line = match.captured(1).toInt(&lineOk);
    const int column = match.captured(2).toInt(&columnOk);
    if (!lineOk || !columnOk)
        return {};
    return {column, line};
}

namespace {

// The position in a line that a server's column (1-based, counted in the
// bytes of the text as sent) names.
qsizetype ColumnPosition(QStringView text, qsizetype lineStart, int column, const QvTextCodec* codec)
{
    if (!codec || !codec->multiByte())
        return lineStart + qsizetype(column) - 1;
    qsizetype bytes = 0;
    qsizetype at = lineStart;
    while (at < text.size() && bytes < column - 1 && text.at(at) != u'\n') {
        const qsizetype length = at + 1 < text.size() && text.at(at).isHighSurrogate() ? 2 : 1;
        bytes += codec->encode(text.mid(at, length).toString()).size();
        at += length;
    }
    return at;
}

} // namespace

QPoint BodyCaretForError(const QString& message, const QString& executedText, qsizetype bodyAt,
                         const QStringList& bodyLines, const QvTextCodec* codec)
{
    const QPoint position = ErrorPosition(message);
    if (position.isNull() || bodyAt < 0 || bodyAt > executedText.size())
        return {};
    // The server counts lines by their line feeds and columns from 1.
    qsizetype lineStart = 0;
    for (int line = 1; line < position.y(); ++line) {
        const qsizetype feed = executedText.indexOf(u'\n', lineStart);
        if (feed < 0) {
            lineStart = executedText.size();
            break;
        }
        lineStart = feed + 1;
    }
    const qsizetype at = std::min(ColumnPosition(executedText, lineStart, position.x(), codec), executedText.size());
    // A place in the declarations before the body is not in the body editor.
    if (at < bodyAt)
        return {};
    const QList<TLineSpan> lines = LineSpans(QStringView(executedText).mid(bodyAt, at - bodyAt));
    qsizetype line = std::max<qsizetype>(1, lines.size());
    qsizetype column = lines.isEmpty() ? 1 : lines.last().Length + 1;
    // A position right after a line break starts the next line.
    if (at > bodyAt && (executedText.at(at - 1) == u'\n' || executedText.at(at - 1) == u'\r')) {
        line = lines.size() + 1;
        column = 1;
    }
    const qsizetype lineCount = std::max<qsizetype>(1, bodyLines.size());
    if (line > lineCount) {
        line = lineCount;
        column = lineCount <= bodyLines.size() ? bodyLines.at(lineCount - 1).size() + 1 : 1;
    }
    return {int(column), int(line)};
}
