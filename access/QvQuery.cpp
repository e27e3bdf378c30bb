/*
 * Runs one dynamic SQL statement through the client library. Its text has its named marks
 * rewritten to "?", then it is allocated on the database's handle and prepared, and its statement
 * type is read back to choose which descriptors to describe. ExecQuery either opens a cursor that
 * Next fetches row by row, or runs the statement once; ExecImmediate runs the text unprepared.
 * Every call's status goes through Call, to the transaction or else the database. The m_base
 * handlers close the cursor when the transaction ends and drop the handle when the database
 * disconnects. SetSQL, SetSQLDialect and SetDatabase free the prepared handle, so the next use
 * prepares again.
 */
#include "access/QvQuery.h"

#include "access/QvSQLMonitor.h"
#include "access/QvSqlScan.h"

#include <QRegularExpression>

namespace {

// Codes the server gives for a cursor or statement that is already gone.
constexpr ISC_STATUS errorInvalidStatement = 335544485;  // isc_bad_stmt_handle
// Close passes over this code and errorInvalidStatement without raising, as for a cursor the
// server has already closed.
constexpr ISC_STATUS errorCursorClosed = 335544577;      // isc_dsql_cursor_close_err
// Next treats this like status 100: the fetch ran past the last row, so it is the end of the data
// and not a failure.
constexpr ISC_STATUS errorFetchPastEnd = 335544572;      // isc_dsql_cursor_err
// ExecImmediate uses this to tell a text that never prepared from one that prepared and then
// failed while running.
constexpr ISC_STATUS errorDsqlError = 335544569;         // isc_dsql_error: the text did not prepare

// Raises the parse error with `detail` as its one argument; it never returns, so callers need no
// path after it.
[[noreturn]] void parseError(const char* detail)
{
    QvError(qveSQLParseError, {QString::fromLatin1(detail)});
}

// The length to hand the client library with a statement's text. Without
// one it reads up to the first NUL, which a literal may hold; the length
// it takes has 16 bits, so a longer text goes without one and must hold none.
unsigned short StatementLength(const QByteArray& text)
{
    // For example, a 70000-byte text without a NUL gives 0, and the library then reads up to the
    // terminating NUL that QByteArray::constData keeps.
    if (text.size() <= 0xffff)
        return static_cast<unsigned short>(text.size());
    if (text.contains('\0'))
        throw EQvClientError(qveNotPermitted,
                             QStringLiteral("The statement is too long (%1 bytes) to carry a NUL character.")
                                 .arg(text.size()));
    return 0;
}

} // namespace

// The scanner hands over spans; strings and comments are copied unchanged, and only code spans are
// searched for marks. For example, "where a = :id and b = ?x" becomes "where a = ? and b = ?" with
// names ["id", "x"]. A bare "?" followed by no name character raises, so the plain server syntax
// is refused here.
QString PreprocessSQL(const QString& sql, QStringList& names, const QvSql::CharacterBytes& bytes)
{
    QString processed;
    processed.reserve(sql.size());
    QvSql::ForEachSpan(sql, [&](const QvSql::Span& span) {
        const QStringView text = QStringView(sql).mid(span.Start, span.Length);
        if (span.Kind == QvSql::SpanKind::Comment && !span.Closed)
            parseError("EOF in comment detected");
        if (span.Kind == QvSql::SpanKind::String && !span.Closed)
            parseError("EOF in string detected");
        if (span.Kind != QvSql::SpanKind::Code) {
            processed += text;
            return true;
        }
        // A name ends where the code does: a comment or string right behind
        // it is still seen.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c != u':' && c != u'?') {
                processed += c;
                continue;
            }
            // Skips to the last name character, so the loop's ++i resumes right after the name.
            processed += u'?';
            qsizetype end = i + 1;
            while (end < text.size() && QvSql::IsNameCharacter(text[end]))
                ++end;
            if (end == i + 1)
                parseError("Parameter name expected");
            names.append(text.mid(i + 1, end - i - 1).toString());
            i = end - 1;
        }
        return true;
    }, QvSql::ScanState::Code, QString(), bytes);
    return processed;
}

TQvQuery::TQvQuery(QObject* parent)
    : QObject(parent)
    , m_base(this)
    , m_cursorDigits(MakeRandomDigitString(8))
    , m_params(this)
    , m_output(this)
{
    // The statement handle belongs to the attachment, so it is dropped here. Errors are swallowed
    // because the disconnect must go on.
    m_base.OnDatabaseDisconnecting = [this] {
        CloseQuietly();
        try {
            FreeHandle();
        } catch (const EQvError&) {
            // The attachment is going away; its statements go with it.
        }
    };
    // Only an open cursor is closed; a statement without one is left untouched as the transaction
    // ends.
    m_base.OnTransactionEnding = [this] {
        if (m_open)
            CloseQuietly();
    };
    // A hard commit or rollback has closed the server's cursor already.
    m_base.OnTransactionEnded = [this] { MarkClosed(); };
}

TQvQuery::~TQvQuery()
{
    CloseQuietly();
    try {
        FreeHandle();
    } catch (const EQvError& error) {
        qWarning("Freeing statement: %s", error.what());
    }
}

// Setting the same database is a no-op. Otherwise the handle, which was allocated on the old
// attachment, is freed before the switch, and this may raise.
void TQvQuery::SetDatabase(TQvDatabase* database)
{
    if (database == m_base.Database())
        return;
    CloseQuietly();
    FreeHandle();
    m_base.SetDatabase(database);
}

// The cursor must be closed, but the prepared handle is kept, since only its database binds it.
void TQvQuery::SetTransaction(TQvTransaction* transaction)
{
    if (transaction == m_base.Transaction())
        return;
    CheckClosed();
    m_base.SetTransaction(transaction);
}

// CheckClosed refuses a change under an open cursor. OnSQLChanging fires before the handle is
// freed, so listeners still see the prepared statement.
void TQvQuery::SetSQL(const QStringList& lines)
{
    CheckClosed();
    emit OnSQLChanging();
    FreeHandle();
    m_sql = lines;
    m_exactText.clear();
    m_hasExactText = false;
}

// "a\r\nb\r\n" splits into ["a", "b", ""], and the trailing empty line is dropped, giving ["a",
// "b"].
void TQvQuery::SetSQLText(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SetSQL(lines);
    m_exactText = text;
    m_hasExactText = true;
}

// For example, the exact text "select 1" gives "select 1\r\n", and lines ["a", "b"] give
// "a\r\nb\r\n".
QString TQvQuery::SQLText() const
{
    if (m_hasExactText) {
        if (m_exactText.endsWith(QLatin1Char('\n')) || m_exactText.endsWith(QLatin1Char('\r')))
            return m_exactText;
        return m_exactText + QStringLiteral("\r\n");
    }
    QString text;
    for (const QString& line : m_sql)
        text += line + QStringLiteral("\r\n");
    return text;
}

// An unsupported value raises even when it equals the current one, because it is validated before
// the equality check.
void TQvQuery::SetSQLDialect(int dialect)
{
    if (dialect != 0 && dialect != 1 && dialect != 3)
        throw EQvClientError(qveInvalidDataConversion,
                             QStringLiteral("SQL dialect %1 is not supported (1 or 3).").arg(dialect));
    if (dialect == m_sqlDialect)
        return;
    CheckClosed();
    FreeHandle();
    m_sqlDialect = dialect;
}

// A dialect of 0 follows the database, or is 1 when no database is set.
int TQvQuery::EffectiveSQLDialect() const
{
    if (m_sqlDialect != 0)
        return m_sqlDialect;
    const TQvDatabase* database = m_base.Database();
    return database ? database->SQLDialect() : 1;
}

// The lost-attachment check is made here because the statement knows its one database, while a
// transaction may span several. The status then goes to the transaction, else the database. With
// neither, a positive code raises when asked, and the result is true only for 0.
bool TQvQuery::Call(ISC_STATUS code, bool raise)
{
    // The statement's own database is the one a lost attachment belongs to.
    if (code > 0 && m_base.Database() && QvConnectionLostStatus(StatusVector()))
        m_base.Database()->NoteConnectionLost();
    if (TQvTransaction* transaction = m_base.Transaction())
        return transaction->Call(code, raise);
    if (TQvDatabase* database = m_base.Database())
        return database->Call(code, raise);
    if (raise && code > 0)
        IBDataBaseError();
    return code == 0;
}

bool TQvQuery::ReturnsCursor() const
{
    return m_sqlType == isc_info_sql_stmt_select || m_sqlType == isc_info_sql_stmt_select_for_upd;
}

void TQvQuery::CheckClosed() const
{
    if (m_open)
        QvError(qveDatasetOpen);
}

void TQvQuery::CheckOpen() const
{
    if (!m_open)
        QvError(qveDatasetClosed);
}

void TQvQuery::CheckValidStatement() const
{
    m_base.CheckTransaction();
    if (!m_handle)
        QvError(qveInvalidStatementHandle);
}

// For example, 2 names give room 2; if the server reports 3 parameters, the descriptor grows to 3
// and is described again. With ParamCheck off, names are empty, but a "?" in the text still gets a
// describe with room 1.
void TQvQuery::DescribeInput()
{
    // The server marks parameters with "?" only: a text without one has none
    // to describe, and a script of many statements saves a call on each.
    if (m_params.Count() == 0 && !m_processedSQL.contains(QLatin1Char('?')))
        return;
    // Room for at least one, so the server can tell how many there are.
    const int room = std::max(m_params.Count(), 1);
    m_params.Grow(room);
    Call(isc_dsql_describe_bind(StatusVector(), &m_handle, SQLDA_VERSION1, m_params.AsXSQLDA()), true);
    const int described = m_params.AsXSQLDA()->sqld;
    m_params.Grow(described);
    if (described > room)
        Call(isc_dsql_describe_bind(StatusVector(), &m_handle, SQLDA_VERSION1, m_params.AsXSQLDA()), true);
}

// The first describe, with room for one column, learns the column count. With 5 columns the
// descriptor is resized and described again; with 1 the first call already filled it; with 0 the
// count becomes 0, so AsXSQLDA gives nullptr.
void TQvQuery::DescribeOutput()
{
    m_output.SetCount(1);
    Call(isc_dsql_describe(StatusVector(), &m_handle, SQLDA_VERSION1, m_output.AsXSQLDA()), true);
    const int described = m_output.AsXSQLDA()->sqld;
    if (described > 1) {
        m_output.SetCount(described);
        Call(isc_dsql_describe(StatusVector(), &m_handle, SQLDA_VERSION1, m_output.AsXSQLDA()), true);
    } else if (described == 0) {
        m_output.SetCount(0);
    }
    m_output.Initialize();
}

// The closed, database and transaction checks run even when the statement is already prepared.
void TQvQuery::Prepare()
{
    CheckClosed();
    m_base.CheckDatabase();
    m_base.CheckTransaction();
    if (m_prepared)
        return;
    QStringList names;
    TQvDatabase* database = m_base.Database();
    m_processedSQL =
        m_paramCheck ? PreprocessSQL(SQLText(), names, database->TextCodec().characterBytes()) : SQLText();
    if (m_processedSQL.trimmed().isEmpty())
        QvError(qveEmptyQuery);
    // Allocation comes before the try: a failure here has no prepared state to undo.
    Call(isc_dsql_alloc_statement2(StatusVector(), m_base.GetDBHandle(), &m_handle), true);
    try {
        const QByteArray text = database->TextCodec().encodeStrict(m_processedSQL, QStringLiteral("The statement"));
        Call(isc_dsql_prepare(StatusVector(), m_base.GetTRHandle(), &m_handle, StatementLength(text), text.constData(),
                              static_cast<unsigned short>(EffectiveSQLDialect()), nullptr),
             true);
        const char item[] = {isc_info_sql_stmt_type};
        const QByteArray reply = QvRequestInfo(8, [&](char* buffer, short length) {
            Call(isc_dsql_sql_info(StatusVector(), &m_handle, sizeof item, item, length, buffer), true);
        });
        QvInfoValue value;
        // The reply must begin with the statement-type item; anything else counts as an unknown
        // failure.
        if (static_cast<unsigned char>(reply.at(0)) != isc_info_sql_stmt_type
            || !QvFindInfoItem(reply, isc_info_sql_stmt_type, value))
            QvError(qveUnknownError);
        m_sqlType = int(value.integer());
        switch (m_sqlType) {
        case isc_info_sql_stmt_get_segment:
        case isc_info_sql_stmt_put_segment:
        case isc_info_sql_stmt_start_trans:
            // Blob segment statements and SET TRANSACTION are refused; the handle is freed first,
            // so the query is left unprepared.
            FreeHandle();
            QvError(qveNotPermitted);
        case isc_info_sql_stmt_select:
        case isc_info_sql_stmt_insert:
        case isc_info_sql_stmt_update:
        case isc_info_sql_stmt_delete:
        case isc_info_sql_stmt_ddl:
        case isc_info_sql_stmt_exec_procedure:
        case isc_info_sql_stmt_commit:
        case isc_info_sql_stmt_rollback:
        case isc_info_sql_stmt_select_for_upd:
        case isc_info_sql_stmt_set_generator:
            // AddName keeps a name on its first position, so for ":a ... :a" the second mark stays
            // unnamed until Initialize.
            m_params.SetCount(int(names.size()));
            for (int i = 0; i < names.size(); ++i)
                m_params.AddName(names.at(i), i);
            DescribeInput();
            m_params.Initialize();
            // An executed procedure returns its output row through isc_dsql_execute2, so it is
            // described like a select.
            if (m_sqlType == isc_info_sql_stmt_select || m_sqlType == isc_info_sql_stmt_exec_procedure
                || m_sqlType == isc_info_sql_stmt_select_for_upd)
                DescribeOutput();
            else
                m_output.SetCount(0);
            break;
        // Statement types not listed above still prepare, but get no descriptors.
        default:
            m_params.SetCount(0);
            m_output.SetCount(0);
            break;
        }
        m_prepared = true;
        MonitorHook()->SQLPrepare(this);
    } catch (...) {
        try {
            FreeHandle();
        } catch (const EQvError&) {
            // The first failure is the one to report.
        }
        throw;
    }
}

TQvXSQLDA& TQvQuery::Params()
{
    if (!m_prepared)
        Prepare();
    return m_params;
}

// The cursor path sets m_open before naming the cursor, so that CloseQuietly really closes the
// server cursor when naming fails. With GoToFirstRecordOnExecute, the first row is fetched at once
// and Bof turns false.
void TQvQuery::ExecQuery()
{
    CheckClosed();
    if (!m_prepared)
        Prepare();
    CheckValidStatement();
    TQvTransaction* transaction = m_base.Transaction();
    XSQLDA* input = m_params.AsXSQLDA();
    if (ReturnsCursor()) {
        Call(isc_dsql_execute(StatusVector(), m_base.GetTRHandle(), &m_handle, SQLDA_VERSION1, input), true);
        m_open = true;
        m_bof = true;
        m_eof = false;
        m_recordCount = 0;
        try {
            const QByteArray cursor = CursorName().toLatin1();
            Call(isc_dsql_set_cursor_name(StatusVector(), &m_handle, cursor.constData(), 0), true);
        } catch (...) {
            CloseQuietly();
            throw;
        }
        MonitorHook()->SQLExecute(this);
        if (m_goToFirstRecordOnExecute)
            Next();
        return;
    }
    if (m_sqlType == isc_info_sql_stmt_exec_procedure) {
        Call(isc_dsql_execute2(StatusVector(), m_base.GetTRHandle(), &m_handle, SQLDA_VERSION1, input,
                               m_output.AsXSQLDA()),
             true);
    } else {
        Call(isc_dsql_execute(StatusVector(), m_base.GetTRHandle(), &m_handle, SQLDA_VERSION1, input), true);
        // COMMIT or ROLLBACK sent as text: the client library has ended the
        // transaction and cleared its handle.
        if ((m_sqlType == isc_info_sql_stmt_commit || m_sqlType == isc_info_sql_stmt_rollback)
            && !transaction->Active())
            transaction->EndedByStatement(m_sqlType == isc_info_sql_stmt_commit ? TACommit : TARollback);
    }
    MonitorHook()->SQLExecute(this);
}

// Any prepared handle is freed first, and no parameter marks are rewritten, so ":x" reaches the
// server as written.
void TQvQuery::ExecImmediate()
{
    CheckClosed();
    m_base.CheckDatabase();
    m_base.CheckTransaction();
    FreeHandle();
    m_processedSQL = SQLText();
    if (m_processedSQL.trimmed().isEmpty())
        QvError(qveEmptyQuery);
    TQvDatabase* database = m_base.Database();
    const QByteArray text = database->TextCodec().encodeStrict(m_processedSQL, QStringLiteral("The statement"));
    const ISC_STATUS code =
        isc_dsql_execute_immediate(StatusVector(), m_base.GetDBHandle(), m_base.GetTRHandle(), StatementLength(text),
                                   text.constData(), static_cast<unsigned short>(EffectiveSQLDialect()), nullptr);
    // On success both monitor records are written. On failure, the prepare record is written
    // unless the text never prepared, and then Call raises.
    if (code) {
        // A statement the server could not even prepare would have left no
        // prepare record; one that failed running would have left it.
        if (StatusVector()[1] != errorDsqlError)
            MonitorHook()->SQLPrepare(this);
        Call(code, true);
    }
    MonitorHook()->SQLPrepare(this);
    MonitorHook()->SQLExecute(this);
}

// At the end of the data this returns nullptr even after the cursor has closed. Call(code, false)
// runs first, so busy and lost-attachment notes happen before the code is judged.
TQvXSQLDA* TQvQuery::Next()
{
    if (m_eof)
        return nullptr;
    CheckOpen();
    const ISC_STATUS code = isc_dsql_fetch(StatusVector(), &m_handle, SQLDA_VERSION1, m_output.AsXSQLDA());
    Call(code, false);
    if (code == 100 || (code && CheckStatusVector({errorFetchPastEnd}))) {
        m_eof = true;
        MonitorHook()->SQLFetch(this);
        return nullptr;
    }
    if (code) {
        // On any other failure the cursor is closed before the error propagates, so the query is
        // not left open on a broken cursor.
        try {
            IBDataBaseError();
        } catch (const EQvInterBaseError&) {
            CloseQuietly();
            throw;
        }
    }
    ++m_recordCount;
    m_bof = false;
    MonitorHook()->SQLFetch(this);
    return &m_output;
}

// Only resets the flags, without calling the server, for a cursor a hard commit or rollback has
// already closed.
void TQvQuery::MarkClosed()
{
    m_bof = false;
    m_eof = false;
    m_open = false;
    m_recordCount = 0;
}

// The flags are reset first, so the query counts as closed even when the server call fails.
// DSQL_close keeps the statement prepared. An ignored code is still passed to Call(code, false)
// for its busy and lost-attachment notes.
void TQvQuery::Close()
{
    const bool cursorOpen = m_handle && m_open && ReturnsCursor();
    MarkClosed();
    if (!cursorOpen)
        return;
    const ISC_STATUS code = isc_dsql_free_statement(StatusVector(), &m_handle, DSQL_close);
    if (code && !CheckStatusVector({errorInvalidStatement, errorCursorClosed}))
        Call(code, true);
    Call(code, false);
}

void TQvQuery::CloseQuietly()
{
    try {
        Close();
    } catch (const EQvError& error) {
        qWarning("Closing cursor: %s", error.what());
    }
}

// The descriptors and flags are reset, and m_handle is zeroed before the result is checked, so a
// failed drop still forgets the handle. An invalid-statement code does not raise.
void TQvQuery::FreeHandle()
{
    m_params.SetCount(0);
    m_output.SetCount(0);
    m_prepared = false;
    MarkClosed();
    if (!m_handle)
        return;
    const ISC_STATUS code = isc_dsql_free_statement(StatusVector(), &m_handle, DSQL_drop);
    m_handle = 0;
    if (code && !CheckStatusVector({errorInvalidStatement}))
        Call(code, true);
    Call(code, false);
}

// Indexes run from 0 to Count() - 1 of the output row; outside that range this raises with the
// number.
TQvXSQLVAR& TQvQuery::Fields(int index)
{
    if (index < 0 || index >= m_output.Count())
        QvError(qveFieldNotFound, {QStringLiteral("Field No: %1").arg(index)});
    return m_output.Vars(index);
}

TQvXSQLVAR& TQvQuery::FieldByName(const QString& name)
{
    TQvXSQLVAR* field = m_output.ByName(name);
    if (!field)
        QvError(qveFieldNotFound, {name});
    return *field;
}

int TQvQuery::FieldIndex(const QString& name) const
{
    return m_output.IndexOfName(name);
}

// The statement's kind picks the count to read, e.g. an update reads isc_info_req_update_count.
// Other kinds, and a statement that is not prepared, give -1.
qint64 TQvQuery::RowsAffected()
{
    unsigned char count = 0;
    switch (m_sqlType) {
    case isc_info_sql_stmt_insert: count = isc_info_req_insert_count; break;
    case isc_info_sql_stmt_update: count = isc_info_req_update_count; break;
    case isc_info_sql_stmt_delete: count = isc_info_req_delete_count; break;
    default: return -1;
    }
    if (!m_prepared || !m_handle)
        return -1;
    const char item[] = {isc_info_sql_records};
    const QByteArray reply = QvRequestInfo(64, [&](char* buffer, short length) {
        Call(isc_dsql_sql_info(StatusVector(), &m_handle, sizeof item, item, length, buffer), true);
    });
    QvInfoValue records;
    if (!QvFindInfoItem(reply, isc_info_sql_records, records))
        return -1;
    // The counts are a reply of their own inside the item.
    const QByteArray counts(records.data, records.length);
    QvInfoValue value;
    if (!QvFindInfoItem(counts, count, value))
        return 0;
    return value.integer();
}

// Only statement kinds that have a plan ask the server; an unprepared statement or other kinds
// give an empty text. The plan is decoded with the database's character set, or the binary codec
// without a database, and trimmed of surrounding whitespace.
QString TQvQuery::Plan()
{
    if (!m_prepared)
        return {};
    switch (m_sqlType) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_exec_procedure:
    case isc_info_sql_stmt_select_for_upd:
        break;
    default:
        return {};
    }
    const char item[] = {isc_info_sql_get_plan};
    const QByteArray reply = QvRequestInfo(16385, [&](char* buffer, short length) {
        Call(isc_dsql_sql_info(StatusVector(), &m_handle, sizeof item, item, length, buffer), true);
    });
    QvInfoValue value;
    if (static_cast<unsigned char>(reply.at(0)) != isc_info_sql_get_plan
        || !QvFindInfoItem(reply, isc_info_sql_get_plan, value))
        QvError(qveUnknownError);
    const QvTextCodec& codec = m_base.Database() ? m_base.Database()->TextCodec() : QvTextCodec::binary();
    return codec.decode(value.data, value.length).trimmed();
}
