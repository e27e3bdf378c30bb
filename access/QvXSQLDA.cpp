/*
 * Wraps the client library's XSQLDA descriptor. TQvXSQLDA allocates the descriptor and one
 * TQvXSQLVAR per entry. Once the server has described the entries, Initialize lays every value and
 * null indicator out in one row buffer and names entries from their aliases when none has a name
 * yet. Each TQvXSQLVAR reads its value by the SQL type currently in its entry and raises
 * qveInvalidDataConversion where no conversion applies. Writers retype the entry through
 * PrepareValue and check text against the type, length and subtype that Initialize recorded, so
 * SetCount must come first and Initialize before any write.
 */
#include "access/QvQuery.h"

#include "access/QvValue.h"
#include "platform/RawBytes.h"
#include "platform/db/ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Character set id, held in the low byte of a text entry's sqlsubtype, that marks OCTETS bytes;
// such entries go through the binary codec.
constexpr short charsetOctets = 1;

bool isTextType(int type)
{
    return type == SQL_TEXT || type == SQL_VARYING;
}

bool isScaledInteger(int type)
{
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64;
}

// Multiplies up to the exponent; callers keep it at 18 or below, because 10^19 no longer fits in
// qint64.
qint64 powerOfTen(int exponent)
{
    qint64 result = 1;
    while (exponent-- > 0)
        result *= 10;
    return result;
}

// Any type other than SHORT or LONG is read as a 64-bit integer.
qint64 integerValue(int type, const char* data)
{
    switch (type) {
    case SQL_SHORT: return LoadRaw<short>(data);
    case SQL_LONG: return LoadRaw<ISC_LONG>(data);
    default: return LoadRaw<ISC_INT64>(data);
    }
}

// The whole part of a scaled integer, truncated toward zero.
qint64 wholePart(qint64 value, int scale)
{
    // A negative scale divides: 12345 at scale -2 gives 12345 / 100 = 123. Below -18 the divisor
    // would overflow, and every qint64 is smaller than 10^19 in magnitude, so the result is 0.
    if (scale <= 0)
        return scale < -18 ? 0 : value / powerOfTen(-scale);
    // A positive scale multiplies, so it is refused where the factor itself would overflow.
    if (scale > 18)
        QvError(qveInvalidDataConversion);
    const qint64 factor = powerOfTen(scale);
    // Checked before multiplying: 5 at scale 2 gives 500, while a product outside qint64 is
    // refused.
    if (value > std::numeric_limits<qint64>::max() / factor || value < std::numeric_limits<qint64>::min() / factor)
        QvError(qveInvalidDataConversion);
    return value * factor;
}

// The bounds of ±9.2e18 lie just inside qint64, so the cast is defined. NaN fails both comparisons
// and is refused as well.
qint64 truncatedDouble(double value)
{
    const double truncated = std::trunc(value);
    // Out of range would be a wrong number, not a conversion.
    if (!(truncated >= -9.2e18 && truncated <= 9.2e18))
        QvError(qveInvalidDataConversion);
    return qint64(truncated);
}

} // namespace

// ---------------------------------------------------------------- TQvXSQLVAR

TQvXSQLVAR::TQvXSQLVAR(TQvXSQLDA* parent, int index)
    : m_parent(parent)
    , m_index(index)
{
}

// An OCTETS text entry reads as binary. Every other entry uses the connection's codec, or a
// default (NONE) codec when the query has no database.
const QvTextCodec& TQvXSQLVAR::Codec() const
{
    if (isTextType(SQLType()) && (m_var->sqlsubtype & 0xff) == charsetOctets)
        return QvTextCodec::binary();
    static const QvTextCodec none;
    const TQvDatabase* database = m_parent->m_query->Database();
    return database ? database->TextCodec() : none;
}

// The length is clamped to 0..32 so a bad value never reads past sqlname.
bool TQvXSQLVAR::IsDBKey() const
{
    const QByteArray name(m_var->sqlname, std::clamp<int>(m_var->sqlname_length, 0, 32));
    return name == "DB_KEY" || name == "RDB$DB_KEY";
}

// Only a nullable entry whose indicator holds -1 is null; an entry without an indicator never
// reads as null.
bool TQvXSQLVAR::IsNull() const
{
    return IsNullable() && m_var->sqlind && *m_var->sqlind == -1;
}

// Marking null on an entry that cannot carry it sets the nullable bit (the low bit of sqltype) and
// points the indicator at the wrapper's own short. Clearing null on such an entry only marks it
// modified.
void TQvXSQLVAR::SetIsNull(bool null)
{
    if (null) {
        if (!IsNullable() || !m_var->sqlind) {
            m_var->sqltype |= 1;
            m_var->sqlind = &m_ownIndicator;
        }
        *m_var->sqlind = -1;
    } else if (IsNullable() && m_var->sqlind) {
        *m_var->sqlind = 0;
    }
    m_modified = true;
}

// Entries of the query's current row descriptor are columns and the rest are parameters. An
// unnamed entry uses its 1-based position, so index 2 gives Parameter 3.
QString TQvXSQLVAR::Holder() const
{
    const bool column = m_parent->m_query && &m_parent->m_query->Current() == m_parent;
    const QString name = m_name.isEmpty() ? QString::number(m_index + 1) : QLatin1Char('"') + m_name + QLatin1Char('"');
    return (column ? QStringLiteral("Column ") : QStringLiteral("Parameter ")) + name;
}

// The character set id is the low byte of sqlsubtype, and the length is the declared byte length.
QString TQvXSQLVAR::PaddedToItsLength(QString text) const
{
    return QvTextCodec::withoutCharPadding(std::move(text), m_var->sqlsubtype & 0xFF, QvValueLength(*m_var));
}

QString TQvXSQLVAR::AsString() const
{
    if (IsNull())
        return {};
    const char* data = m_var->sqldata;
    switch (SQLType()) {
    case SQL_TEXT:
        return PaddedToItsLength(Codec().decode(data, QvValueLength(*m_var)));
    case SQL_VARYING: {
        // A VARYING value starts with a 2-byte length, capped here at the declared length so a bad
        // prefix cannot read past the slot.
        const int length = std::min(QvVaryingLength(data), QvValueLength(*m_var));
        return Codec().decode(data + 2, length);
    }
    // Blob and array columns give placeholders, not their content.
    case SQL_BLOB:
        return QStringLiteral("(Blob)");
    case SQL_ARRAY:
        return QStringLiteral("(Array)");
    case SQL_NULL:
        return {};
    // The remaining fixed-size types are formatted by QvValue::ScalarText; a type it does not know
    // is refused.
    default: {
        QString text;
        if (!QvValue::ScalarText(SQLType(), m_var->sqlscale, data, text))
            QvError(qveInvalidDataConversion);
        return text;
    }
    }
}

double TQvXSQLVAR::AsDouble() const
{
    if (IsNull())
        return 0.0;
    const char* data = m_var->sqldata;
    const int type = SQLType();
    switch (type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        bool ok = false;
        // The text is trimmed before parsing, so " 1.5 " reads as 1.5.
        const double value = AsString().trimmed().toDouble(&ok);
        if (!ok)
            QvError(qveInvalidDataConversion);
        return value;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const qint64 value = integerValue(type, data);
        const int scale = m_var->sqlscale;
        // 12345 at scale -2 gives 123.45; a positive scale multiplies instead.
        return scale < 0 ? double(value) / std::pow(10.0, -scale) : double(value) * std::pow(10.0, scale);
    }
    case SQL_FLOAT:
        return LoadRaw<float>(data);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return LoadRaw<double>(data);
    default:
        QvError(qveInvalidDataConversion);
    }
}

qint64 TQvXSQLVAR::AsInt64() const
{
    if (IsNull())
        return 0;
    const char* data = m_var->sqldata;
    const int type = SQLType();
    switch (type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        bool ok = false;
        const qint64 value = AsString().trimmed().toLongLong(&ok);
        if (!ok)
            QvError(qveInvalidDataConversion);
        return value;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // The value is truncated through wholePart, so 12345 at scale -2 gives 123.
        return wholePart(integerValue(type, data), m_var->sqlscale);
    case SQL_FLOAT:
        // Truncation is toward zero: -2.7 gives -2.
        return truncatedDouble(LoadRaw<float>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return truncatedDouble(LoadRaw<double>(data));
    default:
        QvError(qveInvalidDataConversion);
    }
}

int TQvXSQLVAR::AsLong() const
{
    // The value is narrowed only after a range check, so 3,000,000,000 is refused rather than
    // wrapped.
    const qint64 value = AsInt64();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        QvError(qveInvalidDataConversion);
    return int(value);
}

QDateTime TQvXSQLVAR::AsDateTime() const
{
    if (IsNull())
        return {};
    const char* data = m_var->sqldata;
    switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING: {
        const auto value = ValueText::ToDateTime(AsString());
        if (!value)
            QvError(qveInvalidDataConversion);
        return *value;
    }
    case SQL_TIMESTAMP:
        return QvValue::DateTimeOf(LoadRaw<ISC_TIMESTAMP>(data));
    case SQL_TYPE_DATE:
        // A date reads as midnight of that day.
        return ValueText::Naive(QvValue::DateOf(LoadRaw<ISC_DATE>(data)), QTime(0, 0));
    case SQL_TYPE_TIME:
        // A time reads on the fixed QvValue::TimeOnlyDate.
        return ValueText::Naive(QvValue::TimeOnlyDate, QvValue::TimeOf(LoadRaw<ISC_TIME>(data)));
    default:
        QvError(qveInvalidDataConversion);
    }
}

bool TQvXSQLVAR::AsBoolean() const
{
    if (IsNull())
        return false;
    switch (SQLType()) {
    case SQL_BOOLEAN:
        // Any nonzero byte is true.
        return *m_var->sqldata != 0;
    case SQL_TEXT:
    case SQL_VARYING: {
        // The words the server reads as booleans.
        const QString text = AsString().trimmed();
        if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return false;
        QvError(qveInvalidDataConversion);
    }
    default:
        QvError(qveInvalidDataConversion);
    }
}

ISC_QUAD TQvXSQLVAR::AsQuad() const
{
    const int type = SQLType();
    // The type is checked before the null test, so a wrong type is refused even when the value is
    // null; a null of the right type gives the zero quad.
    if (type != SQL_BLOB && type != SQL_ARRAY && type != SQL_QUAD)
        QvError(qveInvalidDataConversion);
    if (IsNull())
        return ISC_QUAD{0, 0};
    return LoadRaw<ISC_QUAD>(m_var->sqldata);
}

// Retypes the entry while keeping its nullable bit, and points sqldata at the row slot Initialize
// assigned when the value fits there, or at the wrapper's own buffer otherwise. It returns where
// to write; callers copy the value and then call Written.
char* TQvXSQLVAR::PrepareValue(short type, int length)
{
    m_var->sqltype = short(type | (m_var->sqltype & 1));
    // The field is signed; the client library reads it back unsigned.
    m_var->sqllen = static_cast<ISC_SHORT>(static_cast<ISC_USHORT>(length));
    m_var->sqlscale = 0;
    // A zero length still gets one byte, so sqldata always points at storage.
    const std::size_t needed = std::max<std::size_t>(std::size_t(length), 1);
    // m_slot is null until Initialize has run, so every value written before then goes to the own
    // buffer.
    if (m_slot && needed <= m_slotSize) {
        m_var->sqldata = m_slot;
    } else {
        m_ownValue.resize(needed);
        m_var->sqldata = m_ownValue.data();
    }
    return m_var->sqldata;
}

// Clears the null indicator, where there is one, so a value written after SetIsNull(true) counts.
void TQvXSQLVAR::Written()
{
    if (IsNullable() && m_var->sqlind)
        *m_var->sqlind = 0;
    m_modified = true;
}

void TQvXSQLVAR::SetAsString(const QString& value)
{
    // A key's characters are sent as Latin-1, one byte each.
    if (IsDBKey()) {
        SetAsTextBytes(value.toLatin1());
        return;
    }
    // m_describedType is the type as the server described it, not the current one, so an OCTETS
    // parameter stays binary after an earlier write retyped it.
    const bool describedText = isTextType(m_describedType & ~1);
    // Unlike Codec, a query without a database falls back to the binary codec here.
    const QvTextCodec& codec = describedText && (m_describedSubType & 0xff) == charsetOctets
                                   ? QvTextCodec::binary()
                                   : (m_parent->m_query->Database() ? m_parent->m_query->Database()->TextCodec()
                                                                    : QvTextCodec::binary());
    SetAsTextBytes(codec.encodeStrict(value, Holder()));
}

void TQvXSQLVAR::SetAsTextBytes(QByteArrayView bytes)
{
    if (IsDBKey()) {
        // The raw key as the dataset passes it; a short value is zero-padded.
        const std::size_t length = std::size_t(QvValueLength(*m_var));
        // Input longer than the key is cut: an 8-byte key given 5 bytes keeps them and zeroes the
        // last 3.
        const std::size_t copied = std::min<std::size_t>(length, std::size_t(bytes.size()));
        if (copied > 0)
            std::memcpy(m_var->sqldata, bytes.constData(), copied);
        std::memset(m_var->sqldata + copied, 0, length - copied);
        Written();
        return;
    }
    const bool describedText = isTextType(m_describedType & ~1);
    // Checked in bytes; the length travels in 16 bits.
    const qsizetype limit = describedText ? m_describedLength : std::numeric_limits<short>::max();
    // A parameter described as text of 10 bytes refuses an 11-byte value.
    if (bytes.size() > limit)
        QvError(qveInvalidDataConversion);
    // The value is always sent as SQL_TEXT of its exact byte length, whatever type was described.
    char* data = PrepareValue(SQL_TEXT, int(bytes.size()));
    // Text keeps its described subtype, which carries the character set; any other type gets 0.
    m_var->sqlsubtype = describedText ? m_describedSubType : 0;
    if (!bytes.isEmpty())
        std::memcpy(data, bytes.constData(), std::size_t(bytes.size()));
    Written();
}

void TQvXSQLVAR::SetAsScalar(int sqlType, int scale, const char* data)
{
    // A size of 0 marks a type without a fixed-size form, which cannot be written this way.
    const int size = QvValue::ScalarSize(sqlType);
    if (size == 0)
        QvError(qveInvalidDataConversion);
    char* value = PrepareValue(short(sqlType), size);
    // The scale is kept only for the integer types; 0 is stored for every other type.
    m_var->sqlscale = isScaledInteger(sqlType) ? short(scale) : short(0);
    m_var->sqlsubtype = 0;
    std::memcpy(value, data, std::size_t(size));
    Written();
}

void TQvXSQLVAR::SetAsDouble(double value)
{
    SetAsScalar(SQL_DOUBLE, 0, reinterpret_cast<const char*>(&value));
}

void TQvXSQLVAR::SetAsLong(int value)
{
    // The int is copied into the client's integer type first so exactly ScalarSize bytes are read
    // from it.
    const ISC_LONG number = value;
    SetAsScalar(SQL_LONG, 0, reinterpret_cast<const char*>(&number));
}

void TQvXSQLVAR::SetAsInt64(qint64 value, int scale)
{
    const ISC_INT64 number = value;
    SetAsScalar(SQL_INT64, scale, reinterpret_cast<const char*>(&number));
}

void TQvXSQLVAR::SetAsDateTime(const QDateTime& value)
{
    // An invalid date-time is refused before conversion.
    if (!value.isValid())
        QvError(qveInvalidDataConversion);
    const ISC_TIMESTAMP stamp = QvValue::IscTimestamp(value);
    SetAsScalar(SQL_TIMESTAMP, 0, reinterpret_cast<const char*>(&stamp));
}

void TQvXSQLVAR::SetAsDate(const QDate& value)
{
    if (!value.isValid())
        QvError(qveInvalidDataConversion);
    const ISC_DATE date = QvValue::IscDate(value);
    SetAsScalar(SQL_TYPE_DATE, 0, reinterpret_cast<const char*>(&date));
}

void TQvXSQLVAR::SetAsTime(const QTime& value)
{
    if (!value.isValid())
        QvError(qveInvalidDataConversion);
    const ISC_TIME time = QvValue::IscTime(value);
    SetAsScalar(SQL_TYPE_TIME, 0, reinterpret_cast<const char*>(&time));
}

void TQvXSQLVAR::SetAsBoolean(bool value)
{
    const char byte = value ? 1 : 0;
    SetAsScalar(SQL_BOOLEAN, 0, &byte);
}

void TQvXSQLVAR::SetAsQuad(const ISC_QUAD& value)
{
    // Only entries described as blob or array take an id, and the described subtype is restored
    // with it.
    const int described = m_describedType & ~1;
    if (described != SQL_BLOB && described != SQL_ARRAY)
        QvError(qveInvalidDataConversion);
    char* data = PrepareValue(short(described), int(sizeof(ISC_QUAD)));
    m_var->sqlsubtype = m_describedSubType;
    std::memcpy(data, &value, sizeof value);
    Written();
}

// ----------------------------------------------------------------- TQvXSQLDA

TQvXSQLDA::TQvXSQLDA(TQvQuery* query)
    : m_query(query)
{
}

TQvXSQLDA::~TQvXSQLDA()
{
    m_vars.clear();
    QvAlloc(m_sqlda, 0, 0);
}

// The descriptor only grows. A larger count reallocates to at least one entry and adds wrappers,
// then points every wrapper at its entry again, since reallocation can move them. A smaller count
// keeps the allocation.
void TQvXSQLDA::SetCount(int count)
{
    count = std::max(count, 0);
    if (!m_sqlda || count > m_allocated) {
        const int wanted = std::max(count, 1);
        const std::size_t oldSize = m_sqlda ? XSQLDALength(m_allocated) : 0;
        m_sqlda = static_cast<XSQLDA*>(QvAlloc(m_sqlda, oldSize, XSQLDALength(wanted)));
        m_sqlda->version = SQLDA_VERSION1;
        while (int(m_vars.size()) < wanted)
            m_vars.push_back(std::make_unique<TQvXSQLVAR>(this, int(m_vars.size())));
        m_allocated = wanted;
        for (int i = 0; i < m_allocated; ++i)
            m_vars[std::size_t(i)]->m_var = &m_sqlda->sqlvar[i];
    }
    // Names are reset on every call; Grow puts them back.
    m_names = QStringList(count);
    for (auto& var : m_vars)
        var->m_name.clear();
    m_sqlda->sqln = short(count);
    m_sqlda->sqld = short(count);
    m_count = count;
}

void TQvXSQLDA::Grow(int count)
{
    // The names are copied first because SetCount clears them; those past the new count are
    // dropped.
    const QStringList names = m_names;
    SetCount(count);
    for (int i = 0; i < count && i < names.size(); ++i) {
        m_names[i] = names.at(i);
        m_vars[std::size_t(i)]->m_name = names.at(i);
    }
}

TQvXSQLVAR& TQvXSQLDA::Vars(int index) const
{
    // The check is against the current count, not the allocated number of entries.
    if (index < 0 || index >= m_count)
        QvError(qveXSQLDAIndexOutOfRange);
    return *m_vars[std::size_t(index)];
}

int TQvXSQLDA::IndexOfName(const QString& name) const
{
    // Names are stored upper-case and the name asked for is upper-cased, so the lookup ignores
    // case; an empty name never matches.
    if (name.isEmpty())
        return -1;
    const QString wanted = name.toUpper();
    for (int i = 0; i < m_count; ++i)
        if (m_names.at(i) == wanted)
            return i;
    return -1;
}

TQvXSQLVAR* TQvXSQLDA::ByName(const QString& name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? nullptr : m_vars[std::size_t(index)].get();
}

void TQvXSQLDA::AddName(const QString& name, int index)
{
    // An index out of range or a name already in use is ignored, so with duplicate names the first
    // entry keeps the name.
    if (index < 0 || index >= m_count || IndexOfName(name) >= 0)
        return;
    m_names[index] = name.toUpper();
    m_vars[std::size_t(index)]->m_name = m_names.at(index);
}

void TQvXSQLDA::Initialize()
{
    // Lay out every value and indicator in one buffer. Every type the server
    // describes gets the room it asks for, so a row with a column the readers
    // do not know still fetches; only reading that column is refused.
    std::vector<std::size_t> offsets(static_cast<std::size_t>(m_count));
    std::vector<std::size_t> sizes(static_cast<std::size_t>(m_count));
    std::size_t total = 0;
    // Only the query's current row descriptor holds columns; any other descriptor holds
    // parameters.
    const bool row = m_query && &m_query->Current() == this;
    for (int i = 0; i < m_count; ++i) {
        XSQLVAR& var = m_sqlda->sqlvar[i];
        // A literal's or an expression's text runs up to 65,535 bytes, but
        // the client library fetches into a descriptor by its signed length
        // and overruns past 32,767: the server hands such a value over as a
        // text blob in the value's character set instead.
        // A parameter compared with such a text is sent as one of at most
        // 32,767 bytes, all SetAsString takes.
        if (isTextType(var.sqltype & ~1) && QvValueLength(var) > std::numeric_limits<short>::max()) {
            if (row) {
                var.sqltype = short(SQL_BLOB | (var.sqltype & 1));
                // The blob takes the character set id in sqlscale and the text subtype in
                // sqlsubtype, and its length becomes a quad's.
                var.sqlscale = short(var.sqlsubtype & 0xff);
                var.sqlsubtype = isc_blob_text;
                var.sqllen = short(sizeof(ISC_QUAD));
            } else {
                // A parameter's length is clipped to 32,767.
                var.sqllen = std::numeric_limits<short>::max();
            }
        }
        std::size_t bytes = std::size_t(QvValueLength(var));
        // A VARYING slot also holds the 2-byte length prefix.
        if ((var.sqltype & ~1) == SQL_VARYING)
            bytes += 2;
        bytes = std::max<std::size_t>(bytes, 1);
        offsets[std::size_t(i)] = total;
        sizes[std::size_t(i)] = bytes;
        // Each slot starts on an 8-byte boundary: a 10-byte slot at 0 moves the next one to 16.
        total = (total + bytes + 7) & ~std::size_t(7);
    }
    // The null indicators follow the values, one short per entry, starting at an aligned offset.
    const std::size_t indicators = total;
    total += std::size_t(m_count) * sizeof(short);

    const bool named = std::any_of(m_names.cbegin(), m_names.cend(), [](const QString& n) { return !n.isEmpty(); });
    // Entries are named here only when no name has been set yet, for instance through AddName.
    if (!named) {
        const QvTextCodec& codec =
            m_query->Database() ? m_query->Database()->TextCodec() : QvTextCodec::binary();
        for (int i = 0; i < m_count; ++i) {
            const XSQLVAR& var = m_sqlda->sqlvar[i];
            // The alias is clamped to 32 bytes and upper-cased to match IndexOfName.
            const QString alias =
                codec.decode(var.aliasname, std::clamp<int>(var.aliasname_length, 0, 32)).toUpper();
            // An empty alias gives F_1, F_2 and so on; a repeated alias gets a number from 1
            // upward.
            const QString base = alias.isEmpty() ? QStringLiteral("F_") : alias;
            int number = alias.isEmpty() ? 1 : 0;
            auto candidate = [&base](int n) {
                if (n == 0)
                    return base;
                const QString digits = QString::number(n);
                // The digits replace the tail so the name stays within 31 characters: a repeated
                // PRICE becomes PRICE1, and a 31-character alias keeps its first 30 characters
                // plus 1.
                return base.left(31 - digits.size()) + digits;
            };
            QString name = candidate(number);
            while (m_names.contains(name))
                name = candidate(++number);
            m_names[i] = name;
            m_vars[std::size_t(i)]->m_name = name;
        }
    }

    m_row.resize(0);
    m_row.resize(total);
    // Each wrapper is reset and records the described type, length and subtype that the writers
    // check later. Only nullable entries get an indicator, which points into the indicator area.
    for (int i = 0; i < m_count; ++i) {
        TQvXSQLVAR& wrapper = *m_vars[std::size_t(i)];
        XSQLVAR& var = m_sqlda->sqlvar[i];
        wrapper.m_slot = m_row.data() + offsets[std::size_t(i)];
        wrapper.m_slotSize = sizes[std::size_t(i)];
        wrapper.m_ownValue.resize(0);
        wrapper.m_ownIndicator = 0;
        wrapper.m_modified = false;
        wrapper.m_describedType = var.sqltype;
        wrapper.m_describedLength = QvValueLength(var);
        wrapper.m_describedSubType = var.sqlsubtype;
        var.sqldata = wrapper.m_slot;
        var.sqlind = (var.sqltype & 1)
                         ? reinterpret_cast<short*>(m_row.data() + indicators + std::size_t(i) * sizeof(short))
                         : nullptr;
    }
}
