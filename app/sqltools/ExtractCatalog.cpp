/*
 * Reads a database's system tables to write a field's SQL type and collation as text.
 * FieldTypeColumns builds a select list under fixed aliases. TFieldTypeReader looks those aliases
 * up once per result set, then reads each row into a TFieldType, with defaults for missing or null
 * columns. TExtractCatalog runs its catalog queries once, in its constructor, so TypeText,
 * ComputedTypeText and the collate clauses answer from in-memory maps. The dialect given there
 * governs both the type text and the quoting of collation names.
 */
#include "app/sqltools/ExtractCatalog.h"

#include "access/QvQuery.h"
#include "access/QvSqlText.h"
#include "access/QvTypeCatalog.h"
#include "access/QvTextCodec.h"
#include "app/shell/CatalogQuery.h"
#include "app/shell/MyConst.h"

#include <QList>

namespace {

// A negative column index means the alias was not in the select list; that case and a null value
// both give the fallback.
int orDefault(const TCatalogQuery& rows, int column, int fallback)
{
    return column < 0 || rows.IsNull(column) ? fallback : rows.Integer(column);
}

} // namespace

// Returns twelve comma-separated "alias.column ALIAS" items; TFieldTypeReader finds the columns by
// the aliases, not by position.
QString FieldTypeColumns(const QString& alias)
{
    QString items;
    const char* columns[][2] = {
        {"rdb$field_type", "T_TYPE"},           {"rdb$field_sub_type", "T_SUB_TYPE"},
        {"rdb$field_length", "T_LENGTH"},       {"rdb$field_scale", "T_SCALE"},
        {"rdb$field_precision", "T_PRECISION"}, {"rdb$character_length", "T_CHAR_LENGTH"},
        {"rdb$character_set_id", "T_CHARSET"},  {"rdb$collation_id", "T_COLLATION"},
        {"rdb$segment_length", "T_SEGMENT"},    {"rdb$dimensions", "T_DIMENSIONS"},
        {"rdb$field_name", "T_FIELD_NAME"},     {"rdb$system_flag", "T_SYSTEM_FLAG"},
    };
    for (const auto& [column, name] : columns) {
        if (!items.isEmpty())
            items += QLatin1Char(',');
        items += alias + QLatin1Char('.') + QLatin1String(column) + QLatin1Char(' ') + QLatin1String(name);
    }
    return items;
}

// Column indexes are resolved once here, so Read does no name lookups per row; any alias absent
// from the query is later read as its default.
TFieldTypeReader::TFieldTypeReader(const TCatalogQuery& rows)
    : m_type(rows.Column(QStringLiteral("T_TYPE")))
    , m_subType(rows.Column(QStringLiteral("T_SUB_TYPE")))
    , m_length(rows.Column(QStringLiteral("T_LENGTH")))
    , m_scale(rows.Column(QStringLiteral("T_SCALE")))
    , m_precision(rows.Column(QStringLiteral("T_PRECISION")))
    , m_characterLength(rows.Column(QStringLiteral("T_CHAR_LENGTH")))
    , m_characterSet(rows.Column(QStringLiteral("T_CHARSET")))
    , m_collation(rows.Column(QStringLiteral("T_COLLATION")))
    , m_segmentLength(rows.Column(QStringLiteral("T_SEGMENT")))
    , m_dimensions(rows.Column(QStringLiteral("T_DIMENSIONS")))
    , m_fieldName(rows.Column(QStringLiteral("T_FIELD_NAME")))
    , m_systemFlag(rows.Column(QStringLiteral("T_SYSTEM_FLAG")))
{
}

TFieldType TFieldTypeReader::Read(const TCatalogQuery& rows) const
{
    TFieldType field;
    field.type = orDefault(rows, m_type, 0);
    field.subType = orDefault(rows, m_subType, 0);
    field.length = orDefault(rows, m_length, 0);
    field.scale = orDefault(rows, m_scale, 0);
    field.precision = orDefault(rows, m_precision, 0);
    // These three default to -1 rather than 0, so later code can tell "not given" apart from a
    // real id of 0; TypeText and the collate clauses test for negatives.
    field.characterLength = orDefault(rows, m_characterLength, -1);
    field.characterSet = orDefault(rows, m_characterSet, -1);
    field.collation = orDefault(rows, m_collation, -1);
    field.segmentLength = orDefault(rows, m_segmentLength, 0);
    field.dimensions = orDefault(rows, m_dimensions, 0);
    // Without the name, TypeText cannot find the field's array bounds.
    if (m_fieldName >= 0)
        field.fieldName = rows.Name(m_fieldName);
    field.systemFlag = orDefault(rows, m_systemFlag, 0);
    return field;
}

// The character-set query must come first: it fills the default character set and the default
// collations that TypeText and CollateClause compare against.
TExtractCatalog::TExtractCatalog(TQvDatabase& database, TQvTransaction& transaction, int dialect)
    : m_dialect(dialect)
{
    TQvQuery query;
    query.SetTransaction(&transaction);
    {
        TCatalogQuery sets(query, &database,
            QStringLiteral("select c.rdb$character_set_id, c.rdb$character_set_name, "
                           "(select d.rdb$character_set_name from rdb$database d), "
                           "(select k.rdb$collation_id from rdb$collations k where "
                           "k.rdb$character_set_id=c.rdb$character_set_id "
                           "and k.rdb$collation_name=c.rdb$default_collate_name) from rdb$character_sets c"));
        for (; !sets.Eof(); sets.Next()) {
            const QString name = sets.Name(1);
            m_characterSets.insert(sets.Integer(0), name);
            // The default set is the one whose name equals the database's own set name; if none
            // matches, m_defaultCharacterSet keeps its initial value.
            if (name == sets.Name(2))
                m_defaultCharacterSet = sets.Integer(0);
            // A default collation of 0 or null is not stored, because lookups already treat a
            // missing entry as 0.
            if (!sets.IsNull(3) && sets.Integer(3) != 0)
                m_defaultCollations.insert(sets.Integer(0), sets.Integer(3));
        }
    }
    {
        TCatalogQuery collations(query, &database,
            QStringLiteral("select rdb$character_set_id, rdb$collation_id, rdb$collation_name from rdb$collations"));
        for (; !collations.Eof(); collations.Next())
            m_collations.insert({collations.Integer(0), collations.Integer(1)}, collations.Name(2));
    }
    {
        // The ordering by dimension keeps each field's bounds in dimension order as they are
        // appended below.
        TCatalogQuery dimensions(query, &database,
            QStringLiteral("select rdb$field_name, rdb$lower_bound, rdb$upper_bound from rdb$field_dimensions "
                           "order by rdb$field_name, rdb$dimension"));
        QHash<QString, QList<QPair<int, int>>> bounds;
        for (; !dimensions.Eof(); dimensions.Next())
            bounds[dimensions.Name(0)].append({dimensions.Integer(1), dimensions.Integer(2)});
        // The stored text starts with a space so it can be inserted straight after the type name.
        for (auto it = bounds.cbegin(); it != bounds.cend(); ++it)
            m_arrayBounds.insert(it.key(), QLatin1Char(' ') + ArrayBoundsToStr(it.value()));
    }
}

QString TExtractCatalog::TypeText(const TFieldType& field, const QString& what) const
{
    QvTypes::TTypeFacts facts;
    facts.Type = field.type;
    facts.SubType = field.subType;
    facts.Length = field.length;
    facts.Scale = field.scale;
    facts.Precision = field.precision;
    // Type 261 never passes a character length.
    facts.CharacterLength = field.type == 261 ? -1 : field.characterLength;
    facts.BytesPerChar = QvTextCodec::bytesPerCharacter(field.characterSet < 0 ? 0 : field.characterSet);
    facts.SegmentLength = field.segmentLength;
    // A character set is named only for text fields whose set differs from the database default; a
    // field in the default set gets no CHARACTER SET clause.
    if (field.IsText() && field.characterSet >= 0 && field.characterSet != m_defaultCharacterSet)
        facts.CharacterSet = CharacterSetName(field.characterSet);
    QString text = QvTypes::TypeText(facts, m_dialect, what);
    // Without a character set the bounds go at the end; with one, before the last " CHARACTER SET
    // ".
    if (field.dimensions > 0) {
        // The bounds stand between the type and its character set.
        const qsizetype set = facts.CharacterSet.isEmpty() ? text.size() : text.lastIndexOf(QStringLiteral(" CHARACTER SET "));
        text.insert(set, m_arrayBounds.value(field.fieldName));
    }
    return text;
}

// Returns an empty string when the type text alone would not match the field. That is the case for
// a text field with a collation other than its set's default, for type 261 with segment length 0,
// and for types 7, 8 or 16 with a negative scale and subtype 0.
QString TExtractCatalog::ComputedTypeText(const TFieldType& field, const QString& what) const
{
    const bool ownCollation = field.IsText() && field.collation > 0
        && field.collation != m_defaultCollations.value(field.characterSet, 0);
    const bool noSegment = field.type == 261 && field.segmentLength == 0;
    const bool plainScaled = (field.type == 7 || field.type == 8 || field.type == 16) && field.scale < 0
        && field.subType == 0;
    return ownCollation || noSegment || plainScaled ? QString() : TypeText(field, what);
}

// The default lookup falls back to 0. So for a set with no stored default, collation 0 gives no
// clause, while collation 5 gives an explicit one.
QString TExtractCatalog::CollateClause(int characterSet, int collation) const
{
    return collation < 0 || collation == m_defaultCollations.value(characterSet, 0)
        ? QString()
        : ExplicitCollateClause(characterSet, collation);
}

// Returns empty when either id is negative or the pair is not in the collations map; otherwise the
// name is quoted for the dialect.
QString TExtractCatalog::ExplicitCollateClause(int characterSet, int collation) const
{
    if (characterSet < 0 || collation < 0)
        return {};
    const QString name = m_collations.value({characterSet, collation});
    return name.isEmpty() ? QString() : QStringLiteral(" COLLATE ") + QvSql::Identifier(name, m_dialect);
}
