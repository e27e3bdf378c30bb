/*
 * Keeps the debugger's variables and the rules for naming, checking and sending their values.
 * Names are compared through VariableKey: blanks are stripped, a "new."/"old." prefix is
 * upper-cased, and the rest goes through the dialect-3 name reading, so x and X match but "x" and
 * "X" do not. TInOutVar holds TSQLVar entries in insertion order; UsedIndexes finds those a
 * statement's text names and CopiesAt copies them, lower-casing unquoted names. Values are checked
 * against the kind builtInKind derives from the type text before BindVariable passes them to a
 * parameter, and ReadVariable brings results back. DrawSessionTag picks a four-letter tag that
 * collides with no variable name.
 */
#include "app/editors/DebugVars.h"

#include "access/QvQuery.h"
#include "access/QvSqlText.h"
#include "access/QvTypeCatalog.h"
#include "access/QvTransactionScope.h"
#include "app/editors/DebugWords.h"
#include "app/editors/OwnStatement.h"
#include "app/shell/CatalogQuery.h"
#include "app/shell/CatalogTypes.h"
#include "app/shell/MyConst.h"
#include "platform/db/ValueText.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// The length of a trigger column's "new." or "old." (any letter case) at
// the start of name; 0 for any other name.
qsizetype columnPrefixLength(QStringView name)
{
    // Example: "NEW.x" and "old.x" both give 4; "newx" gives 0 because the dot is required.
    for (const QLatin1String prefix : {QLatin1String("new."), QLatin1String("old.")}) {
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            return prefix.size();
    }
    return 0;
}

QString plainName(const QString& name)
{
    // Example: ' new."my col" ' trims to 'new."my col"'; after the 4-character prefix the rest
    // starts with a quote, so it is returned with its inner blank kept. Any other name loses every
    // CR, LF, blank and tab: "old . x" becomes "old.x".
    const QString trimmed = name.trimmed();
    // A quoted name keeps its blanks: they are part of it; so does a
    // trigger column's (new."my col").
    if (QStringView(trimmed).mid(columnPrefixLength(trimmed)).startsWith(u'"'))
        return trimmed;
    QString result;
    result.reserve(name.size());
    for (const QChar c : name) {
        if (c != u'\r' && c != u'\n' && c != u' ' && c != u'\t')
            result += c;
    }
    return result;
}

QString refusal(const char* format, const QString& value, const QString& name)
{
    // %1 in the Latin-1 format receives the value and %2 the variable's name.
    return QString::fromLatin1(format).arg(value, name);
}

// The number as the server should read it: blanks trimmed and the user's
// decimal separator, when it is not ".", read as ".".
QString numberText(const QString& value)
{
    // Example with "," as the locale's decimal separator: "3,5" becomes "3.5". "1.234,5" already
    // holds a dot and "1,2,3" has two commas, so both are left as they are for the pattern to
    // refuse.
    QString text = value.trimmed();
    const QString decimal = QLocale().decimalPoint();
    if (decimal != u"." && !text.contains(u'.') && text.count(decimal) == 1)
        text.replace(decimal, QStringLiteral("."));
    return text;
}

// An optional sign and at least one digit, nothing else; checked on every
// step, so without a pattern.
bool isIntegerText(QStringView text)
{
    // Example: "+12" is checked as "12" and passes; "-" leaves nothing and fails; "1e3" and "1.0"
    // fail on the non-digit.
    if (text.startsWith(u'+') || text.startsWith(u'-'))
        text = text.mid(1);
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The value ready to send, or a refusal naming value and variable.
QString checkedText(const TSQLVar& var, TValueKind kind)
{
    // exact accepts "12", "12.", ".5" and "-3.25"; floating also accepts an exponent, as in
    // "1.5e-3". Neither accepts thousands separators or inner blanks.
    static const QRegularExpression exact(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    static const QRegularExpression floating(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    switch (kind) {
    case TValueKind::Text:
        // Text goes out exactly as stored, untrimmed; the server converts it.
        return var.Value;
    case TValueKind::DateTime: {
        const auto dateTime = ValueText::ToDateTime(var.Value);
        if (!dateTime)
            throw EDebugError(refusal("'%1' is not a valid date for variable %2", var.Value, var.Name));
        // The value sent is the text FromDateTime writes back, not what the user typed.
        return ValueText::FromDateTime(*dateTime);
    }
    case TValueKind::Time: {
        const auto time = ValueText::ToTime(var.Value);
        if (!time)
            throw EDebugError(refusal("'%1' is not a valid time for variable %2", var.Value, var.Name));
        return ValueText::FromTime(*time);
    }
    case TValueKind::Boolean: {
        // Example: " true " is sent as "TRUE"; "1", "yes" and an empty value are refused.
        const QString text = var.Value.trimmed().toUpper();
        if (text != u"TRUE" && text != u"FALSE")
            throw EDebugError(refusal("'%1' is not a valid boolean value for variable %2", var.Value, var.Name));
        return text;
    }
    case TValueKind::Integer: {
        const QString text = var.Value.trimmed();
        if (!isIntegerText(text))
            throw EDebugError(refusal("'%1' is not a valid integer value for variable %2", var.Value, var.Name));
        return text;
    }
    case TValueKind::Exact:
    case TValueKind::Float: {
        // Exact and Float share the decimal-separator handling and differ only in whether an
        // exponent is allowed.
        const QString text = numberText(var.Value);
        const QRegularExpression& pattern = kind == TValueKind::Exact ? exact : floating;
        if (!pattern.match(text).hasMatch())
            throw EDebugError(refusal("'%1' is not a valid number for variable %2", var.Value, var.Name));
        return text;
    }
    }
    // Reached only for a value outside the enumeration; the text is passed through unchecked.
    return var.Value;
}

} // namespace

QString VariableNotFoundText(const QString& name)
{
    return QStringLiteral("Variable ") + name + QStringLiteral(" not found!");
}

QString VariableKey(const QString& name)
{
    // The prefix is upper-cased here; case folding of the rest is left to QvSql::NameFromTyped
    // with dialect 3. Example: "New.x" and "NEW. x" give the same key.
    const QString plain = plainName(name);
    const qsizetype prefix = columnPrefixLength(plain);
    // Only dialect 3 has quoted names; an unquoted one reads the same in both.
    return plain.left(prefix).toUpper() + QvSql::NameFromTyped(plain.mid(prefix), 3);
}

QString TaggedName(const QString& name, const QString& tag)
{
    const QString plain = plainName(name);
    const qsizetype prefix = columnPrefixLength(plain);
    const QString own = plain.mid(prefix);
    // Unquoted: the tag is appended as typed, so "new.x" with abcd gives "new.xabcd". Quoted: the
    // inner name gets the tag and is quoted again by Identifier, with the prefix kept in front.
    if (!own.startsWith(u'"'))
        return plain + tag;
    return plain.left(prefix) + QvSql::Identifier(QvSql::NameFromTyped(own, 3) + tag, 3);
}

QString HintWord(const QString& name)
{
    // Takes the name as stored, with no prefix handling, so a prefixed name such as new."a" is
    // returned whole.
    return name.startsWith(u'"') ? QvSql::NameFromTyped(name, 3) : name;
}

void TInOutVar::AddVar(const QString& name, const QString& type, int kind)
{
    TSQLVar var;
    // Value stays empty and IsNull keeps TSQLVar's default of true.
    var.Name = plainName(name);
    var.Type = type.trimmed();
    var.Kind = kind;
    m_vars.push_back(var);
}

void TInOutVar::AddVar(const TSQLVar& var)
{
    // Value and IsNull of the passed variable are not copied: the new entry starts null, with only
    // Declared and Initial (trimmed) taken from it.
    AddVar(var.Name, var.Type, var.Kind);
    m_vars.back().Declared = var.Declared.trimmed();
    m_vars.back().Initial = var.Initial.trimmed();
}

void TInOutVar::SetAllNull()
{
    // Used by LoadInitialValues before the initial-value rows are written, so variables without a
    // row start a session null.
    for (TSQLVar& var : m_vars) {
        var.IsNull = true;
        var.Value.clear();
    }
}

TSQLVar* TInOutVar::FindVar(const QString& name)
{
    // A linear search that recomputes every variable's key on each call; when several names share
    // a key, the first added wins.
    const QString wanted = VariableKey(name);
    for (TSQLVar& var : m_vars) {
        if (VariableKey(var.Name) == wanted)
            return &var;
    }
    return nullptr;
}

const TSQLVar* TInOutVar::FindVar(const QString& name) const
{
    // Shares the non-const search; the found entry is handed back as const.
    return const_cast<TInOutVar*>(this)->FindVar(name);
}

bool TInOutVar::SetVar(const QString& name, const QString& value, bool isNull)
{
    TSQLVar* var = FindVar(name);
    if (!var)
        return false;
    // A null value clears the text so no stale value is left behind.
    var->Value = isNull ? QString() : value;
    var->IsNull = isNull;
    return true;
}

void TInOutVar::SetAt(std::size_t index, const QString& value, bool isNull)
{
    // An index past the end is ignored silently.
    if (index >= m_vars.size())
        return;
    m_vars[index].Value = value;
    m_vars[index].IsNull = isNull;
}

std::vector<TSQLVar> TInOutVar::CollectUsedVars(const QString& text) const
{
    return CopiesAt(UsedIndexes(text));
}

std::vector<std::size_t> TInOutVar::UsedIndexes(const QString& text) const
{
    // Each name found in the text is reduced to its key once; variables with an empty name never
    // match.
    QSet<QString> named;
    for (const QString& name : NamesInText(text))
        named.insert(VariableKey(name));
    // Indexes come in variable order, not text order, and each at most once however often the text
    // names it.
    std::vector<std::size_t> used;
    for (std::size_t i = 0; i < m_vars.size(); ++i)
        if (!m_vars[i].Name.isEmpty() && named.contains(VariableKey(m_vars[i].Name)))
            used.push_back(i);
    return used;
}

std::vector<TSQLVar> TInOutVar::CopiesAt(const std::vector<std::size_t>& indexes) const
{
    std::vector<TSQLVar> used;
    used.reserve(indexes.size());
    for (const std::size_t i : indexes) {
        // Indexes that no longer fit the list are skipped.
        if (i >= m_vars.size())
            continue;
        TSQLVar copy = m_vars[i];
        // The server reads an unquoted name in any letter case.
        if (!copy.Name.contains(u'"'))
            copy.Name = copy.Name.toLower();
        used.push_back(copy);
    }
    return used;
}

bool IsNullText(const QString& text)
{
    // Only the bare word matches: " null " with blanks around it is not null text.
    return text.compare(u"null", Qt::CaseInsensitive) == 0;
}

QString DrawSessionTag(const TInOutVar& vars, const std::function<int(int)>& random)
{
    // A tag clashes when the tag alone or with w, c, g or q appended equals a variable's key, or
    // when a variable's name with the tag (or the tag plus "i") appended equals any variable's
    // key. Example: with variables x and xabcd, "abcd" clashes because TaggedName("x", "abcd") is
    // "xabcd".
    const auto clashes = [&](const QString& tag) {
        for (const TSQLVar& var : vars.Items()) {
            // The tag alone and with w, c, g, q names the block's own results.
            for (const QString& own : {tag, tag + u'w', tag + u'c', tag + u'g', tag + u'q'})
                if (VariableKey(var.Name) == VariableKey(own))
                    return true;
            const QString tagged = VariableKey(TaggedName(var.Name, tag));
            const QString taggedIn = VariableKey(TaggedName(var.Name, tag + u'i'));
            for (const TSQLVar& other : vars.Items()) {
                const QString key = VariableKey(other.Name);
                if (tagged == key || taggedIn == key)
                    return true;
            }
        }
        return false;
    };
    QString tag;
    do {
        tag.clear();
        // random(25) yields 0 to 24, that is "a" to "y"; the tag is drawn again while clashes
        // reports a collision.
        for (int i = 0; i < 4; ++i)
            tag += QChar(u'a' + random(25));
    } while (clashes(tag));
    return tag;
}

QString DrawSessionTag(const TInOutVar& vars)
{
    // bounded(n) answers 0 to n-1, matching the contract random must keep.
    return DrawSessionTag(vars, [](int n) { return int(QRandomGenerator::global()->bounded(n)); });
}

namespace {

// The kind of a type the server has built in; none for a domain or a type
// the debugger does not know.
std::optional<TValueKind> builtInKind(QStringView type)
{
    // Read on every step: lower-cased into a buffer of its own, not a string.
    QVarLengthArray<char, 64> lower;
    // Characters outside ASCII become "?", so only ASCII type words can match. A type of up to 64
    // characters stays in the array's inline storage.
    for (const QChar c : type.trimmed())
        lower.append(c.unicode() < 0x80 ? char(QChar::toLower(c.unicode())) : '?');
    const std::string_view text(lower.data(), std::size_t(lower.size()));
    // base is the text before any "(" with trailing blanks and tabs cut: "Numeric (18,4)" gives
    // "numeric".
    std::string_view base = text.substr(0, text.find('('));
    while (!base.empty() && (base.back() == ' ' || base.back() == '\t'))
        base.remove_suffix(1);
    // Tested first, on the whole text: "varchar(20)" and any type naming a character set come out
    // as Text whatever their base word.
    if (text.find("char") != std::string_view::npos || text.starts_with("blob"))
        return TValueKind::Text;
    if (base == "date" || base == "timestamp" || base == "sql_date")
        return TValueKind::DateTime;
    if (base == "time")
        return TValueKind::Time;
    if (base == "boolean")
        return TValueKind::Boolean;
    if (base == "smallint" || base == "integer" || base == "int" || base == "bigint")
        return TValueKind::Integer;
    if (base == "numeric" || base == "decimal")
        return TValueKind::Exact;
    if (base == "float" || base == "double precision" || base == "double" || base == "real")
        return TValueKind::Float;
    return std::nullopt;
}

} // namespace

TValueKind ValueKindOf(const QString& type)
{
    // A domain or another type the server knows: it converts the text itself.
    return builtInKind(type).value_or(TValueKind::Text);
}

bool HasBuiltInType(const TSQLVar& var)
{
    // A non-empty Declared means a domain, TYPE OF, NOT NULL or a collation, which makes the
    // variable count as not built-in even when Type is.
    return var.Declared.isEmpty() && builtInKind(var.Type).has_value();
}

void CheckVariableValue(const TSQLVar& var)
{
    // The checked text is discarded; only the EDebugError it may throw matters.
    if (!var.IsNull)
        checkedText(var, ValueKindOf(var.Type));
}

void BindVariable(TQvXSQLVAR& param, const TSQLVar& var)
{
    // A null value is bound as null without looking at its type.
    if (var.IsNull) {
        param.SetIsNull(true);
        return;
    }
    // DateTime values are bound as date-times parsed from the checked text; every other kind,
    // numbers included, is bound as text for the server to convert.
    const TValueKind kind = ValueKindOf(var.Type);
    const QString text = checkedText(var, kind);
    if (kind == TValueKind::DateTime)
        param.SetAsDateTime(*ValueText::ToDateTime(text));
    else
        param.SetAsString(text);
}

void ReadVariable(const TQvXSQLVAR& column, TSQLVar& var)
{
    // Null clears the text, as SetVar does.
    if (column.IsNull()) {
        var.IsNull = true;
        var.Value.clear();
        return;
    }
    var.Value = column.AsString();
    var.IsNull = false;
}

void AddTriggerColumnVars(TInOutVar& vars, TQvDatabase& database, const QString& tableName)
{
    // The dialect is read once and used both for the type text and for how column names are
    // written.
    const int dialect = database.SQLDialect();
    TOwnStatement statement(database);
    // Commit is reached only after every column was read; the inner block closes the catalog query
    // before it.
    TQvTransactionScope scope(statement.transaction);
    {
        // The column's own collation overrides its domain's.
        TCatalogQuery columns(statement.query, &database,
                              QStringLiteral("select a.rdb$field_name, %1 from rdb$relation_fields a "
                                             "join rdb$fields b on a.rdb$field_source = b.rdb$field_name "
                                             "where a.rdb$relation_name = %2 order by a.rdb$field_position")
                                  .arg(TypeFactColumns(QStringLiteral("b"), QStringLiteral("a.rdb$collation_id")),
                                       QvSql::SingleQuoted(tableName)));
        // Built once from the query; Read is then called on each row.
        const TTypeFactReader types(columns);
        for (; !columns.Eof(); columns.Next()) {
            const QString column = columns.Name(0);
            // The exact type, character set and collation included: the
            // block of each statement declares the variables with it, so a value
            // is read, compared and measured there as in the trigger.
            const QString type = QvTypes::TypeText(types.Read(columns), dialect,
                                                   QStringLiteral("Column %1 of table %2").arg(column, tableName));
            // Named as the trigger writes it: new."my col".
            const QString typed = QvSql::TypedName(column, dialect);
            // For each column, old. is added before new., in field-position order.
            vars.AddVar(QStringLiteral("old.") + typed, type, vkInput);
            vars.AddVar(QStringLiteral("new.") + typed, type, vkInput);
        }
    }
    scope.Commit();
}
