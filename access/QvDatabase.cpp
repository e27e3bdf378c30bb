/*
 * Keeps one attachment to a database server through the client library's isc_ calls. It turns
 * name=value parameter lines into a parameter buffer, attaches to, creates or drops the database,
 * and answers info queries about the attachment. Transactions and linked SQL objects register
 * here, and closing runs in a fixed order: end the active transactions, tell each link it is
 * disconnecting, detach, then tell each link it is disconnected. Call, which checks client
 * results, resets the idle state and, when the status shows a lost connection, queues
 * DropLostConnection to run later from the event loop, guarded by the m_lost and m_dropping flags.
 * A timer closes idle connections, and per-relation operation counts are decoded by a search that
 * tells 4-byte entries from 8-byte ones.
 */
#include "access/QvDatabase.h"

#include "access/QvSQLMonitor.h"
#include "access/QvSqlText.h"
#include "platform/Dialogs.h"
#include "platform/TerminationSignals.h"
#include "platform/Timer.h"

#include <QRegularExpression>
#include <QSet>

#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>

namespace {

// isc_dpb_<name> for the constants 1 to 62, in ibase.h's order.
const std::array<const char*, 62> dpbNames = {
    "cdd_pathname", "allocation", "journal", "page_size", "num_buffers", "buffer_length",
    "debug", "garbage_collect", "verify", "sweep", "enable_journal", "disable_journal",
    "dbkey_scope", "number_of_users", "trace", "no_garbage_collect", "damaged", "license",
    "sys_user_name", "encrypt_key", "activate_shadow", "sweep_interval", "delete_shadow",
    "force_write", "begin_log", "quit_log", "no_reserve", "user_name", "password",
    "password_enc", "sys_user_name_enc", "interp", "online_dump", "old_file_size",
    "old_num_files", "old_file", "old_start_page", "old_start_seqno", "old_start_file",
    "drop_walfile", "old_dump_id", "wal_backup_dir", "wal_chkptlen", "wal_numbufs",
    "wal_bufsize", "wal_grp_cmt_wait", "lc_messages", "lc_ctype", "cache_manager", "shutdown",
    "online", "shutdown_delay", "reserved", "overwrite", "sec_attach", "disable_wal",
    "connect_timeout", "dummy_packet_interval", "gbak_attach", "sql_role_name",
    "set_page_buffers", "working_directory",
};

// Linear search that returns the 1-based position in dpbNames, which is the constant's value, or 0
// when the name is absent or empty; "page_size" sits at index 3 and gives 4.
int dpbConstant(const QString& name)
{
    for (std::size_t i = 0; i < dpbNames.size(); ++i)
        if (name == QLatin1String(dpbNames[i]))
            return int(i) + 1;
    return 0;
}

// Decimal value of a parameter line; text that is no number cannot be coded.
int decimalValue(const QString& value)
{
    // Surrounding spaces are trimmed first, so " 75 " reads as 75; an empty or non-numeric value
    // is reported through QvError with qveInvalidDataConversion.
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    if (!ok)
        QvError(qveInvalidDataConversion);
    return number;
}

TQvLoginDialog& loginDialog()
{
    // Created once on first use with the default dialog; SetQvLoginDialog replaces the stored
    // callable, and Login reads it at each call.
    static TQvLoginDialog dialog = &qv::loginDialog;
    return dialog;
}

QString valueOfLine(const QString& line)
{
    // Only the first '=' splits the line, so "a=b=c" yields "b=c", and a line with no '=' yields
    // an empty string.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : line.mid(equals + 1);
}

using OperationCount = TQvOperationCount;

// The server writes each count in 4 bytes when it fits 32 bits and in 8 bytes
// otherwise, with no mark between entries; relations come in ascending order.
// Finds the one reading of the reply that fits those rules.
bool decodeCounts(const unsigned char* data, int length, int position, int previousRelation,
                  QList<OperationCount>& entries, QSet<qint64>& dead)
{
    // Reaching the exact end means every byte was used by some entry, so this reading is complete.
    if (position == length)
        return true;
    // Fewer than 6 bytes cannot hold even a 2-byte relation plus a 4-byte count, so a trailing
    // fragment rejects this path.
    if (length - position < 6)
        return false;
    // Memo key for a failed (position, previous relation) pair. Relations are 16-bit, so
    // previousRelation + 1 spans 0 to 65536 and fits the low 17 bits; the start state (position 0,
    // previous -1) encodes as 0.
    const qint64 state = (qint64(position) << 17) | (previousRelation + 1);
    if (dead.contains(state))
        return false;
    // Relation number in 2 little-endian bytes.
    const int relation = data[position] | (data[position + 1] << 8);
    // Relations must strictly ascend, which rules out most wrong splits early.
    if (relation > previousRelation) {
        // The 4-byte reading is tried first; if the remainder cannot be decoded, it is undone and
        // the 8-byte reading is tried.
        entries.append({relation, isc_portable_integer(data + position + 2, 4)});
        if (decodeCounts(data, length, position + 6, relation, entries, dead))
            return true;
        entries.removeLast();
        if (length - position >= 10) {
            const qint64 wide = isc_portable_integer(data + position + 2, 8);
            // An 8-byte count is only plausible when the value lies outside 32 bits, because a
            // count that fits would have been written in 4 bytes.
            if (wide < std::numeric_limits<qint32>::min() || wide > std::numeric_limits<qint32>::max()) {
                entries.append({relation, wide});
                if (decodeCounts(data, length, position + 10, relation, entries, dead))
                    return true;
                entries.removeLast();
            }
        }
    }
    // Both readings failed from here after this relation, so later paths that reach the same pair
    // stop at once, keeping the search from repeating work.
    dead.insert(state);
    return false;
}

} // namespace

// Swaps in the new dialog and hands back the old one so a caller can restore it later.
TQvLoginDialog SetQvLoginDialog(TQvLoginDialog dialog)
{
    TQvLoginDialog previous = std::move(loginDialog());
    loginDialog() = std::move(dialog);
    return previous;
}

TQvDatabase::TQvDatabase(QObject* parent)
    : QObject(parent)
    , m_timer(new qv::Timer(this))
{
    // Interval 0 means no idle timeout; the timer is not started until SetTimeout is given a
    // positive value.
    m_timer->setInterval(0);
    connect(m_timer, &qv::Timer::timeout, this, &TQvDatabase::TimeoutConnection);
}

TQvDatabase::~TQvDatabase()
{
    // Stopped first so no idle close can fire during teardown.
    m_timer->stop();
    DropLostConnection();
    // A destructor must not throw, so close failures are only logged.
    try {
        if (Connected())
            ForceClose();
    } catch (const std::exception& error) {
        qWarning("Closing database %s: %s", qPrintable(m_dbName), error.what());
    }
    // Each link is freed in its own try so that one failure does not keep the rest from hearing
    // about it.
    m_sqlObjects.ForEach([this](TQvBase* link) {
        try {
            link->DoDatabaseFree();
        } catch (const std::exception& error) {
            qWarning("Releasing database %s: %s", qPrintable(m_dbName), error.what());
        }
    });
    RemoveSQLObjects();
    RemoveTransactions();
}

QByteArray TQvDatabase::GenerateDPB(const QStringList& lines)
{
    // The buffer starts with the version byte, followed by one clump per line: constant, length
    // byte, value bytes.
    QByteArray dpb(1, char(isc_dpb_version1));
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The name is lowercased, so "USER_NAME=x" is accepted; a line without '=' gets an empty
        // name, which maps to constant 0 and is reported as unknown.
        QString name = equals < 0 ? QString() : line.left(equals).toLower();
        const QString value = equals < 0 ? line : line.mid(equals + 1);
        // The "isc_dpb_" prefix is optional: "isc_dpb_lc_ctype=UTF8" and "lc_ctype=UTF8" produce
        // the same clump.
        if (name.startsWith(QLatin1String("isc_dpb_")))
            name.remove(0, 8);
        const int constant = dpbConstant(name);
        switch (constant) {
        case isc_dpb_license:
        case isc_dpb_sys_user_name:
        case isc_dpb_encrypt_key:
        case isc_dpb_user_name:
        case isc_dpb_password:
        case isc_dpb_password_enc:
        case isc_dpb_lc_messages:
        case isc_dpb_lc_ctype:
        case isc_dpb_sql_role_name: {
            const QByteArray bytes = value.toUtf8();
            // The length travels in one byte.
            if (bytes.size() > 255)
                throw EQvClientError(qveInvalidDataConversion,
                                     QStringLiteral("DPB value of isc_dpb_%1 is longer than 255 bytes.")
                                         .arg(name));
            // String values go as UTF-8 behind their length, e.g. "user_name=abc" adds the
            // constant, 3, then 'a', 'b' and 'c'.
            dpb += char(constant);
            dpb += char(bytes.size());
            dpb += bytes;
            break;
        }
        case isc_dpb_num_buffers:
        case isc_dpb_verify:
        case isc_dpb_dbkey_scope:
        case isc_dpb_damaged:
        case isc_dpb_force_write:
        case isc_dpb_no_reserve:
            dpb += char(constant);
            dpb += char(1);
            // A one-byte value keeps only the low 8 bits of the decimal, so 300 is stored as 44.
            dpb += char(decimalValue(value) & 0xff);
            break;
        case isc_dpb_sweep:
            dpb += char(constant);
            dpb += char(1);
            // The line's value is ignored; sweep always asks for isc_dpb_records.
            dpb += char(isc_dpb_records);
            break;
        case isc_dpb_sweep_interval: {
            const quint32 number = quint32(decimalValue(value));
            dpb += char(constant);
            dpb += char(4);
            // Written least significant byte first: 20000 (0x4E20) becomes 0x20, 0x4E, 0, 0.
            for (int shift = 0; shift < 32; shift += 8)
                dpb += char((number >> shift) & 0xff);
            break;
        }
        case isc_dpb_activate_shadow:
        case isc_dpb_delete_shadow:
        case isc_dpb_begin_log:
        case isc_dpb_quit_log:
            // The value text is ignored; these are written as flags with a single zero byte.
            dpb += char(constant);
            dpb += char(1);
            dpb += char(0);
            break;
        case 0:
            QvError(qveDPBConstantUnknown, {0});
        default:
            QvError(qveDPBConstantNotSupported, {QString::fromLatin1(dpbNames[std::size_t(constant - 1)])});
        }
    }
    // The length must fit a short because Open stores it in m_dpbLength as one.
    if (dpb.size() > 32767)
        QvError(qveInvalidDataConversion);
    return dpb;
}

void TQvDatabase::CheckActive() const
{
    if (!m_handle)
        QvError(qveDatabaseClosed);
}

void TQvDatabase::CheckInactive() const
{
    if (m_handle)
        QvError(qveDatabaseOpen);
}

// Any call through here counts as activity, even a failed one. Only a zero code returns true; a
// positive code is checked for a lost connection before it is raised, so the drop is queued even
// when the caller gets an exception.
bool TQvDatabase::Call(ISC_STATUS code, bool raise)
{
    ResetIdle();
    if (code > 0 && QvConnectionLostStatus(StatusVector()))
        NoteConnectionLost();
    if (raise && code > 0)
        IBDataBaseError();
    return code == 0;
}

void TQvDatabase::NoteConnectionLost()
{
    // Does nothing if a drop is already pending or running, or if nothing is attached, so repeated
    // failures queue a single drop.
    if (m_lost || m_dropping || !m_handle)
        return;
    m_lost = true;
    // Not here and now: the call that found it may be deep inside a
    // statement or dataset that the drop closes.
    QMetaObject::invokeMethod(this, [this] { DropLostConnection(); }, Qt::QueuedConnection);
}

void TQvDatabase::CheckConnection()
{
    // Cheap probe that asks only for the SQL dialect; failures other than a lost connection are
    // ignored and nothing is thrown.
    if (m_lost || m_dropping || !m_handle)
        return;
    // Lives until the end of the scope so the probe's status leaves the status that callers read
    // untouched.
    const QvScratchStatus scratch;
    const char items[] = {char(isc_info_db_sql_dialect), char(isc_info_end)};
    char reply[32];
    if (isc_database_info(StatusVector(), &m_handle, short(sizeof items), items, short(sizeof reply), reply)
        && QvConnectionLostStatus(StatusVector()))
        NoteConnectionLost();
}

void TQvDatabase::DropLostConnection() noexcept
{
    // m_dropping blocks reentry while links and transactions are being closed from inside the
    // drop.
    if (!m_lost || m_dropping)
        return;
    m_dropping = true;
    {
        // The error that revealed the loss may still be on its way to the user.
        const QvScratchStatus scratch;
        // Runs each step so that a failure is logged rather than thrown, as this method is
        // noexcept and must reach the end.
        auto quietly = [this](const char* what, const std::function<void()>& step) {
            try {
                step();
            } catch (const std::exception& error) {
                qWarning("Dropping the lost connection to %s, %s: %s", qPrintable(m_dbName), what, error.what());
            } catch (...) {
                qWarning("Dropping the lost connection to %s, %s", qPrintable(m_dbName), what);
            }
        };
        // Rolled back before the detach: the embedded engine must not lose an
        // attachment under an open transaction.
        m_transactions.ForEach([&](TQvTransaction* transaction) {
            if (transaction->Active())
                quietly("ending a transaction", [&] { transaction->EndTransaction(TARollback, true); });
        });
        m_sqlObjects.ForEach([&](TQvBase* link) {
            quietly("closing a statement", [&] { link->DoDatabaseDisconnecting(); });
        });
        // The detach result is ignored and the handle cleared regardless, since the attachment is
        // already known to be gone.
        if (m_handle)
            isc_detach_database(StatusVector(), &m_handle);
        m_handle = 0;
        quietly("tracing", [&] { MonitorHook()->DBDisconnect(this); });
        m_sqlObjects.ForEach([&](TQvBase* link) {
            quietly("closing a statement", [&] { link->DoDatabaseDisconnected(); });
        });
    }
    // Both flags are cleared before the signal, so a handler may call Open again: the drop inside
    // Open then returns at once and CheckInactive sees no handle.
    m_lost = false;
    m_dropping = false;
    try {
        emit OnConnectionLost();
    } catch (const std::exception& error) {
        qWarning("Telling of the lost connection to %s: %s", qPrintable(m_dbName), error.what());
    } catch (...) {
        qWarning("Telling of the lost connection to %s", qPrintable(m_dbName));
    }
}

QString TQvDatabase::ConnectionCharacterSet() const
{
    const int line = IndexOfDBConst(QStringLiteral("lc_ctype"));
    // Without an lc_ctype line the connection is taken as character set NONE.
    return line < 0 ? QStringLiteral("NONE") : valueOfLine(m_dbParams.at(line));
}

void TQvDatabase::Open()
{
    // Completes any pending drop so that a lost handle does not make CheckInactive fail.
    DropLostConnection();
    CheckInactive();
    if (m_dbName.isEmpty())
        QvError(qveDatabaseNameMissing);
    // Login runs before the buffer check because it stores the entered user and password through
    // SetDBParams, which sets m_dpbChanged, so they reach the buffer built next.
    if (m_useLoginPrompt && !Login())
        QvError(qveOperationCancelled);
    // The built buffer is cached in m_dpb and rebuilt only after parameters change.
    if (m_dpbChanged) {
        // A failed build keeps the flag, so the next attempt builds again.
        const QByteArray dpb = GenerateDPB(m_dbParams);
        m_dpb.resize(std::size_t(dpb.size()));
        std::memcpy(m_dpb.data(), dpb.constData(), std::size_t(dpb.size()));
        m_dpbLength = short(dpb.size());
        m_dpbChanged = false;
    }
    const QByteArray name = m_dbName.toUtf8();
    const ISC_STATUS code =
        isc_attach_database(StatusVector(), 0, name.constData(), &m_handle, m_dpbLength, m_dpb.data());
    // The client library takes SIGTERM and SIGINT on its first attachment.
    qv::TerminationSignals::Reclaim();
    // On failure the handle is cleared before Call raises, leaving the object inactive.
    if (code) {
        m_handle = 0;
        Call(code, true);
    }
    m_codec = QvTextCodec(ConnectionCharacterSet());
    // May detach again and throw; the codec is already set from the parameters at that point.
    ReadSQLDialect();
    ResetIdle();
    emit OnConnect();
    MonitorHook()->DBConnect(this);
}

bool TQvDatabase::Login()
{
    // The current user and password lines prefill the dialog; an absent line gives an empty
    // string.
    const int userLine = IndexOfDBConst(QStringLiteral("user_name"));
    const int passwordLine = IndexOfDBConst(QStringLiteral("password"));
    QString user = userLine < 0 ? QString() : valueOfLine(m_dbParams.at(userLine));
    QString password = passwordLine < 0 ? QString() : valueOfLine(m_dbParams.at(passwordLine));
    const TQvLoginDialog& dialog = loginDialog();
    // With no dialog set, or when the dialog returns false, the caller treats the login as
    // cancelled.
    if (!dialog || !dialog(m_dbName, user, password))
        return false;
    QStringList lines = m_dbParams;
    const QString userText = QStringLiteral("user_name=") + user;
    const QString passwordText = QStringLiteral("password=") + password;
    // Existing lines are replaced in place; missing ones are appended. Rewritten lines drop any
    // "isc_dpb_" prefix, which GenerateDPB accepts either way.
    if (userLine < 0)
        lines.append(userText);
    else
        lines[userLine] = userText;
    if (passwordLine < 0)
        lines.append(passwordText);
    else
        lines[passwordLine] = passwordText;
    SetDBParams(lines);
    return true;
}

void TQvDatabase::Close()
{
    InternalClose(false);
}

void TQvDatabase::ForceClose()
{
    InternalClose(true);
}

void TQvDatabase::NotifyLinks(void (TQvBase::*notification)())
{
    m_sqlObjects.ForEach([notification](TQvBase* link) { (link->*notification)(); });
}

void TQvDatabase::EndTransactionsAndNotify()
{
    // Each active transaction ends with its own TimeoutAction before the links hear the
    // disconnect.
    m_transactions.ForEach([](TQvTransaction* transaction) {
        if (transaction->Active())
            transaction->EndTransaction(transaction->TimeoutAction(), true);
    });
    NotifyLinks(&TQvBase::DoDatabaseDisconnecting);
}

void TQvDatabase::InternalClose(bool force)
{
    // A lost attachment is closed by dropping it.
    if (m_lost) {
        // The queued drop is done now instead of detaching a handle the server has already lost.
        DropLostConnection();
        return;
    }
    CheckActive();
    std::exception_ptr firstFailure;
    // Unforced, a failure here propagates with the attachment untouched; forced, the first failure
    // is kept and the close goes on.
    try {
        EndTransactionsAndNotify();
    } catch (...) {
        if (!force)
            throw;
        firstFailure = std::current_exception();
    }
    const ISC_STATUS code = isc_detach_database(StatusVector(), &m_handle);
    // Unforced, a failed detach raises before the handle is cleared; forced, its error is ignored.
    if (code && !force)
        Call(code, true);
    m_handle = 0;
    try {
        MonitorHook()->DBDisconnect(this);
    } catch (...) {
        if (!firstFailure)
            firstFailure = std::current_exception();
    }
    // Links are always told before any saved failure is rethrown, so none is left thinking it is
    // connected.
    NotifyLinks(&TQvBase::DoDatabaseDisconnected);
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

void TQvDatabase::SetConnected(bool connected)
{
    // Asking for the state already held does nothing.
    if (connected && !Connected())
        Open();
    else if (!connected && Connected())
        Close();
}

void TQvDatabase::ReadSQLDialect()
{
    try {
        m_sqlDialect = int(InfoInteger(isc_info_db_sql_dialect));
    } catch (...) {
        // A connection that cannot answer this is of no use: leave nothing attached.
        ISC_STATUS_ARRAY status;
        isc_detach_database(status, &m_handle);
        m_handle = 0;
        throw;
    }
}

void TQvDatabase::SetCreateSQLDialect(int dialect)
{
    // Only dialects 1 and 3 are accepted.
    if (dialect != 1 && dialect != 3)
        throw EQvClientError(qveInvalidDataConversion,
                             QStringLiteral("SQL dialect %1 is not supported (1 or 3).").arg(dialect));
    m_createDialect = dialect;
}

void TQvDatabase::CreateDatabase()
{
    CheckInactive();
    // Here the parameter lines are appended as SQL options of the CREATE DATABASE statement, each
    // ending in CRLF, unlike Open, which codes them into a parameter buffer.
    QString statement = QStringLiteral("CREATE DATABASE ") + QvSql::Literal(m_dbName, m_createDialect)
        + QLatin1Char(' ');
    for (const QString& line : std::as_const(m_dbParams))
        statement += line + QStringLiteral("\r\n");
    const QByteArray text = statement.toUtf8();
    isc_tr_handle transaction = 0;
    // Execute immediate with a zero transaction handle; on success the client library fills
    // m_handle with the new attachment.
    const ISC_STATUS code = isc_dsql_execute_immediate(StatusVector(), &m_handle, &transaction, 0,
                                                       text.constData(),
                                                       static_cast<unsigned short>(m_createDialect), nullptr);
    qv::TerminationSignals::Reclaim();
    if (code) {
        m_handle = 0;
        Call(code, true);
    }
    // The client library takes SET NAMES among the options as the new
    // connection's character set.
    static const QRegularExpression names(QStringLiteral("\\bSET\\s+NAMES\\s+['\"]?([A-Za-z0-9_$]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The first SET NAMES in the joined options wins; "SET NAMES 'UTF8'" captures UTF8, and
    // without one the codec is NONE.
    const QRegularExpressionMatch match = names.match(m_dbParams.join(QLatin1Char(' ')));
    m_codec = QvTextCodec(match.hasMatch() ? match.captured(1) : QStringLiteral("NONE"));
    ReadSQLDialect();
    ResetIdle();
}

void TQvDatabase::DropDatabase()
{
    CheckActive();
    EndTransactionsAndNotify();
    // A failed drop raises with the handle kept; the handle is cleared and links told only on
    // success.
    Call(isc_drop_database(StatusVector(), &m_handle), true);
    m_handle = 0;
    MonitorHook()->DBDisconnect(this);
    NotifyLinks(&TQvBase::DoDatabaseDisconnected);
}

void TQvDatabase::SetDBName(const QString& name)
{
    CheckInactive();
    m_dbName = name;
}

void TQvDatabase::SetDBParams(const QStringList& lines)
{
    // An equal list is accepted even while connected; any other change needs an inactive
    // connection and marks the buffer for rebuilding.
    if (lines == m_dbParams)
        return;
    CheckInactive();
    m_dbParams = lines;
    m_dpbChanged = true;
}

void TQvDatabase::SetDefaultTransaction(TQvTransaction* transaction)
{
    // Registers the transaction if it is new; passing null clears the default without
    // unregistering the old one.
    if (transaction)
        AddTransaction(transaction);
    m_defaultTransaction = transaction;
}

int TQvDatabase::Timeout() const
{
    return m_timer->interval();
}

void TQvDatabase::SetTimeout(int milliseconds)
{
    if (milliseconds < 0)
        QvError(qveTimeoutNegative);
    // Zero turns the idle close off; a positive value restarts the timer from now.
    if (milliseconds == 0) {
        m_timer->stop();
        m_timer->setInterval(0);
    } else {
        m_timer->setInterval(milliseconds);
        m_timer->start();
    }
}

void TQvDatabase::TimeoutConnection()
{
    // While disconnected the timer keeps running but does nothing.
    if (!Connected())
        return;
    // The first tick only marks the connection idle, so a close needs a second tick with m_idle
    // still set.
    if (!m_idle) {
        m_idle = true;
        return;
    }
    try {
        // Forced, so a failing transaction or detach still ends the attachment; errors are only
        // logged and OnTimeout is emitted regardless.
        ForceClose();
    } catch (const std::exception& error) {
        qWarning("Closing idle database %s: %s", qPrintable(m_dbName), error.what());
    }
    emit OnTimeout();
}

int TQvDatabase::AddTransaction(TQvTransaction* transaction)
{
    // Null gives -1, and an already registered transaction returns its existing index, so repeated
    // calls add nothing.
    if (!transaction)
        return -1;
    const int existing = FindTransaction(transaction);
    if (existing >= 0)
        return existing;
    const int index = m_transactions.Add(transaction);
    // Also records this database on the transaction so each side knows the other.
    transaction->AddDatabase(this);
    return index;
}

int TQvDatabase::FindTransaction(const TQvTransaction* transaction) const
{
    return m_transactions.Find(transaction);
}

TQvTransaction* TQvDatabase::Transactions(int index) const
{
    return m_transactions.At(index);
}

QList<TQvTransaction*> TQvDatabase::TransactionList() const
{
    QList<TQvTransaction*> list;
    m_transactions.ForEach([&list](TQvTransaction* transaction) { list.append(transaction); });
    return list;
}

int TQvDatabase::TransactionCount() const
{
    return m_transactions.Count();
}

void TQvDatabase::RemoveTransaction(int index)
{
    // An empty or invalid slot yields null and nothing is done.
    TQvTransaction* transaction = m_transactions.Take(index);
    if (!transaction)
        return;
    // The default is cleared so it never names an unregistered transaction.
    if (m_defaultTransaction == transaction)
        m_defaultTransaction = nullptr;
    const int other = transaction->FindDatabase(this);
    if (other >= 0)
        transaction->RemoveDatabase(other);
}

void TQvDatabase::RemoveTransactions()
{
    // Walks every slot index up to SlotCount; empty slots are skipped by RemoveTransaction.
    for (int i = 0; i < m_transactions.SlotCount(); ++i)
        RemoveTransaction(i);
}

int TQvDatabase::AddSQLObject(TQvBase* link)
{
    return m_sqlObjects.Add(link);
}

void TQvDatabase::RemoveSQLObject(int index)
{
    TQvBase* link = m_sqlObjects.Take(index);
    // The link's back-pointer is cleared only if it still names this database.
    if (link && link->m_database == this) {
        link->m_database = nullptr;
        link->m_indexInDatabase = -1;
    }
}

void TQvDatabase::RemoveSQLObjects()
{
    for (int i = 0; i < m_sqlObjects.SlotCount(); ++i)
        RemoveSQLObject(i);
}

int TQvDatabase::IndexOfDBConst(const QString& name) const
{
    // Case-insensitive. A match must start at 0 or right after the 8-character "isc_dpb_" prefix;
    // "ISC_DPB_LC_CTYPE=UTF8" finds "lc_ctype" at 8. The first matching line wins.
    const QString wanted = name.toLower();
    for (int i = 0; i < m_dbParams.size(); ++i) {
        const qsizetype at = m_dbParams.at(i).toLower().indexOf(wanted);
        if (at == 0 || at == 8)
            return i;
    }
    return -1;
}

QvInfoValue TQvDatabase::InfoValue(unsigned char item, int bufferSize, QByteArray& reply)
{
    CheckActive();
    const char items[] = {char(item)};
    // reply is an out parameter, so the caller keeps the reply bytes alive while it reads value.
    reply = QvRequestInfo(bufferSize, [&](char* buffer, short length) {
        Call(isc_database_info(StatusVector(), &m_handle, short(sizeof items), items, length, buffer), true);
    });
    QvInfoValue value;
    // The requested item missing from the reply is reported as qveUnknownError.
    if (!QvFindInfoItem(reply, item, value))
        QvError(qveUnknownError);
    return value;
}

qint64 TQvDatabase::InfoInteger(unsigned char item)
{
    QByteArray reply;
    return InfoValue(item, 512, reply).integer();
}

QString TQvDatabase::InfoFirstString(unsigned char item, int bufferSize)
{
    QByteArray reply;
    const QvInfoValue value = InfoValue(item, bufferSize, reply);
    // A count of strings, then each as a length byte and its characters.
    if (value.length < 2 || static_cast<unsigned char>(value.data[0]) == 0)
        return {};
    // The length byte is clamped to the bytes present: data 1, 5, 'a', 'b', 'c' with length 5
    // gives min(5, 3) = 3, so "abc".
    const int length = IntMin(static_cast<unsigned char>(value.data[1]), value.length - 2);
    return QString::fromUtf8(value.data + 2, length);
}

qint64 TQvDatabase::Allocation() { return InfoInteger(isc_info_allocation); }

int TQvDatabase::BaseLevel()
{
    QByteArray reply;
    const QvInfoValue value = InfoValue(isc_info_base_level, 512, reply);
    // The level is the second byte of the value; a shorter value gives 0.
    return value.length >= 2 ? static_cast<unsigned char>(value.data[1]) : 0;
}

QString TQvDatabase::DBFileName() { return InfoFirstString(isc_info_db_id, 512); }
qint64 TQvDatabase::ODSMinorVersion() { return InfoInteger(isc_info_ods_minor_version); }
qint64 TQvDatabase::ODSMajorVersion() { return InfoInteger(isc_info_ods_version); }
qint64 TQvDatabase::PageSize() { return InfoInteger(isc_info_page_size); }
QString TQvDatabase::Version() { return InfoFirstString(isc_info_version, 1024); }
qint64 TQvDatabase::CurrentMemory() { return InfoInteger(isc_info_current_memory); }
qint64 TQvDatabase::ForcedWrites() { return InfoInteger(isc_info_forced_writes); }
qint64 TQvDatabase::MaxMemory() { return InfoInteger(isc_info_max_memory); }
qint64 TQvDatabase::NumBuffers() { return InfoInteger(isc_info_num_buffers); }
qint64 TQvDatabase::SweepInterval() { return InfoInteger(isc_info_sweep_interval); }
qint64 TQvDatabase::Fetches() { return InfoInteger(isc_info_fetches); }
qint64 TQvDatabase::Marks() { return InfoInteger(isc_info_marks); }
qint64 TQvDatabase::Reads() { return InfoInteger(isc_info_reads); }
qint64 TQvDatabase::Writes() { return InfoInteger(isc_info_writes); }
QStringList TQvDatabase::ReadSeqCount() { return GetOperationCounts(isc_info_read_seq_count); }
QStringList TQvDatabase::ReadIdxCount() { return GetOperationCounts(isc_info_read_idx_count); }
QStringList TQvDatabase::InsertCount() { return GetOperationCounts(isc_info_insert_count); }
QStringList TQvDatabase::UpdateCount() { return GetOperationCounts(isc_info_update_count); }
QStringList TQvDatabase::DeleteCount() { return GetOperationCounts(isc_info_delete_count); }

QStringList TQvDatabase::GetOperationCounts(unsigned char item)
{
    QByteArray reply;
    const QvInfoValue value = InfoValue(item, 20480, reply);
    // Each entry becomes a "relation=count" line.
    return DecodeOperationCounts(QByteArray(value.data, value.length));
}

QList<QList<TQvOperationCount>> TQvDatabase::GetOperationCounts(const QByteArray& items)
{
    CheckActive();
    // One request asks for every kind at once; results come back in the order of items.
    const QByteArray reply = QvRequestInfo(20480, [&](char* buffer, short length) {
        Call(isc_database_info(StatusVector(), &m_handle, short(items.size()), items.constData(), length, buffer),
             true);
    });
    QList<QList<TQvOperationCount>> counts;
    for (const char item : items) {
        QvInfoValue value;
        bool truncated = false;
        if (QvFindInfoItem(reply, static_cast<unsigned char>(item), value, &truncated)) {
            // fromRawData does not copy; reply stays alive until the loop ends, and the decoded
            // entries hold their own values.
            counts.append(DecodeOperationCountList(QByteArray::fromRawData(value.data, value.length)));
        } else if (truncated) {
            // The kinds together outgrew one reply: this one is asked on its own.
            QByteArray own;
            value = InfoValue(static_cast<unsigned char>(item), 20480, own);
            counts.append(DecodeOperationCountList(QByteArray(value.data, value.length)));
        } else {
            // A kind the server did not answer gets an empty list, keeping positions aligned with
            // items.
            counts.append(QList<TQvOperationCount>());
        }
    }
    return counts;
}

QList<TQvOperationCount> TQvDatabase::DecodeOperationCountList(const QByteArray& value)
{
    const auto* data = reinterpret_cast<const unsigned char*>(value.constData());
    const int length = int(value.size());
    QList<OperationCount> entries;
    QSet<qint64> dead;
    // An empty value decodes to no entries, because decodeCounts succeeds at once at the end.
    if (!decodeCounts(data, length, 0, -1, entries, dead)) {
        // Not a reply this server writes: read it as one width throughout.
        entries.clear();
        // Fallback width is 10 only when the length divides by 10 but not by 6: 20 bytes gives
        // width 10, 30 bytes gives 6. Trailing bytes that do not fill an entry are skipped.
        const int width = length % 6 != 0 && length % 10 == 0 ? 10 : 6;
        for (int at = 0; at + width <= length; at += width)
            entries.append({data[at] | (data[at + 1] << 8),
                            isc_portable_integer(data + at + 2, short(width - 2))});
    }
    return entries;
}

QStringList TQvDatabase::DecodeOperationCounts(const QByteArray& value)
{
    const QList<OperationCount> entries = DecodeOperationCountList(value);
    QStringList lines;
    lines.reserve(entries.size());
    for (const OperationCount& entry : entries)
        lines.append(QString::number(entry.relation) + QLatin1Char('=') + QString::number(entry.count));
    return lines;
}
