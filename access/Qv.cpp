/*
 * Builds the access layer's errors and shared helpers: per-thread client status vectors, the
 * client error table and its formatter, the conversion of a failed status vector into an
 * exception, and small buffer, random and information-reply routines. StatusVector hands out the
 * calling thread's vector, or the vector of the innermost live QvScratchStatus. IBDataBaseError
 * reads that vector, assembles the message parts chosen by the process-wide error options, and
 * throws EQvConnectionLost or EQvInterBaseError depending on CheckStatusVector. QvError formats a
 * table entry through QvFormat and throws EQvClientError. QvRequestInfo and QvFindInfoItem walk
 * the same item layout: one item byte, a two-byte length, then the value.
 */
#include "access/Qv.h"

#include <iberror.h>

#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Separates the SQLCODE line, the SQL message and each server message line in the composed error
// text.
const QString lineBreak = QStringLiteral("\r\n");

// Indexed by the client error code. The %s, %d and %x markers in the entries are filled from the
// caller's arguments by QvFormat.
const std::array<const char*, QvClientErrorCount> clientMessages = {
    "Unknown error.",
    "Unsupported feature.",
    "Not permitted.",
    "Temporary file access error.",
    "Database connection timed out.",
    "Cannot set database.",
    "Cannot set transaction.",
    "Operation cancelled at user's request.",
    "DPB Constant (isc_dpb_%s) is unsupported.",
    "DPB Constant (%d) is unknown.",
    "TPB Constant (isc_tpb_%s) is unsupported.",
    "TPB Constant (%d) is unknown.",
    "Cannot perform operation -- DB is not open.",
    "Cannot perform operation -- DB is currently open.",
    "Database name is missing.",
    "Transaction is not active.",
    "Transaction is active.",
    "Timeout values cannot be negative.",
    "No databases are listed in transaction component.",
    "Updating wrong database.",
    "Database not assigned.",
    "Transaction not assigned.",
    "XSQLDA index out of range.",
    "XSQLDA name does not exist (%s).",
    "End of file.",
    "Beginning of file.",
    "Invalid statement handle.",
    "Dataset open.",
    "Dataset closed.",
    "Unknown SQL Data type (%d).",
    "Invalid column index (index exceeds permitted range).",
    "Invalid parameter index (index exceeds permitted range).",
    "Invalid data conversion.",
    "Column cannot be set to null (%s)",
    "Blob stream cannot be read.",
    "Blob stream cannot be written.",
    "Empty query.",
    "Cannot \"open\" a non-select statement. Use ExecQuery.",
    "No access to field \"%s\".",
    "Field \"%s\" is read-only.",
    "Field \"%s\" not found.",
    "Not editing.",
    "Cannot insert into dataset. (No insert query).",
    "Cannot post. (No update/insert query).",
    "Cannot update. (No update query).",
    "Cannot delete from dataset. (No delete query).",
    "Cannot refresh row. (No refresh query).",
    "Buffer not set.",
    "Circular references not permitted.",
    "SQL Parse Error:\r\n\r\n%s",
    "User abort.",
    "Data set is uni-directional.",
    "Cannot create shared resource. (Windows error %d)",
    "Windows API error. (Windows error %d [$%.8x])",
    "Column lists do not match.",
    "Column types don't match. (From index: %d, To index: %d)",
    "Can't end a shared transaction unless it is forced and equal to the transaction's "
    "TimeoutAction.",
};

// Guards errorOptions, which every thread reads when it composes an error message.
std::mutex optionsMutex;
// By default a message holds the SQL code's text and the server's lines, with no SQLCODE line.
unsigned char errorOptions = qvShowIBMessage | qvShowSQLMessage;

// Server texts are ASCII but may quote names; take UTF-8 where it is valid.
QString decodeMessage(const char* text)
{
    // The text is read up to its terminating zero.
    const QByteArray bytes(text);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString result = utf8.decode(bytes);
    // An invalid UTF-8 sequence falls back to Latin-1, which maps every byte to a character, so no
    // byte of the message is dropped.
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return result;
}

// Folds any int into 0..127, negatives included: -1 gives ((-1) + 128) % 128 = 127, and 130 gives
// 2.
int normalisedClientCode(int code)
{
    return ((code % 128) + 128) % 128;
}

} // namespace

namespace {

// The vector the thread's calls use while a QvScratchStatus is alive.
thread_local ISC_STATUS* t_scratchStatus = nullptr;

} // namespace

ISC_STATUS* StatusVector()
{
    // Zero-filled once per thread, so calls on different threads never share a vector.
    thread_local TStatusVector status = {};
    // A live QvScratchStatus on this thread takes precedence over the thread's own vector.
    return t_scratchStatus ? t_scratchStatus : status;
}

// Saves the vector that was current so scratch scopes can nest; the newest one becomes current.
QvScratchStatus::QvScratchStatus()
    : m_status{}
    , m_previous(t_scratchStatus)
{
    t_scratchStatus = m_status;
}

// Restores the previous vector, which is only correct when scopes end in reverse order of
// creation, as block-scoped objects do.
QvScratchStatus::~QvScratchStatus()
{
    t_scratchStatus = m_previous;
}

bool QvConnectionLostStatus(const ISC_STATUS* status)
{
    // Any of these codes anywhere in the vector counts, whether as the error code or as a number
    // argument.
    return CheckStatusVector(status, {isc_att_shutdown, isc_shutdown, isc_network_error, isc_net_read_err,
                                      isc_net_write_err, isc_lost_db_connection, isc_conn_lost,
                                      isc_bad_db_handle});
}

unsigned char QvErrorOptions()
{
    std::lock_guard lock(optionsMutex);
    return errorOptions;
}

void SetQvErrorOptions(unsigned char options)
{
    std::lock_guard lock(optionsMutex);
    errorOptions = options;
}

EQvError::EQvError(int sqlCode, const QString& message)
    : EDatabaseError(message)
    , m_sqlCode(sqlCode)
{
}

EQvInterBaseError::EQvInterBaseError(int sqlCode, ISC_STATUS errorCode, const QString& message)
    : EQvError(sqlCode, message)
    , m_errorCode(errorCode)
{
}

// Codes are folded first, so 130 gives entry 2. A folded code past the table, such as 100, yields
// a text naming the code as it was passed.
QString QvClientErrorText(int code)
{
    const int index = normalisedClientCode(code);
    if (index >= QvClientErrorCount)
        return QStringLiteral("Unknown client error code (%1).").arg(code);
    return QString::fromLatin1(clientMessages[std::size_t(index)]);
}

// Copies the format character by character; each marker consumes the next argument in order.
QString QvFormat(const QString& format, const QVariantList& arguments)
{
    QString result;
    result.reserve(format.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A lone '%' as the last character is copied as it is.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            result += c;
            continue;
        }
        // "%%" emits one '%' and skips the second.
        if (format.at(i + 1) == QLatin1Char('%')) {
            result += c;
            ++i;
            continue;
        }
        // %[width][.precision]type
        qsizetype j = i + 1;
        int width = 0;
        while (j < format.size() && format.at(j).isDigit())
            width = width * 10 + format.at(j++).digitValue();
        int precision = -1;
        if (j < format.size() && format.at(j) == QLatin1Char('.')) {
            precision = 0;
            ++j;
            while (j < format.size() && format.at(j).isDigit())
                precision = precision * 10 + format.at(j++).digitValue();
        }
        // A marker cut off by the end of the format, such as a trailing "%5", is copied unchanged
        // and formatting stops.
        if (j >= format.size()) {
            result += format.mid(i);
            break;
        }
        const QChar type = format.at(j).toLower();
        // A missing argument is an invalid QVariant, which gives 0 for %d and %x and an empty text
        // for %s.
        const QVariant argument = next < arguments.size() ? arguments.at(next++) : QVariant();
        QString text;
        if (type == QLatin1Char('d'))
            text = QString::number(argument.toLongLong());
        else if (type == QLatin1Char('x')) {
            // Only the low 32 bits are shown, so -1 prints as ffffffff; "%.8x" with 255 pads to
            // 000000ff, and "%X" gives upper-case digits.
            text = QString::number(argument.toLongLong() & 0xffffffffLL, 16);
            if (format.at(j).isUpper())
                text = text.toUpper();
            if (precision > 0)
                text = text.rightJustified(precision, QLatin1Char('0'));
        } else
            text = argument.toString();
        // A precision cuts %s text: "%.3s" with "abcdef" gives "abc".
        if (type == QLatin1Char('s') && precision >= 0)
            text.truncate(precision);
        // A width pads on the left with spaces: "%5d" with 42 gives "   42".
        if (width > text.size())
            text = text.rightJustified(width, QLatin1Char(' '));
        result += text;
        // The loop's increment then moves past the type character.
        i = j;
    }
    return result;
}

void QvError(int code, const QVariantList& arguments)
{
    // The folded code becomes the exception's SQL code as well as the table index.
    const int index = normalisedClientCode(code);
    throw EQvClientError(index, QvFormat(QvClientErrorText(index), arguments));
}

void IBDataBaseError()
{
    const ISC_STATUS* status = StatusVector();
    // The options are read once, so a concurrent SetQvErrorOptions cannot mix two settings within
    // one message.
    const unsigned char options = QvErrorOptions();
    const int sqlCode = isc_sqlcode(status);
    QString message;
    // With qvShowSQLCode the message starts with "SQLCODE: " and the number; a line break is added
    // only when more parts follow.
    if (options & qvShowSQLCode)
        message = QStringLiteral("SQLCODE: ") + QString::number(sqlCode);
    if (options & qvShowSQLMessage) {
        if (options & qvShowSQLCode)
            message += lineBreak;
        // The buffer is zero-filled, so the text stays terminated even if the interpreter writes
        // nothing.
        char text[512] = {};
        isc_sql_interprete(short(sqlCode), text, short(sizeof text));
        message += decodeMessage(text);
        // Each part ends with a period, added only when the text lacks one.
        if (!message.endsWith(QLatin1Char('.')))
            message += QLatin1Char('.');
    }
    if (options & qvShowIBMessage) {
        if (options & (qvShowSQLCode | qvShowSQLMessage))
            message += lineBreak;
        // fb_interpret walks cluster by cluster and stops at isc_arg_end.
        const ISC_STATUS* cursor = status;
        // Thread-local and static, so each call does not put 20 KB on the stack and threads do not
        // share the buffer.
        static thread_local char line[20480];
        // fb_interpret advances cursor past each cluster it formats; the loop ends when it returns
        // no more text.
        while (fb_interpret(line, sizeof line, &cursor) > 0) {
            message += decodeMessage(line);
            if (!message.endsWith(QLatin1Char('.')))
                message += QLatin1Char('.');
            message += lineBreak;
        }
    }
    // The error code is taken only when the vector starts with an isc_arg_gds cluster; otherwise
    // it is 0.
    const ISC_STATUS errorCode = status[0] == isc_arg_gds ? status[1] : 0;
    // A lost attachment gets its own subclass so callers can tell that the connection is of no
    // further use.
    if (QvConnectionLostStatus(status))
        throw EQvConnectionLost(sqlCode, errorCode, message);
    throw EQvInterBaseError(sqlCode, errorCode, message);
}

// Walks the vector cluster by cluster and never reads past ISC_STATUS_LENGTH entries.
bool CheckStatusVector(const ISC_STATUS* status, std::initializer_list<ISC_STATUS> codes)
{
    int i = 0;
    while (i < ISC_STATUS_LENGTH) {
        const ISC_STATUS type = status[i];
        if (type == isc_arg_end)
            return false;
        if (type == isc_arg_gds || type == isc_arg_number) {
            // A type entry in the last slot has no value to read, so the search ends there.
            if (i + 1 >= ISC_STATUS_LENGTH)
                return false;
            const ISC_STATUS value = status[i + 1];
            if (std::find(codes.begin(), codes.end(), value) != codes.end())
                return true;
            i += 2;
        } else if (type == isc_arg_cstring)
            i += 3;
        else
            i += 2;
    }
    return false;
}

bool CheckStatusVector(std::initializer_list<ISC_STATUS> codes)
{
    return CheckStatusVector(StatusVector(), codes);
}

void* QvAlloc(void* buffer, std::size_t oldSize, std::size_t newSize)
{
    // A size of 0 frees the buffer and returns nullptr, which the caller must store in place of
    // the old pointer.
    if (newSize == 0) {
        std::free(buffer);
        return nullptr;
    }
    void* grown = std::realloc(buffer, newSize);
    // On failure realloc leaves the old buffer in place, and the throw keeps the caller's pointer
    // to it unchanged.
    if (!grown)
        throw std::bad_alloc();
    // Only the newly added bytes are zeroed: growing from 4 to 10 bytes zeroes bytes 4 through 9.
    if (newSize > oldSize)
        std::memset(static_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
    return grown;
}

int IntMin(int a, int b)
{
    return a < b ? a : b;
}

int RandomIntInRange(int low, int high)
{
    // An empty or inverted range returns low, so (5, 5) gives 5.
    if (high <= low)
        return low;
    // The span is computed in 64 bits, so a range from INT_MIN to INT_MAX does not overflow.
    return low + int(QRandomGenerator::global()->bounded(qint64(high) - low));
}

QString MakeRandomDigitString(int length)
{
    QString digits;
    while (digits.size() < length)
        digits += QString::number(RandomIntInRange(0, 2147483647));
    digits.truncate(length);
    return digits;
}

std::size_t XSQLDALength(int n)
{
    // Fewer than one variable is treated as one, so XSQLDALength(0) still gives room for a single
    // XSQLVAR.
    return XSQLDA_LENGTH(std::size_t(n < 1 ? 1 : n));
}

int QvVaryingLength(const char* data)
{
    ISC_USHORT length = 0;
    // memcpy reads the length from data that may be unaligned, and the unsigned type keeps lengths
    // up to 65,535 positive.
    std::memcpy(&length, data, sizeof length);
    return length;
}

qint64 QvInfoValue::integer() const
{
    // A missing or empty value reads as 0.
    if (!data || length <= 0)
        return 0;
    // Values longer than 8 bytes are read from their first 8 bytes only.
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(data),
                                short(std::min(length, 8)));
}

bool QvFindInfoItem(const QByteArray& reply, unsigned char item, QvInfoValue& value,
                    bool* truncated)
{
    // truncated is reset first, so a false return without it set means the item is simply absent.
    if (truncated)
        *truncated = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(reply.constData());
    const qsizetype size = reply.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char current = bytes[i];
        if (current == isc_info_end)
            return false;
        if (current == isc_info_truncated) {
            if (truncated)
                *truncated = true;
            return false;
        }
        // An item whose three header bytes run past the end of the reply ends the search without
        // marking truncation.
        if (i + 3 > size)
            return false;
        const int length = int(isc_portable_integer(bytes + i + 1, 2));
        // A length that would reach past the reply's end is treated as truncation.
        if (length < 0 || i + 3 + length > size) {
            if (truncated)
                *truncated = true;
            return false;
        }
        if (current == item) {
            // value points into reply, so it stays valid only while reply is alive and unchanged.
            value.data = reply.constData() + i + 3;
            value.length = length;
            return true;
        }
        i += 3 + length;
    }
    return false;
}

QByteArray QvRequestInfo(int initialSize, const std::function<void(char* buffer, short length)>& request)
{
    constexpr int limit = 32767; // the API takes the buffer length as a short
    // The starting size is clamped into 16..32767.
    int size = std::clamp(initialSize, 16, limit);
    for (;;) {
        QByteArray reply(size, '\0');
        request(reply.data(), short(size));
        const auto* bytes = reinterpret_cast<const unsigned char*>(reply.constData());
        // Walk to the end mark; a truncation mark anywhere asks for more room.
        bool truncated = false;
        qsizetype i = 0;
        while (i < reply.size()) {
            if (bytes[i] == isc_info_end)
                break;
            if (bytes[i] == isc_info_truncated) {
                truncated = true;
                break;
            }
            if (i + 3 > reply.size())
                break;
            // Jumps over each item's header and value. If the lengths run past the end, the walk
            // stops without finding a truncation mark and the reply is returned.
            i += 3 + isc_portable_integer(bytes + i + 1, 2);
        }
        // At the limit the reply is returned even if truncated; QvFindInfoItem then reports the
        // truncation to its caller.
        if (!truncated || size >= limit)
            return reply;
        // The buffer doubles each round: a start of 100 goes 200, 400, … 25600, then 32767.
        size = std::min(limit, size * 2);
    }
}
