/*
 * Builds the SQL text that the domain, generator, exception and view editors send. It also maps a
 * domain's stored default back to the form the editor shows. DomainDefaultValue decides how a
 * typed default is written. ShownDomainDefault runs it in reverse to confirm that a shown value
 * would be written back the same, and CreateDomainStatement and AlterDomainStatement both pass
 * defaults through it. ReadViewText turns a view definition into ALTER VIEW. TextKeepingLineEnds
 * splices edited lines back while keeping the original line ends. The only shared state is the
 * cached list of type names.
 */
#include "app/editors/ObjectEditorDDL.h"

#include "access/QvSqlRead.h"
#include "access/QvSqlText.h"
#include "access/QvTypeCatalog.h"
#include "app/shell/MyConst.h"
#include "components/ConvertError.h"
#include "components/DateUtil.h"
#include "components/LocaleSettings.h"

#include <QList>
#include <QRegularExpression>


namespace {

const QStringList& typeNames()
{
    // The list is built on the first call and reused. DomainTypeName and DomainTypeIndex both
    // index it, so its order is the order of TDomainType.
    static const QStringList names = QvTypes::PickList(QvTypes::plDomain, 1);
    return names;
}

// The name before "(" of a type text.
QString BaseTypeName(const QString& typeText)
{
    const qsizetype open = typeText.indexOf(u'(');
    // With no '(' the whole text is kept: "Numeric(9,2)" gives "Numeric", and "Date" gives "Date".
    return (open < 0 ? typeText : typeText.left(open)).trimmed();
}

bool IsKeyword(const QString& text, const char* keyword)
{
    return text.trimmed().compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

bool IsNumberText(const QString& text)
{
    // This accepts "12", "-3.", ".5", "1e10" and "+2.5E-3". It rejects "1,5", a bare "." and an
    // empty text.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return pattern.match(text).hasMatch();
}

QString NumberDefault(const QString& text)
{
    QString number = text.trimmed();
    const QChar separator = LocaleSettings().decimalSeparator;
    // The locale's separator becomes '.', so with ',' the text "3,14" becomes "3.14", which then
    // passes the pattern.
    if (separator != u'.')
        number.replace(separator, u'.');
    // Pasted into the statement as it stands: nothing but a number may pass.
    if (!IsNumberText(number))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return number;
}

QString DateDefault(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The ISO form is tried first, so a yyyy-MM-dd text reads the same in any locale. Only after
    // that is the locale's short date format tried.
    QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid())
        date = StrToDateStrict(LocaleSettings().shortDateFormat, trimmed);
    // Written the way the server reads it whatever the user's locale.
    return QvSql::SingleQuoted(date.toString(Qt::ISODate));
}

// A line of a text and the line end that follows it.
struct TEndedLine
{
    QStringView Text;
    QStringView End;
};

// The lines as the editor splits them, each with its own line end.
QList<TEndedLine> EndedLines(QStringView text)
{
    QList<TEndedLine> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // CR LF counts as one line end of length 2, and a lone CR or LF has length 1. For
        // "a\r\nb\rc" the lines are a, b and c, with the ends CR LF, CR and none.
        const qsizetype endLength = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        lines << TEndedLine{text.mid(start, i - start), text.mid(i, endLength)};
        i += endLength - 1;
        start = i + 1;
    }
    // A text that ends in a line end gets no empty last line, so "a\n" gives one line.
    if (start < text.size())
        lines << TEndedLine{text.mid(start), QStringView()};
    return lines;
}

} // namespace

QString DomainTypeName(int type)
{
    // Any index outside the list gives an empty name, including the -1 that DomainTypeIndex
    // returns.
    return type >= 0 && type < typeNames().size() ? typeNames().at(type) : QString();
}

int DomainTypeIndex(const QString& typeText)
{
    const QString base = BaseTypeName(typeText);
    for (qsizetype i = 0; i < typeNames().size(); ++i) {
        if (typeNames().at(i).compare(base, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString DomainDefaultValue(const QString& typeName, const QString& text)
{
    const QString baseType = BaseTypeName(typeName);
    // The order matters. NULL and NOW are checked before the type, so they are keywords for every
    // type. After that, a number type either accepts a context value or must parse as a number,
    // and it never falls through to quoting.
    if (IsKeyword(text, "NULL"))
        return QStringLiteral("NULL");
    if (IsKeyword(text, "NOW"))
        return QStringLiteral("'NOW'");
    if (QvTypes::IsNumberType(baseType)) {
        // The numbers the server gives as context values.
        if (IsKeyword(text, "CURRENT_CONNECTION") || IsKeyword(text, "CURRENT_TRANSACTION"))
            return text.trimmed();
        return NumberDefault(text);
    }
    if (IsKeyword(text, "USER"))
        return QStringLiteral("USER");
    // A truth value, or a number the server reads as one, stands as typed.
    if (baseType.compare(QLatin1String("Boolean"), Qt::CaseInsensitive) == 0
        && (IsKeyword(text, "TRUE") || IsKeyword(text, "FALSE") || IsKeyword(text, "UNKNOWN")
            || IsNumberText(text.trimmed())))
        return text.trimmed();
    // A literal typed as SQL means what it says.
    if (QvSql::IsWrittenValue(text))
        return text.trimmed();
    // A Date default reaches this point only when it is not NULL, NOW, USER or a value written as
    // SQL.
    if (baseType.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
        return DateDefault(text);
    // Anything else becomes a single-quoted text literal.
    return QvSql::SingleQuoted(text);
}

QString ShownDomainDefault(const QString& typeName, const QString& source)
{
    const QString written = QvSql::StoredDefaultSource(source);
    const QString value = QvSql::Unquoted(written);
    // If Unquoted leaves the source unchanged, it had no quotes and is shown as stored.
    if (value == written)
        return written;
    try {
        // Typed again, the value must give a literal of the same value.
        const QString typedAgain = DomainDefaultValue(typeName, value);
        // For a Boolean, the stored 'FALSE' unquotes to FALSE. Typed again, that gives the keyword
        // FALSE rather than a quoted literal, so the quoted form is shown instead.
        if (QvSql::QuotingOf(typedAgain) != QvSql::Quoting::None && QvSql::Unquoted(typedAgain) == value)
            return value;
    } catch (const EConvertError&) {
        // Not a value the box writes back unquoted.
    }
    return written;
}

QString CreateDomainStatement(const TDomainDefinition& domain, int dialect)
{
    QString sql = QStringLiteral("CREATE DOMAIN ") + QvSql::Identifier(domain.Name, dialect) + QStringLiteral(" AS ")
        + domain.TypeName;
    switch (DomainTypeIndex(domain.TypeName)) {
    case dtChar:
    case dtVarchar:
        // A type text that already carries its size, as read for an existing domain, is not given
        // a second one. "Varchar" with Size 20 becomes "Varchar(20)".
        if (!domain.TypeName.contains(u'('))
            sql += QStringLiteral("(%1)").arg(domain.Size);
        break;
    case dtNumeric:
        if (!domain.TypeName.contains(u'('))
            sql += QStringLiteral("(%1,%2)").arg(domain.Precision).arg(domain.Scale);
        break;
    default:
        break;
    }
    if (!domain.Default.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + DomainDefaultValue(domain.TypeName, domain.Default) + u' ';
    if (domain.NotNull)
        sql += QStringLiteral(" NOT NULL ");
    if (domain.Check)
        sql += QStringLiteral(" CHECK (") + QvSql::Fragment(domain.CheckText) + u')';
    return sql;
}

QString AlterDomainStatement(const TDomainDefinition& domain, const QString& oldDefault, const QString& oldCheck,
                             int dialect)
{
    QString clauses;
    // With no check now, any loaded check counts as changed. With a check now, only a difference
    // after trimming counts.
    const bool checkChanged = domain.Check ? domain.CheckText.trimmed() != oldCheck.trimmed() : !oldCheck.isEmpty();
    if (!domain.Default.isEmpty()) {
        // A default is shown unquoted: written again from what is shown, an
        // untouched one could change its meaning.
        if (domain.Default != oldDefault)
            clauses += QStringLiteral(" SET DEFAULT ") + DomainDefaultValue(domain.TypeName, domain.Default);
    } else if (!oldDefault.isEmpty()) {
        clauses += QStringLiteral(" DROP DEFAULT");
    }
    // There are three check cases. With none loaded, the check is added. If it changed, the old
    // constraint is dropped and the new one added in one statement. If it was removed, the
    // constraint is dropped.
    if (domain.Check && oldCheck.isEmpty())
        clauses += QStringLiteral(" ADD CHECK (") + QvSql::Fragment(domain.CheckText) + u')';
    else if (domain.Check && checkChanged)
        clauses += QStringLiteral(" DROP CONSTRAINT ADD CHECK (") + QvSql::Fragment(domain.CheckText) + u')';
    else if (!domain.Check && !oldCheck.isEmpty())
        clauses += QStringLiteral(" DROP CONSTRAINT");
    // No clauses means nothing changed, and callers get an empty string rather than a bare ALTER
    // DOMAIN.
    if (clauses.isEmpty())
        return {};
    return QStringLiteral("ALTER DOMAIN ") + QvSql::Identifier(domain.Name, dialect) + clauses;
}

QString CreateGeneratorStatement(const QString& name, int dialect)
{
    return QStringLiteral("create generator ") + QvSql::Identifier(name, dialect);
}

QString SetGeneratorStatement(const QString& name, const QString& valueText, int dialect)
{
    return QStringLiteral("set generator ") + QvSql::Identifier(name, dialect) + QStringLiteral(" to ") + valueText;
}

QString GeneratorValueSelect(const QString& name, int dialect)
{
    return QStringLiteral("select gen_id(") + QvSql::Identifier(name, dialect) + QStringLiteral(",0) from rdb$database");
}

QString ExceptionStatement(bool isNew, const QString& name, const QString& message, int dialect)
{
    return (isNew ? QStringLiteral("create exception ") : QStringLiteral("alter exception "))
        + QvSql::Identifier(name, dialect) + QStringLiteral("  ") + QvSql::Literal(message, dialect);
}

TViewText ReadViewText(const QString& text, int dialect)
{
    // Five words are enough, because CREATE OR ALTER VIEW followed by the name is the longest
    // prefix that is read.
    const QList<QvSql::Word> words = QvSql::LeadWords(text, 5);
    auto is = [&](int index, const char* keyword) {
        return index < words.size() && QvSql::IsKeyword(text, words[index], QLatin1String(keyword));
    };
    // The index of the word VIEW, and the word the statement begins with.
    int view = -1;
    if ((is(0, "CREATE") || is(0, "RECREATE") || is(0, "ALTER")) && is(1, "VIEW"))
        view = 1;
    else if (is(0, "CREATE") && is(1, "OR") && is(2, "ALTER") && is(3, "VIEW"))
        view = 3;
    // If the text is not a view statement, or has no word after VIEW, both fields stay empty.
    if (view < 0 || view + 1 >= words.size())
        return {};
    const QvSql::Word& name = words[view + 1];
    TViewText result;
    result.Name = QvSql::NameFromTyped(text.mid(name.Start, name.Length), dialect);
    result.AlterStatement = text;
    // Only the one-word CREATE and RECREATE are replaced, at their own offset, so "RECREATE VIEW V
    // AS ..." becomes "ALTER VIEW V AS ..." and the rest of the text is unchanged.
    if (view == 1 && !is(0, "ALTER"))
        result.AlterStatement.replace(words[0].Start, words[0].Length, QStringLiteral("ALTER"));
    return result;
}

QString TextKeepingLineEnds(const QStringList& lines, QStringView original)
{
    const QList<TEndedLine> read = EndedLines(original);
    const bool hasCRLF = original.contains(QLatin1String("\r\n"));
    // CR LF is used when the text has any CR LF, or has no LF at all. Otherwise LF is used.
    const QString ownEnd = hasCRLF || !original.contains(u'\n') ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const qsizetype count = lines.size();
    qsizetype same = 0;
    // The leading lines equal to the original are counted first, then the trailing ones. The
    // second run never overlaps the first in either list.
    while (same < count && same < read.size() && lines[same] == read[same].Text)
        ++same;
    qsizetype sameAtEnd = 0;
    while (sameAtEnd < count - same && sameAtEnd < read.size() - same
           && lines[count - 1 - sameAtEnd] == read[read.size() - 1 - sameAtEnd].Text)
        ++sameAtEnd;
    QString text;
    for (qsizetype i = 0; i < count; ++i) {
        text += lines[i];
        if (i < same)
            text += read[i].End;
        else if (i >= count - sameAtEnd || (i == count - 1 && !read.isEmpty()))
            text += read[read.size() - (count - i)].End;
        else
            text += ownEnd;
    }
    return text;
}
