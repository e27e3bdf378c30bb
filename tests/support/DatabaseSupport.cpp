/*
 * Test helpers that create Firebird databases, run SQL against them and read the results back,
 * both through the TQv access classes and through the isql-fb command-line tool. create builds a
 * database and feeds it statements through runStatements, and execute and column reopen it later
 * with the user and password from connectParams. RunScript, IsqlExtract and RunIsql turn errors or
 * output into plain text that tests can compare. attachmentId and killAttachment work as a pair:
 * the first reads a connection's id, and the second deletes that attachment from a separate
 * connection. registerDatabase writes a database entry under a registry key.
 */
#include "support/DatabaseSupport.h"

#include "access/QvDatabase.h"
#include "access/QvQuery.h"
#include "access/QvScript.h"
#include "access/QvTransactionScope.h"
#include "platform/Registry.h"

#include <QFile>
#include <QProcess>

namespace qvtest {

namespace {

// IsqlAvailable and IsqlExtract check that this file exists, while RunIsql starts it without
// checking.
const QString isqlPath = QStringLiteral("/usr/bin/isql-fb");

} // namespace

QStringList connectParams(const Target& target)
{
    // The values are passed as isc_dpb name=value strings through SetDBParams.
    return {QStringLiteral("isc_dpb_user_name=") + target.user,
            QStringLiteral("isc_dpb_password=") + target.password};
}

void runStatements(TQvDatabase& database, const QStringList& statements)
{
    // Each statement runs in a transaction that is committed before the next one starts, so later
    // statements see what earlier ones committed. A statement that opens a result set has it
    // closed before the commit.
    TQvTransaction transaction;
    transaction.AddDatabase(&database);
    TQvQuery query;
    query.SetDatabase(&database);
    query.SetTransaction(&transaction);
    query.SetParamCheck(false);
    for (const QString& sql : statements) {
        transaction.StartTransaction();
        query.SetSQLText(sql);
        query.ExecQuery();
        if (query.Open())
            query.Close();
        transaction.Commit();
    }
}

namespace {

QString create(const Target& target, const TempDir& dir, const QString& file, const QStringList& statements,
               int dialect, const QString& characterSet)
{
    const QString path = target.databasePath(dir, file);
    TQvDatabase database;
    database.SetDBName(path);
    // The password clause is added only for server targets, the page size is fixed at 4096, and a
    // default character set is added only when one is given.
    QStringList options{QStringLiteral("USER '%1'").arg(target.user)};
    if (target.isServer())
        options << QStringLiteral("PASSWORD '%1'").arg(target.password);
    options << QStringLiteral("PAGE_SIZE 4096");
    if (!characterSet.isEmpty())
        options << QStringLiteral("DEFAULT CHARACTER SET %1").arg(characterSet);
    database.SetDBParams(options);
    database.SetCreateSQLDialect(dialect);
    database.CreateDatabase();
    runStatements(database, statements);
    database.Close();
    return path;
}

} // namespace

QString createDatabase(const Target& target, const TempDir& dir, const QString& file,
                       const QStringList& statements)
{
    // Dialect 1, with no default character set.
    return create(target, dir, file, statements, 1, QString());
}

QString createDialect3Database(const Target& target, const TempDir& dir, const QString& file,
                               const QStringList& statements, const QString& characterSet)
{
    return create(target, dir, file, statements, 3, characterSet);
}

void execute(const Target& target, const QString& path, const QStringList& statements)
{
    TQvDatabase database;
    database.SetDBName(path);
    database.SetDBParams(connectParams(target));
    database.Open();
    runStatements(database, statements);
    database.Close();
}

QStringList RunScript(const QStringList& lines)
{
    // No database name is set here, so the script lines must connect on their own. Each OnError
    // call adds a "line N: text" entry, and an empty result means no error was reported.
    TQvDatabase database;
    TQvTransaction transaction;
    transaction.SetDefaultDatabase(&database);
    TQvScript script;
    script.SetDatabase(&database);
    script.SetTransaction(&transaction);
    script.SetParamCheck(false);
    QStringList failures;
    QObject::connect(&script, &TQvScript::OnError, [&failures](const QString& line, int lineNo, int) {
        failures << QStringLiteral("line %1: %2").arg(lineNo).arg(line);
    });
    script.SetScript(lines);
    script.ExecuteScript();
    return failures;
}

QStringList column(const Target& target, const QString& path, const QString& sql, const QString& characterSet)
{
    TQvDatabase database;
    database.SetDBName(path);
    QStringList params = connectParams(target);
    // The lc_ctype parameter is added only when a character set is given. The query uses the
    // dialect read from the opened database.
    if (!characterSet.isEmpty())
        params << QStringLiteral("isc_dpb_lc_ctype=") + characterSet;
    database.SetDBParams(params);
    database.Open();
    QStringList values;
    {
        TQvTransaction transaction;
        transaction.AddDatabase(&database);
        TQvQuery query;
        query.SetDatabase(&database);
        query.SetTransaction(&transaction);
        query.SetParamCheck(false);
        query.SetSQLDialect(database.SQLDialect());
        query.SetSQLText(sql);
        TQvTransactionScope scope(transaction);
        query.ExecQuery();
        // If Eof is already true, the loop never runs and the list stays empty. Otherwise each row
        // adds its first column, trimmed.
        for (TQvXSQLDA* row = query.Eof() ? nullptr : &query.Current(); row; row = query.Next())
            values << row->Vars(0).AsString().trimmed();
        query.Close();
        scope.Commit();
    }
    database.Close();
    return values;
}

bool IsqlAvailable()
{
    return QFile::exists(isqlPath);
}

QString IsqlExtract(const Target& target, const QString& path)
{
    // Returns an empty string when isql is missing. Output lines that contain the path without
    // target.prefix are dropped, so the text does not depend on where the file lives.
    if (!IsqlAvailable())
        return {};
    QProcess isql;
    isql.start(isqlPath, {QStringLiteral("-x"), QStringLiteral("-user"), target.user, QStringLiteral("-password"),
                          target.password, path});
    // Waits at most 300000 ms, that is five minutes.
    isql.waitForFinished(300000);
    const QString output = QString::fromUtf8(isql.readAllStandardOutput());
    const QString filePath = path.mid(target.prefix.size());
    QStringList kept;
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (!line.contains(filePath))
            kept << line;
    return kept.join(QLatin1Char('\n'));
}

QString RunIsql(const Target& target, const QString& scriptPath, const QString& characterSet)
{
    QProcess process;
    // Standard error is merged into the output, so isql's error reports are scanned too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(isqlPath, {QStringLiteral("-q"), QStringLiteral("-user"), target.user, QStringLiteral("-password"),
                             target.password, QStringLiteral("-ch"), characterSet, QStringLiteral("-i"), scriptPath});
    process.waitForFinished(300000);
    const QString output = QString::fromUtf8(process.readAll());
    QStringList failures;
    const QStringList lines = output.split(QLatin1Char('\n'));
    // Marks the lines where a failure report starts.
    const auto failureAt = [&lines](qsizetype i) {
        return lines.at(i).contains(QLatin1String("Statement failed"))
               || lines.at(i).startsWith(QLatin1String("Use CONNECT"));
    };
    // Each report up to six lines long, and never into the next one.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!failureAt(i))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && end < i + 6 && !failureAt(end))
            ++end;
        failures << lines.mid(i, end - i).join(QLatin1Char('\n'));
    }
    return failures.join(QStringLiteral("\n\n"));
}

qint64 attachmentId(TQvDatabase& database)
{
    TQvTransaction transaction;
    transaction.AddDatabase(&database);
    TQvQuery query;
    query.SetDatabase(&database);
    query.SetTransaction(&transaction);
    // Reads the id of this connection, as an integer, from current_connection.
    query.SetSQLText(QStringLiteral("select cast(current_connection as integer) from rdb$database"));
    transaction.StartTransaction();
    query.ExecQuery();
    const qint64 id = query.Fields(0).AsLong();
    query.Close();
    transaction.Commit();
    return id;
}

void killAttachment(const Target& target, const QString& path, qint64 attachmentId)
{
    // Runs through execute on a separate connection, deleting the mon$attachments row with the
    // given id.
    execute(target, path,
            {QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(attachmentId)});
}

bool registerDatabase(const QString& name, const QString& path, const QString& user, const QString& password,
                      const QString& charset)
{
    QvRegistry registry;
    // Returns false if the key cannot be opened. The true argument is passed so the key can be
    // created. Otherwise four string values are written under the key.
    if (!registry.openKey(QStringLiteral("\\Software\\Qyl\\Qorvane\\Databases\\") + name, true))
        return false;
    registry.writeString(QStringLiteral("DBPath"), path);
    registry.writeString(QStringLiteral("UserName"), user);
    registry.writeString(QStringLiteral("UserPassword"), password);
    registry.writeString(QStringLiteral("DBCharset"), charset);
    return true;
}

} // namespace qvtest
