#include "app/sqltools/ExtractLongValues.h"

#include "access/QvSqlText.h"
#include "access/QvTextCodec.h"

#include <algorithm>

namespace {

// A piece's bytes: a literal of at most so many bytes is one every
// connection character set takes (the server allows 64 KB divided by the
// set's longest character), and its statement stays far below 64 KB.
constexpr qsizetype PieceBytes = 16000;
// What a piece column of a multi-byte set holds, in characters: the row of
// the temporary table stays below the server's 64 KB.
constexpr qsizetype WidePieceCharacters = 8000;
// A concatenation of literals holds at most 32,765 bytes.
constexpr qsizetype ChainBytes = 32000;
// Pieces held before a commit lets them go.
constexpr qsizetype HeldBytes = 64 << 20;

} // namespace

QString LongValueTableName(const QStringList& taken)
{
    const QString base = QStringLiteral("QV$LONG_VALUE_PIECES");
    QString name = base;
    for (int i = 1; taken.contains(name); ++i)
        name = base + QLatin1Char('_') + QString::number(i);
    return name;
}

QString LongValueTakenNamesSelect()
{
    // Tables and procedures share the server's name space; the other kinds
    // are left alone too, so that no object of the database shares the name.
    static const char* const catalogs[][2] = {
        {"rdb$relation_name", "rdb$relations"},   {"rdb$procedure_name", "rdb$procedures"},
        {"rdb$function_name", "rdb$functions"},   {"rdb$package_name", "rdb$packages"},
        {"rdb$generator_name", "rdb$generators"}, {"rdb$exception_name", "rdb$exceptions"},
        {"rdb$trigger_name", "rdb$triggers"},     {"rdb$index_name", "rdb$indices"},
        {"rdb$field_name", "rdb$fields"},         {"rdb$role_name", "rdb$roles"},
        {"rdb$collation_name", "rdb$collations"}, {"rdb$constraint_name", "rdb$relation_constraints"}};
    QStringList selects;
    for (const auto& [column, table] : catalogs)
        selects << QStringLiteral("select %1 from %2 where %1 starting with 'QV$LONG_VALUE_PIECES'")
                       .arg(QLatin1String(column), QLatin1String(table));
    return selects.join(QStringLiteral(" union "));
}

TLongValueStage::TLongValueStage(const QString& table, const QvTextCodec& connection, int dialect)
    : m_table(table)
    , m_connection(connection)
    , m_dialect(dialect)
    , m_madeHere(QStringLiteral("RDB$GET_CONTEXT('USER_SESSION', %1) = 'MADE'").arg(QvSql::Literal(table, dialect)))
{
}

QString TLongValueStage::Expression(int index, bool binary, const QString& row) const
{
    // Ordered by the key, which the server reads in its index: the pieces
    // come in order and are not sorted. The last piece carries the count:
    // with fewer pieces, or without the last one, the message's conversion
    // to a truth value fails the row's INSERT with the message in its error.
    return QStringLiteral("(SELECT IIF(COUNT(*) = MAX(L), LIST(%1, ''), CAST(%4 AS BOOLEAN)) "
                          "FROM (SELECT %1, L FROM %2 WHERE V = %3 ORDER BY V, N))")
        .arg(binary ? QLatin1Char('B') : QLatin1Char('P'))
        .arg(m_table)
        .arg(m_first + index)
        .arg(QvSql::Literal(QStringLiteral("%1: a piece of a long value is missing; the row is not stored").arg(row),
                            m_dialect));
}

void TLongValueStage::Start(QStringList& out)
{
    if (m_made)
        return;
    m_made = true;
    const qsizetype characters = m_connection.kind() == QvTextCodec::Latin1 ? PieceBytes : WidePieceCharacters;
    // A text's pieces in the connection's set, which the script's literals
    // are read in; a binary value's in the set of bytes.
    const QString create = QStringLiteral("CREATE GLOBAL TEMPORARY TABLE %1 (V INTEGER NOT NULL, N INTEGER NOT NULL, "
                                          "L INTEGER, P VARCHAR(%2) CHARACTER SET %3, "
                                          "B VARCHAR(%4) CHARACTER SET OCTETS, PRIMARY KEY (V, N)) "
                                          "ON COMMIT DELETE ROWS")
                               .arg(m_table)
                               .arg(characters)
                               .arg(m_connection.characterSet())
                               .arg(PieceBytes);
    // A name the database already uses fails the creation, and the session
    // is then not marked as the table's maker. The commit ahead starts a
    // transaction that sees every definition made before.
    out << QStringLiteral("COMMIT WORK;") << QStringLiteral("SET TERM ^ ;") << QStringLiteral("EXECUTE BLOCK AS BEGIN")
        << QStringLiteral("  EXECUTE STATEMENT %1;").arg(QvSql::Literal(create, m_dialect))
        << QStringLiteral("  RDB$SET_CONTEXT('USER_SESSION', %1, 'MADE');").arg(QvSql::Literal(m_table, m_dialect))
        << QStringLiteral("END ^") << QStringLiteral("SET TERM ; ^") << QStringLiteral("COMMIT WORK;");
}

void TLongValueStage::StopWhereTheNameIsTaken(QStringList& out) const
{
    const QString name = QvSql::Literal(m_table, m_dialect);
    // The message's conversion to a truth value fails the block with the
    // message in its error (which shows no more than about a hundred
    // characters); SET BAIL ends the run at that failure.
    const QString message = QvSql::Literal(
        QStringLiteral("%1 names an object here; the script stops before its rows")
            .arg(m_table),
        m_dialect);
    out << QStringLiteral("SET BAIL ON;") << QStringLiteral("SET TERM ^ ;")
        << QStringLiteral("EXECUTE BLOCK AS DECLARE TAKEN BOOLEAN; BEGIN")
        << QStringLiteral("  SELECT CAST(%1 AS BOOLEAN) FROM RDB$DATABASE").arg(message)
        << QStringLiteral("  WHERE EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = %1)").arg(name)
        << QStringLiteral("     OR EXISTS(SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = %1) INTO TAKEN;")
               .arg(name)
        << QStringLiteral("END ^") << QStringLiteral("SET TERM ; ^") << QStringLiteral("SET BAIL OFF;") << QString();
}

void TLongValueStage::Write(QStringList& out, QLatin1Char column, const QString& literal, qsizetype bytes, bool last)
{
    ++m_piece;
    out << QStringLiteral("INSERT INTO %1(V,N,L,%2) SELECT %3,%4,%5,%6 FROM RDB$DATABASE WHERE %7;")
               .arg(m_table)
               .arg(column)
               .arg(m_next)
               .arg(m_piece)
               .arg(last ? QString::number(m_piece) : QStringLiteral("NULL"))
               .arg(literal, m_madeHere);
    m_held += bytes;
}

void TLongValueStage::WriteText(QStringList& out, QStringView text)
{
    Start(out);
    const bool singleByte = m_connection.kind() == QvTextCodec::Latin1;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype length = std::min(text.size() - start, singleByte ? PieceBytes : WidePieceCharacters);
        QByteArray bytes;
        for (;;) {
            // A character of two UTF-16 units stays whole, and so does a
            // CR LF, which keeps the piece a text of lines.
            if (start + length < text.size() && length > 1
                && (text.at(start + length - 1).isHighSurrogate()
                    || (text.at(start + length - 1) == u'\r' && text.at(start + length) == u'\n')))
                --length;
            bytes = m_connection.encode(text.mid(start, length).toString());
            if (bytes.size() <= PieceBytes || length == 1)
                break;
            length /= 2;
        }
        const QStringView piece = text.mid(start, length);
        QString literal;
        if (!QvSql::AppendLinesLiteral(literal, piece, m_dialect)) {
            const qsizetype controls = std::count_if(piece.cbegin(), piece.cend(), QvSql::IsControlCharacter);
            if (controls <= QvSql::ChainedControlCharacters && bytes.size() <= ChainBytes)
                QvSql::AppendScriptLiteral(literal, piece, m_dialect);
            else
                literal = QvSql::TextBytesLiteral(m_connection.characterSet(), bytes);
        }
        start += length;
        Write(out, QLatin1Char('P'), literal, bytes.size(), start >= text.size());
    }
    m_piece = 0;
    ++m_next;
}

void TLongValueStage::WriteBinary(QStringList& out, QByteArrayView bytes)
{
    Start(out);
    for (qsizetype start = 0; start < bytes.size(); start += PieceBytes) {
        const QByteArrayView piece = bytes.sliced(start, std::min(PieceBytes, bytes.size() - start));
        Write(out, QLatin1Char('B'), QvSql::BinaryLiteral(piece), piece.size(), start + piece.size() >= bytes.size());
    }
    m_piece = 0;
    ++m_next;
}

void TLongValueStage::RowWritten(QStringList& out)
{
    m_first = m_next;
    if (m_held < HeldBytes)
        return;
    out << QStringLiteral("COMMIT WORK;");
    Committed();
}

void TLongValueStage::Committed()
{
    m_held = 0;
}

void TLongValueStage::Finish(QStringList& out)
{
    if (!m_made)
        return;
    // Only by the session that made it: another's table of the name stays.
    out << QStringLiteral("COMMIT WORK;") << QStringLiteral("SET TERM ^ ;") << QStringLiteral("EXECUTE BLOCK AS BEGIN")
        << QStringLiteral("  IF (%1) THEN").arg(m_madeHere)
        << QStringLiteral("    EXECUTE STATEMENT %1;").arg(QvSql::Literal(QStringLiteral("DROP TABLE ") + m_table, m_dialect))
        << QStringLiteral("  RDB$SET_CONTEXT('USER_SESSION', %1, NULL);").arg(QvSql::Literal(m_table, m_dialect))
        << QStringLiteral("END ^") << QStringLiteral("SET TERM ; ^") << QStringLiteral("COMMIT WORK;");
    m_made = false;
}
