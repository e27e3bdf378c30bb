/*
 * Edits a view's CREATE text in a syntax editor and saves it through a statement and transaction
 * owned by the form. LoadView fills the editor from the generated DDL and keeps, in m_loadedText,
 * that text with the server's stored line ends. For an existing view, OkBtnClick rebuilds the
 * statement with those line ends and turns it into an alter statement. The statement must name the
 * same view. The new or altered statement is then prepared, refused unless it is DDL, executed and
 * committed. Each failure goes through a message and returns false, which leaves the window open.
 */
#include "app/editors/ViewForm.h"

#include "access/QvDatabase.h"
#include "access/QvQuery.h"
#include "access/QvSqlText.h"
#include "access/QvTransactionScope.h"
#include "app/editors/ObjectEditorDDL.h"
#include "app/editors/ObjectLinks.h"
#include "app/shell/CatalogQuery.h"
#include "app/shell/DBListObject.h"
#include "app/shell/DataM.h"
#include "app/shell/Main.h"
#include "app/shell/MainTreeF.h"
#include "app/shell/MyConst.h"
#include "app/shell/ObjectDDL.h"
#include "app/shell/Options.h"
#include "editor/qeCustomEdit.h"
#include "editor/qeEditList.h"
#include "editor/qeGeneralSyn.h"
#include "platform/Dialogs.h"

#include <QLayout>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 105;

} // namespace

TViewForm::TViewForm(quint64 dbId, QWidget* parent)
    : TObjectEditorBase(dbId, catViews, kHelpContext, parent)
{
    setObjectName(QStringLiteral("ViewForm"));
    setWindowTitle(QStringLiteral("Create View"));
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);

    Syntax = NewSQLSyntax(this, TDM::SQLKeywords());
    SQLText = new TqeCustomEdit(Body());
    SQLText->setObjectName(QStringLiteral("SQLText"));
    SQLText->SetHighLighter(Syntax);
    SQLText->SetGutterWidth(30);
    SQLText->OnChange = [this](TqeCustomEdit*) { NoteChange(); };
    SQLText->OnHyperLinkClick = [this](TqeCustomEdit*, const QString& word) { SQLTextHyperLinkClick(word); };
    layout->addWidget(SQLText);
    setFocusProxy(SQLText);

    // RunT rolls back on timeout, and the destructor rolls back whatever is still active, so an
    // unfinished save never stays open past the form.
    RunT = new TQvTransaction(this);
    RunT->setObjectName(QStringLiteral("RunT"));
    RunT->SetTimeoutAction(TARollback);
    RunQ = new TQvQuery(this);
    RunQ->setObjectName(QStringLiteral("RunQ"));
    RunQ->SetTransaction(RunT);
    // Object names of this database become link words, which is what lets a click reach
    // SQLTextHyperLinkClick.
    SetObjectLinkWords(Syntax, DBId());
    resize(560, 360);
}

TViewForm::~TViewForm()
{
    // A rollback can throw, and a destructor must not let that escape.
    try {
        if (RunT->Active())
            RunT->Rollback();
    } catch (...) {
        // Nothing of the window's is left to undo.
    }
}

void TViewForm::showEvent(QShowEvent* event)
{
    TObjectEditorBase::showEvent(event);
    // Options are applied on the first show only, so a later show keeps what the user changed in
    // the editor meanwhile.
    if (m_shown)
        return;
    m_shown = true;
    ApplyEditorOptions(SQLText, Syntax);
}

void TViewForm::SQLTextHyperLinkClick(const QString& word)
{
    ShowLinkedObject(DBId(), word);
}

namespace {

// The view's source as the server keeps it, every line end as written.
QString StoredViewSource(TQvDatabase* database, const QString& viewName)
{
    return CatalogText(database,
                       QStringLiteral("select rdb$view_source from rdb$relations where rdb$relation_name=")
                           + QvSql::SingleQuoted(viewName),
                       QStringLiteral("RDB$VIEW_SOURCE"));
}

} // namespace

void TViewForm::LoadView(const QString& viewName)
{
    const QString text = BuildObjectDDL(viewName, Database(), okView);
    // The text shows the source with CR LF line ends after its heading.
    const QString source = StoredViewSource(Database(), viewName);
    QString shownSource = source;
    // Normalising to LF before turning LF into CR LF keeps existing pairs from doubling:
    // "a\r\nb\nc" becomes "a\nb\nc", then "a\r\nb\r\nc".
    shownSource.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    // When the generated text ends with the CR LF form of the source, that tail is swapped for the
    // stored source. With a 12-character heading, the result is left(12) plus source. Otherwise
    // the generated text is kept as it is.
    m_loadedText = text.endsWith(shownSource) ? text.left(text.size() - shownSource.size()) + source : text;
    m_loading = true;
    SQLText->SetText(text);
    m_loading = false;
    ViewName = viewName;
    SetEditing(viewName);
    setWindowTitle(QStringLiteral("Edit View: ") + viewName);
}

void TViewForm::QueryFailed(const QString& message) const
{
    if (MainForm)
        MainForm->SetStatusPanel(0, QStringLiteral("Error in query !"));
    // Said outright: the window keeps the text, the database the old view.
    const QString shown =
        IsNew() ? message
                : QStringLiteral("The server refused the new text; the view %1 is unchanged.\n\n%2").arg(ViewName, message);
    qv::messageDlg(shown, qv::mtError, qv::mbOK);
}

bool TViewForm::OkBtnClick()
{
    TQvDatabase* database = Database();
    QString statement = SQLText->Text();
    if (!IsNew()) {
        // The lines are rejoined with the line ends of m_loadedText, so an unchanged source is
        // sent back byte for byte.
        statement = TextKeepingLineEnds(SQLText->Lines()->ToStringList(), m_loadedText);
        // Replaced in place, so the view keeps its grants and its dependants.
        const TViewText text = ReadViewText(statement, database->SQLDialect());
        if (text.Name.isEmpty()) {
            qv::messageDlg(QStringLiteral("Error in statement !"), qv::mtError, qv::mbOK);
            return false;
        }
        if (text.Name != ViewName) {
            qv::messageDlg(QStringLiteral("The text names the view %1: the view %2 keeps its name when it is edited.")
                               .arg(text.Name, ViewName),
                           qv::mtError, qv::mbOK);
            return false;
        }
        statement = text.AlterStatement;
    }
    RunQ->SetDatabase(database);
    // The database is added only once, because the same form can save again after a refused
    // attempt.
    if (RunT->FindDatabase(database) < 0)
        RunT->AddDatabase(database);
    // Each early return below leaves the transaction to the scope without a commit.
    TQvTransactionScope transaction(RunT);
    try {
        RunQ->SetSQLText(statement);
        // Prepare only parses the statement; nothing has run yet when the type is checked below.
        RunQ->Prepare();
    } catch (const EDatabaseError& error) {
        QueryFailed(error.Message());
        return false;
    }
    // Only a definition belongs here; a select or a data change would run
    // in the view's place.
    if (RunQ->SQLType() != isc_info_sql_stmt_ddl) {
        qv::messageDlg(QStringLiteral("Error in statement !"), qv::mtError, qv::mbOK);
        return false;
    }
    try {
        RunQ->ExecQuery();
        // The commit comes only after execution succeeded; a throw from either call ends in
        // QueryFailed.
        transaction.Commit();
    } catch (const EDatabaseError& error) {
        QueryFailed(error.Message());
        return false;
    }
    if (IsNew() && MainTree) {
        // The view's name is in the text: the category is listed anew.
        if (QTreeWidgetItem* category = MainTree->CategoryNodeOf(DBId(), catViews))
            MainTree->RefreshCategory(category);
    }
    // Returning true lets RunSave clear the modified flag and disable the save action.
    CloseAfterSave();
    return true;
}
