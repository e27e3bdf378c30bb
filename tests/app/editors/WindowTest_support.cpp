/*
 * Builds the shared fixtures for the editor window tests, which communicate through the global
 * DBList and MainTree. RegisteredDatabase creates a database, opens a DBList scope and adds one
 * entry pointing at it. TreeWithDatabase reads that entry's id to build a MainTree with the
 * database node and an emptied category. The tree must therefore be made after, and destroyed
 * before, the registration. DeclarationSchema returns the DDL statements for domains, a table, two
 * procedures and a trigger, with collations chosen by character set. DeclarationsInCatalogue reads
 * parameter rows and stored sources back as ordered strings to compare.
 */
#include "WindowTest_support.h"

#include "app/shell/DBListObject.h"
#include "app/shell/MainTreeF.h"
#include "support/DatabaseSupport.h"

#include <QTreeWidgetItem>

namespace qveditors {

// m_registry is built from the same directory before the database is created in it.
RegisteredDatabase::RegisteredDatabase(const qvtest::Target& target, const qvtest::TempDir& dir, int dialect,
                                       const QStringList& statements)
    : m_registry(dir)
{
    m_database = qvdebug::createDatabase(target, dir, dialect, statements);
    // DBList is used only after the TDBListScope exists.
    m_list = std::make_unique<TDBListScope>();
    const int index = DBList->Add(QStringLiteral("Test"));
    DBList->SetPath(index, m_database->DBName());
    DBList->SetUser(index, target.user);
    DBList->SetPassword(index, target.password);
    DBList->SetDatabase(index, m_database.get());
    // The id is kept so TreeWithDatabase can find the entry with IndexOfId.
    m_id = DBList->GetId(index);
}

RegisteredDatabase::~RegisteredDatabase()
{
    // Only a connected database is force-closed.
    if (m_database && m_database->Connected())
        m_database->ForceClose();
    // The list scope goes before the database, so no list entry outlives the object it points to.
    m_list.reset();
    m_database.reset();
}

QString RegisteredDatabase::path() const
{
    return m_database->DBName();
}

TreeWithDatabase::TreeWithDatabase(quint64 dbId, int filledCategory)
    : m_tree(std::make_unique<TMainTree>())
{
    // The global points at the tree this object owns until the destructor clears it.
    MainTree = m_tree.get();
    QTreeWidgetItem* database = m_tree->AddDatabaseNode(DBList->IndexOfId(dbId));
    // The children the tree made under the database node are deleted, then the category nodes are
    // added afresh.
    qDeleteAll(database->takeChildren());
    m_tree->AddCategoryNodes(database);
    TMainTree::SetNodeData(database, true);
    // The chosen category is emptied too, so a test starts with nothing under it.
    m_category = m_tree->CategoryNodeOf(dbId, filledCategory);
    qDeleteAll(m_category->takeChildren());
    TMainTree::SetNodeData(m_category, true);
}

TreeWithDatabase::~TreeWithDatabase()
{
    // Every entry's database pointer is cleared while DBList still exists. The null check covers a
    // list that is already gone.
    for (int i = 0; DBList && i < DBList->Count(); ++i)
        DBList->SetDatabase(i, nullptr);
    // The global is cleared before the tree it points at is destroyed.
    MainTree = nullptr;
    m_tree.reset();
}

QStringList DeclarationSchema(const QString& characterSet)
{
    // UTF8 gets UNICODE_CI, WIN1252 gets PXW_INTL, and any other set gets no collation.
    const QString collation = characterSet == u"UTF8"      ? QStringLiteral(" collate UNICODE_CI")
                              : characterSet == u"WIN1252" ? QStringLiteral(" collate PXW_INTL")
                                                           : QString();
    // "other" names the character set not chosen. For UTF8, A_TXT becomes "varchar(10) character
    // set WIN1252 not null collate PXW_INTL", so one parameter always uses a second character set.
    const QString other = characterSet == u"UTF8" ? QStringLiteral("WIN1252 not null collate PXW_INTL")
                                                  : QStringLiteral("UTF8 not null collate UNICODE_CI");
    // Domains and the table come before the procedures that use them. SP_CALLER follows SP_ADD and
    // passes five arguments, so A_NUM and A_IGNORE fall back to their defaults of 5 and 0.
    return {
        QStringLiteral("create domain DM_SIGN smallint default 0 not null check (value in (0, 1))"),
        QStringLiteral("create domain DM_NAME varchar(20)") + collation,
        QStringLiteral("create domain DM_UNIT varchar(80)"),
        QStringLiteral("create domain TBOOLEAN smallint default 0 check (value in (0, 1))"),
        QStringLiteral("create table PEER (ID integer not null primary key, STATE smallint, NAME varchar(10))"),
        QStringLiteral("create procedure SP_ADD (\n"
                       "  A_ID type of column PEER.ID not null,\n"
                       "  A_UNIT type of DM_UNIT,\n"
                       "  A_NAME DM_NAME not null%1,\n"
                       "  A_EXC RDB$EXCEPTION_NAME,\n"
                       "  A_TXT varchar(10) character set %2,\n"
                       "  A_NUM integer = 5,\n"
                       "  A_IGNORE DM_SIGN default 0)\n"
                       "returns (R_STATE type of column PEER.STATE, R_FLAG DM_SIGN, R_TXT DM_NAME)\n"
                       "as\n"
                       "declare variable V_FLAG TBOOLEAN;\n"
                       "declare V_INIT int = 1;\n"
                       "declare V_DEF integer default 2;\n"
                       "declare V_STATE type of column PEER.STATE;\n"
                       "declare V_UNIT type of DM_UNIT not null = 'kg';\n"
                       "declare C_PEER cursor for (select STATE from PEER where ID = :A_ID);\n"
                       "declare function F_TWICE (X integer) returns integer as begin return X * 2; end\n"
                       "begin\n"
                       "  open C_PEER;\n"
                       "  fetch C_PEER into :V_STATE;\n"
                       "  close C_PEER;\n"
                       "  R_STATE = coalesce(V_STATE, F_TWICE(V_INIT) + V_DEF + A_NUM);\n"
                       "  R_FLAG = A_IGNORE;\n"
                       "  R_TXT = A_NAME || V_UNIT;\n"
                       "  suspend;\n"
                       "end")
            .arg(collation, other),
        QStringLiteral("create procedure SP_CALLER returns (R smallint) as\n"
                       "begin\n"
                       "  select R_STATE from SP_ADD(1, 'u', 'n', 'E', 'x') into :R;\n"
                       "  suspend;\n"
                       "end"),
        QStringLiteral("create trigger PEER_BI for PEER active before insert position 0 as\n"
                       "declare variable V_FLAG TBOOLEAN = 1;\n"
                       "declare V_N int = 1;\n"
                       "declare V_S type of column PEER.STATE;\n"
                       "declare C_COUNT cursor for (select count(*) as N from PEER);\n"
                       "begin\n"
                       "  open C_COUNT;\n"
                       "  fetch C_COUNT into :V_S;\n"
                       "  close C_COUNT;\n"
                       "  new.STATE = coalesce(new.STATE, V_S + V_N + V_FLAG);\n"
                       "end"),
    };
}

QStringList DeclarationsInCatalogue(const qvtest::Target& target, const QString& path)
{
    // Each parameter becomes one line of '|'-separated fields, ending with its field's values
    // joined by ','. A field source named RDB$ plus digits becomes 'own', so the line does not
    // depend on the generated name. The lines are ordered by procedure, parameter type and number.
    QStringList lines = qvtest::column(
        target, path,
        QStringLiteral(
            "select a.rdb$procedure_name || '|' || a.rdb$parameter_name || '|' || a.rdb$parameter_type || '|'"
            " || iif(trim(a.rdb$field_source) similar to 'RDB$[0-9]+', 'own', a.rdb$field_source) || '|'"
            " || coalesce(a.rdb$parameter_mechanism, '') || '|' || coalesce(a.rdb$relation_name, '') || '|'"
            " || coalesce(a.rdb$field_name, '') || '|' || coalesce(a.rdb$null_flag, '') || '|'"
            " || coalesce(a.rdb$collation_id, '') || '|' || coalesce(cast(a.rdb$default_source as varchar(200)), '')"
            " || '|' || f.rdb$field_type || ',' || coalesce(f.rdb$field_length, '') || ','"
            " || coalesce(f.rdb$character_set_id, '') || ',' || coalesce(f.rdb$collation_id, '') || ','"
            " || coalesce(f.rdb$null_flag, '') || ',' || coalesce(cast(f.rdb$default_source as varchar(200)), '')"
            " from rdb$procedure_parameters a join rdb$fields f on f.rdb$field_name = a.rdb$field_source"
            " order by a.rdb$procedure_name, a.rdb$parameter_type, a.rdb$parameter_number"));
    // Each procedure's stored source is appended as name:source, cast to text up to 8000
    // characters.
    lines << qvtest::column(target, path,
                            QStringLiteral("select rdb$procedure_name || ':' || cast(rdb$procedure_source as"
                                           " varchar(8000)) from rdb$procedures order by 1"));
    // Only triggers with rdb$system_flag 0 are listed.
    lines << qvtest::column(target, path,
                            QStringLiteral("select rdb$trigger_name || ':' || cast(rdb$trigger_source as"
                                           " varchar(8000)) from rdb$triggers where rdb$system_flag = 0"
                                           " order by 1"));
    return lines;
}

} // namespace qveditors
