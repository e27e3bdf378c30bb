/*
 * Runs one catalog select on a statement or dataset the caller lends. The object switches that
 * statement or dataset to dialect 1 and restores the saved dialect when it is destroyed. Rows are
 * walked with Eof and Next. Columns are found by name and read as text, padded names trimmed,
 * integers or whole text blobs. CatalogText wraps this in a private transaction and query that
 * commit after the first row is read.
 */
#include "app/shell/CatalogQuery.h"

#include "access/QvBlob.h"
#include "access/QvDataSet.h"
#include "access/QvQuery.h"
#include "access/QvTransactionScope.h"

#include "components/StrUtils.h"

#include <QByteArray>

#include <algorithm>


TCatalogQuery::TCatalogQuery(TQvQuery& query, TQvDatabase* database, const QString& sql)
    : m_query(&query)
{
    // A cursor the lender left open is closed before the dialect and text are changed.
    if (m_query->Open())
        m_query->Close();
    // The dialect is saved before it is forced to 1, so the destructor can hand the lender back
    // its own.
    m_savedDialect = m_query->SQLDialect();
    m_query->SetSQLDialect(1);
    m_query->SetDatabase(database);
    m_query->SetSQLText(sql);
    // The first row is current right after execution, so Eof can be tested straight away.
    m_query->SetGoToFirstRecordOnExecute(true);
    m_query->ExecQuery();
}

TCatalogQuery::TCatalogQuery(TQvDataSet& dataSet, TQvDatabase* database, const QString& sql)
    : m_dataSet(&dataSet)
{
    if (m_dataSet->Active())
        m_dataSet->Close();
    m_savedDialect = m_dataSet->SQLDialect();
    m_dataSet->SetSQLDialect(1);
    m_dataSet->SetDatabase(database);
    m_dataSet->SetSelectSQLText(sql);
    m_dataSet->Open();
}

TCatalogQuery::~TCatalogQuery()
{
    try {
        if (m_query && m_query->Open())
            m_query->Close();
        if (m_dataSet && m_dataSet->Active())
            m_dataSet->Close();
        // The lender's statements go back to the dialect they had.
        if (m_query)
            m_query->SetSQLDialect(m_savedDialect);
        if (m_dataSet)
            m_dataSet->SetSQLDialect(m_savedDialect);
    } catch (...) {
        // The transaction's end releases the cursor anyway.
    }
}

bool TCatalogQuery::Eof() const
{
    // Exactly one of the two pointers is set, depending on which constructor ran.
    return m_query ? m_query->Eof() : m_dataSet->Eof();
}

void TCatalogQuery::Next()
{
    if (m_query)
        m_query->Next();
    else
        m_dataSet->Next();
}

int TCatalogQuery::Column(const QString& name) const
{
    if (m_query)
        return m_query->FieldIndex(name);
    const TField* field = m_dataSet->FindField(name);
    return field ? field->Index() : -1;
}

int TCatalogQuery::Required(const QString& name) const
{
    const int column = Column(name);
    // Text(name) and Integer(name) go through this check, so a misspelt column fails loudly
    // instead of being read at -1.
    if (column < 0) {
        // Raises the access layer's "field not found".
        if (m_query)
            m_query->FieldByName(name);
        else
            m_dataSet->FieldByName(name);
    }
    return column;
}

bool TCatalogQuery::IsNull(int column) const
{
    return m_query ? m_query->Fields(column).IsNull() : m_dataSet->Fields(column).IsNull();
}

QString TCatalogQuery::Text(int column) const
{
    if (m_dataSet)
        return m_dataSet->Fields(column).AsString();
    const TQvXSQLVAR& field = m_query->Fields(column);
    if (field.IsNull())
        return {};
    // On the statement path blobs are read here; the dataset path relies on AsString.
    if (field.SQLType() == SQL_BLOB)
        return BlobText(column);
    return field.AsString();
}

QString TCatalogQuery::Name(int column) const
{
    if (m_dataSet)
        return StrTrimTrailingSpaces(m_dataSet->Fields(column).AsString());
    const TQvXSQLVAR& field = m_query->Fields(column);
    if (field.IsNull())
        return {};
    const XSQLVAR* var = field.Data();
    const char* data = var->sqldata;
    qsizetype length = var->sqllen;
    if (field.SQLType() == SQL_VARYING) {
        // A VARYING value starts with a short length, clamped to 0..sqllen: a stored length of 40
        // in a 31-byte field reads 31 bytes.
        length = std::clamp<qsizetype>(*reinterpret_cast<const short*>(data), 0, var->sqllen);
        data += sizeof(short);
    } else if (field.SQLType() != SQL_TEXT) {
        // Any other type is converted by Text and then trimmed.
        return StrTrimTrailingSpaces(Text(column));
    }
    // Trimmed before decoding: one string made per row instead of two.
    while (length > 0 && data[length - 1] == ' ')
        --length;
    return m_query->Database()->TextCodec().decode(data, length);
}

int TCatalogQuery::Integer(int column) const
{
    return m_query ? m_query->Fields(column).AsLong() : m_dataSet->Fields(column).AsInteger();
}

QString TCatalogQuery::BlobText(int column) const
{
    TQvBlobStream blob;
    blob.SetDatabase(m_query->Database());
    blob.SetTransaction(m_query->Transaction());
    blob.SetBlobID(m_query->Fields(column).AsQuad());
    blob.SetMode(bmRead);
    const qint64 size = blob.Size();
    // The blob is read whole into one buffer of its reported size and decoded with the database's
    // codec.
    QByteArray bytes(size, Qt::Uninitialized);
    blob.ReadBuffer(bytes.data(), size);
    return m_query->Database()->TextCodec().decode(bytes.constData(), bytes.size());
}

QString CatalogText(TQvDatabase* database, const QString& sql, const QString& column)
{
    TQvTransaction transaction;
    transaction.AddDatabase(database);
    TQvQuery query;
    query.SetTransaction(&transaction);
    QString text;
    TQvTransactionScope scope(transaction);
    {
        TCatalogQuery rows(query, database, sql);
        if (!rows.Eof())
            text = rows.Text(column);
    }
    scope.Commit();
    return text;
}
