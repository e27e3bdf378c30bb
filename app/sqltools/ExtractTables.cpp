// Tables with their keys, indices, foreign keys and checks, and the DROPs
// of a run.

#include "access/QvDatabase.h"
#include "access/QvSqlText.h"
#include "access/QvTypeCatalog.h"
#include "app/shell/CatalogQuery.h"
#include "app/sqltools/ExtractCatalog.h"
#include "app/sqltools/ExtractOrder.h"
#include "app/sqltools/ExtractPlan.h"
#include "app/sqltools/ExtractSupport.h"
#include "app/sqltools/ExtractWriters.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Appended to each statement that the table writers build here, in place of a literal.
const QString Semicolon = QStringLiteral(";");

// One column as ReadTables builds it. Line holds the indented name and definition, but no NOT
// NULL, collation, trailing comma or description comment; WriteTable adds those while writing the
// CREATE TABLE.
struct TColumn
{
    // Seven spaces, the quoted name, then the type or domain, identity and default, or the
    // COMPUTED BY text. WriteTable trims it when the column goes into an ALTER TABLE ADD instead.
    QString line;
    QString name;
    QString description;
    // What follows the NOT NULL, when there is one.
    QString collate;
    // RDB$NULL_FLAG: NOT NULL of the column's own (not its domain's).
    bool notNull = false;
    // Whether a NOT NULL constraint stands for it: a primary key declared
    // with its table sets the flag alone.
    bool notNullConstraint = false;
    // The columns of its own table a computed column reads.
    QSet<QString> reads;
};

// One table and its columns in field-position order. A relationType of 4 or 5 makes WriteTable
// write a global temporary table with ON COMMIT PRESERVE ROWS or DELETE ROWS; any other value
// gives a plain CREATE TABLE.
struct TTable
{
    QString name;
    QString description;
    // Trimmed; empty means the table has no EXTERNAL FILE clause.
    QString externalFile;
    int relationType = 0;
    std::vector<TColumn> columns;
};

// A constraint that has an index: a primary key, unique or foreign key. Type holds the catalog's
// text, compared with "PRIMARY KEY", "UNIQUE" and "FOREIGN KEY". Columns are its index's segments
// in position order, and descending is set only when the index type is 1.
struct TConstraint
{
    QString relation;
    QString name;
    QString type;
    QString index;
    QStringList columns;
    bool descending = false;
};

// The name the server gives a constraint's index when none is asked for:
// the constraint's own, or for an unnamed one RDB$PRIMARYn, RDB$FOREIGNn or
// RDB$n.
bool DefaultIndexName(const TConstraint& constraint)
{
    // A constraint named by its creator keeps the default index only when the index has the
    // constraint's own name.
    if (!QvSql::IsServerConstraintName(constraint.name))
        return constraint.index == constraint.name;
    return QvSql::IsNumberedName(constraint.index, QLatin1String("RDB$PRIMARY"))
        || QvSql::IsNumberedName(constraint.index, QLatin1String("RDB$FOREIGN"))
        || QvSql::IsNumberedName(constraint.index, QLatin1String("RDB$"));
}

// " USING [DESCENDING] INDEX name" where the constraint's index is not the
// one the server would make for it.
QString UsingIndex(TExtractJob& job, const TConstraint& constraint)
{
    // A descending index needs the clause even under the default name, since only USING DESCENDING
    // INDEX asks for that direction.
    if (!constraint.descending && DefaultIndexName(constraint))
        return {};
    return (constraint.descending ? QStringLiteral(" USING DESCENDING INDEX ") : QStringLiteral(" USING INDEX "))
        + job.Name(constraint.index);
}

// A plain index, that is, one backing no constraint. Unique, descending and inactive are true only
// when their catalog value is exactly 1; a null reads as false. A non-empty expression makes it an
// expression index.
struct TIndex
{
    QString name;
    QString relation;
    bool unique = false;
    bool descending = false;
    bool inactive = false;
    QString expression;
    QString description;
};

// The key and index facts of the whole database, read in a few selects.
struct TKeys
{
    // Holds every index in the database, not only constraint ones; WriteIndices and
    // WriteForeignKeys look up plain and referenced indices here too.
    QHash<QString, QStringList> segments;                // index -> its columns
    // Keyed by table name; ReadKeys sorts each table's vector by constraint name with NaturalLess.
    std::map<QString, std::vector<TConstraint>> byTable;  // PRIMARY KEY and UNIQUE
    std::vector<TConstraint> foreignKeys;
    // Every index that backs a constraint, foreign keys included. ReadIndices skips these so that
    // no such index is also written as a CREATE INDEX.
    QSet<QString> constraintIndices;
};

// Which columns' NOT NULL of their own stands as a constraint: the flag
// alone comes from a primary key declared with the table.
void ReadNotNullConstraints(TExtractJob& job, TQvQuery& query, std::vector<TTable>& tables)
{
    // The second value is compared with column names below: for a NOT NULL constraint, the
    // check-constraint row's trigger name field holds the column it covers.
    QSet<QPair<QString, QString>> constrained;
    TCatalogQuery rows(query, &job.Database(),
        QStringLiteral("select c.rdb$relation_name, k.rdb$trigger_name from rdb$relation_constraints c "
                       "join rdb$check_constraints k on k.rdb$constraint_name=c.rdb$constraint_name "
                       "where c.rdb$constraint_type='NOT NULL'"));
    for (; !rows.Eof(); rows.Next())
        constrained.insert({rows.Name(0), rows.Name(1)});
    // A column without a NOT NULL flag of its own never counts as constrained, whatever the
    // catalog lists.
    for (TTable& table : tables)
        for (TColumn& column : table.columns)
            column.notNullConstraint = column.notNull && constrained.contains({table.name, column.name});
}

// The columns each computed column reads, by its field source, with their
// tables: what the server recorded when it compiled the expression.
QHash<QString, QList<QPair<QString, QString>>> ComputedReads(TExtractJob& job, TQvQuery& query)
{
    // Keyed by the computed column's field source, the same value ReadTables looks up with
    // rows.Name(2). A column read twice appears twice in the list; the QSet in TColumn collapses
    // that.
    QHash<QString, QList<QPair<QString, QString>>> reads;
    TCatalogQuery rows(query, &job.Database(),
        QStringLiteral("select rdb$dependent_name, rdb$depended_on_name, rdb$field_name from rdb$dependencies "
                       "where rdb$dependent_type=3 and rdb$depended_on_type=0 and rdb$field_name is not null"));
    for (; !rows.Eof(); rows.Next())
        reads[rows.Name(0)].append({rows.Name(1), rows.Name(2)});
    return reads;
}

// Builds one TTable per selected table. It relies on the select ordering rows by relation name and
// then field position: a new TTable starts whenever the relation name changes, so each table's
// rows must be contiguous. Views and columns with a base field are left out by the where clause.
std::vector<TTable> ReadTables(TExtractJob& job, TQvQuery& query)
{
    TExtractCatalog& catalog = job.Catalog();
    // Read in full before the table select opens, since both run on the same query object.
    const auto computedReads = ComputedReads(job, query);
    TCatalogQuery rows(query, &job.Database(),
        QStringLiteral("select a.rdb$relation_name, a.rdb$field_name, a.rdb$field_source, b.rdb$computed_source, "
                       "a.rdb$default_source, a.rdb$null_flag, c.rdb$description TABLE_DESCRIPTION, "
                       "a.rdb$description FIELD_DESCRIPTION, a.rdb$collation_id COLUMN_COLLATION, "
                       "a.rdb$identity_type, c.rdb$external_file, c.rdb$relation_type, "
                       "(select cast(g.rdb$initial_value as varchar(20)) from rdb$generators g "
                       "where g.rdb$generator_name=a.rdb$generator_name) IDENTITY_START, ")
            + FieldTypeColumns(QStringLiteral("b"))
            + QStringLiteral(" from rdb$relation_fields a, rdb$fields b, rdb$relations c "
                             "where a.rdb$field_source=b.rdb$field_name "
                             "and a.rdb$base_field is null and a.rdb$relation_name=c.rdb$relation_name "
                             "and c.rdb$view_blr is null order by a.rdb$relation_name, a.rdb$field_position"));
    const TFieldTypeReader types(rows);
    std::vector<TTable> tables;
    for (; !rows.Eof(); rows.Next()) {
        const QString relation = rows.Name(0);
        // Skipping unselected tables row by row is sound because the ordering keeps each table's
        // rows together.
        if (!job.Selected(relation))
            continue;
        // Text(6) is the table's description, Text(10) its external file, and a null relation type
        // becomes 0, a plain table.
        if (tables.empty() || tables.back().name != relation)
            tables.push_back({relation, rows.Text(6), rows.Text(10).trimmed(), rows.IsNull(11) ? 0 : rows.Integer(11), {}});
        const QString name = rows.Name(1);
        QString line = QString(7, QLatin1Char(' ')) + job.Name(name) + QLatin1Char(' ');
        const QString computed = rows.Text(3);
        if (!computed.isEmpty()) {
            const TFieldType type = types.Read(rows);
            const QString what = QStringLiteral("Column %1 of table %2").arg(name, relation);
            // A computed column is never given notNull here; its NOT NULL comes from
            // WriteComputedNotNulls as an ALTER instead.
            TColumn column{QString(), name, rows.Text(7), QString(), false, false, {}};
            // A waiting column is written with its type and a NULL expression, and
            // ExtractLateDefinitions alters it later. Its reads stay empty, so ColumnsAddedLater
            // never defers it.
            if (job.Plan().ComputedWaits(rows.Name(2))) {
                // Its type for now; its expression when what it uses exists.
                line += catalog.TypeText(type, what) + QStringLiteral(" COMPUTED BY (NULL)");
            } else {
                // May be empty; then no type is written and the server works the type out from the
                // expression.
                const QString declared = catalog.ComputedTypeText(type, what);
                if (!declared.isEmpty())
                    line += declared + QLatin1Char(' ');
                line += QStringLiteral("COMPUTED BY ") + Fragment(computed);
                // Only reads of columns of this same table are kept; columns of other tables have
                // no bearing on the order inside this CREATE TABLE.
                for (const auto& [table, field] : computedReads.value(rows.Name(2)))
                    if (table == relation)
                        column.reads.insert(field);
            }
            column.line = line;
            tables.back().columns.push_back(column);
        } else {
            const QString domain = rows.Name(2);
            const TFieldType type = types.Read(rows);
            // -1 when the column sets no collation of its own.
            const int columnCollation = rows.IsNull(8) ? -1 : rows.Integer(8);
            QString collate;
            // A column with an implicit domain gets its full type inline. Its collation is the
            // column's own when set, otherwise the type's own.
            if (type.IsImplicitDomain()) {
                line += catalog.TypeText(type, QStringLiteral("Column %1 of table %2").arg(name, relation));
                collate = catalog.CollateClause(type.characterSet, columnCollation >= 0 ? columnCollation : type.collation);
            } else {
                line += job.Name(domain);
                // Its set's default too, when the domain has another.
                if (columnCollation >= 0 && columnCollation != std::max(type.collation, 0))
                    collate = catalog.ExplicitCollateClause(type.characterSet, columnCollation);
            }
            // Any non-null identity type writes GENERATED BY DEFAULT. The generator's initial
            // value, trimmed, adds START WITH unless it is empty or "0".
            if (!rows.IsNull(9)) {
                line += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
                const QString start = rows.Text(12).trimmed();
                if (!start.isEmpty() && start != QLatin1String("0"))
                    line += QStringLiteral(" (START WITH ") + start + QLatin1Char(')');
            }
            // The stored default source is appended as it stands, keyword included.
            const QString defaultText = rows.Text(4).trimmed();
            if (!defaultText.isEmpty())
                line += QLatin1Char(' ') + Fragment(defaultText);
            // notNull is true only for a null flag of exactly 1; notNullConstraint stays false
            // until ReadNotNullConstraints fills it in.
            tables.back().columns.push_back(
                {line, name, rows.Text(7), collate, !rows.IsNull(5) && rows.Integer(5) == 1, false, {}});
        }
    }
    return tables;
}

// Which computed columns read a column placed after them, or one of those:
// a CREATE TABLE cannot hold them.
std::vector<bool> ColumnsAddedLater(const TTable& table)
{
    // Works in a single pass over the columns in position order. A column reading itself, or a
    // column at or after its own place, is marked. So is one reading an earlier marked column.
    // Names missing from the table are ignored. Example: A, C reads B, B, D reads C gives C later,
    // since B is at 2 and 2 >= 1, and D later because C is.
    const std::size_t n = table.columns.size();
    std::vector<bool> later(n, false);
    QHash<QString, std::size_t> at;
    for (std::size_t i = 0; i < n; ++i)
        at.insert(table.columns[i].name, i);
    for (std::size_t i = 0; i < n; ++i)
        for (const QString& read : table.columns[i].reads) {
            const auto found = at.constFind(read);
            if (found != at.cend() && (*found >= i || later[*found]))
                later[i] = true;
        }
    return later;
}

// Two selects. First every index's segments, then the constraints that have an index, which are
// filled from those segments. Checks and NOT NULL constraints have no index and so never reach
// TKeys.
TKeys ReadKeys(TExtractJob& job, TQvQuery& query)
{
    TKeys keys;
    {
        TCatalogQuery rows(query, &job.Database(),
            QStringLiteral("select rdb$index_name, rdb$field_name from rdb$index_segments "
                           "order by rdb$index_name, rdb$field_position"));
        for (; !rows.Eof(); rows.Next())
            keys.segments[rows.Name(0)].append(rows.Name(1));
    }
    TCatalogQuery rows(query, &job.Database(),
        QStringLiteral("select c.rdb$relation_name, c.rdb$constraint_name, c.rdb$constraint_type, c.rdb$index_name, "
                       "i.rdb$index_type from rdb$relation_constraints c "
                       "left join rdb$indices i on i.rdb$index_name=c.rdb$index_name "
                       "where c.rdb$index_name is not null"));
    for (; !rows.Eof(); rows.Next()) {
        // The left join leaves the index type null when the index row is missing, and such a key
        // counts as ascending.
        TConstraint constraint{rows.Name(0), rows.Name(1), rows.Name(2), rows.Name(3), {},
                               !rows.IsNull(4) && rows.Integer(4) == 1};
        constraint.columns = keys.segments.value(constraint.index);
        keys.constraintIndices.insert(constraint.index);
        if (constraint.type == QLatin1String("FOREIGN KEY"))
            keys.foreignKeys.push_back(constraint);
        else
            keys.byTable[constraint.relation].push_back(constraint);
    }
    // Sorting by name keeps the order of keys in the script independent of the order in which the
    // catalog returns rows.
    const auto byName = [](const TConstraint& a, const TConstraint& b) { return NaturalLess(a.name, b.name); };
    for (auto& [table, constraints] : keys.byTable)
        std::sort(constraints.begin(), constraints.end(), byName);
    std::sort(keys.foreignKeys.begin(), keys.foreignKeys.end(), byName);
    return keys;
}

// Each name is quoted through job.Name. The default separator has no space, while index column
// lists pass ", ".
QString ColumnList(TExtractJob& job, const QStringList& columns, const QString& separator = QStringLiteral(","))
{
    QStringList names;
    for (const QString& column : columns)
        names << job.Name(column);
    return names.join(separator);
}

// "[CONSTRAINT name] PRIMARY KEY|UNIQUE (columns) [USING INDEX ...]" as a table's
// definition or an ALTER TABLE declares it.
QString KeyClause(TExtractJob& job, const TConstraint& constraint)
{
    const QString columns = ColumnList(job, constraint.columns);
    // A constraint with a server-given name is written without CONSTRAINT so that the copy's
    // server names it again.
    return (QvSql::IsServerConstraintName(constraint.name)
                ? QStringLiteral("%1 (%2)").arg(constraint.type, columns)
                : QStringLiteral("CONSTRAINT %1 %2 (%3)").arg(job.Name(constraint.name), constraint.type, columns))
        + UsingIndex(job, constraint);
}

// Returns a pointer into keys, valid as long as keys lives. Returns nullptr when the table has no
// entry or no primary key among its constraints.
const TConstraint* PrimaryKey(const TKeys& keys, const QString& table)
{
    const auto constraints = keys.byTable.find(table);
    if (constraints == keys.byTable.end())
        return nullptr;
    for (const TConstraint& constraint : constraints->second)
        if (constraint.type == QLatin1String("PRIMARY KEY"))
            return &constraint;
    return nullptr;
}

// A primary key declared with its table makes its columns NOT NULL of
// their own; one added later leaves a column NOT NULL through its domain
// alone. Declared as the original was, the copy has the same flags.
bool KeyWithTable(const TTable& table, const TConstraint& primary)
{
    // Example: for a key on ID and CODE where only ID has its own NOT NULL flag, the result is
    // false, and the key goes into an ALTER TABLE after the CREATE. A key with no columns gives
    // true.
    return std::all_of(primary.columns.cbegin(), primary.columns.cend(), [&table](const QString& name) {
        return std::any_of(table.columns.cbegin(), table.columns.cend(),
                           [&name](const TColumn& column) { return column.name == name && column.notNull; });
    });
}

// Writes the banner comment and the CREATE TABLE, with the primary key and unique constraints
// declared inside it. Then come the ALTERs for a later primary key, the ALTERs that add and place
// deferred computed columns, and the COMMENT ON statements.
void WriteTable(TExtractJob& job, const TTable& table, const TKeys& keys)
{
    QStringList& out = job.Output();
    const QString name = job.Name(table.name);
    // With efKeys off there is no primary key, so primaryWithTable is false and every column with
    // its own flag is written as NOT NULL.
    const TConstraint* primary = job.Flag(efKeys) ? PrimaryKey(keys, table.name) : nullptr;
    const bool primaryWithTable = primary != nullptr && KeyWithTable(table, *primary);
    out << QStringLiteral("/* Table: ") + QvSql::CommentText(table.name) + QStringLiteral("  */");
    if (!table.description.isEmpty())
        out << DescriptionComment(table.description);
    QString head = table.relationType == 4 || table.relationType == 5 ? QStringLiteral("CREATE GLOBAL TEMPORARY TABLE ")
                                                                      : QStringLiteral("CREATE TABLE ");
    head += name;
    if (!table.externalFile.isEmpty())
        head += QStringLiteral(" EXTERNAL FILE ") + QvSql::SingleQuoted(table.externalFile);
    out << head + QStringLiteral(" (");
    const std::vector<bool> later = ColumnsAddedLater(table);
    // Finds the last column kept inside the CREATE TABLE. Example: later = {false, true, false,
    // true}; the reverse search stops at index 2, crend minus it is 3, and last is 2.
    const auto lastInTable = std::find(later.crbegin(), later.crend(), false);
    const std::size_t last = std::size_t(later.crend() - lastInTable) - 1;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (later[i])
            continue;
        const TColumn& column = table.columns[i];
        QString line = column.line;
        // The key declared with the table gives the flag without a
        // constraint; a NOT NULL here would add one.
        const bool byKey = primaryWithTable && !column.notNullConstraint && primary->columns.contains(column.name);
        if (column.notNull && !byKey)
            line += QStringLiteral(" NOT NULL");
        line += column.collate;
        // The comma goes only before the last column kept here. The constraint lines below put
        // their own comma on the preceding line.
        if (i < last)
            line += QLatin1Char(',');
        if (!table.columns[i].description.isEmpty())
            line += QString(10, QLatin1Char(' ')) + QStringLiteral("/* ")
                + QvSql::CommentText(table.columns[i].description) + QStringLiteral(" */");
        out << line;
    }
    const auto constraints = keys.byTable.find(table.name);
    if (constraints != keys.byTable.end()) {
        // Primary key first, then unique constraints, each group in the name order ReadKeys gave.
        // A primary key goes here only when it belongs with the table.
        for (const char* type : {"PRIMARY KEY", "UNIQUE"}) {
            const bool isPrimary = qstrcmp(type, "PRIMARY KEY") == 0;
            if (isPrimary && !primaryWithTable)
                continue;
            for (const TConstraint& constraint : constraints->second) {
                if (constraint.type != QLatin1String(type))
                    continue;
                // out.last() is the preceding column or constraint line, so each added clause gets
                // its separator there.
                out.last() += QLatin1Char(',');
                out << QStringLiteral("      ") + KeyClause(job, constraint);
            }
        }
    }
    QString tail = QStringLiteral(");");
    if (table.relationType == 4)
        tail = QStringLiteral(") ON COMMIT PRESERVE ROWS;");
    else if (table.relationType == 5)
        tail = QStringLiteral(") ON COMMIT DELETE ROWS;");
    out << tail;
    // Added after the table, so that its columns keep the flags they had from their domains only.
    if (primary != nullptr && !primaryWithTable)
        out << QStringLiteral("ALTER TABLE ") + name + QStringLiteral(" ADD ") + KeyClause(job, *primary) + Semicolon;
    // Added as the original's were, each after what it reads, then put in
    // its place: first places first, so that each move leaves the earlier
    // ones where they belong.
    QStringList added;
    // Only computed columns have reads, so only they are ever deferred. Their lines hold no NOT
    // NULL or collation that the ADD could lose.
    QHash<QString, QSet<QString>> reads;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (later[i]) {
            added << table.columns[i].name;
            reads.insert(table.columns[i].name, table.columns[i].reads);
        }
    // Each column's stored line is trimmed of its indent for the ADD. Its description comes with
    // the COMMENT ON statements below.
    for (const QString& column : PreferredDependencyOrder(added, reads)) {
        const auto found = std::find_if(table.columns.cbegin(), table.columns.cend(),
                                        [&column](const TColumn& each) { return each.name == column; });
        out << QStringLiteral("ALTER TABLE ") + name + QStringLiteral(" ADD ") + found->line.trimmed() + Semicolon;
    }
    // Positions are 1-based, so the column at index 1 is moved to POSITION 2. Going in ascending
    // index order means a later move does not shift an earlier one.
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (later[i])
            out << QStringLiteral("ALTER TABLE %1 ALTER %2 POSITION %3;")
                       .arg(name, job.Name(table.columns[i].name))
                       .arg(i + 1);
    out << QString();
    WriteCommentOn(job, QStringLiteral("TABLE"), table.name, table.description);
    for (const TColumn& column : table.columns)
        WriteCommentOn(job, QStringLiteral("COLUMN"), column.name, column.description, Semicolon, table.name);
}

// Every non-system index except those backing constraints, ordered by table and then index name.
// WriteIndices relies on that ordering for its output order.
std::vector<TIndex> ReadIndices(TExtractJob& job, TQvQuery& query, const TKeys& keys)
{
    TCatalogQuery rows(query, &job.Database(),
        QStringLiteral("select rdb$index_name, rdb$relation_name, rdb$unique_flag, rdb$index_type, "
                       "rdb$index_inactive, rdb$expression_source, rdb$description from rdb$indices "
                       "where (rdb$system_flag is null or rdb$system_flag=0) "
                       "order by rdb$relation_name, rdb$index_name"));
    std::vector<TIndex> indices;
    for (; !rows.Eof(); rows.Next()) {
        const QString name = rows.Name(0);
        // A key's own index comes with its constraint.
        if (keys.constraintIndices.contains(name))
            continue;
        indices.push_back({name, rows.Name(1), !rows.IsNull(2) && rows.Integer(2) == 1,
                           !rows.IsNull(3) && rows.Integer(3) == 1, !rows.IsNull(4) && rows.Integer(4) == 1,
                           rows.Text(5), rows.Text(6)});
    }
    return indices;
}

// The table's indices, but for those that wait for what they use (only
// those, when `waiting`).
void WriteIndices(TExtractJob& job, const QString& table, const std::vector<TIndex>& indices, const TKeys& keys,
                  bool waiting = false)
{
    QStringList& out = job.Output();
    for (const TIndex& index : indices) {
        // With the default waiting of false, an index the plan holds back is skipped here.
        // ExtractLateDefinitions passes true to write only those.
        if (index.relation != table || job.Plan().IndexWaits(index.name) != waiting)
            continue;
        QString line = QStringLiteral("CREATE ");
        if (index.unique)
            line += QStringLiteral("UNIQUE ");
        if (index.descending)
            line += QStringLiteral("DESCENDING ");
        line += QStringLiteral("INDEX ") + job.Name(index.name) + QStringLiteral(" on ") + job.Name(table);
        // An expression index writes its stored source after COMPUTED BY; any other index lists
        // its segments from keys.
        if (!index.expression.isEmpty())
            line += QStringLiteral(" COMPUTED BY ") + Fragment(index.expression);
        else
            line += QLatin1Char('(') + ColumnList(job, keys.segments.value(index.name), QStringLiteral(", "))
                + QLatin1Char(')');
        out << line + Semicolon;
        // Every index is created active, and one that was inactive is then altered to match.
        if (index.inactive)
            out << QStringLiteral("ALTER INDEX ") + job.Name(index.name) + QStringLiteral(" INACTIVE;");
        out << QString();
        WriteCommentOn(job, QStringLiteral("INDEX"), index.name, index.description);
    }
}

// Reads all referential rules and every index's table and referenced index into hashes. It then
// writes one ALTER TABLE per foreign key of a selected table, in the name order ReadKeys gave.
void WriteForeignKeys(TExtractJob& job, TQvQuery& query, const TKeys& keys)
{
    QStringList& out = job.Output();
    out << QStringLiteral("/*---------------------------*/") << QStringLiteral("/*  Foreign Key Definitions  */")
        << QStringLiteral("/*---------------------------*/");
    QHash<QString, QPair<QString, QString>> rules;
    QHash<QString, QString> referencedIndex;
    QHash<QString, QString> indexRelation;
    {
        TCatalogQuery rows(query, &job.Database(),
            QStringLiteral("select rdb$constraint_name, rdb$update_rule, rdb$delete_rule from rdb$ref_constraints"));
        for (; !rows.Eof(); rows.Next())
            rules.insert(rows.Name(0), {rows.Name(1), rows.Name(2)});
    }
    {
        TCatalogQuery rows(query, &job.Database(),
            QStringLiteral("select rdb$index_name, rdb$relation_name, rdb$foreign_key from rdb$indices"));
        for (; !rows.Eof(); rows.Next()) {
            indexRelation.insert(rows.Name(0), rows.Name(1));
            // Maps a foreign key's index to the index it references. The referenced table and
            // columns are both taken from that index.
            if (!rows.IsNull(2))
                referencedIndex.insert(rows.Name(0), rows.Name(2));
        }
    }
    for (const TConstraint& key : keys.foreignKeys) {
        // Only the referencing table has to be selected; the table it references is not checked.
        if (!job.Selected(key.relation))
            continue;
        const QString target = referencedIndex.value(key.index);
        QString line = QStringLiteral("ALTER TABLE ") + job.Name(key.relation);
        line += QvSql::IsServerConstraintName(key.name) ? QStringLiteral(" ADD FOREIGN KEY (")
                                        : QStringLiteral(" ADD CONSTRAINT ") + job.Name(key.name)
                + QStringLiteral(" FOREIGN KEY (");
        line += ColumnList(job, key.columns) + QStringLiteral(") REFERENCES ") + job.Name(indexRelation.value(target))
            + QLatin1Char('(') + ColumnList(job, keys.segments.value(target)) + QLatin1Char(')');
        const auto [updateRule, deleteRule] = rules.value(key.name);
        // A rule that is empty or RESTRICT adds no clause.
        if (!updateRule.isEmpty() && updateRule != QLatin1String("RESTRICT"))
            line += QStringLiteral(" ON UPDATE ") + updateRule;
        if (!deleteRule.isEmpty() && deleteRule != QLatin1String("RESTRICT"))
            line += QStringLiteral(" ON DELETE ") + deleteRule;
        // The same USING INDEX rule as for other keys: a non-default name or a descending index
        // gets the clause.
        out << line + UsingIndex(job, key) + Semicolon;
    }
    out << QString();
}

// NOT NULL of a computed column, which only an ALTER can give: with the
// data, after the rows, as the original may have had rows before it (no
// row can be inserted after).
void WriteComputedNotNulls(TExtractJob& job, TQvQuery& query)
{
    // Computed columns that carry a NOT NULL flag of their own, written in table and
    // field-position order.
    TCatalogQuery rows(query, &job.Database(),
        QStringLiteral("select f.rdb$relation_name, f.rdb$field_name from rdb$relation_fields f, rdb$fields d "
                       "where d.rdb$field_name=f.rdb$field_source and d.rdb$computed_blr is not null "
                       "and f.rdb$null_flag=1 order by f.rdb$relation_name, f.rdb$field_position"));
    for (; !rows.Eof(); rows.Next())
        if (job.Selected(rows.Name(0)))
            job.Output() << QStringLiteral("ALTER TABLE %1 ALTER %2 SET NOT NULL;")
                                .arg(job.Name(rows.Name(0)), job.Name(rows.Name(1)));
}

void WriteChecks(TExtractJob& job, TQvQuery& query)
{
    QStringList& out = job.Output();
    out << QStringLiteral("/*  Check Constraints  */");
    struct Row { QString relation, name, source, trigger; };
    std::vector<Row> checks;
    // Collected first and then sorted by trigger name, since the select has no ORDER BY.
    TCatalogQuery rows(query, &job.Database(),
        QStringLiteral("select a.rdb$relation_name, a.rdb$constraint_name, c.rdb$trigger_source, c.rdb$trigger_name "
                       "from rdb$relation_constraints a, rdb$check_constraints b, rdb$triggers c "
                       "where a.rdb$constraint_type='CHECK' and a.rdb$constraint_name=b.rdb$constraint_name "
                       "and b.rdb$trigger_name=c.rdb$trigger_name and c.rdb$trigger_type=1"));
    for (; !rows.Eof(); rows.Next())
        if (job.Selected(rows.Name(0)))
            checks.push_back({rows.Name(0), rows.Name(1), rows.Text(2), rows.Name(3)});
    // In the order the server made them (it numbers their triggers), so a
    // copy makes and numbers them alike.
    std::sort(checks.begin(), checks.end(), [](const Row& a, const Row& b) { return NaturalLess(a.trigger, b.trigger); });
    for (const Row& check : checks) {
        // A server-named check gets no CONSTRAINT clause; the stored source follows directly, so
        // it must carry its own CHECK keyword.
        const QString head = QStringLiteral("ALTER TABLE ") + job.Name(check.relation)
            + (QvSql::IsServerConstraintName(check.name) ? QStringLiteral(" ADD  ")
                                         : QStringLiteral(" ADD CONSTRAINT ") + job.Name(check.name) + QLatin1Char(' '));
        // The source as stored: its line breaks are the database's own.
        out << head + Fragment(check.source) + Semicolon << QString();
    }
}

} // namespace

// Takes every non-system table, selected or not. Each table's parents are the tables its foreign
// keys reference, joined from the key's index to the referenced index. DependencyOrder puts
// parents before children, and ExtractDrops reverses that.
QStringList TablesParentsFirst(TExtractJob& job, TQvQuery& query)
{
    QStringList tables;
    {
        TCatalogQuery rows(query, &job.Database(),
            QStringLiteral("select rdb$relation_name from rdb$relations where rdb$view_blr is null "
                           "and (rdb$system_flag is null or rdb$system_flag=0)"));
        for (; !rows.Eof(); rows.Next())
            tables << rows.Name(0);
    }
    QHash<QString, QSet<QString>> parents;
    TCatalogQuery rows(query, &job.Database(),
        QStringLiteral("select c.rdb$relation_name, p.rdb$relation_name from rdb$relation_constraints c, "
                       "rdb$indices i, rdb$indices p where c.rdb$constraint_type='FOREIGN KEY' "
                       "and i.rdb$index_name=c.rdb$index_name and p.rdb$index_name=i.rdb$foreign_key"));
    for (; !rows.Eof(); rows.Next())
        parents[rows.Name(0)].insert(rows.Name(1));
    return DependencyOrder(tables, parents);
}

// The read steps run in a set order. ReadNotNullConstraints needs the tables, and ReadIndices
// needs the keys so that it can drop constraint indices. Each table's plain indices follow its own
// definition.
void ExtractTables(TExtractJob& job)
{
    QStringList& out = job.Output();
    WriteBanner(out, QStringLiteral("/*              Tables             */"));
    TWriterScope scope(job);
    TQvQuery& query = scope.Query();
    std::vector<TTable> tables = ReadTables(job, query);
    ReadNotNullConstraints(job, query, tables);
    const TKeys keys = ReadKeys(job, query);
    // Without efIndices no index is read, and WriteIndices is never called.
    const std::vector<TIndex> indices = job.Flag(efIndices) ? ReadIndices(job, query, keys) : std::vector<TIndex>();
    const int n = int(tables.size());
    for (int k = 0; k < n; ++k) {
        job.Progress(15, 20, k, n);
        WriteTable(job, tables[std::size_t(k)], keys);
        if (job.Flag(efIndices))
            WriteIndices(job, tables[std::size_t(k)].name, indices, keys);
    }
    // With the data, foreign keys and checks follow the rows: a cycle of
    // keys (or a table referring to itself) has no order in which rows
    // could go first, and a check reading another table held when its row
    // was written, not necessarily now.
    if (!job.Flag(efMetadataAndData)) {
        // Without the data, a computed column's NOT NULL can go in right after the tables.
        WriteComputedNotNulls(job, query);
        if (job.Flag(efKeys))
            WriteForeignKeys(job, query, keys);
        // Checks the plan holds back are written by ExtractLateDefinitions instead.
        if (!job.Plan().ChecksWait())
            WriteChecks(job, query);
    }
    scope.Commit();
}

// Writes what the plan held back: domain checks, computed expressions, indices that wait, and
// checks when they wait without data. When nothing waits it commits and writes nothing, not even
// its header.
void ExtractLateDefinitions(TExtractJob& job)
{
    TWriterScope scope(job);
    const TExtractPlan& plan = job.Plan();
    // With the data, the checks follow the rows anyway.
    const bool checks = !job.Flag(efMetadataAndData) && plan.ChecksWait();
    if (!plan.DefinitionsWait() && !checks) {
        scope.Commit();
        return;
    }
    QStringList& out = job.Output();
    TQvQuery& query = scope.Query();
    out << QStringLiteral("/* Definitions that use routines, views or later tables */");
    {
        TCatalogQuery rows(query, &job.Database(),
            QStringLiteral("select rdb$field_name, rdb$validation_source from rdb$fields "
                           "where rdb$validation_source is not null order by rdb$field_name"));
        // Only domains whose check the plan says waits. The other checks were written with their
        // domains.
        for (; !rows.Eof(); rows.Next())
            if (plan.DomainCheckWaits(rows.Name(0)))
                out << QStringLiteral("ALTER DOMAIN ") + job.Name(rows.Name(0)) + QStringLiteral(" ADD ")
                        + Fragment(rows.Text(1)) + Semicolon;
    }
    {
        TCatalogQuery rows(query, &job.Database(),
            QStringLiteral("select f.rdb$relation_name, f.rdb$field_name, f.rdb$field_source, d.rdb$computed_source, ")
                + FieldTypeColumns(QStringLiteral("d"))
                + QStringLiteral(" from rdb$relation_fields f, rdb$fields d where d.rdb$field_name=f.rdb$field_source "
                                 "and d.rdb$computed_source is not null "
                                 "order by f.rdb$relation_name, f.rdb$field_position"));
        const TFieldTypeReader types(rows);
        for (; !rows.Eof(); rows.Next()) {
            // Replaces the NULL expression that ReadTables wrote for a waiting computed column.
            if (!plan.ComputedWaits(rows.Name(2)) || !job.Selected(rows.Name(0)))
                continue;
            // Without a TYPE the server works the expression's own out again.
            const QString declared = job.Catalog().ComputedTypeText(
                types.Read(rows), QStringLiteral("Column %1 of table %2").arg(rows.Name(1), rows.Name(0)));
            out << QStringLiteral("ALTER TABLE ") + job.Name(rows.Name(0)) + QStringLiteral(" ALTER ")
                    + job.Name(rows.Name(1)) + (declared.isEmpty() ? QString() : QStringLiteral(" TYPE ") + declared)
                    + QStringLiteral(" COMPUTED BY ") + Fragment(rows.Text(3)) + Semicolon;
        }
    }
    if (job.Flag(efIndices)) {
        // Read again, since this runs in its own writer scope and the keys of ExtractTables are
        // gone.
        const TKeys keys = ReadKeys(job, query);
        std::vector<TIndex> waiting = ReadIndices(job, query, keys);
        waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                     [&plan](const TIndex& index) { return !plan.IndexWaits(index.name); }),
                      waiting.end());
        // Tables in the order their first waiting index appears, which follows the table ordering
        // of ReadIndices.
        QStringList tables;
        for (const TIndex& index : waiting)
            if (!tables.contains(index.relation))
                tables << index.relation;
        for (const QString& table : std::as_const(tables))
            WriteIndices(job, table, waiting, keys, true);
    }
    if (checks)
        WriteChecks(job, query);
    // Closes this block with its own COMMIT WORK, after a blank line.
    out << QString() << QStringLiteral("COMMIT WORK;");
    scope.Commit();
}

// Runs after the rows when data is extracted too. It writes the computed NOT NULLs, the foreign
// keys when efKeys is set, and all checks of selected tables, whatever the plan says.
void ExtractConstraints(TExtractJob& job)
{
    TWriterScope scope(job);
    WriteComputedNotNulls(job, scope.Query());
    if (job.Flag(efKeys))
        WriteForeignKeys(job, scope.Query(), ReadKeys(job, scope.Query()));
    WriteChecks(job, scope.Query());
    job.Output() << QStringLiteral("COMMIT WORK;");
    scope.Commit();
}

// Writes one DROP per selected object, kind by kind. Triggers come first and roles last, and
// tables are dropped before the exceptions, generators, domains and collations they may use.
void ExtractDrops(TExtractJob& job)
{
    QStringList& out = job.Output();
    TWriterScope scope(job);
    TQvQuery& query = scope.Query();
    // Keeps only names the job has selected, in the order the select returns them.
    const auto names = [&](const QString& sql) {
        QStringList found;
        TCatalogQuery rows(query, &job.Database(), sql);
        for (; !rows.Eof(); rows.Next())
            if (job.Selected(rows.Name(0)))
                found << rows.Name(0);
        return found;
    };
    // For dependent type 1, the depended-on types 0 and 1 are both taken; for any other type, only
    // the same type.
    const auto dependencies = [&](int dependentType) {
        QHash<QString, QSet<QString>> dependsOn;
        TCatalogQuery rows(query, &job.Database(),
            QStringLiteral("select distinct rdb$dependent_name, rdb$depended_on_name from rdb$dependencies "
                           "where rdb$dependent_type=%1 and rdb$depended_on_type in (%2)")
                .arg(dependentType)
                .arg(dependentType == 1 ? QStringLiteral("0,1") : QString::number(dependentType)));
        for (; !rows.Eof(); rows.Next())
            dependsOn[rows.Name(0)].insert(rows.Name(1));
        return dependsOn;
    };
    // Reverse is used for the lists from DependencyOrder, which puts dependencies first, so that a
    // dependent is dropped before what it uses.
    const auto drop = [&](const char* what, QStringList objects, bool reverse) {
        if (reverse)
            std::reverse(objects.begin(), objects.end());
        for (const QString& name : objects)
            out << QStringLiteral("DROP %1 ").arg(QLatin1String(what)) + job.Name(name) + Semicolon;
    };
    drop("TRIGGER",
         names(QStringLiteral("select rdb$trigger_name from rdb$triggers "
                              "where rdb$system_flag is null or rdb$system_flag=0 order by 1")),
         false);
    drop("PROCEDURE",
         DependencyOrder(names(QStringLiteral("select rdb$procedure_name from rdb$procedures "
                                              "where rdb$package_name is null")),
                         dependencies(5)),
         true);
    drop("VIEW",
         DependencyOrder(names(QStringLiteral("select rdb$relation_name from rdb$relations "
                                              "where rdb$view_blr is not null")),
                         dependencies(1)),
         true);
    drop("PACKAGE",
         names(QStringLiteral("select rdb$package_name from rdb$packages "
                              "where rdb$system_flag is null or rdb$system_flag=0 order by 1")),
         false);
    drop("FUNCTION",
         DependencyOrder(names(QStringLiteral("select rdb$function_name from rdb$functions where rdb$module_name is null "
                                              "and rdb$package_name is null and (rdb$system_flag is null or "
                                              "rdb$system_flag=0)")),
                         dependencies(15)),
         true);
    drop("FILTER",
         names(QStringLiteral("select rdb$function_name from rdb$filters "
                              "where rdb$system_flag is null or rdb$system_flag=0 order by 1")),
         false);
    drop("EXTERNAL FUNCTION",
         names(QStringLiteral("select rdb$function_name from rdb$functions where rdb$module_name is not null "
                              "order by 1")),
         false);
    // TablesParentsFirst covers all tables, so it is filtered to the selection here; reversed,
    // children are dropped before their parents.
    QStringList tables;
    for (const QString& table : TablesParentsFirst(job, query))
        if (job.Selected(table))
            tables << table;
    drop("TABLE", tables, true);
    drop("EXCEPTION",
         names(QStringLiteral("select rdb$exception_name from rdb$exceptions order by 1")), false);
    drop("GENERATOR",
         names(QStringLiteral("select rdb$generator_name from rdb$generators "
                              "where rdb$system_flag=0 or rdb$system_flag is null order by 1")),
         false);
    QStringList domains = names(QStringLiteral("select rdb$field_name from rdb$fields "
                                               "where rdb$system_flag is null or rdb$system_flag=0 order by 1"));
    // Implicit domains belong to their columns and go with the tables.
    domains.removeIf(QvTypes::IsImplicitDomain);
    drop("DOMAIN", domains, false);
    drop("COLLATION",
         names(QStringLiteral("select rdb$collation_name from rdb$collations where rdb$system_flag=0 order by 1")),
         false);
    drop("ROLE",
         names(QStringLiteral("select rdb$role_name from rdb$roles where coalesce(rdb$system_flag, 0)=0 order by 1")),
         false);
    // One blank line ends the block of drops.
    out << QString();
    scope.Commit();
}
