/*
 * Turns the database catalog into the sections of a DDL script: most Extract* writers open a
 * TWriterScope, read catalog rows through a TCatalogQuery, append statement lines to the job's
 * output list and commit the scope. TExtractJob holds what every writer shares: the selected
 * names, the dialect used to quote names and literals, the output and report lists, and a catalog
 * and a plan that it builds on first use. The plan sets the order of objects. Every function and
 * procedure header is written first with a stub body, and every package header too, so that bodies
 * and the plan's late views can call any routine; the bodies then follow in the plan's late steps.
 * Triggers without a relation that are active are written inactive and switched on by
 * ActivateDatabaseTriggers at the very end.
 */
#include "app/sqltools/ExtractWriters.h"

#include "access/QvDatabase.h"
#include "access/QvSqlText.h"
#include "access/QvTypeCatalog.h"
#include "app/shell/CatalogQuery.h"
#include "app/shell/MyConst.h"
#include "app/sqltools/ExtractCatalog.h"
#include "app/sqltools/ExtractPlan.h"
#include "app/sqltools/ExtractSupport.h"
#include "components/StrUtils.h"

#include <algorithm>
#include <vector>

namespace {

// WriteCommentOn compares a terminator against this string; passing anything else makes the
// comment end with Caret instead.
const QString Semicolon = QStringLiteral(";");
// The terminator for statements whose text holds semicolons of its own: routine stubs and bodies,
// package parts, triggers and late views.
const QString Caret = QStringLiteral(" ^");

// Whether a stored source is there: one can be taken out of the catalog,
// and the code the server runs cannot be written without it.
bool HasSource(const TCatalogQuery& rows, int column)
{
    // A null column and one holding only blanks both count as missing, so a routine whose source
    // is only spaces and line breaks is reported and keeps its stub.
    return !rows.IsNull(column) && !rows.Text(column).trimmed().isEmpty();
}

// A source as the script writes it: as stored, without a first empty line.
QString SourceText(QString source)
{
    // Only one leading line break goes, CRLF tested before LF; e.g. "\n\nBEGIN" keeps one "\n".
    // The rest of the text is returned as stored.
    if (source.startsWith(QLatin1String("\r\n")))
        source.remove(0, 2);
    else if (source.startsWith(QLatin1Char('\n')))
        source.remove(0, 1);
    return source;
}

QString systemFlagFree(const char* alias)
{
    // The alias is pasted before each column as given, so it carries its own dot: "f." yields
    // "(f.rdb$system_flag is null or f.rdb$system_flag=0)" and "" yields the unqualified test.
    return QStringLiteral("(%1rdb$system_flag is null or %1rdb$system_flag=0)").arg(QLatin1String(alias));
}

// --- views -------------------------------------------------------------

void WriteView(TExtractJob& job, const TView& view, const QString& terminator)
{
    // Lines go straight into the job's output list; the marker comment, header, AS line and body
    // are separate entries.
    QStringList& out = job.Output();
    const QString name = job.Name(view.name);
    out << QStringLiteral("/* View: ") + QvSql::CommentText(view.name) + QStringLiteral("  */");
    QStringList columns;
    for (const TViewColumn& column : view.columns)
        columns << job.Name(column.name);
    // Every column is named in the header, quoted by job.Name and joined by commas without spaces.
    out << QStringLiteral("CREATE VIEW ") + name + QStringLiteral(" (") + columns.join(QLatin1Char(',')) + QLatin1Char(')');
    out << QStringLiteral("AS");
    // As stored: re-indenting would change the source on every round trip.
    out << Fragment(SourceText(view.source)) + terminator;
    // The blank line separates the statement from its COMMENT ON lines; the view's own comment
    // comes before those of its columns, which name the view as their owner.
    out << QString();
    WriteCommentOn(job, QStringLiteral("VIEW"), view.name, view.description, terminator);
    for (const TViewColumn& column : view.columns)
        WriteCommentOn(job, QStringLiteral("COLUMN"), column.name, column.description, terminator, view.name);
}

// --- procedures, functions, packages ------------------------------------------

// A procedure or PSQL function: its header's parts and its body.
struct TRoutine
{
    // The name as the catalog holds it; job.Name quotes it whenever it is written.
    QString name;
    // The stored body, written after AS once SourceText has stripped a first line break.
    QString source;
    // False when the source column is null or blank; the routine is then reported and keeps only
    // its stub.
    bool hasSource = false;
    QString description;
    // Each entry is a whole parameter declaration built by ParameterText, in parameter-number or
    // argument-position order.
    QStringList inputs;
    // A procedure's output parameters, those whose parameter type is not 0; functions never fill
    // this.
    QStringList outputs;
    // A function's result declaration, without a name; it stays empty for procedures.
    QString returns;
    // Set for procedures of type 1; it decides whether the header stub suspends or exits.
    bool selectable = false;
    // Functions only: a deterministic flag of exactly 1 appends DETERMINISTIC to the RETURNS
    // clause.
    bool deterministic = false;
    // Pairs of parameter name and description, written later as COMMENT ON PARAMETER with the
    // routine as owner; a function result's description is never kept here.
    QList<QPair<QString, QString>> parameterDescriptions;
};

// A description of a packaged routine or of one of its parameters.
struct TPackagedComment
{
    // The COMMENT ON kind: PROCEDURE, FUNCTION or PARAMETER, taken from the kinds table in
    // ReadPackages.
    QString what;
    // The packaged routine the description belongs to; when parameter is set it is the parameter's
    // owner.
    QString routine;
    // Taken from the third select column, which the two routine selects fill with null;
    // writePackage treats an empty parameter as a description of the routine itself.
    QString parameter;
    QString description;
};

// A package as read from rdb$packages: header and body sources as stored, the body's state and the
// descriptions of the routines and parameters inside it.
struct TPackage
{
    QString name;
    QString header;
    QString body;
    // RDB$VALID_BODY_FLAG: null while there is no body, 0 once a change of
    // the header left the body behind.
    bool hasBody = false;
    // True only when RDB$VALID_BODY_FLAG is exactly 1; writePackage reads it only together with
    // hasBody.
    bool validBody = false;
    QString description;
    // Filled by ReadPackages from four selects and written after the package's own COMMENT ON, in
    // the order those selects return them.
    std::vector<TPackagedComment> comments;
};

// A parameter (or, without its name, a function's result) as its routine's
// header declares it, read from the P_* items of a parameter select.
QString ParameterText(TExtractJob& job, const TCatalogQuery& rows, const TFieldTypeReader& types, bool named,
                      const QString& routine)
{
    // Columns are found by name, so the select may put other items, such as the routine name or
    // parameter type, ahead of the P_* items.
    const QString domain = rows.Name(rows.Column(QStringLiteral("P_SOURCE")));
    const int mechanism = rows.Column(QStringLiteral("P_MECHANISM"));
    const int relation = rows.Column(QStringLiteral("P_RELATION"));
    const int field = rows.Column(QStringLiteral("P_FIELD"));
    const TFieldType type = types.Read(rows);
    const QString parameter = rows.Name(rows.Column(QStringLiteral("P_NAME")));
    // A function's result passes named=false, so its text starts at the type, as RETURNS needs.
    QString text = named ? job.Name(parameter) + QLatin1Char(' ') : QString();
    bool ownType = false;
    // Three ways to declare the type, tried in order: the type of a table column, a named domain,
    // or a type of its own held in an implicit domain.
    if (!rows.IsNull(relation) && !rows.IsNull(field)) {
        text += QStringLiteral("TYPE OF COLUMN ") + job.Name(rows.Name(relation)) + QLatin1Char('.')
            + job.Name(rows.Name(field));
    } else if (!type.IsImplicitDomain()) {
        // Mechanism 1 gives TYPE OF before the domain; any other value, or null, names the domain
        // bare.
        if (!rows.IsNull(mechanism) && rows.Integer(mechanism) == 1)
            text += QStringLiteral("TYPE OF ");
        text += job.Name(domain);
    } else {
        // TypeText gets a label naming this parameter or result, e.g. "Parameter A of P" or "The
        // result of F".
        ownType = true;
        text += job.Catalog().TypeText(type, named ? QStringLiteral("Parameter %1 of %2").arg(parameter, routine)
                                                   : QStringLiteral("The result of %1").arg(routine));
    }
    const int nullFlag = rows.Column(QStringLiteral("P_NULL_FLAG"));
    if (!rows.IsNull(nullFlag) && rows.Integer(nullFlag) == 1)
        text += QStringLiteral(" NOT NULL");
    // A collation over a domain is the parameter's; one of its own type is
    // kept with that type, in the domain the server made for it.
    const int collation = rows.Column(QStringLiteral("P_COLLATION"));
    // An explicit collation id wins; only a type of its own falls back to the collation stored
    // with it, so a named domain's collation is not repeated.
    if (!rows.IsNull(collation))
        text += job.Catalog().CollateClause(type.characterSet, rows.Integer(collation));
    else if (ownType)
        text += job.Catalog().CollateClause(type.characterSet, type.collation);
    // The default source is trimmed and written as its own fragment; an empty or blank one adds
    // nothing.
    const QString defaultSource = rows.Text(QStringLiteral("P_DEFAULT")).trimmed();
    if (!defaultSource.isEmpty())
        text += QLatin1Char(' ') + Fragment(defaultSource);
    // No description here: the server would keep it as part of the
    // default; COMMENT ON PARAMETER gives it back.
    return text;
}

// The select items ParameterText reads, from the parameter row `a`.
QString ParameterColumns(const char* nameColumn, const char* mechanismColumn)
{
    // %1 and %2 differ between procedure parameters and function arguments; the trailing comma
    // joins the type items of the rdb$fields row b that FieldTypeColumns adds.
    return QStringLiteral("a.%1 P_NAME, a.rdb$field_source P_SOURCE, a.%2 P_MECHANISM, a.rdb$relation_name P_RELATION, "
                          "a.rdb$field_name P_FIELD, a.rdb$null_flag P_NULL_FLAG, a.rdb$collation_id P_COLLATION, "
                          "a.rdb$default_source P_DEFAULT, a.rdb$description P_DESCRIPTION, ")
               .arg(QLatin1String(nameColumn), QLatin1String(mechanismColumn))
        + FieldTypeColumns(QStringLiteral("b"));
}

// Reads the selected procedures outside packages, then fills each one's parameters from a second
// select, matching rows by procedure name.
std::vector<TRoutine> ReadProcedures(TExtractJob& job, TQvQuery& query)
{
    std::vector<TRoutine> procedures;
    // Maps a procedure name to its index in procedures; an index stays valid while the vector
    // grows, where a pointer would not.
    QHash<QString, qsizetype> byName;
    {
        // The first TCatalogQuery ends with this block, before the second one is built on the same
        // query.
        TCatalogQuery rows(query, &job.Database(),
            QStringLiteral("select rdb$procedure_name, rdb$procedure_source, rdb$description, rdb$procedure_type "
                           "from rdb$procedures where rdb$package_name is null order by rdb$procedure_name"));
        for (; !rows.Eof(); rows.Next()) {
            const QString name = rows.Name(0);
            if (!job.Selected(name))
                continue;
            // Recorded before the push_back, so the index is the position the procedure is about
            // to take.
            byName.insert(name, qsizetype(procedures.size()));
            TRoutine procedure;
            procedure.name = name;
            procedure.source = rows.Text(1);
            procedure.hasSource = HasSource(rows, 1);
            procedure.description = rows.Text(2);
            // A null procedure type counts as not selectable, so its stub exits instead of
            // suspending.
            procedure.selectable = !rows.IsNull(3) && rows.Integer(3) == 1;
            procedures.push_back(procedure);
        }
    }
    // Ordering by procedure, parameter type and number keeps inputs ahead of outputs and each list
    // in declaration order.
    TCatalogQuery rows(query, &job.Database(),
        QStringLiteral("select a.rdb$procedure_name, a.rdb$parameter_type, ")
            + ParameterColumns("rdb$parameter_name", "rdb$parameter_mechanism")
            + QStringLiteral(" from rdb$procedure_parameters a, rdb$fields b where a.rdb$field_source=b.rdb$field_name "
                             "and a.rdb$package_name is null "
                             "order by a.rdb$procedure_name, a.rdb$parameter_type, a.rdb$parameter_number"));
    const TFieldTypeReader types(rows);
    for (; !rows.Eof(); rows.Next()) {
        // Parameters of procedures that were not selected find no entry and are skipped.
        const auto found = byName.constFind(rows.Name(0));
        if (found == byName.cend())
            continue;
        TRoutine& procedure = procedures[std::size_t(*found)];
        const QString text = ParameterText(job, rows, types, true, procedure.name);
        (rows.Integer(1) == 0 ? procedure.inputs : procedure.outputs) << text;
        // An empty description keeps no pair, so no COMMENT ON PARAMETER is written for that
        // parameter.
        const QString description = rows.Text(QStringLiteral("P_DESCRIPTION"));
        if (!description.isEmpty())
            procedure.parameterDescriptions.append({rows.Name(rows.Column(QStringLiteral("P_NAME"))), description});
    }
    return procedures;
}

// The selected functions written in PSQL (not in a package).
std::vector<TRoutine> ReadFunctions(TExtractJob& job, TQvQuery& query)
{
    // The same two-pass shape as ReadProcedures; the first select leaves out external functions,
    // packaged functions and system functions.
    std::vector<TRoutine> functions;
    QHash<QString, qsizetype> byName;
    // The return-argument position per function, null read as 0; the argument row at that position
    // becomes the result.
    QHash<QString, int> resultPosition;
    {
        TCatalogQuery rows(query, &job.Database(),
            QStringLiteral("select rdb$function_name, rdb$function_source, rdb$description, rdb$deterministic_flag, "
                           "rdb$return_argument from rdb$functions where rdb$module_name is null "
                           "and rdb$package_name is null and (rdb$system_flag is null or rdb$system_flag=0) "
                           "order by rdb$function_name"));
        for (; !rows.Eof(); rows.Next()) {
            const QString name = rows.Name(0);
            if (!job.Selected(name))
                continue;
            byName.insert(name, qsizetype(functions.size()));
            resultPosition.insert(name, rows.IsNull(4) ? 0 : rows.Integer(4));
            TRoutine function;
            function.name = name;
            function.source = rows.Text(1);
            function.hasSource = HasSource(rows, 1);
            function.description = rows.Text(2);
            function.deterministic = !rows.IsNull(3) && rows.Integer(3) == 1;
            functions.push_back(function);
        }
    }
    TCatalogQuery rows(query, &job.Database(),
        QStringLiteral("select a.rdb$function_name, a.rdb$argument_position, ")
            + ParameterColumns("rdb$argument_name", "rdb$argument_mechanism")
            + QStringLiteral(" from rdb$function_arguments a, rdb$fields b where a.rdb$field_source=b.rdb$field_name "
                             "and a.rdb$package_name is null order by a.rdb$function_name, a.rdb$argument_position"));
    const TFieldTypeReader types(rows);
    for (; !rows.Eof(); rows.Next()) {
        const QString name = rows.Name(0);
        const auto found = byName.constFind(name);
        if (found == byName.cend())
            continue;
        TRoutine& function = functions[std::size_t(*found)];
        // E.g. return argument 0 and an argument row at position 0: that row becomes returns and
        // is neither an input nor given a parameter comment.
        if (rows.Integer(1) == resultPosition.value(name)) {
            function.returns = ParameterText(job, rows, types, false, name);
            continue;
        }
        function.inputs << ParameterText(job, rows, types, true, name);
        const QString description = rows.Text(QStringLiteral("P_DESCRIPTION"));
        if (!description.isEmpty())
            function.parameterDescriptions.append({rows.Name(rows.Column(QStringLiteral("P_NAME"))), description});
    }
    return functions;
}

// Reads the selected non-system packages, then attaches the descriptions of their routines and
// parameters.
std::vector<TPackage> ReadPackages(TExtractJob& job, TQvQuery& query)
{
    std::vector<TPackage> packages;
    QHash<QString, qsizetype> byName;
    {
        TCatalogQuery rows(query, &job.Database(),
            QStringLiteral("select rdb$package_name, rdb$package_header_source, rdb$package_body_source, "
                           "rdb$description, rdb$valid_body_flag from rdb$packages "
                           "where rdb$system_flag is null or rdb$system_flag=0 order by rdb$package_name"));
        for (; !rows.Eof(); rows.Next())
            if (job.Selected(rows.Name(0))) {
                byName.insert(rows.Name(0), qsizetype(packages.size()));
                // hasBody holds when the valid-body flag has any value, or, with a null flag, when
                // the body source is not blank; e.g. a null flag and an empty body give no body at
                // all.
                packages.push_back({rows.Name(0), rows.Text(1), rows.Text(2), !rows.IsNull(4) || HasSource(rows, 2),
                                    !rows.IsNull(4) && rows.Integer(4) == 1, rows.Text(3), {}});
            }
    }
    // With no package selected, the four description selects are not run.
    if (packages.empty())
        return packages;
    // The packaged routines' descriptions and their parameters'.
    const char* const selects[] = {
        "select rdb$package_name, rdb$procedure_name, null, rdb$description from rdb$procedures",
        "select rdb$package_name, rdb$procedure_name, rdb$parameter_name, rdb$description from rdb$procedure_parameters",
        "select rdb$package_name, rdb$function_name, null, rdb$description from rdb$functions",
        "select rdb$package_name, rdb$function_name, rdb$argument_name, rdb$description from rdb$function_arguments",
    };
    // Parallel to selects: kinds[i] is the COMMENT ON word for rows of selects[i]; both parameter
    // tables map to PARAMETER.
    const char* const kinds[] = {"PROCEDURE", "PARAMETER", "FUNCTION", "PARAMETER"};
    // The same filter and order are appended to each of the four selects, so only packaged objects
    // with a description are read.
    for (int i = 0; i < 4; ++i) {
        TCatalogQuery rows(query, &job.Database(),
            QLatin1String(selects[i])
                + QStringLiteral(" where rdb$package_name is not null and rdb$description is not null order by 1, 2, 3"));
        for (; !rows.Eof(); rows.Next()) {
            const auto found = byName.constFind(rows.Name(0));
            const QString description = rows.Text(3);
            // Rows of unselected packages, and descriptions that read back as empty text, are
            // dropped.
            if (found != byName.cend() && !description.isEmpty())
                packages[std::size_t(*found)].comments.push_back(
                    {QLatin1String(kinds[i]), rows.Name(1), rows.Name(2), description});
        }
    }
    return packages;
}

// "name(inputs)" as a header starts.
QString RoutineHead(TExtractJob& job, const TRoutine& routine)
{
    QString head = job.Name(routine.name);
    // A routine without inputs gets no parentheses at all; e.g. name P with inputs "A INTEGER" and
    // "B VARCHAR(10)" gives "P(A INTEGER,B VARCHAR(10))".
    if (!routine.inputs.isEmpty())
        head += QLatin1Char('(') + routine.inputs.join(QLatin1Char(',')) + QLatin1Char(')');
    return head;
}

QString FunctionResult(const TRoutine& function)
{
    // Used for both the function's stub and its ALTER FUNCTION, so the two declare the same
    // result.
    return QStringLiteral("RETURNS ") + function.returns
        + (function.deterministic ? QStringLiteral(" DETERMINISTIC") : QString());
}

void WriteParameterComments(TExtractJob& job, const TRoutine& routine)
{
    // Each pair becomes COMMENT ON PARAMETER with the routine as owner, ended with Caret like the
    // routine's own statements.
    for (const auto& parameter : routine.parameterDescriptions)
        WriteCommentOn(job, QStringLiteral("PARAMETER"), parameter.first, parameter.second, Caret, routine.name);
}

// --- triggers -----------------------------------------------------------------

QString ActionWord(int slot)
{
    // Maps one two-bit field of a trigger type to its action; 0, or any value past 3, yields
    // empty, meaning the slot holds no action.
    switch (slot) {
    case 1: return QStringLiteral("INSERT");
    case 2: return QStringLiteral("UPDATE");
    case 3: return QStringLiteral("DELETE");
    default: return {};
    }
}

} // namespace

// --- the job ----------------------------------------------------------------

TExtractJob::TExtractJob(TQvDatabase& database, TQvTransaction& transaction, const QStringList& selected, int flags,
                         QStringList& output)
    : m_database(database)
    , m_transaction(transaction)
    , m_flags(flags)
    , m_dialect(database.SQLDialect() == 3 ? 3 : 1)
    , m_output(output)
{
    // Selected names are stored without their trailing spaces.
    for (const QString& name : selected)
        m_selected.insert(StrTrimTrailingSpaces(name));
}

TExtractJob::~TExtractJob() = default;

QString TExtractJob::Name(const QString& name) const
{
    // Quoting follows the dialect fixed in the constructor: 3 when the database reports 3,
    // otherwise 1.
    return QvSql::Identifier(name, m_dialect);
}

QString TExtractJob::Literal(const QString& text) const
{
    return QvSql::Literal(text, m_dialect);
}

void TExtractJob::Flush()
{
    // Without a sink the lines stay in the output for the caller; with one, each flush hands over
    // what has accumulated and clears it.
    if (!m_sink || m_output.isEmpty())
        return;
    m_sink(m_output);
    m_output.clear();
}

void TExtractJob::Progress(int base, int slice, int k, int n) const
{
    // The product is taken in 64 bits so slice*k cannot overflow int, and an n of 0 reports
    // nothing; e.g. base 55, slice 20, k 3, n 12 reports 60.
    if (m_progress && n > 0)
        m_progress(base + int(qint64(slice) * k / n));
}

void TExtractJob::Report(const QString& text)
{
    // A report goes two ways: into the list of reports, and as a block comment into the script at
    // the point it was raised.
    m_reports << text;
    m_output << QStringLiteral("/* ") + QvSql::CommentText(text) + QStringLiteral(" */");
}

TExtractCatalog& TExtractJob::Catalog()
{
    // Built on first use and kept for the job's lifetime, so every writer shares one catalog.
    if (!m_catalog)
        m_catalog = std::make_unique<TExtractCatalog>(m_database, m_transaction, m_dialect);
    return *m_catalog;
}

const TExtractPlan& TExtractJob::Plan()
{
    // Built once, on the first call, from a query bound to the job's own database and transaction;
    // later calls return the same plan.
    if (!m_plan) {
        TQvQuery query;
        query.SetDatabase(&m_database);
        query.SetTransaction(&m_transaction);
        m_plan = std::make_unique<TExtractPlan>(*this, query);
    }
    return *m_plan;
}

TWriterScope::TWriterScope(TExtractJob& job)
    : m_transaction(job.Transaction())
{
    // The scope's query works on the job's database and transaction; each writer ends by calling
    // Commit on the scope.
    m_query.SetDatabase(&job.Database());
    m_query.SetTransaction(&job.Transaction());
}

void WriteCommentOn(TExtractJob& job, const QString& what, const QString& name, const QString& description,
                    const QString& terminator, const QString& owner, const QString& package)
{
    // An empty description writes nothing, so callers may pass descriptions without testing them.
    if (description.isEmpty())
        return;
    // Any terminator other than Semicolon becomes Caret, so a COMMENT ON ends with one of the two
    // script terminators only.
    job.Output() << QvSql::ScriptCommentOn(what, name, description, job.Dialect(), job.Database().TextCodec(), owner, package)
            + (terminator == Semicolon ? terminator : Caret);
}

void WriteBanner(QStringList& output, const QString& title)
{
    // Writes the rule, the title, the rule again and then a blank line.
    const QString rule = QStringLiteral("/***********************************/");
    output << rule << title << rule << QString();
}

QString DescriptionComment(const QString& description)
{
    // The same form as the view and package markers, with two spaces before the close.
    return QStringLiteral("/* ") + QvSql::CommentText(description) + QStringLiteral("  */");
}

// --- domains, generators, exceptions --------------------------------------------

namespace {

// The length of the longest end of `first` that `second` starts with, when
// `second` starts with a comment rather than its keyword.
qsizetype CommonEnd(const QString& first, const QString& second)
{
    if (!second.startsWith(QLatin1String("--")) && !second.startsWith(QLatin1String("/*")))
        return 0;
    for (qsizetype length = std::min(first.size(), second.size()); length > 0; --length)
        if (first.endsWith(QStringView(second).left(length)))
            return length;
    return 0;
}

} // namespace

void ExtractDomains(TExtractJob& job)
{
    QStringList& out = job.Output();
    WriteBanner(out, QStringLiteral("/*              Domains            */"));
    TWriterScope scope(job);
    // Every non-system row of rdb$fields is read; implicit domains and unselected names are
    // filtered once each type has been read.
    TCatalogQuery rows(scope.Query(), &job.Database(),
        QStringLiteral("select f.rdb$default_source, f.rdb$null_flag, f.rdb$validation_source, f.rdb$description, ")
            + FieldTypeColumns(QStringLiteral("f"))
            + QStringLiteral(" from rdb$fields f where ") + systemFlagFree("f.")
            + QStringLiteral(" order by f.rdb$field_name"));
    const TFieldTypeReader types(rows);
    // Rows are collected first, so that progress is counted against the number of domains written.
    struct Row { TFieldType type; QString defaultSource; bool notNull; QString check; QString description; };
    std::vector<Row> domains;
    for (; !rows.Eof(); rows.Next()) {
        TFieldType type = types.Read(rows);
        if (job.Selected(type.fieldName) && !QvTypes::IsImplicitDomain(type.fieldName))
            domains.push_back({type, rows.Text(0), !rows.IsNull(1) && rows.Integer(1) == 1, rows.Text(2),
                               rows.Text(3)});
    }
    TExtractCatalog& catalog = job.Catalog();
    const TExtractPlan& plan = job.Plan();
    for (std::size_t k = 0; k < domains.size(); ++k) {
        // Domains take the first five points of progress.
        job.Progress(0, 5, int(k), int(domains.size()));
        const Row& domain = domains[k];
        const QString name = job.Name(domain.type.fieldName);
        QString line = QStringLiteral("CREATE DOMAIN ") + name + QStringLiteral(" AS ") + catalog.TypeText(domain.type, QStringLiteral("Domain %1").arg(domain.type.fieldName));
        // A check that uses a routine or a table is added when they exist.
        const QString check = plan.DomainCheckWaits(domain.type.fieldName) ? QString() : domain.check;
        // The server keeps a check's source from the end of the default's
        // value, so a comment after the default starts both: written once.
        const qsizetype overlap = domain.notNull ? 0 : CommonEnd(domain.defaultSource, check);
        if (!domain.defaultSource.isEmpty())
            line += QLatin1Char(' ')
                + Fragment(StrTrimTrailingSpaces(domain.defaultSource.left(domain.defaultSource.size() - overlap)));
        if (domain.notNull)
            line += QStringLiteral(" NOT NULL");
        if (!check.isEmpty())
            line += QLatin1Char(' ') + Fragment(check);
        // COLLATE comes last, after the check, from the domain's own character set and collation.
        line += catalog.CollateClause(domain.type.characterSet, domain.type.collation);
        out << line + Semicolon << QString();
        // No terminator is passed, so WriteCommentOn's own default applies.
        WriteCommentOn(job, QStringLiteral("DOMAIN"), domain.type.fieldName, domain.description);
    }
    scope.Commit();
}

void ExtractCollations(TExtractJob& job)
{
    QStringList& out = job.Output();
    WriteBanner(out, QStringLiteral("/*             Collations          */"));
    TWriterScope scope(job);
    // Only collations with system flag 0 are read, in collation-id order; a null flag does not
    // match.
    TCatalogQuery rows(scope.Query(), &job.Database(),
        QStringLiteral("select c.rdb$collation_name, s.rdb$character_set_name, c.rdb$base_collation_name, "
                       "c.rdb$collation_attributes, c.rdb$specific_attributes, c.rdb$description "
                       "from rdb$collations c, rdb$character_sets s where c.rdb$character_set_id=s.rdb$character_set_id "
                       "and c.rdb$system_flag=0 order by c.rdb$collation_id"));
    for (; !rows.Eof(); rows.Next()) {
        const QString name = rows.Name(0);
        if (!job.Selected(name))
            continue;
        // The base as the collation's library names it, and the attributes
        // as stored (with the library's version), so the copy sorts alike.
        QString line = QStringLiteral("CREATE COLLATION ") + job.Name(name) + QStringLiteral(" FOR ")
            + job.Name(rows.Name(1)) + QStringLiteral(" FROM EXTERNAL (")
            + QvSql::SingleQuoted(rows.Name(2)) + QLatin1Char(')');
        // A null attribute field counts as 0, which gives NO PAD with neither insensitivity.
        const int attributes = rows.IsNull(3) ? 0 : rows.Integer(3);
        // Bit 1 picks PAD SPACE over NO PAD, bit 2 adds CASE INSENSITIVE, bit 4 ACCENT
        // INSENSITIVE; e.g. 3 gives " PAD SPACE CASE INSENSITIVE".
        line += (attributes & 1) != 0 ? QStringLiteral(" PAD SPACE") : QStringLiteral(" NO PAD");
        if ((attributes & 2) != 0)
            line += QStringLiteral(" CASE INSENSITIVE");
        if ((attributes & 4) != 0)
            line += QStringLiteral(" ACCENT INSENSITIVE");
        // Specific attributes, when present, are written as one single-quoted string.
        const QString specific = rows.Text(4);
        if (!specific.isEmpty())
            line += QLatin1Char(' ') + QvSql::SingleQuoted(specific);
        out << line + Semicolon;
        WriteCommentOn(job, QStringLiteral("COLLATION"), name, rows.Text(5));
    }
    out << QString();
    scope.Commit();
}

void ExtractCharacterSets(TExtractJob& job)
{
    QStringList& out = job.Output();
    WriteBanner(out, QStringLiteral("/*           Character Sets        */"));
    TWriterScope scope(job);
    // Only character sets whose default collation is not their collation of id 0 need a statement;
    // this list does not consult the selection.
    TCatalogQuery rows(scope.Query(), &job.Database(),
        QStringLiteral("select s.rdb$character_set_name, s.rdb$default_collate_name from rdb$character_sets s "
                       "where s.rdb$default_collate_name<>(select c.rdb$collation_name from rdb$collations c "
                       "where c.rdb$character_set_id=s.rdb$character_set_id and c.rdb$collation_id=0) "
                       "order by s.rdb$character_set_name"));
    for (; !rows.Eof(); rows.Next())
        out << QStringLiteral("ALTER CHARACTER SET %1 SET DEFAULT COLLATION %2;")
                   .arg(job.Name(rows.Name(0)), job.Name(rows.Name(1)));
    out << QString();
    scope.Commit();
}

void ExtractGenerators(TExtractJob& job)
{
    QStringList& out = job.Output();
    WriteBanner(out, QStringLiteral("/*             Generators          */"));
    TWriterScope scope(job);
    TCatalogQuery rows(scope.Query(), &job.Database(),
        QStringLiteral("select rdb$generator_name, rdb$initial_value, rdb$generator_increment, rdb$description "
                       "from rdb$generators where rdb$system_flag=0 or rdb$system_flag is null "
                       "order by rdb$generator_name"));
    // The COMMENT ON lines are held back and written after every CREATE GENERATOR, followed by one
    // blank line.
    QStringList comments;
    for (; !rows.Eof(); rows.Next()) {
        const QString name = rows.Name(0);
        if (!job.Selected(name))
            continue;
        QString line = QStringLiteral("CREATE GENERATOR ") + job.Name(name);
        // A sequence's own start and step, so that it counts on as before.
        if (!rows.IsNull(1) && rows.Text(1) != QLatin1String("0"))
            line += QStringLiteral(" START WITH ") + rows.Text(1);
        // An increment of 1, or null, adds no clause; the clause writes the column's text.
        if (!rows.IsNull(2) && rows.Integer(2) != 1)
            line += QStringLiteral(" INCREMENT BY ") + rows.Text(2);
        out << line + Semicolon;
        const QString description = rows.Text(3);
        // Here the description is tested by the caller, and the terminator is always a semicolon.
        if (!description.isEmpty())
            comments << QvSql::ScriptCommentOn(QStringLiteral("GENERATOR"), name, description, job.Dialect(),
                                               job.Database().TextCodec())
                    + Semicolon;
    }
    out << comments << QString();
    scope.Commit();
}

void ExtractExceptions(TExtractJob& job)
{
    QStringList& out = job.Output();
    WriteBanner(out, QStringLiteral("/*             Exceptions          */"));
    TWriterScope scope(job);
    TCatalogQuery rows(scope.Query(), &job.Database(),
        // The message has no character set: its bytes are the connection's that made it.
        QStringLiteral("select rdb$exception_name, cast(rdb$message as varchar(1021) character set octets), "
                       "rdb$description from rdb$exceptions "
                       "where rdb$system_flag=0 or rdb$system_flag is null order by rdb$exception_name"));
    for (; !rows.Eof(); rows.Next()) {
        const QString name = rows.Name(0);
        if (!job.Selected(name))
            continue;
        const QString description = rows.Text(2);
        // The description appears twice: as a block comment above the statement and as COMMENT ON
        // after it.
        if (!description.isEmpty())
            out << DescriptionComment(description);
        // Trailing spaces are cut from the message before its characters are turned back into
        // bytes for the literal.
        out << QStringLiteral("CREATE EXCEPTION ") + job.Name(name) + QLatin1Char(' ')
                + QvSql::StoredBytesLiteral(StrTrimTrailingSpaces(rows.Text(1)).toLatin1(), job.Database().TextCodec())
                + Semicolon;
        WriteCommentOn(job, QStringLiteral("EXCEPTION"), name, description);
    }
    out << QString();
    scope.Commit();
}

// --- views, functions ---------------------------------------------------------

void ExtractViews(TExtractJob& job)
{
    WriteBanner(job.Output(), QStringLiteral("/*              Views              */"));
    TWriterScope scope(job);
    // Only the views the plan lets come early; the rest are written among the routine bodies in
    // ExtractProcedures.
    const std::vector<TView>& views = job.Plan().EarlyViews();
    const int n = int(views.size());
    for (int k = 0; k < n; ++k) {
        // Views take progress 35 to 55.
        job.Progress(35, 20, k, n);
        WriteView(job, views[std::size_t(k)], Semicolon);
    }
    scope.Commit();
}

void ExtractFunctions(TExtractJob& job)
{
    QStringList& out = job.Output();
    WriteBanner(out, QStringLiteral("/*          External Functions     */"));
    TWriterScope scope(job);
    TCatalogQuery rows(scope.Query(), &job.Database(),
        QStringLiteral("select a.rdb$function_name, a.rdb$module_name, a.rdb$entrypoint, a.rdb$return_argument, "
                       "a.rdb$description, b.rdb$argument_position, b.rdb$mechanism, b.rdb$field_type T_TYPE, "
                       "b.rdb$field_sub_type T_SUB_TYPE, b.rdb$field_length T_LENGTH, b.rdb$field_scale T_SCALE, "
                       "b.rdb$field_precision T_PRECISION, b.rdb$character_length T_CHAR_LENGTH, "
                       "b.rdb$character_set_id T_CHARSET from rdb$functions a, rdb$function_arguments b "
                       "where a.rdb$function_name=b.rdb$function_name and a.rdb$module_name is not null "
                       "and a.rdb$package_name is null "
                       "order by a.rdb$function_name, b.rdb$argument_position"));
    const TFieldTypeReader types(rows);
    // One row per argument, grouped by function name: the inner loop consumes a function's rows
    // and stops on the next function's first row, so this loop never calls Next itself.
    while (!rows.Eof()) {
        const QString name = rows.Name(0);
        const QString module = StrTrimTrailingSpaces(rows.Text(1));
        const QString entryPoint = StrTrimTrailingSpaces(rows.Text(2));
        // 0 means the result is the argument at position 0; a positive value names the argument
        // that carries the result.
        const int returnArgument = rows.IsNull(3) ? 0 : rows.Integer(3);
        const QString description = rows.Text(4);
        QStringList arguments;
        QString result;
        for (; !rows.Eof() && rows.Name(0) == name; rows.Next()) {
            // A null mechanism counts as 1, which adds no passing clause.
            const int mechanism = rows.IsNull(6) ? 1 : rows.Integer(6);
            QString type = job.Catalog().TypeText(types.Read(rows),
                                                  QStringLiteral("Argument %1 of function %2").arg(rows.Integer(5)).arg(name));
            // A result returned through an argument is an argument as well.
            if (returnArgument == 0 && rows.Integer(5) == 0) {
                // Result mechanisms: 0 adds BY VALUE, 2 BY DESCRIPTOR, and any negative value
                // FREE_IT.
                result = type;
                if (mechanism == 0)
                    result += QStringLiteral(" BY VALUE");
                else if (mechanism == 2)
                    result += QStringLiteral(" BY DESCRIPTOR");
                if (mechanism < 0)
                    result += QStringLiteral(" FREE_IT");
            } else {
                // Argument mechanisms: 0 adds BY VALUE, 2 BY DESCRIPTOR, 5 NULL; any other value
                // adds nothing.
                if (mechanism == 0)
                    type += QStringLiteral(" BY VALUE");
                else if (mechanism == 2)
                    type += QStringLiteral(" BY DESCRIPTOR");
                else if (mechanism == 5)
                    type += QStringLiteral(" NULL");
                arguments << type;
            }
        }
        // E.g. return argument 2 writes RETURNS PARAMETER 2, replacing any result text read above.
        if (returnArgument > 0)
            result = QStringLiteral("PARAMETER %1").arg(returnArgument);
        // Tested only now: an unselected function's rows must still be read past so that the outer
        // loop moves on.
        if (!job.Selected(name))
            continue;
        const QString shown = job.Name(name);
        if (!description.isEmpty())
            out << DescriptionComment(description);
        // The arguments and the RETURNS, ENTRY_POINT and MODULE_NAME clauses each go on their own
        // indented line; only the last carries the semicolon.
        out << QStringLiteral("DECLARE EXTERNAL FUNCTION ") + shown;
        if (!arguments.isEmpty())
            out << QStringLiteral("   ") + arguments.join(QLatin1Char(','));
        out << QStringLiteral("   RETURNS ") + result;
        out << QStringLiteral("   ENTRY_POINT ") + QvSql::SingleQuoted(entryPoint);
        out << QStringLiteral("   MODULE_NAME ") + QvSql::SingleQuoted(module) + Semicolon;
        out << QString();
        WriteCommentOn(job, QStringLiteral("EXTERNAL FUNCTION"), name, description);
    }
    out << QString();
    {
        // Blob filters: code of a module, as external functions are.
        TCatalogQuery filters(scope.Query(), &job.Database(),
            QStringLiteral("select rdb$function_name, rdb$module_name, rdb$entrypoint, rdb$input_sub_type, "
                           "rdb$output_sub_type, rdb$description from rdb$filters "
                           "where rdb$system_flag is null or rdb$system_flag=0 order by rdb$function_name"));
        for (; !filters.Eof(); filters.Next()) {
            const QString name = filters.Name(0);
            if (!job.Selected(name))
                continue;
            // Subtypes are written as numbers; the entry point, column 2, comes before the module,
            // column 1, as the statement orders them.
            out << QStringLiteral("DECLARE FILTER %1 INPUT_TYPE %2 OUTPUT_TYPE %3 ENTRY_POINT %4 MODULE_NAME %5;")
                       .arg(job.Name(name), QString::number(filters.Integer(3)), QString::number(filters.Integer(4)),
                            QvSql::SingleQuoted(StrTrimTrailingSpaces(filters.Text(2))),
                            QvSql::SingleQuoted(StrTrimTrailingSpaces(filters.Text(1))));
            WriteCommentOn(job, QStringLiteral("FILTER"), name, filters.Text(5));
        }
        out << QString();
    }
    scope.Commit();
}

// --- procedures, triggers ------------------------------------------------------

void ExtractProcedures(TExtractJob& job)
{
    QStringList& out = job.Output();
    WriteBanner(out, QStringLiteral("/*        Stored Procedures        */"));
    TWriterScope scope(job);
    // All three lists are read before anything is written, because both the header pass and the
    // late steps use them.
    const std::vector<TRoutine> functions = ReadFunctions(job, scope.Query());
    const std::vector<TRoutine> procedures = ReadProcedures(job, scope.Query());
    const std::vector<TPackage> packages = ReadPackages(job, scope.Query());
    const TExtractPlan& plan = job.Plan();
    // Each object counts twice, once for its header and once for its body, so progress spans 55 to
    // 75 over 2*n steps.
    const int n = int(functions.size() + procedures.size() + packages.size());
    int k = 0;
    // First every header, so that any body, and any view, can call any
    // routine. A selectable procedure's stub must suspend, or no caller
    // that selects from it compiles.
    for (const TRoutine& function : functions) {
        job.Progress(55, 20, k++, 2 * n);
        // A function stub has an empty block; its header is built from the same parts as the later
        // ALTER FUNCTION.
        out << QStringLiteral("CREATE FUNCTION ") + RoutineHead(job, function) + QLatin1Char(' ')
                + FunctionResult(function) + QStringLiteral(" AS BEGIN END ^");
    }
    for (const TRoutine& procedure : procedures) {
        job.Progress(55, 20, k++, 2 * n);
        if (!procedure.description.isEmpty())
            out << DescriptionComment(procedure.description);
        QString line = QStringLiteral("CREATE PROCEDURE ") + RoutineHead(job, procedure);
        if (!procedure.outputs.isEmpty())
            line += QStringLiteral(" RETURNS (") + procedure.outputs.join(QLatin1Char(',')) + QLatin1Char(')');
        // E.g. a selectable procedure P with output X INTEGER gets "CREATE PROCEDURE P RETURNS (X
        // INTEGER) AS BEGIN SUSPEND; END ^".
        out << line
                + (procedure.selectable ? QStringLiteral(" AS BEGIN SUSPEND; END ^")
                                        : QStringLiteral(" AS BEGIN EXIT; END ^"));
    }
    for (const TPackage& package : packages) {
        job.Progress(55, 20, k++, 2 * n);
        out << QStringLiteral("/* Package: ") + QvSql::CommentText(package.name) + QStringLiteral("  */");
        out << QStringLiteral("CREATE PACKAGE ") + job.Name(package.name) + QStringLiteral(" AS");
        // The package header is written from its stored source, first line break removed, with " ^
        // " on a line of its own.
        out << SourceText(package.header);
        out << QStringLiteral(" ^ ");
    }
    // Without its source a routine's code cannot be written: its header's
    // stub stays, for what calls it.
    const auto lostBody = [&](const QString& kind, const QString& name) {
        // The report also reaches the script as a comment; the blank line stands where the body
        // would have been.
        job.Report(QStringLiteral("%1 %2 has no source in the database, so its code cannot be extracted: "
                                  "the copy has its header with an empty body.")
                       .arg(kind, name));
        out << QString();
    };
    // The ALTER replaces the stub with the stored body; the header is rebuilt from the same parts
    // as the stub.
    const auto writeFunction = [&](const TRoutine& function) {
        out << QStringLiteral("/* Function: ") + QvSql::CommentText(function.name) + QStringLiteral("  */");
        if (!function.hasSource) {
            lostBody(QStringLiteral("Function"), function.name);
        } else {
            out << QStringLiteral("ALTER FUNCTION ") + RoutineHead(job, function);
            out << FunctionResult(function);
            out << QStringLiteral("AS");
            out << SourceText(function.source);
            out << QStringLiteral(" ^ ");
            out << QString();
        }
        // Descriptions are written whether or not the body was.
        WriteCommentOn(job, QStringLiteral("FUNCTION"), function.name, function.description, Caret);
        WriteParameterComments(job, function);
    };
    // Three body states: left behind by its header, without source, or written; a package without
    // a body writes only its blank line and comments.
    const auto writePackage = [&](const TPackage& package) {
        out << QStringLiteral("/* Package body: ") + QvSql::CommentText(package.name) + QStringLiteral("  */");
        // A body its header left behind cannot be made again as it is: it
        // would fail, or work where the original's does not.
        if (package.hasBody && !package.validBody) {
            job.Report(QStringLiteral("The body of package %1 is not valid: its header was changed after the body was "
                                      "made. The body is not extracted; the copy has the header alone.")
                           .arg(package.name));
        } else if (package.hasBody && package.body.trimmed().isEmpty()) {
            job.Report(QStringLiteral("The body of package %1 has no source in the database, so it cannot be "
                                      "extracted: the copy has the header alone.")
                           .arg(package.name));
        } else if (package.hasBody) {
            out << QStringLiteral("CREATE PACKAGE BODY ") + job.Name(package.name) + QStringLiteral(" AS");
            out << SourceText(package.body);
            out << QStringLiteral(" ^ ");
        }
        out << QString();
        WriteCommentOn(job, QStringLiteral("PACKAGE"), package.name, package.description, Caret);
        for (const TPackagedComment& comment : package.comments) {
            // A routine's description names the routine within the package; a parameter's names
            // the parameter, its routine as owner, and the package.
            if (comment.parameter.isEmpty())
                WriteCommentOn(job, comment.what, comment.routine, comment.description, Caret, QString(),
                               package.name);
            else
                WriteCommentOn(job, comment.what, comment.parameter, comment.description, Caret, comment.routine,
                               package.name);
        }
    };
    const auto writeProcedure = [&](const TRoutine& procedure) {
        out << QStringLiteral("/* Procedure: ") + QvSql::CommentText(procedure.name) + QStringLiteral("  */");
        if (!procedure.hasSource) {
            lostBody(QStringLiteral("Procedure"), procedure.name);
        } else {
            // The description comment is written above the ALTER as well as above the stub.
            if (!procedure.description.isEmpty())
                out << DescriptionComment(procedure.description);
            out << QStringLiteral("ALTER PROCEDURE ") + RoutineHead(job, procedure);
            if (!procedure.outputs.isEmpty())
                out << QStringLiteral("RETURNS (") + procedure.outputs.join(QLatin1Char(',')) + QLatin1Char(')');
            out << QStringLiteral("AS");
            out << SourceText(procedure.source);
            out << QStringLiteral(" ^ ");
            out << QString();
        }
        WriteCommentOn(job, QStringLiteral("PROCEDURE"), procedure.name, procedure.description, Caret);
        WriteParameterComments(job, procedure);
    };
    // Then the other views and the bodies, each after what it reads.
    const auto named = [](const auto& objects, const QString& name) {
        // A linear search by name, returning nullptr for a name not in the list.
        const auto found = std::find_if(objects.cbegin(), objects.cend(),
                                        [&name](const auto& object) { return object.name == name; });
        return found == objects.cend() ? nullptr : &*found;
    };
    // A step naming an object not in the lists read above writes nothing but still advances
    // progress, unless it is a view.
    for (const TRoutineStep& step : plan.LateSteps()) {
        switch (step.kind) {
        case TRoutineStep::stView:
            // Late views take the Caret terminator, as they sit among ^-terminated statements; the
            // continue skips the progress update at the end of the loop.
            WriteView(job, plan.LateView(step.name), Caret);
            continue;
        case TRoutineStep::stFunction:
            if (const TRoutine* function = named(functions, step.name))
                writeFunction(*function);
            break;
        case TRoutineStep::stPackage:
            if (const TPackage* package = named(packages, step.name))
                writePackage(*package);
            break;
        case TRoutineStep::stProcedure:
            if (const TRoutine* procedure = named(procedures, step.name))
                writeProcedure(*procedure);
            break;
        }
        // Every function, package and procedure step advances progress, whether or not its object
        // was found.
        job.Progress(55, 20, k++, 2 * n);
    }
    scope.Commit();
}

namespace {

// The bit that marks a DDL trigger; it is also cleared from the event mask below.
constexpr qint64 DdlTriggerFlag = 0x4000;
// Every event bit: what ANY DDL STATEMENT stores besides the flag and phase.
constexpr qint64 AnyDdlEvents = 0x7FFFFFFFFFFFDFFELL & ~DdlTriggerFlag;

// The statement a DDL trigger's event bit stands for; the bits 13 to 15
// belong to the trigger kinds and name no event.
const char* DdlEventWords(int bit)
{
    // Objects in bit order, three bits each for create, alter and drop; the null entry leaves its
    // three bits, 13 to 15, without words.
    static const char* const objects[] = {"TABLE", "PROCEDURE", "FUNCTION", "TRIGGER", nullptr,
                                          "EXCEPTION", "VIEW", "DOMAIN", "ROLE", "INDEX", "SEQUENCE", "USER"};
    static const char* const actions[] = {"CREATE ", "ALTER ", "DROP "};
    static const char* const later[] = {"CREATE COLLATION", "DROP COLLATION", "ALTER CHARACTER SET",
                                        "CREATE PACKAGE", "ALTER PACKAGE", "DROP PACKAGE",
                                        "CREATE PACKAGE BODY", "DROP PACKAGE BODY",
                                        "CREATE MAPPING", "ALTER MAPPING", "DROP MAPPING"};
    // Built once, on the first call; the index is the event bit.
    static QList<QByteArray> words = [] {
        QList<QByteArray> list(48);
        // Bit = 1 + object*3 + action: e.g. object 0 with action 1 is bit 2, "ALTER TABLE".
        for (int object = 0; object < 12; ++object)
            if (objects[object])
                for (int action = 0; action < 3; ++action)
                    list[1 + object * 3 + action] = QByteArray(actions[action]) + objects[object];
        // Bits 37 to 47 take the later statements in order, e.g. bit 37 is "CREATE COLLATION".
        for (int i = 0; i < 11; ++i)
            list[37 + i] = later[i];
        return list;
    }();
    // Bit 0, bits past the table and empty slots all give nullptr.
    return bit > 0 && bit < words.size() && !words[bit].isEmpty() ? words[bit].constData() : nullptr;
}

QString DdlTriggerEvent(qint64 type)
{
    // Bit 0 is the phase: clear for BEFORE, set for AFTER.
    const QString phase = (type & 1) == 0 ? QStringLiteral(" BEFORE ") : QStringLiteral(" AFTER ");
    // The flag and the phase bit are removed before the events are compared or spelled out.
    const qint64 events = type & ~(DdlTriggerFlag | 1);
    // Only the exact full mask reads as ANY DDL STATEMENT; any subset is spelled out event by
    // event.
    if (events == AnyDdlEvents)
        return phase + QStringLiteral("ANY DDL STATEMENT");
    QStringList names;
    // Bits 1 to 62 are tested; bit 63 never is.
    for (int bit = 1; bit < 63; ++bit) {
        if ((events & (qint64(1) << bit)) == 0)
            continue;
        const char* words = DdlEventWords(bit);
        // One bit without words makes the whole event unwritable, so the trigger is reported and
        // left out.
        if (!words)
            return {};
        names << QLatin1String(words);
    }
    return names.isEmpty() ? QString() : phase + names.join(QStringLiteral(" OR "));
}

QString TriggerEvent(qint64 type)
{
    // The DDL flag is tested first, before any other reading of the type.
    if ((type & DdlTriggerFlag) != 0)
        return DdlTriggerEvent(type);
    // Types 1 to 6 are the single-action triggers; e.g. 3 gives " BEFORE UPDATE".
    if (type >= 1 && type <= 6) {
        static const char* const single[] = {" BEFORE INSERT", " AFTER INSERT", " BEFORE UPDATE",
                                             " AFTER UPDATE", " BEFORE DELETE", " AFTER DELETE"};
        return QLatin1String(single[type - 1]);
    }
    if ((type & 0x2000) != 0 && (type & 0x4000) == 0) {
        static const char* const database[] = {" ON CONNECT", " ON DISCONNECT", " ON TRANSACTION START",
                                               " ON TRANSACTION COMMIT", " ON TRANSACTION ROLLBACK"};
        // With 0x2000 removed, 0 to 4 pick the connect, disconnect and three transaction events;
        // e.g. 0x2003 gives " ON TRANSACTION COMMIT", and anything else gives no event.
        const int event = type & ~0x2000;
        return event >= 0 && event < 5 ? QLatin1String(database[event]) : QString();
    }
    // Negative types, and any other type from 0x2000 up, give no event.
    if (type < 0 || type >= 0x2000)
        return {};
    // Several actions in one trigger: two bits per action after the phase bit.
    const int value = int(type) + 1;
    QStringList actions;
    // Worked example: type 17 gives value 18; bit 0 is clear, so BEFORE; slot 1 reads (18>>1)&3 =
    // 1, INSERT; slot 2 reads (18>>3)&3 = 2, UPDATE; slot 3 reads 0; result " BEFORE INSERT OR
    // UPDATE".
    for (int slot = 1; slot <= 3; ++slot) {
        const QString action = ActionWord((value >> (slot * 2 - 1)) & 3);
        if (!action.isEmpty())
            actions << action;
    }
    if (actions.isEmpty())
        return {};
    // The phase comes from the low bit of value, not of type.
    return ((value & 1) == 0 ? QStringLiteral(" BEFORE ") : QStringLiteral(" AFTER ")) + actions.join(QStringLiteral(" OR "));
}

} // namespace

void ExtractTriggers(TExtractJob& job)
{
    QStringList& out = job.Output();
    WriteBanner(out, QStringLiteral("/*              Triggers           */"));
    TWriterScope scope(job);
    TCatalogQuery rows(scope.Query(), &job.Database(),
        // The type as text: a DDL trigger's needs all 64 bits.
        QStringLiteral("select rdb$trigger_name, rdb$relation_name, cast(rdb$trigger_type as varchar(20)), "
                       "rdb$trigger_sequence, "
                       "rdb$trigger_inactive, rdb$trigger_source, rdb$description from rdb$triggers where ")
            + systemFlagFree("") + QStringLiteral(" order by rdb$trigger_name"));
    struct Row { QString name, relation; qint64 type; int position; bool inactive; QString source, description; };
    std::vector<Row> triggers;
    for (; !rows.Eof(); rows.Next()) {
        const QString name = rows.Name(0);
        // A null position reads as 0, and any non-zero inactive flag marks the trigger inactive.
        if (job.Selected(name))
            triggers.push_back({name, rows.Name(1), rows.Text(2).trimmed().toLongLong(),
                                rows.IsNull(3) ? 0 : rows.Integer(3), !rows.IsNull(4) && rows.Integer(4) != 0,
                                rows.Text(5), rows.Text(6)});
    }
    const int n = int(triggers.size());
    for (int k = 0; k < n; ++k) {
        job.Progress(75, 20, k, n);
        const Row& trigger = triggers[std::size_t(k)];
        const QString name = job.Name(trigger.name);
        // An empty event means TriggerEvent could not spell the type.
        const QString event = TriggerEvent(trigger.type);
        if (event.isEmpty()) {
            job.Report(QStringLiteral("Trigger %1 fires on an event of type %2, which cannot be written; it is not "
                                      "extracted.")
                           .arg(trigger.name)
                           .arg(trigger.type));
            // The name goes to LeaveOut and nothing is written for this trigger.
            job.LeaveOut(trigger.name);
            continue;
        }
        if (trigger.source.trimmed().isEmpty()) {
            job.Report(QStringLiteral("Trigger %1 has no source in the database, so it cannot be extracted.")
                           .arg(trigger.name));
            job.LeaveOut(trigger.name);
            continue;
        }
        if (!trigger.description.isEmpty())
            out << DescriptionComment(trigger.description);
        // An empty relation writes no FOR clause.
        out << QStringLiteral("CREATE TRIGGER ") + name
                + (trigger.relation.isEmpty() ? QString() : QStringLiteral(" FOR ") + job.Name(trigger.relation));
        // A database trigger would see the script's own definitions, rows
        // and transactions: it waits for the end.
        const bool activatedLast = !trigger.inactive && trigger.relation.isEmpty();
        // Only an active trigger without a relation is held back; one already inactive stays
        // inactive and is not recorded.
        if (activatedLast)
            job.ActivateLast(trigger.name);
        // E.g. an active table trigger of type 1 at position 0 gives "ACTIVE BEFORE INSERT
        // POSITION 0"; the event text brings its own leading space.
        out << (trigger.inactive || activatedLast ? QStringLiteral("INACTIVE") : QStringLiteral("ACTIVE")) + event
                + QStringLiteral(" POSITION %1").arg(trigger.position);
        // The source is written exactly as stored, not through SourceText.
        out << trigger.source;
        out << QStringLiteral(" ^ ");
        out << QString();
        WriteCommentOn(job, QStringLiteral("TRIGGER"), trigger.name, trigger.description, Caret);
    }
    scope.Commit();
}

void ActivateDatabaseTriggers(TExtractJob& job)
{
    // The names recorded by ExtractTriggers through ActivateLast, in the order they were recorded.
    const QStringList& triggers = job.ActivatedLast();
    if (triggers.isEmpty())
        return;
    QStringList& out = job.Output();
    // The commit ahead lets the block's transaction see every trigger made
    // before. No commit follows: a transaction started after the triggers
    // are live would fire those on transactions.
    out << QStringLiteral("COMMIT WORK;") << QStringLiteral("SET TERM ^ ;");
    // A block's text stays far below the server's 64 KB.
    constexpr qsizetype TriggersPerBlock = 100;
    // E.g. 250 triggers give three blocks, of 100, 100 and 50 statements.
    for (qsizetype first = 0; first < triggers.size(); first += TriggersPerBlock) {
        out << QStringLiteral("EXECUTE BLOCK AS BEGIN");
        // Each ALTER TRIGGER ... ACTIVE is quoted as a literal for EXECUTE STATEMENT, with the
        // trigger name quoted inside it first, both by the job's dialect.
        for (const QString& trigger : triggers.mid(first, TriggersPerBlock))
            out << QStringLiteral("  EXECUTE STATEMENT %1;")
                       .arg(job.Literal(QStringLiteral("ALTER TRIGGER ") + job.Name(trigger) + QStringLiteral(" ACTIVE")));
        out << QStringLiteral("END ^");
    }
    // The terminator goes back to the semicolon after the last block.
    out << QStringLiteral("SET TERM ; ^");
}
