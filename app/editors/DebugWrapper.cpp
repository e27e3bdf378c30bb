#include "app/editors/DebugWrapper.h"

#include "access/QvSqlScan.h"
#include "access/QvSqlText.h"
#include "access/QvTypeCatalog.h"
#include "app/editors/DebugWords.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>


namespace {

const QString CrLf = QStringLiteral("\r\n");

// The name as it stands in the procedure text, by the one name rule: a
// quoted name keeps its quotes, a reserved word is quoted in dialect 3 (where
// the procedure itself must have quoted it); what the database's dialect
// cannot write is refused.
QString procedureIdentifier(const QString& name, const TWrapperContext& context, const QString& varName)
{
    if (name.trimmed().isEmpty() || !QvSql::IsValidTypedName(name, context.Dialect))
        throw EDebugError(QString::fromLatin1(DebugMessages::InvalidVariableName).arg(varName));
    return QvSql::SourceName(name, context.Dialect);
}

// A variable's type as the block declares it, and as its parameters carry
// it: the declaration without NOT NULL, a domain as TYPE OF the domain, so
// that a value passes in and out unchecked and is checked where the routine
// checks it. Only a type the catalog makes or takes, a domain, TYPE OF or
// TYPE OF COLUMN is pasted; anything else is refused.
struct TCheckedType
{
    QString Declared;
    QString Carried;
    // Declared as a plain built-in type without NOT NULL: starts null.
    bool Plain = true;
};

TCheckedType checkedType(const TSQLVar& var)
{
    static const QString id = QStringLiteral("(?:[A-Za-z][A-Za-z0-9_$]*|\"(?:[^\"]|\"\")+\")");
    static const QRegularExpression notNull(QStringLiteral("\\s+not\\s+null\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression typeOf(
        QStringLiteral("^type\\s+of\\s+(?:column\\s+%1\\.%1|%1)(?:\\s+collate\\s+%1)?$").arg(id),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression domain(QStringLiteral("^%1(?:\\s+collate\\s+%1)?$").arg(id),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString declared = (var.Declared.isEmpty() ? var.Type : var.Declared).simplified();
    QString carried = declared;
    carried.remove(notNull);
    TCheckedType type;
    type.Declared = declared;
    type.Carried = carried;
    type.Plain = carried == declared;
    if (!carried.isEmpty() && QvTypes::IsValidTypeText(carried))
        return type;
    type.Plain = false;
    if (typeOf.match(carried).hasMatch())
        return type;
    if (domain.match(carried).hasMatch()) {
        type.Carried = QStringLiteral("type of ") + carried;
        return type;
    }
    throw EDebugError(QString::fromLatin1(DebugMessages::InvalidVariableType).arg(declared, var.Name));
}

// The parameter that carries a trigger column, by its column as written
// after "new." ("1") or "old." ("2"). A quoted column gives a quoted
// parameter, unless the name it stands for reads the same unquoted: new."ID"
// and new.id are one column, and so one parameter.
QString triggerParam(const QString& tag, QChar which, const QString& column)
{
    if (!column.startsWith(u'"'))
        return tag + which + column;
    const QString stored = QvSql::NameFromTyped(column, 3);
    const QString param = tag + which + stored;
    return QvSql::IsPlainName(stored) ? param : QvSql::Identifier(param, 3);
}

QString paramNameOf(const QString& varName, const TWrapperContext& context)
{
    if (context.Mode != dmTrigger)
        return varName;
    if (varName.startsWith(u"new.", Qt::CaseInsensitive))
        return triggerParam(context.Tag, QLatin1Char('1'), varName.mid(4));
    if (varName.startsWith(u"old.", Qt::CaseInsensitive))
        return triggerParam(context.Tag, QLatin1Char('2'), varName.mid(4));
    return varName;
}

// The length of the quoted name at the start of text, 0 when none starts there.
qsizetype quotedNameLength(QStringView text)
{
    if (!text.startsWith(u'"'))
        return 0;
    QvSql::Scanner scanner(text);
    QvSql::Span span;
    return scanner.Next(span) && span.Kind == QvSql::SpanKind::String && span.Closed ? span.Length : 0;
}

} // namespace

namespace {

// A variable as one block carries it: the name the text uses, the
// parameter that brings its value in, the result that takes it out.
struct TBlockVar
{
    QString Name;
    QString In;
    QString Out;
    TCheckedType Type;
    bool IsNull = true;
};

TBlockVar blockVar(const TSQLVar& var, const TWrapperContext& context)
{
    const QString param = paramNameOf(var.Name, context);
    TBlockVar block;
    block.Name = procedureIdentifier(param, context, var.Name);
    block.In = procedureIdentifier(TaggedName(param, context.Tag + QLatin1Char('i')), context, var.Name);
    block.Out = procedureIdentifier(TaggedName(param, context.Tag), context, var.Name);
    block.Type = checkedType(var);
    return block;
}

std::vector<TBlockVar> blockVars(const std::vector<TSQLVar>& used, const TWrapperContext& context)
{
    // A session writes the same few variables into every statement: their
    // names and types are checked once.
    thread_local QHash<QString, TBlockVar> known;
    if (known.size() > 4096)
        known.clear();
    std::vector<TBlockVar> vars;
    vars.reserve(used.size());
    for (const TSQLVar& var : used) {
        const QString key = var.Name + QChar(0) + var.Type + QChar(0) + var.Declared + QChar(0) + context.Tag
                            + QChar(u'0' + context.Dialect) + QChar(u'0' + context.Mode);
        auto found = known.constFind(key);
        if (found == known.constEnd())
            found = known.insert(key, blockVar(var, context));
        TBlockVar block = found.value();
        block.IsNull = var.IsNull;
        vars.push_back(block);
    }
    return vars;
}

// A statement that may fail only where the routine itself would have
// failed earlier: reading or setting a NOT NULL variable that was never given
// a value.
QString tolerant(const QString& statement)
{
    return QStringLiteral("begin ") + statement + QStringLiteral(" when any do begin end end");
}

QString copyIn(const TBlockVar& var)
{
    if (!var.IsNull)
        return var.Name + QStringLiteral(" = :") + var.In + QLatin1Char(';');
    // A declared variable starts null, or with its domain's default.
    return var.Type.Plain ? QString() : tolerant(var.Name + QStringLiteral(" = null;"));
}

QString copyOut(const TBlockVar& var, bool mayBeUnset)
{
    const QString copy = var.Out + QStringLiteral(" = ") + var.Name + QLatin1Char(';');
    return mayBeUnset && !var.Type.Plain ? tolerant(copy) : copy;
}

QString handlerResult(const TWrapperContext& context)
{
    return context.Tag + QLatin1Char('w');
}

class TBlockText
{
public:
    QStringList Inputs;
    QStringList Outputs;
    QStringList Declarations;
    QStringList Body;

    QString Text() const
    {
        QStringList lines{QStringLiteral("execute block")};
        if (!Inputs.isEmpty())
            lines.back() += QStringLiteral(" (") + Inputs.join(QStringLiteral(",") + CrLf) + QLatin1Char(')');
        if (!Outputs.isEmpty())
            lines << QStringLiteral("returns (") + Outputs.join(QStringLiteral(",") + CrLf) + QLatin1Char(')');
        lines << QStringLiteral("as") << Declarations << QStringLiteral("begin");
        for (const QString& line : Body)
            if (!line.isEmpty())
                lines << line;
        lines << QStringLiteral("end");
        return lines.join(CrLf);
    }

    // The variables in as parameters, declared as the routine declares them.
    void CarryIn(const std::vector<TBlockVar>& vars)
    {
        for (const TBlockVar& var : vars) {
            Inputs << var.In + QLatin1Char(' ') + var.Type.Carried + QStringLiteral(" = ?");
            Declarations << QStringLiteral("declare variable ") + var.Name + QLatin1Char(' ') + var.Type.Declared
                                + QLatin1Char(';');
            Body << copyIn(var);
        }
    }

    void Results(const std::vector<TBlockVar>& vars)
    {
        for (const TBlockVar& var : vars)
            Outputs << var.Out + QLatin1Char(' ') + var.Type.Carried;
    }

    void CopyOut(const std::vector<TBlockVar>& vars)
    {
        for (const TBlockVar& var : vars)
            Body << copyOut(var, var.IsNull);
    }

    // The statement lines inside the blocks of the routine's handlers.
    void Protect(const QStringList& statement, const TWrapperHandlers& handlers, const TWrapperContext& context)
    {
        if (handlers.empty()) {
            Body << statement;
            return;
        }
        // Which handler caught the error, and what the handler's body may
        // ask of it: SQLCODE, GDSCODE and SQLSTATE.
        const QString caught = handlerResult(context);
        const QString tag = context.Tag;
        Outputs << caught + QStringLiteral(" integer") << tag + QStringLiteral("c integer")
                << tag + QStringLiteral("g integer") << tag + QStringLiteral("q char(5)");
        Body << caught + QStringLiteral(" = 0;");
        for (std::size_t i = 0; i < handlers.size(); ++i)
            Body << QStringLiteral("begin");
        Body << statement;
        for (auto level = handlers.rbegin(); level != handlers.rend(); ++level) {
            for (const TWrapperHandler& handler : *level)
                Body << handler.Head + QStringLiteral(" do begin ") + caught + QStringLiteral(" = ")
                            + QString::number(handler.StatementID) + QStringLiteral("; ") + tag
                            + QStringLiteral("c = sqlcode; ") + tag + QStringLiteral("g = gdscode; ") + tag
                            + QStringLiteral("q = sqlstate; end");
            Body << QStringLiteral("end");
        }
    }
};

} // namespace

TWrappedStatement BuildWrapper(const QString& statementText, const std::vector<TSQLVar>& used,
                               const TWrapperContext& context, const TWrapperHandlers& handlers)
{
    TWrappedStatement wrapped;
    const QString first = FirstWordOfStatement(statementText);
    wrapped.IsCondition = first == u"if" || first == u"while";
    wrapped.HasHandlers = !handlers.empty();
    const QString tag = context.Tag;
    const QString text = context.Mode == dmTrigger ? MapTriggerNames(statementText, tag) : statementText;
    const std::vector<TBlockVar> vars = blockVars(used, context);

    TBlockText block;
    block.CarryIn(vars);
    block.Results(vars);
    if (wrapped.IsCondition)
        block.Outputs << tag + QStringLiteral(" smallint");
    QString statementLine;
    if (first == u"if")
        statementLine = text + QLatin1Char(' ') + tag + QStringLiteral("=0;") + CrLf + QStringLiteral(" else ") + tag
                        + QStringLiteral("=1;");
    else if (first == u"while")
        statementLine = QStringLiteral("if ") + text.mid(5) + QStringLiteral(" then ") + tag
                        + QStringLiteral("=0; else ") + tag + QStringLiteral("=1;");
    else
        statementLine = text + QLatin1Char(';');
    block.Protect({statementLine}, handlers, context);
    block.CopyOut(vars);
    if (!block.Outputs.isEmpty())
        block.Body << QStringLiteral("suspend;");
    wrapped.Text = block.Text();
    return wrapped;
}

TWrappedStatement BuildLoopWrapper(const QString& loopHead, const std::vector<TSQLVar>& used,
                                   const std::vector<TSQLVar>& into, const TWrapperContext& context,
                                   const TWrapperHandlers& handlers)
{
    TWrappedStatement wrapped;
    wrapped.HasHandlers = !handlers.empty();
    const QString head = context.Mode == dmTrigger ? MapTriggerNames(loopHead, context.Tag) : loopHead;
    const std::vector<TBlockVar> vars = blockVars(used, context);
    const std::vector<TBlockVar> targets = blockVars(into, context);
    TBlockText block;
    block.CarryIn(vars);
    block.Results(targets);
    QStringList row;
    for (const TBlockVar& var : targets)
        row << copyOut(var, var.IsNull);
    row << QStringLiteral("suspend;");
    block.Protect(QStringList{head + QStringLiteral(" do"), QStringLiteral("begin")} + row + QStringList{QStringLiteral("end")},
                  handlers, context);
    if (wrapped.HasHandlers)
        block.Body << QStringLiteral("if (") + handlerResult(context) + QStringLiteral(" <> 0) then begin ")
                          + row.join(QLatin1Char(' ')) + QStringLiteral(" end");
    if (block.Outputs.isEmpty()) {
        // Nothing to hand back, yet each row must come.
        block.Outputs << context.Tag + QStringLiteral(" smallint");
    }
    wrapped.Text = block.Text();
    return wrapped;
}

bool StartWrapperTakes(const TSQLVar& input, const std::vector<TSQLVar>& vars, const TWrapperContext& context)
{
    // An array is no variable of a block; a trigger's columns are checked
    // when the row is written, not when the trigger starts.
    if (input.Kind != vkInput || context.Mode == dmTrigger || input.Type.contains(u'['))
        return false;
    const bool initialValues = std::any_of(vars.begin(), vars.end(), [](const TSQLVar& var) {
        return var.Kind != vkInput && !var.Initial.trimmed().isEmpty();
    });
    return initialValues || !checkedType(input).Plain;
}

TWrappedStatement BuildStartWrapper(const std::vector<TSQLVar>& vars, const TWrapperContext& context)
{
    TBlockText block;
    for (const TSQLVar& var : vars) {
        if (var.Kind == vkInput && !StartWrapperTakes(var, vars, context))
            continue;
        const QString param = paramNameOf(var.Name, context);
        const QString name = procedureIdentifier(param, context, var.Name);
        const TCheckedType type = checkedType(var);
        if (var.Kind == vkInput) {
            block.Inputs << name + QLatin1Char(' ') + type.Declared + QStringLiteral(" = ?");
            continue;
        }
        QString declaration = QStringLiteral("declare variable ") + name + QLatin1Char(' ') + type.Declared;
        if (!var.Initial.trimmed().isEmpty()) {
            const QString initial = context.Mode == dmTrigger ? MapTriggerNames(var.Initial, context.Tag) : var.Initial;
            if (initial.contains(u';'))
                throw EDebugError(QString::fromLatin1(DebugMessages::InvalidVariableType).arg(var.Initial, var.Name));
            declaration += QStringLiteral(" = ") + initial;
        }
        block.Declarations << declaration + QLatin1Char(';');
        TBlockVar out;
        out.Name = name;
        out.Out = procedureIdentifier(TaggedName(param, context.Tag), context, var.Name);
        out.Type = type;
        block.Outputs << out.Out + QLatin1Char(' ') + type.Carried;
        block.Body << copyOut(out, true);
    }
    if (!block.Outputs.isEmpty())
        block.Body << QStringLiteral("suspend;");
    TWrappedStatement wrapped;
    wrapped.Text = block.Text();
    return wrapped;
}

TWrappedStatement BuildReturnCheck(const std::vector<TSQLVar>& outputs, const TWrapperContext& context)
{
    TBlockText block;
    for (const TSQLVar& var : outputs) {
        const QString name = procedureIdentifier(paramNameOf(var.Name, context), context, var.Name);
        block.Inputs << name + QLatin1Char(' ') + checkedType(var).Declared + QStringLiteral(" = ?");
    }
    TWrappedStatement wrapped;
    wrapped.Text = block.Text();
    return wrapped;
}

QString MapTriggerNames(const QString& text, const QString& tag)
{
    const std::vector<bool> code = CodeMask(text);
    QString mapped;
    mapped.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        const bool wordStart = i == 0 || IsWordBoundary(text.at(i - 1));
        const QStringView rest = QStringView(text).mid(i);
        const bool isNew = rest.startsWith(u"new.", Qt::CaseInsensitive);
        if (code[std::size_t(i)] && wordStart && (isNew || rest.startsWith(u"old.", Qt::CaseInsensitive))) {
            if (i == 0 || text.at(i - 1) != u':')
                mapped += QLatin1Char(':');
            const QChar which = isNew ? QLatin1Char('1') : QLatin1Char('2');
            const qsizetype quoted = quotedNameLength(rest.mid(4));
            if (quoted > 0) {
                mapped += triggerParam(tag, which, rest.mid(4, quoted).toString());
                i += 4 + quoted;
            } else {
                mapped += tag + which;
                i += 4;
            }
            continue;
        }
        mapped += text.at(i);
        ++i;
    }
    return mapped;
}

QString VariableOfParam(const QString& paramName, const TWrapperContext& context)
{
    const bool quoted = paramName.startsWith(u'"');
    const QString name = quoted ? QvSql::NameFromTyped(paramName, 3) : paramName;
    if (context.Mode != dmTrigger || name.size() <= context.Tag.size() + 1
        || !name.startsWith(context.Tag, Qt::CaseInsensitive))
        return paramName;
    const QChar which = name.at(context.Tag.size());
    const QString rest = name.mid(context.Tag.size() + 1);
    const QString column = quoted ? QvSql::TypedName(rest, 3) : rest;
    if (which == u'1')
        return QStringLiteral("new.") + column;
    if (which == u'2')
        return QStringLiteral("old.") + column;
    return paramName;
}

QStringList LoopIntoNames(const QString& loopHead)
{
    const int into = PosWord(loopHead, QStringLiteral("into"));
    if (into == 0)
        return {};
    QStringList names;
    for (QString name : loopHead.mid(into - 1 + 4).split(QLatin1Char(','))) {
        name = name.trimmed();
        if (name.startsWith(u':'))
            name = name.mid(1).trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}
