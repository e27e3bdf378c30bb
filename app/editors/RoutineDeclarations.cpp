/*
 * Reads and writes a stored routine's declarations. A lazy token reader over the SQL scanner's
 * spans finds the routine's own BEGIN and cuts a header into pieces at each ";" outside
 * parentheses, passing over sub-routine blocks whole. Each variable or cursor piece is split into
 * a name, a type text and its comments, and ParseDeclarationText breaks the type text into its
 * parts. LocalDeclarationText writes a declaration back in the layout that CommentsOf reads again.
 * Procedure parameters come from the catalogue instead, one row per parameter, and fill the same
 * parts from what the catalogue stores.
 */
#include "app/editors/RoutineDeclarations.h"

#include "access/QvDatabase.h"
#include "access/QvQuery.h"
#include "access/QvSqlRead.h"
#include "access/QvSqlScan.h"
#include "access/QvSqlText.h"
#include "access/QvTypeCatalog.h"
#include "app/editors/ProcSource.h"
#include "app/shell/CatalogQuery.h"
#include "app/shell/CatalogTypes.h"
#include "components/StrUtils.h"

#include <optional>

namespace {

// A piece of code as the declarations are read: a word (a plain name,
// keyword or number), a double-quoted name, a string literal or one other
// character. Comments are no tokens.
struct TToken
{
    // Word also covers numbers, since it is any run of name characters. IsName tells names apart
    // by refusing a leading digit.
    enum Kind : quint8 { Word, QuotedName, String, Other };
    Kind Type = Other;
    qsizetype Start = 0;
    qsizetype Length = 0;

    qsizetype End() const { return Start + Length; }
};

// The tokens of a text, read as far as they are asked for: finding the
// routine's own BEGIN reads nothing of a long body.
class TTokenReader
{
public:
    explicit TTokenReader(QStringView text)
        : m_text(text), m_scanner(text)
    {
    }

    bool AtEnd() const { return !Peek(); }
    qsizetype Index() const { return m_at; }
    void Skip(qsizetype count = 1) { m_at += count; }
    // Reads further spans only until the token asked for exists, so a lookahead past the text's
    // end gives null. Spans that are only comments add no token, so the loop keeps reading past
    // them.
    const TToken* Peek(qsizetype ahead = 0) const
    {
        while (m_at + ahead >= m_tokens.size() && ReadMore()) {
        }
        return m_at + ahead < m_tokens.size() ? &m_tokens.at(m_at + ahead) : nullptr;
    }
    const TToken& At(qsizetype index) const { return m_tokens.at(index); }
    QStringView Text(const TToken& token) const { return m_text.mid(token.Start, token.Length); }
    bool IsWord(qsizetype ahead, QLatin1String keyword) const
    {
        const TToken* token = Peek(ahead);
        return token && token->Type == TToken::Word && Text(*token).compare(keyword, Qt::CaseInsensitive) == 0;
    }
    bool IsChar(qsizetype ahead, QChar c) const
    {
        const TToken* token = Peek(ahead);
        return token && token->Type == TToken::Other && m_text.at(token->Start) == c;
    }
    bool IsName(qsizetype ahead) const
    {
        const TToken* token = Peek(ahead);
        return token && (token->Type == TToken::QuotedName
                         || (token->Type == TToken::Word && !m_text.at(token->Start).isDigit()));
    }
    // Past a balanced "( ... )" that starts here; false when it is not closed.
    bool SkipParenthesized()
    {
        // Counts from the current token, which is expected to be "(". On success the reader stands
        // on the token after the matching ")", so At(Index() - 1) is that ")".
        int depth = 0;
        for (; !AtEnd(); Skip()) {
            if (IsChar(0, u'('))
                ++depth;
            else if (IsChar(0, u')') && --depth == 0) {
                Skip();
                return true;
            }
        }
        return false;
    }
    qsizetype Count() const
    {
        while (ReadMore()) {
        }
        return m_tokens.size();
    }

private:
    // The tokens of the next span; false at the end of the text.
    bool ReadMore() const
    {
        QvSql::Span span;
        if (!m_scanner.Next(span))
            return false;
        if (span.IsComment())
            return true;
        // A String span that starts with a double quote is a quoted name, and any other is a
        // literal. Either becomes one token, its quotes included.
        if (span.Kind == QvSql::SpanKind::String) {
            const bool quotedName = m_text.at(span.Start) == u'"';
            m_tokens << TToken{quotedName ? TToken::QuotedName : TToken::String, span.Start, span.Length};
            return true;
        }
        // Other spans are split here: blanks are dropped, each run of name characters is one Word,
        // and every other character is a token of its own, so "<=" gives two tokens.
        for (qsizetype i = span.Start; i < span.End();) {
            const QChar c = m_text.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            if (QvSql::IsNameCharacter(c)) {
                qsizetype end = i + 1;
                while (end < span.End() && QvSql::IsNameCharacter(m_text.at(end)))
                    ++end;
                m_tokens << TToken{TToken::Word, i, end - i};
                i = end;
                continue;
            }
            m_tokens << TToken{TToken::Other, i, 1};
            ++i;
        }
        return true;
    }

    QStringView m_text;
    mutable QvSql::Scanner m_scanner;
    mutable QList<TToken> m_tokens;
    qsizetype m_at = 0;
};

// Moves the reader from a sub-routine's DECLARE to the token that ends it:
// the ";" of a forward declaration or the END that closes its block. False
// when the text ends first.
bool SkipToSubRoutineEnd(TTokenReader& at)
{
    // Before AS, a ";" outside parentheses ends a forward declaration. After AS, semicolons belong
    // to the sub-routine itself and are passed over. Each BEGIN opens a block, and so does each
    // CASE once in the body, since both close with END. Example: "as begin if (x) then begin end
    // return 1; end" counts 1, 2, 1, 0 and stops on the last END.
    int parentheses = 0;
    bool afterAs = false;
    bool inBody = false;
    int blocks = 0;
    for (; !at.AtEnd(); at.Skip()) {
        if (at.IsChar(0, u'(')) {
            ++parentheses;
        } else if (at.IsChar(0, u')')) {
            --parentheses;
        } else if (parentheses == 0 && at.IsWord(0, QLatin1String("AS"))) {
            afterAs = true;
        } else if (!afterAs && parentheses == 0 && at.IsChar(0, u';')) {
            // A forward declaration: no AS before its end.
            return true;
        } else if (at.IsWord(0, QLatin1String("BEGIN"))
                   || (inBody && at.IsWord(0, QLatin1String("CASE")))) {
            inBody = true;
            ++blocks;
        } else if (inBody && at.IsWord(0, QLatin1String("END")) && --blocks == 0) {
            return true;
        }
    }
    return false;
}

// Both tokens are needed, so DECLARE VARIABLE or a cursor is never taken for a sub-routine.
bool IsSubRoutineStart(const TTokenReader& reader)
{
    return reader.IsWord(0, QLatin1String("DECLARE"))
           && (reader.IsWord(1, QLatin1String("FUNCTION")) || reader.IsWord(1, QLatin1String("PROCEDURE")));
}

QString CommentsOf(QStringView piece)
{
    QString comment;
    QvSql::ForEachSpan(piece, [&](const QvSql::Span& span) {
        if (span.Kind == QvSql::SpanKind::Comment) {
            const QStringView text = piece.mid(span.Start, span.Length);
            // Each comment loses its two-character opening mark, and a closed one loses its
            // closing mark as well. The texts of all comments in the piece are joined with nothing
            // between them.
            comment += text.mid(2, span.Closed ? text.size() - 4 : -1);
        }
        return true;
    });
    // The blank the editors put before the closing mark is not part of it.
    if (comment.endsWith(u' '))
        comment.chop(1);
    return comment;
}

// The piece with every comment removed; strings and quoted names stay as written.
QString CodeOf(QStringView piece)
{
    QString code;
    QvSql::ForEachSpan(piece, [&](const QvSql::Span& span) {
        if (!span.IsComment())
            code += piece.mid(span.Start, span.Length);
        return true;
    });
    return code;
}

// A name token as the user types it: a quoted name keeps its quotes unless
// it stands for a plain name.
QString TypedNameOf(QStringView text)
{
    // The size check needs more than the two quote marks. Only a name that QuotingOf reports as
    // double-quoted is unquoted and passed to TypedName; anything else is returned unchanged.
    if (text.startsWith(u'"') && text.size() > 2 && QvSql::QuotingOf(text) == QvSql::Quoting::Double)
        return QvSql::TypedName(QvSql::Unquoted(text), 3);
    return text.toString();
}

// One variable or cursor declaration (its code, without the closing ";").
std::optional<TRoutineDeclaration> ReadVariable(QStringView piece)
{
    // Tokens come from the comment-free code, so positions such as name.End() index into code, not
    // into piece. The description is then taken from piece.
    const QString code = CodeOf(piece);
    const TTokenReader reader(code);
    if (!reader.IsWord(0, QLatin1String("DECLARE")))
        return std::nullopt;
    // VARIABLE is optional: "declare variable i integer = 0" and "declare i integer = 0" put the
    // name at token 2 or 1 and both give the Text "integer = 0".
    const qsizetype nameAt = reader.IsWord(1, QLatin1String("VARIABLE")) ? 2 : 1;
    if (!reader.IsName(nameAt))
        return std::nullopt;
    const TToken name = *reader.Peek(nameAt);
    TRoutineDeclaration declaration;
    declaration.Name = TypedNameOf(reader.Text(name));
    declaration.Text = QStringView(code).mid(name.End()).trimmed().toString();
    declaration.Description = CommentsOf(piece);
    // Parsed as a local declaration, so a cursor text is accepted here.
    declaration.Parts = ParseDeclarationText(declaration.Text, true);
    declaration.Kind = IsCursorText(declaration.Text) ? TDeclarationKind::Cursor : TDeclarationKind::Variable;
    return declaration;
}

// The words before CURSOR: none, SCROLL or NO SCROLL; -1 when the text
// declares no cursor.
int CursorWords(const TTokenReader& reader)
{
    // Returns the count of words before CURSOR, so skipping that count plus one leaves the reader
    // just past CURSOR.
    if (reader.IsWord(0, QLatin1String("CURSOR")))
        return 0;
    if (reader.IsWord(0, QLatin1String("SCROLL")) && reader.IsWord(1, QLatin1String("CURSOR")))
        return 1;
    if (reader.IsWord(0, QLatin1String("NO")) && reader.IsWord(1, QLatin1String("SCROLL"))
        && reader.IsWord(2, QLatin1String("CURSOR")))
        return 2;
    return -1;
}

// Counts the parentheses the reader passes; true while the current token is
// one of them or stands inside them, where no declaration starts or ends.
bool InParentheses(const TTokenReader& reader, int& depth)
{
    // depth lives with the caller so that it carries from token to token. The brackets themselves
    // count as inside.
    if (reader.IsChar(0, u'(')) {
        ++depth;
        return true;
    }
    if (reader.IsChar(0, u')')) {
        --depth;
        return true;
    }
    return depth > 0;
}

} // namespace

bool IsCursorText(QStringView text)
{
    return CursorWords(TTokenReader(text)) >= 0;
}

TDeclarationParts ParseDeclarationText(QStringView text, bool local)
{
    TDeclarationParts parts;
    TTokenReader reader(text);
    if (reader.AtEnd())
        return parts;
    const auto spanText = [&](qsizetype from, qsizetype to) {
        return text.mid(from, to - from).trimmed().toString();
    };

    // Only a local declaration may be a cursor. Anything other than FOR followed by a bracketed
    // select that ends the text leaves the parts invalid.
    if (const int words = CursorWords(reader); words >= 0) {
        if (!local)
            return parts;
        reader.Skip(words + 1);
        if (!reader.IsWord(0, QLatin1String("FOR")) || !reader.IsChar(1, u'('))
            return parts;
        reader.Skip();
        const qsizetype open = reader.Peek()->Start;
        if (!reader.SkipParenthesized() || !reader.AtEnd())
            return parts;
        // Index() now points past ")", so the token before it is the closing bracket. Example:
        // "scroll cursor for (select ID from PEER)" gives Select "select ID from PEER", and
        // TypeText runs through ")".
        const qsizetype close = reader.At(reader.Index() - 1).Start;
        parts.Select = spanText(open + 1, close);
        parts.TypeText = spanText(0, close + 1);
        parts.Valid = !parts.Select.isEmpty();
        return parts;
    }

    // Every form of type starts at the first token, so TypeText is cut later from here to where
    // the clauses begin.
    const qsizetype typeStart = reader.Peek()->Start;
    if (reader.IsWord(0, QLatin1String("TYPE")) && reader.IsWord(1, QLatin1String("OF"))) {
        parts.TypeOf = true;
        if (reader.IsWord(2, QLatin1String("COLUMN"))) {
            // TYPE OF COLUMN needs exactly name "." name. Column keeps that span as written, and
            // six tokens are passed.
            if (!reader.IsName(3) || !reader.IsChar(4, u'.') || !reader.IsName(5))
                return parts;
            parts.Column = spanText(reader.Peek(3)->Start, reader.Peek(5)->End());
            reader.Skip(6);
        } else {
            if (!reader.IsName(2))
                return parts;
            parts.Domain = reader.Text(*reader.Peek(2)).toString();
            reader.Skip(3);
        }
    } else {
        // The type runs to the first clause after it, outside parentheses.
        int depth = 0;
        // The first NOT NULL, COLLATE, DEFAULT or "=" outside parentheses ends the type. Example:
        // "Varchar(10) CHARACTER SET UTF8 COLLATE UNICODE_CI DEFAULT 'x'" gives the type
        // "Varchar(10) CHARACTER SET UTF8".
        for (; !reader.AtEnd(); reader.Skip()) {
            if (InParentheses(reader, depth))
                continue;
            if ((reader.IsWord(0, QLatin1String("NOT")) && reader.IsWord(1, QLatin1String("NULL")))
                || reader.IsWord(0, QLatin1String("COLLATE")) || reader.IsWord(0, QLatin1String("DEFAULT"))
                || reader.IsChar(0, u'='))
                break;
        }
        const qsizetype typeEnd = reader.AtEnd() ? text.size() : reader.Peek()->Start;
        const QString type = spanText(typeStart, typeEnd);
        if (type.isEmpty())
            return parts;
        // A type that IsValidTypeText rejects must be a single word or quoted name, which is then
        // read as a domain, such as "DM_SIGN" in "DM_SIGN NOT NULL = 0".
        if (QvTypes::IsValidTypeText(type)) {
            parts.BaseType = type;
        } else {
            // The type started at token 0, so the reader's index is the number of tokens the type
            // took.
            const qsizetype typeTokens = reader.Index();
            if (typeTokens != 1 || !(reader.At(0).Type == TToken::QuotedName || reader.At(0).Type == TToken::Word))
                return parts;
            parts.Domain = type;
        }
    }
    parts.TypeText = spanText(typeStart, reader.AtEnd() ? text.size() : reader.Peek()->Start);

    // [NOT NULL] [COLLATE name], in either order, then the default.
    for (int clause = 0; clause < 2 && !reader.AtEnd(); ++clause) {
        if (!parts.NotNull && reader.IsWord(0, QLatin1String("NOT")) && reader.IsWord(1, QLatin1String("NULL"))) {
            parts.NotNull = true;
            reader.Skip(2);
        } else if (parts.Collation.isEmpty() && reader.IsWord(0, QLatin1String("COLLATE")) && reader.IsName(1)) {
            parts.Collation = reader.Text(*reader.Peek(1)).toString();
            reader.Skip(2);
        }
    }
    // Whatever is left must be DEFAULT or "=" with a non-empty value; otherwise Valid stays false.
    // For "DM_SIGN NOT NULL = 0", Default is "0".
    if (!reader.AtEnd()) {
        if (!reader.IsWord(0, QLatin1String("DEFAULT")) && !reader.IsChar(0, u'='))
            return parts;
        parts.Default = spanText(reader.Peek()->End(), text.size());
        if (parts.Default.isEmpty())
            return parts;
    }
    parts.Valid = true;
    return parts;
}

bool IsValidDeclarationText(const QString& text, bool local)
{
    return text.trimmed().isEmpty() || ParseDeclarationText(text, local).Valid;
}

qsizetype MainBeginPosition(QStringView source)
{
    TTokenReader reader(source);
    int parentheses = 0;
    for (; !reader.AtEnd(); reader.Skip()) {
        // A BEGIN inside parentheses is passed over with the rest of the bracketed text.
        if (InParentheses(reader, parentheses))
            continue;
        if (IsSubRoutineStart(reader)) {
            // An unclosed sub-routine gives -1. A closed one leaves the reader on its ";" or END,
            // which the loop then steps past.
            if (!SkipToSubRoutineEnd(reader))
                return -1;
        } else if (reader.IsWord(0, QLatin1String("BEGIN"))) {
            // The position is the token's start in source. Comments and strings hold no tokens, so
            // a BEGIN inside them is never found.
            return reader.Peek()->Start;
        }
    }
    return -1;
}

TRoutineDeclarations ReadLocalDeclarations(QStringView header)
{
    TRoutineDeclarations declarations;
    TTokenReader reader(header);
    // pieceStart marks where the current piece began: just after the previous ";" or sub-routine
    // end. So a comment that follows a ";" on the same line falls into the next declaration's
    // piece.
    qsizetype pieceStart = 0;
    int parentheses = 0;
    for (; !reader.AtEnd(); reader.Skip()) {
        if (InParentheses(reader, parentheses))
            continue;
        if (IsSubRoutineStart(reader)) {
            const qsizetype start = reader.Peek()->Start;
            TRoutineDeclaration declaration;
            declaration.Kind = TDeclarationKind::SubRoutine;
            // The name is the token after FUNCTION or PROCEDURE. It stays empty when that token is
            // not a name.
            if (reader.IsName(2))
                declaration.Name = TypedNameOf(reader.Text(*reader.Peek(2)));
            const bool ended = SkipToSubRoutineEnd(reader);
            // The Text runs from DECLARE through the ";" or END that ends it. The ";" after a
            // block's END then closes an empty piece, which ReadVariable rejects for lacking
            // DECLARE. An unended sub-routine takes the rest of the header and stops the reading.
            const qsizetype stop = ended ? reader.Peek()->End() : header.size();
            declaration.Text = header.mid(start, stop - start).toString();
            declarations << declaration;
            if (!ended)
                break;
            pieceStart = stop;
        } else if (reader.IsChar(0, u';')) {
            const qsizetype at = reader.Peek()->Start;
            if (std::optional<TRoutineDeclaration> declaration = ReadVariable(header.mid(pieceStart, at - pieceStart)))
                declarations << *declaration;
            pieceStart = at + 1;
        }
    }
    return declarations;
}

QString LocalDeclarationText(const TRoutineDeclaration& declaration, int dialect)
{
    if (declaration.Kind == TDeclarationKind::SubRoutine)
        return declaration.Text;
    // A row is written as a cursor when its kind says so or its text reads as one, so a text typed
    // as "CURSOR FOR (...)" gets "declare" without VARIABLE.
    const bool cursor = declaration.Kind == TDeclarationKind::Cursor || IsCursorText(declaration.Text);
    QString line = (cursor ? QStringLiteral("     declare ") : QStringLiteral("     declare variable "))
                   + QvSql::SourceName(declaration.Name, dialect) + u' ' + declaration.Text;
    if (!declaration.Description.isEmpty())
        line += QStringLiteral("   /*") + CommentText(declaration.Description) + QStringLiteral(" */");
    line += u';';
    return line;
}

QString ProcedureParameterSelect(const QString& procedure)
{
    // Rows come ordered by parameter type and then number, so inputs (type 0, as
    // ReadProcedureParameters reads it) precede outputs. The collation subquery finds the
    // collation's name from the field source's character set and the parameter's collation id.
    return QStringLiteral(
               "select a.rdb$parameter_name, a.rdb$parameter_type, a.rdb$description, a.rdb$field_source P_SOURCE,"
               " a.rdb$parameter_mechanism P_MECHANISM, a.rdb$relation_name P_RELATION, a.rdb$field_name P_FIELD,"
               " a.rdb$null_flag P_NULL_FLAG, a.rdb$default_source P_DEFAULT,"
               " (select pk.rdb$collation_name from rdb$collations pk where pk.rdb$character_set_id ="
               " b.rdb$character_set_id and pk.rdb$collation_id = a.rdb$collation_id) P_COLLATE, %1"
               " from rdb$procedure_parameters a join rdb$fields b on a.rdb$field_source = b.rdb$field_name"
               " where a.rdb$procedure_name = %2 and a.rdb$package_name is null"
               " order by a.rdb$parameter_type, a.rdb$parameter_number")
        .arg(TypeFactColumns(QStringLiteral("b"), QStringLiteral("a.rdb$collation_id")),
             QvSql::SingleQuoted(procedure));
}

TRoutineDeclarations ReadProcedureParameters(TQvQuery& query, const QString& procedure)
{
    const int dialect = query.Database()->SQLDialect();
    TRoutineDeclarations parameters;
    TCatalogQuery rows(query, query.Database(), ProcedureParameterSelect(procedure));
    const TTypeFactReader types(rows);
    const int nameCol = rows.Column(QStringLiteral("rdb$parameter_name"));
    const int kindCol = rows.Column(QStringLiteral("rdb$parameter_type"));
    const int descriptionCol = rows.Column(QStringLiteral("rdb$description"));
    const int sourceCol = rows.Column(QStringLiteral("P_SOURCE"));
    const int mechanismCol = rows.Column(QStringLiteral("P_MECHANISM"));
    const int relationCol = rows.Column(QStringLiteral("P_RELATION"));
    const int fieldCol = rows.Column(QStringLiteral("P_FIELD"));
    const int nullCol = rows.Column(QStringLiteral("P_NULL_FLAG"));
    const int defaultCol = rows.Column(QStringLiteral("P_DEFAULT"));
    const int collateCol = rows.Column(QStringLiteral("P_COLLATE"));
    for (; !rows.Eof(); rows.Next()) {
        const QString name = rows.Name(nameCol);
        const QString what = QStringLiteral("Parameter %1 of procedure %2").arg(name, procedure);
        // The facts give BaseType in every case, whatever form the declaration takes below.
        const QvTypes::TTypeFacts facts = types.Read(rows);
        TRoutineDeclaration parameter;
        parameter.Kind = rows.Integer(kindCol) == 0 ? TDeclarationKind::Input : TDeclarationKind::Output;
        parameter.Name = QvSql::TypedName(name, dialect);
        parameter.Description = StrTrimTrailingSpaces(rows.Text(descriptionCol));
        TDeclarationParts& parts = parameter.Parts;
        parts.BaseType = QvTypes::TypeText(facts, dialect, what);
        const QString source = rows.Name(sourceCol);
        QString collation;
        // A row with both a relation and a field name is TYPE OF COLUMN. Otherwise, a source that
        // is not an implicit domain names a domain, which is TYPE OF when the mechanism is 1.
        // Otherwise the parameter has its own type.
        if (!rows.IsNull(relationCol) && !rows.IsNull(fieldCol)) {
            parts.TypeOf = true;
            parts.Column = QvSql::Identifier(rows.Name(relationCol), dialect) + u'.'
                           + QvSql::Identifier(rows.Name(fieldCol), dialect);
            parts.TypeText = QStringLiteral("TYPE OF COLUMN ") + parts.Column;
            collation = rows.Name(collateCol);
        } else if (!QvTypes::IsImplicitDomain(source)) {
            parts.TypeOf = !rows.IsNull(mechanismCol) && rows.Integer(mechanismCol) == 1;
            parts.Domain = QvSql::Identifier(source, dialect);
            parts.TypeText = (parts.TypeOf ? QStringLiteral("TYPE OF ") : QString()) + parts.Domain;
            collation = rows.Name(collateCol);
        } else {
            // Its own type; the collation follows NOT NULL, as the server reads a parameter.
            QvTypes::TTypeFacts own = facts;
            own.Collation.clear();
            parts.TypeText = QvTypes::TypeText(own, dialect, what);
            collation = facts.Collation;
        }
        // Text is built in the order ParseDeclarationText reads it: the type, then NOT NULL, then
        // COLLATE, then the stored default source.
        parameter.Text = parts.TypeText;
        parts.NotNull = !rows.IsNull(nullCol) && rows.Integer(nullCol) == 1;
        if (parts.NotNull)
            parameter.Text += QStringLiteral(" NOT NULL");
        if (!collation.isEmpty()) {
            parts.Collation = QvSql::Identifier(collation, dialect);
            parameter.Text += QStringLiteral(" COLLATE ") + parts.Collation;
        }
        const QString defaultSource = rows.Text(defaultCol);
        // A default source of blanks only counts as none.
        if (!defaultSource.trimmed().isEmpty()) {
            parts.Default = QvSql::StoredDefaultSource(defaultSource);
            parameter.Text += u' ' + QvSql::Fragment(defaultSource.trimmed());
        }
        // Every catalogue row is marked valid without parsing the Text built for it.
        parts.Valid = true;
        parameters << parameter;
    }
    return parameters;
}

QSet<QString> ReadDomainNames(TQvQuery& query)
{
    QSet<QString> names;
    TCatalogQuery rows(query, query.Database(),
                       QStringLiteral("select rdb$field_name from rdb$fields"
                                      " where trim(rdb$field_name) not similar to 'RDB$[0-9]+'"));
    for (; !rows.Eof(); rows.Next())
        names.insert(rows.Name(0));
    return names;
}
