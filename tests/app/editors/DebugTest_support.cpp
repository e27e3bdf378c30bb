/*
 * Builds throwaway databases for the debugger tests, one file per dialect in the test folder.
 * createDatabase first creates the file with a bare DSQL statement and detaches, then reopens it
 * through TQvDatabase and runs the setup statements on that connection. allTargetDialects pairs
 * each reachable target with dialects 1 and 3, and targetDialectName turns each pair into the
 * suffix of a parameterized test's name.
 */
#include "DebugTest_support.h"

#include "access/QvQuery.h"
#include "access/QvTransactionScope.h"
#include "support/DatabaseSupport.h"

namespace qvdebug {

QString databasePath(const qvtest::Target& target, const qvtest::TempDir& dir, int dialect)
{
    // The file name carries the dialect: dialect 3 gives "debug3.fdb", so the two dialects'
    // databases can sit in one folder without sharing a file.
    return target.databasePath(dir, QStringLiteral("debug%1.fdb").arg(dialect));
}

std::unique_ptr<TQvDatabase> createDatabase(const qvtest::Target& target, const qvtest::TempDir& dir, int dialect,
                                            const QStringList& statements)
{
    const QString path = databasePath(target, dir, dialect);
    QString quoted = path;
    // Doubling single quotes keeps a path that holds an apostrophe inside the SQL string literal
    // below.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString options = QStringLiteral("USER '%1'").arg(target.user);
    // Only server targets add a password to the create statement; other targets create with the
    // user alone.
    if (target.isServer())
        options += QStringLiteral(" PASSWORD '%1'").arg(target.password);
    const QByteArray text = QStringLiteral("CREATE DATABASE '%1' %2 PAGE_SIZE 4096 DEFAULT CHARACTER SET NONE")
                                .arg(quoted, options)
                                .toUtf8();
    isc_db_handle handle = 0;
    isc_tr_handle transaction = 0;
    // Both handles start at zero because the create statement itself attaches the new database; a
    // failing status goes to IBDataBaseError.
    if (isc_dsql_execute_immediate(StatusVector(), &handle, &transaction, 0, text.constData(),
                                   static_cast<unsigned short>(dialect), nullptr))
        IBDataBaseError();
    // The attachment made by the create is dropped, so the file is reached only through the
    // TQvDatabase opened next.
    isc_detach_database(StatusVector(), &handle);

    auto database = std::make_unique<TQvDatabase>();
    database->SetDBName(path);
    database->SetDBParams(qvtest::connectParams(target));
    database->Open();
    TQvTransaction work;
    work.AddDatabase(database.get());
    TQvQuery query;
    query.SetDatabase(database.get());
    query.SetTransaction(&work);
    query.SetParamCheck(false);
    query.SetSQLDialect(dialect);
    // Each statement commits in its own scope before the next runs, so an insert sees the table
    // that an earlier statement created.
    for (const QString& sql : statements) {
        TQvTransactionScope scope(work);
        query.SetSQLText(sql);
        query.ExecQuery();
        scope.Commit();
    }
    return database;
}

std::vector<TargetDialect> allTargetDialects()
{
    std::vector<TargetDialect> all;
    for (const qvtest::Target& target : qvtest::allTargets()) {
        // Each target appears twice, dialect 1 before dialect 3.
        all.emplace_back(target, 1);
        all.emplace_back(target, 3);
    }
    return all;
}

std::string targetDialectName(const ::testing::TestParamInfo<TargetDialect>& info)
{
    // A target named "X" in dialect 3 gives "X_dialect3".
    return std::get<0>(info.param).name.toStdString() + "_dialect" + std::to_string(std::get<1>(info.param));
}

} // namespace qvdebug
