/*
 * Base for the object editor windows. It ties a window to a database by id, builds the Body widget
 * that subclasses fill, and gives them the steps a save needs: resolving the connected database
 * and its dialect, checking and normalising a typed name, running one DDL statement on the shared
 * query inside the shared transaction, adding the new object to the main tree, and closing the
 * window. SetEditing clears m_isNew, and names are then taken from the identity. m_loading mutes
 * NoteChange while controls are filled.
 */
#include "app/editors/ObjectEditorBase.h"

#include "access/QvDatabase.h"
#include "access/QvQuery.h"
#include "access/QvSqlText.h"
#include "access/QvTransactionScope.h"
#include "app/shell/DBListObject.h"
#include "app/shell/DataM.h"
#include "app/shell/MainTreeF.h"
#include "app/shell/MyConst.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/db/DatabaseError.h"

#include <QKeyEvent>
#include <QLayout>

namespace {

// Puts the shared statement back as it was found, whatever happens.
class SharedStatementScope
{
public:
    // The dialect and parameter check are captured when the object is built, so the caller's
    // values are recorded before any setter runs.
    explicit SharedStatementScope(TQvQuery& query)
        : m_query(query)
        , m_dialect(query.SQLDialect())
        , m_paramCheck(query.ParamCheck())
    {
    }
    // This also runs during stack unwinding, so a failing ExecQuery still leaves the shared
    // query's dialect and parameter check as they were found.
    ~SharedStatementScope()
    {
        m_query.SetSQLDialect(m_dialect);
        m_query.SetParamCheck(m_paramCheck);
    }
    SharedStatementScope(const SharedStatementScope&) = delete;
    SharedStatementScope& operator=(const SharedStatementScope&) = delete;

private:
    TQvQuery& m_query;
    int m_dialect;
    bool m_paramCheck;
};

} // namespace

TObjectEditorBase::TObjectEditorBase(quint64 dbId, int category, int helpContext, QWidget* parent)
    : TBaseMDI(parent)
    , m_dbId(dbId)
    , m_category(category)
    , m_helpContext(helpContext)
{
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("Body"));
    layout()->addWidget(m_body);
    SetIdentity({dbId, category, QString()});
}

int TObjectEditorBase::DBNumber() const
{
    // The number is one-based. The -1 that IndexOfId returns for an unknown id becomes 0, and so
    // does a missing DBList.
    return DBList ? DBList->IndexOfId(m_dbId) + 1 : 0;
}

TQvDatabase* TObjectEditorBase::Database() const
{
    const int number = DBNumber();
    TQvDatabase* database = number > 0 ? DBList->GetDatabase(number - 1) : nullptr;
    // A missing database and a disconnected one raise the same error, so Dialect, ObjectName and
    // ExecuteDDL stop before they touch the query.
    if (!database || !database->Connected())
        throw EDatabaseError(QStringLiteral("Database is not opened !"));
    return database;
}

int TObjectEditorBase::Dialect() const
{
    return Database()->SQLDialect();
}

void TObjectEditorBase::SetEditing(const QString& objectName)
{
    m_isNew = false;
    SetIdentity({m_dbId, m_category, objectName});
}

void TObjectEditorBase::ExecuteDDL(const QString& sql, bool paramCheck, int dialect) const
{
    // With no data module there is no shared query, so this reports the same error as a closed
    // database.
    if (!DM)
        throw EDatabaseError(QStringLiteral("Database is not opened !"));
    TQvDatabase* database = Database();
    TQvQuery& query = *DM->Query();
    // An open result set from an earlier use is closed before the query is pointed at this
    // database.
    if (query.Open())
        query.Close();
    const SharedStatementScope restore(query);
    query.SetDatabase(database);
    TQvTransaction* shared = DM->TransactionOn(database);
    // Generated for the user's object: in the database's own dialect unless
    // the caller needs another.
    query.SetSQLDialect(dialect);
    query.SetParamCheck(paramCheck);
    TQvTransactionScope transaction(shared);
    query.SetSQLText(sql);
    query.ExecQuery();
    transaction.Commit();
}

void TObjectEditorBase::CloseAfterSave()
{
    // The close is queued so that it runs after the current handler, such as OkBtnClick, has
    // returned, not while that handler is still on the stack.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TObjectEditorBase::NoteChange()
{
    if (!m_loading)
        MarkModified();
}

void TObjectEditorBase::AddCreatedNode(const QString& name) const
{
    if (!MainTree)
        return;
    QTreeWidgetItem* category = MainTree->CategoryNodeOf(m_dbId, m_category);
    // A category not listed yet lists the object when it is first expanded.
    if (category && TMainTree::NodeData(category))
        TMainTree::AddObjectNode(category, name);
}

QString TObjectEditorBase::ObjectName(const QString& typed) const
{
    // A new object's name is normalised for the dialect from what was typed. An existing one keeps
    // the stored name from its identity.
    return m_isNew ? QvSql::NameFromTyped(typed, Dialect()) : Identity().ObjectName;
}

bool TObjectEditorBase::CheckName(const QString& name, const QString& refusal) const
{
    // An existing object's name came from the database and is written as it stands.
    if (!m_isNew)
        return true;
    const QString message = NewNameRefusal(name, Dialect(), refusal);
    if (message.isEmpty())
        return true;
    // A non-empty message from NewNameRefusal means the name is refused. The user sees the message
    // and the save reports false.
    qv::messageDlg(message, qv::mtError, qv::mbOK);
    return false;
}

void TObjectEditorBase::keyPressEvent(QKeyEvent* event)
{
    // Only F1 with no modifiers opens help. Any other key, including F1 with a modifier, goes on
    // to the base class.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        qv::showHelpContext(m_helpContext);
        return;
    }
    TBaseMDI::keyPressEvent(event);
}
