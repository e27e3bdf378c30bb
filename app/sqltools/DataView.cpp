/*
 * Shows one table's rows in an editable grid and in a form view built on demand. Edits go through
 * the dataset DS inside a transaction Tran, which the user commits or rolls back with the buttons.
 * Before every open, DSBeforeOpen describes the columns and derives the select, insert, update,
 * delete and refresh statements from them and from the sort order, falling back to read-only.
 * Every server call goes through ServerCommand: Connected() reattaches the rows after a lost
 * connection, moves and reads are tried once more, and a loss is reported through
 * TEntryConnection. An application-wide event filter sends keys to FormKeyDown and grid
 * right-clicks to the sort popup.
 */
#include "app/sqltools/DataView.h"

#include "access/QvDataSet.h"
#include "access/QvDatabase.h"
#include "access/QvQuery.h"
#include "access/QvSqlText.h"
#include "access/QvTransactionScope.h"
#include "app/shell/DBListObject.h"
#include "app/shell/EntryDatabase.h"
#include "app/shell/Main.h"
#include "app/shell/ObjectOpeners.h"
#include "app/shell/Options.h"
#include "app/sqltools/FormSort.h"
#include "components/DBControls.h"
#include "components/DBGrid.h"
#include "platform/Dialogs.h"
#include "platform/EventPump.h"
#include "platform/KeyDelivery.h"
#include "platform/WaitCursor.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DataSource.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Field.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The buttons never take keyboard focus, so keys stay with the grid or form control that has it.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Adds a toolbar action with a standard style icon, using the hint as both its text and its
// tooltip.
QAction* MakeAction(QToolBar* bar, const char* name, QStyle::StandardPixmap icon, const QString& hint)
{
    QAction* action = bar->addAction(bar->style()->standardIcon(icon), hint);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    return action;
}

} // namespace

// The controls are built first because the handlers set below use CommitBtn, TableViewGrid, DS and
// DSrc. WA_DeleteOnClose makes closing the window delete it.
TFDataView::TFDataView(quint64 dbId, const QString& tableName, QWidget* parent)
    : QWidget(parent)
    , TableName(tableName)
    , DBId(dbId)
{
    setObjectName(QStringLiteral("FDataView"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Data view"));
    CreateControls();
    SetWindowIdentity(this, TWindowIdentity{dbId, wkDataView, tableName});
    m_connection = new TEntryConnection(dbId, this);
    // The callback reads m_changesLost when it is asked, not when it is set.
    m_connection->SetChangesLost([this] { return m_changesLost; });
    // The rows and the transaction went with the attachment; Refresh brings them back.
    connect(m_connection, &TEntryConnection::Dropped, this, [this] {
        m_transactionLost = true;
        // An enabled Commit button means uncommitted changes existed when the attachment dropped.
        // Once set, the flag stays until Connected clears it.
        m_changesLost = m_changesLost || CommitBtn->isEnabled();
        EnableTransactionButtons(false);
        UpdateNavigator();
    });
    // What the grid's own keys and reads find of a lost connection is the
    // loss, said once like a command's; found in a paint, it is said after it.
    TableViewGrid->SetErrorTaker([this](const std::exception& error) {
        if (!dynamic_cast<const EQvConnectionLost*>(&error))
            return false;
        // Every row a paint could not read finds it: one is enough.
        if (!std::exchange(m_lossQueued, true))
            QMetaObject::invokeMethod(this, [this] { GridFoundLoss(); }, Qt::QueuedConnection);
        return true;
    });

    // Runs before every open: the first one, reopens for sorting, commit and rollback, and reopens
    // after a lost connection.
    DS->BeforeOpen = [this](TDataSet&) { DSBeforeOpen(); };
    DS->AfterOpen = [this](TDataSet&) {
        // What the server computes is shown but cannot be typed over.
        for (const TDataViewColumn& column : m_columns)
            if (TField* field = column.Writable ? nullptr : DS->FindField(column.Name))
                field->SetReadOnly(true);
        EnableSaveToFile(true);
        EnableTransactionButtons(false);
        UpdateNavigator();
    };
    // Any edit, insert, delete or post leaves uncommitted work, so Commit and Rollback become
    // available.
    const auto changed = [this](TDataSet&) { EnableTransactionButtons(true); };
    DS->AfterEdit = changed;
    DS->AfterInsert = changed;
    DS->AfterDelete = changed;
    DS->AfterPost = changed;
    DS->AfterClose = [this](TDataSet&) { UpdateNavigator(); };
    // Shown once here; the dataset stays on the record, which is still there.
    DS->OnDeleteError = [](TDataSet&, EDatabaseError& error, TDataAction& action) {
        qv::messageDlg(error.Message(), qv::mtError, qv::mbOK);
        action = daAbort;
    };
    // Any state change of an active dataset enables the buttons, including entering edit mode.
    // AfterOpen and the commit and rollback commands turn them off again.
    DSrc->OnStateChange = [this](TDataSource&) {
        if (DS->Active())
            EnableTransactionButtons(true);
        UpdateNavigator();
    };
    DSrc->OnDataChange = [this](TDataSource&, TField*) {
        UpdateNavigator();
        // Where the user is, to be found again in the rows read anew.
        try {
            // Only a browsing position is saved. When RecNo throws, the last saved position stays.
            if (DS->Active() && DS->State() == dsBrowse)
                m_recNo = DS->RecNo();
        } catch (const std::exception&) {
        }
    };

    // Filters the whole application, so keys reach FormKeyDown from whichever child has focus. The
    // destructor removes the filter.
    qApp->installEventFilter(this);
}

// The data source callbacks are cleared first so that closing DS below does not call them.
// Uncommitted work is rolled back, and errors are only logged because a destructor must not throw.
TFDataView::~TFDataView()
{
    qApp->removeEventFilter(this);
    DSrc->OnStateChange = nullptr;
    DSrc->OnDataChange = nullptr;
    try {
        DS->Close();
        if (Tran->Active())
            Tran->Rollback();
    } catch (const std::exception& error) {
        qWarning("Data view: closing: %s", qPrintable(ErrorText(error)));
    }
}

void TFDataView::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(2, 2, 2, 2);
    DBNavigator1 = new QToolBar(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setIconSize(QSize(16, 16));
    NavFirst = MakeAction(DBNavigator1, "NavFirst", QStyle::SP_MediaSkipBackward, QStringLiteral("First"));
    NavPrior = MakeAction(DBNavigator1, "NavPrior", QStyle::SP_MediaSeekBackward, QStringLiteral("Previous"));
    NavNext = MakeAction(DBNavigator1, "NavNext", QStyle::SP_MediaSeekForward, QStringLiteral("Next"));
    NavLast = MakeAction(DBNavigator1, "NavLast", QStyle::SP_MediaSkipForward, QStringLiteral("Last"));
    NavInsert = MakeAction(DBNavigator1, "NavInsert", QStyle::SP_FileDialogNewFolder, QStringLiteral("Insert record"));
    NavDelete = MakeAction(DBNavigator1, "NavDelete", QStyle::SP_TrashIcon, QStringLiteral("Delete record"));
    NavEdit = MakeAction(DBNavigator1, "NavEdit", QStyle::SP_FileDialogDetailedView, QStringLiteral("Edit record"));
    NavPost = MakeAction(DBNavigator1, "NavPost", QStyle::SP_DialogApplyButton, QStringLiteral("Post edit"));
    NavCancel = MakeAction(DBNavigator1, "NavCancel", QStyle::SP_DialogCancelButton, QStringLiteral("Cancel edit"));
    NavRefresh = MakeAction(DBNavigator1, "NavRefresh", QStyle::SP_BrowserReload, QStringLiteral("Refresh data"));
    // All navigator actions go through NavigatorClick, which tells them apart by pointer.
    connect(DBNavigator1, &QToolBar::actionTriggered, this, &TFDataView::NavigatorClick);
    CommitBtn = MakeButton(Panel1, "CommitBtn", QStringLiteral("Commit"));
    RollbackBtn = MakeButton(Panel1, "RollbackBtn", QStringLiteral("Rollback"));
    CommitBtn->setEnabled(false);
    RollbackBtn->setEnabled(false);
    top->addWidget(DBNavigator1);
    top->addSpacing(12);
    top->addWidget(CommitBtn);
    top->addWidget(RollbackBtn);
    top->addStretch(1);
    layout->addWidget(Panel1);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->setTabPosition(QTabWidget::South);
    TablePage = new QWidget(Pages);
    TablePage->setObjectName(QStringLiteral("TablePage"));
    FormSheet = new QWidget(Pages);
    FormSheet->setObjectName(QStringLiteral("FormSheet"));
    Pages->addTab(TablePage, QStringLiteral("Table view (Ctrl - 1)"));
    Pages->addTab(FormSheet, QStringLiteral("Form view (Ctrl - 2)"));
    layout->addWidget(Pages, 1);

    auto* table = new QVBoxLayout(TablePage);
    table->setContentsMargins(0, 0, 0, 0);
    table->setSpacing(0);
    TableViewGrid = new TQcDBGrid(TablePage);
    TableViewGrid->setObjectName(QStringLiteral("TableViewGrid"));
    TableViewGrid->setContextMenuPolicy(Qt::NoContextMenu);
    // The grid's viewport is filtered for right-click releases. With NoContextMenu the grid shows
    // no menu of its own, so only Popup1 appears.
    TableViewGrid->viewport()->installEventFilter(this);
    table->addWidget(TableViewGrid, 1);

    Panel5 = new QWidget(TablePage);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto* bottomRows = new QVBoxLayout(Panel5);
    bottomRows->setContentsMargins(2, 2, 2, 2);
    auto* bottom = new QHBoxLayout;
    RecCountBtn = MakeButton(Panel5, "RecCountBtn", QStringLiteral("Record count (F4):"));
    RCount = new QLabel(Panel5);
    RCount->setObjectName(QStringLiteral("RCount"));
    RCount->setMinimumWidth(60);
    SortBtn = MakeButton(Panel5, "SortBtn", QStringLiteral("Sort Order... (F3)"));
    NoSortBtn = MakeButton(Panel5, "NoSortBtn", QStringLiteral("No Sort (Ctrl-C)"));
    Orderby = new QLabel(QStringLiteral("ORDER BY:"), Panel5);
    Orderby->setObjectName(QStringLiteral("Orderby"));
    // The order grows with every column sorted on: the whole width under the
    // buttons, wrapped at blanks, so that it is read whole.
    Orderby->setWordWrap(true);
    // Hidden line edit that copied cell text passes through on its way to the clipboard.
    TempE = new QLineEdit(Panel5);
    TempE->setObjectName(QStringLiteral("TempE"));
    TempE->hide();
    bottom->addWidget(RecCountBtn);
    bottom->addWidget(RCount);
    bottom->addWidget(SortBtn);
    bottom->addWidget(NoSortBtn);
    bottom->addStretch(1);
    bottomRows->addLayout(bottom);
    bottomRows->addWidget(Orderby);
    table->addWidget(Panel5);

    auto* form = new QVBoxLayout(FormSheet);
    form->setContentsMargins(0, 0, 0, 0);
    SB1 = new QScrollArea(FormSheet);
    SB1->setObjectName(QStringLiteral("SB1"));
    SB1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SB1->setWidgetResizable(false);
    // Empty placeholder, which BuildFormView deletes and replaces.
    SB1->setWidget(new QWidget);
    form->addWidget(SB1);

    DS = new TQvDataSet(this);
    DS->setObjectName(QStringLiteral("DS"));
    Tran = new TQvTransaction(this);
    Tran->setObjectName(QStringLiteral("Tran"));
    // The transaction rolls back when it times out.
    Tran->SetTimeoutAction(TARollback);
    DS->SetTransaction(Tran);
    DS->SetBufferChunks(32);
    DS->SetSingleRowChanges(true);
    DSrc = new TDataSource(this);
    DSrc->setObjectName(QStringLiteral("DSrc"));
    DSrc->SetDataSet(DS);
    // The grid and the form view's controls all read DS through DSrc, so both pages show the same
    // record.
    TableViewGrid->SetDataSource(DSrc);

    Popup1 = new QMenu(this);
    Popup1->setObjectName(QStringLiteral("Popup1"));
    NoSortMenu = Popup1->addAction(QStringLiteral("No Sort"));
    NoSortMenu->setObjectName(QStringLiteral("NoSortMenu"));
    AscSortMenu = Popup1->addAction(QStringLiteral("Ascending Sort"));
    AscSortMenu->setObjectName(QStringLiteral("AscSortMenu"));
    DescSortMenu = Popup1->addAction(QStringLiteral("Descending Sort"));
    DescSortMenu->setObjectName(QStringLiteral("DescSortMenu"));
    // Checkable so that UpdatePopupChecks can mark the current sort before the popup shows.
    for (QAction* item : {NoSortMenu, AscSortMenu, DescSortMenu})
        item->setCheckable(true);
    connect(NoSortMenu, &QAction::triggered, this, [this] { NoSortMenuClick(); });
    connect(AscSortMenu, &QAction::triggered, this, [this] { SortMenuClick(true); });
    connect(DescSortMenu, &QAction::triggered, this, [this] { SortMenuClick(false); });

    connect(CommitBtn, &QPushButton::clicked, this, [this] { CommitBtnClick(); });
    connect(RollbackBtn, &QPushButton::clicked, this, [this] { RollbackBtnClick(); });
    connect(RecCountBtn, &QPushButton::clicked, this, [this] { RecCountBtnClick(); });
    connect(SortBtn, &QPushButton::clicked, this, [this] { SortBtnClick(); });
    connect(NoSortBtn, &QPushButton::clicked, this, [this] { NoSortBtnClick(); });
    connect(Pages, &QTabWidget::currentChanged, this, [this] { PagesChange(); });
    // With DS not yet active, every navigator action is disabled except Refresh.
    UpdateNavigator();
    resize(600, 400);
}

// ---------------------------------------------------------------- opening

bool TFDataView::OpenOn(TQvDatabase* database)
{
    // The connection starts watching this database. That is what lets Dropped and Ready work for
    // the window.
    m_database = database;
    m_connection->Watch(database);
    DS->SetDatabase(database);
    Tran->AddDatabase(database);
    DS->SetSelectSQLText(QStringLiteral("select * from ") + QvSql::Identifier(TableName, database->SQLDialect()));
    Tran->StartTransaction();
    setWindowTitle(QStringLiteral("Data View on ") + TableName);
    // The first open is read-write. If it fails, ReadOnlyView is set and the second open makes
    // DSBeforeOpen build read-only statements.
    try {
        DS->Open();
        return true;
    } catch (const std::exception&) {
        ReadOnlyView = true;
    }
    try {
        DS->Open();
        return true;
    } catch (const std::exception& error) {
        // When both opens fail, the error is shown and the transaction started above is rolled
        // back. The caller then closes the window.
        qv::messageDlg(ErrorText(error), qv::mtError, qv::mbOK);
        try {
            Tran->Rollback();
        } catch (const std::exception& rollback) {
            qWarning("Data view: rolling back: %s", qPrintable(ErrorText(rollback)));
        }
        return false;
    }
}

// Describes the table's columns in a separate short transaction, committed before the statements
// are built, so Tran stays free for the user's work. The description uses the select text the
// dataset currently holds.
void TFDataView::DSBeforeOpen()
{
    TQvDatabase* database = DS->Database();
    const int dialect = database->SQLDialect();
    QList<TDataViewColumn>& columns = m_columns;
    {
        TQvTransaction scratch;
        scratch.AddDatabase(database);
        TQvTransactionScope scope(scratch);
        columns = DescribeDataViewColumns(database, &scratch, TableName, DS->SelectSQL().join(QLatin1Char('\n')));
        scope.Commit();
    }
    // Rows that have no column but what the server computes are only browsed.
    const bool anyWritable =
        std::any_of(columns.begin(), columns.end(), [](const TDataViewColumn& column) { return column.Writable; });
    if (!ReadOnlyView && !anyWritable)
        ReadOnlyView = true;
    // The statements carry OrderFields. The select text is replaced last, so the open that follows
    // runs the ordered select.
    const TDataViewStatements statements = DataViewStatements(TableName, columns, OrderFields, ReadOnlyView, dialect);
    DS->SetInsertSQLText(statements.Insert);
    DS->SetUpdateSQLText(statements.Update);
    DS->SetDeleteSQLText(statements.Delete);
    DS->SetRefreshSQLText(statements.Refresh);
    DS->SetParamSources(TQvModifyStatement::Insert, statements.InsertSources);
    DS->SetParamSources(TQvModifyStatement::Update, statements.UpdateSources);
    DS->SetParamSources(TQvModifyStatement::Delete, statements.DeleteSources);
    DS->SetParamSources(TQvModifyStatement::Refresh, statements.RefreshSources);
    // The suffix is added only once, although this runs on every open.
    if (ReadOnlyView && !windowTitle().contains(QLatin1String("(Read-Only)")))
        setWindowTitle(windowTitle() + QStringLiteral(" (Read-Only)"));
    TableViewGrid->SetReadOnly(ReadOnlyView);
    Orderby->setText(DataViewOrderLabel(statements.OrderText));
    DS->SetSelectSQLText(statements.Select);
}

TDataSet* TFDataView::ResultDataSet() const
{
    // nullptr when no rows are open.
    return DS->Active() ? DS : nullptr;
}

void TFDataView::EnableTransactionButtons(bool enabled)
{
    CommitBtn->setEnabled(enabled);
    RollbackBtn->setEnabled(enabled);
}

void TFDataView::ShowError(const std::exception& error)
{
    qv::messageDlg(ErrorText(error), qv::mtError, qv::mbOK);
}

// ---------------------------------------------------------------- navigator

void TFDataView::UpdateNavigator()
{
    const bool active = DS->Active();
    const TDataSetState state = DS->State();
    const bool browsing = active && state == dsBrowse;
    const bool editing = state == dsEdit || state == dsInsert;
    bool canModify = false;
    if (active && !ReadOnlyView) {
        try {
            // When CanModify throws, for instance without a connection, modifying stays disabled
            // instead of failing.
            canModify = DS->CanModify();
        } catch (const std::exception&) {
        }
    }
    NavFirst->setEnabled(browsing && !DS->Bof());
    NavPrior->setEnabled(browsing && !DS->Bof());
    NavNext->setEnabled(browsing && !DS->Eof());
    NavLast->setEnabled(browsing && !DS->Eof());
    NavInsert->setEnabled(canModify && browsing);
    NavDelete->setEnabled(canModify && browsing && !DS->IsEmpty());
    NavEdit->setEnabled(canModify && browsing && !DS->IsEmpty());
    NavPost->setEnabled(canModify && editing);
    NavCancel->setEnabled(canModify && editing);
    // Also when the rows are gone with a lost connection: it opens them again.
    NavRefresh->setEnabled(browsing || !active);
}

void TFDataView::NavigatorClick(QAction* action)
{
    // Moving is done again on a new connection; a change is not: what it
    // worked on went with the old one.
    if (action == NavFirst)
        ServerCommand([this] { DS->First(); }, true);
    else if (action == NavPrior)
        ServerCommand([this] { DS->Prior(); }, true);
    else if (action == NavNext)
        ServerCommand([this] { DS->Next(); }, true);
    else if (action == NavLast)
        ServerCommand([this] { DS->Last(); }, true);
    else if (action == NavInsert)
        ServerCommand([this] { DS->Insert(); }, false);
    else if (action == NavDelete)
        ServerCommand([this] { TableViewGrid->DeleteCurrentRecord(); }, false);
    else if (action == NavEdit)
        ServerCommand([this] { DS->Edit(); }, false);
    else if (action == NavPost)
        ServerCommand(
            [this] {
                // A record being typed went with a lost connection: nothing to post.
                if (DS->State() != dsEdit && DS->State() != dsInsert)
                    return;
                // The text still in a cell's editor is part of the record posted.
                TableViewGrid->CommitEdit();
                DS->Post();
            },
            false);
    else if (action == NavCancel)
        ServerCommand([this] { DS->Cancel(); }, false);
    else if (action == NavRefresh)
        RefreshData();
    // Runs after every action, because a command may have changed the state or failed.
    UpdateNavigator();
}

// Runs queued, after the paint that found the loss. The flag is cleared first so a later loss can
// be queued again.
void TFDataView::GridFoundLoss()
{
    m_lossQueued = false;
    // A command already said it and connected again.
    if (m_database && m_database->Connected() && !m_database->ConnectionLost())
        return;
    m_connection->ActionLost();
}

// Ready returns the usable database, or null, and then ServerCommand skips the command. After a
// drop, or when the database object is a different one, DS and Tran are rebound to it, a
// transaction is started and the rows are reopened at the saved record. For example, a user on
// record 57 is put back on record 57, while record 1 or 0 stays at the first row.
bool TFDataView::Connected()
{
    TQvDatabase* database = m_connection->Ready();
    if (!database)
        return false;
    if (std::exchange(m_transactionLost, false) || m_database != database) {
        // The loss was said on the way here.
        m_changesLost = false;
        m_database = database;
        DS->SetDatabase(database);
        if (Tran->FindDatabase(database) < 0)
            Tran->AddDatabase(database);
        if (!Tran->Active())
            Tran->StartTransaction();
        if (!DS->Active()) {
            const int recNo = m_recNo;
            DS->Open();
            if (recNo > 1)
                DS->SetRecNo(recNo);
        }
    }
    return true;
}

// With retryAfterLoss there are two attempts. A connection loss on the first is reported through
// ActionLost, then Connected reattaches and reopens, and the command runs again. If the second
// attempt also loses the connection, the loss is reported and the loop ends. Any other error is
// shown once and never retried.
void TFDataView::ServerCommand(const std::function<void()>& command, bool retryAfterLoss)
{
    for (int attempt = 0; attempt < (retryAfterLoss ? 2 : 1); ++attempt) {
        try {
            if (Connected())
                command();
            return;
        } catch (const EQvConnectionLost&) {
            m_connection->ActionLost();
        } catch (const std::exception& error) {
            ShowError(error);
            return;
        }
    }
}

// An active dataset is refreshed. One left closed by a lost connection is opened again.
void TFDataView::RefreshData()
{
    ServerCommand(
        [this] {
            if (DS->Active())
                DS->Refresh();
            else
                DS->Open();
        },
        true);
}

// ---------------------------------------------------------------- transaction

void TFDataView::CommitBtnClick()
{
    // A commit on a lost connection did not happen: said once, never tried
    // again on the next one, where the work is not.
    ServerCommand(
        [this] {
            // A change still being typed is part of what the user commits.
            DS->CheckBrowseMode();
            // A new transaction is started and the rows are reread under it, so the window keeps
            // working after the commit.
            Tran->Commit();
            Tran->StartTransaction();
            DS->Close();
            DS->Open();
            EnableTransactionButtons(false);
        },
        false);
}

void TFDataView::RollbackBtnClick()
{
    // What a lost connection took is rolled back all the same: the rows are
    // read anew on the next one.
    ServerCommand(
        [this] {
            // Cancel discards a record still being typed. After a loss, Tran may no longer be
            // active, so it is rolled back only if it is.
            DS->Cancel();
            if (Tran->Active())
                Tran->Rollback();
            Tran->StartTransaction();
            DS->Close();
            DS->Open();
            EnableTransactionButtons(false);
        },
        true);
}

void TFDataView::RecCountBtnClick()
{
    // Without a transaction, counting runs only if the transaction was lost, in which case
    // ServerCommand reattaches first.
    if (!Tran->Active() && !m_transactionLost)
        return;
    ServerCommand(
        [this] {
            QString count;
            {
                qv::processMessages();
                const qv::WaitCursor wait;
                // The count runs in Tran, the same transaction as the rows shown. The inner block
                // ends the query and the wait cursor before the label is set.
                TQvQuery query;
                query.SetDatabase(DS->Database());
                query.SetTransaction(Tran);
                query.SetSQLText(QStringLiteral("select count(*) from ")
                                 + QvSql::Identifier(TableName, DS->Database()->SQLDialect()));
                query.ExecQuery();
                count = query.Fields(0).AsString();
                query.Close();
            }
            RCount->setText(count);
            qv::processMessages();
        },
        true);
}

// ---------------------------------------------------------------- sorting

void TFDataView::Reopen(const std::function<void()>& changeOrder)
{
    bool changed = false;
    ServerCommand(
        [&] {
            // Closing drops a change in progress: it is posted first (and a
            // refused one keeps the rows as they are).
            if (DS->Active())
                DS->CheckBrowseMode();
            DS->Close();
            if (!std::exchange(changed, true))
                changeOrder();
            DS->Open();
        },
        true);
}

// A check goes on Ascending or Descending only when the selected column is the one last sorted
// from the popup. Otherwise No Sort is checked.
void TFDataView::UpdatePopupChecks()
{
    for (QAction* item : {NoSortMenu, AscSortMenu, DescSortMenu})
        item->setChecked(false);
    const TField* field = TableViewGrid->SelectedField();
    if (field && !SortField.isEmpty() && field->FieldName() == SortField)
        (SortAscending ? AscSortMenu : DescSortMenu)->setChecked(true);
    else
        NoSortMenu->setChecked(true);
}

void TFDataView::SortMenuClick(bool ascending)
{
    const TField* field = TableViewGrid->SelectedField();
    if (!field)
        return;
    // The name is copied before Reopen closes the dataset that owns the field.
    const QString name = field->FieldName();
    Reopen([&] {
        SortField = name;
        // Appends, so successive sorts stack into a longer ORDER BY. The second member is true for
        // a descending sort.
        OrderFields.append({SortField, !ascending});
        SortAscending = ascending;
    });
}

void TFDataView::NoSortMenuClick()
{
    Reopen([this] {
        SortField.clear();
        OrderFields.clear();
    });
}

void TFDataView::NoSortBtnClick()
{
    // Ctrl+C also lands here through FormKeyDown, after the cell is copied.
    Reopen([this] { OrderFields.clear(); });
}

void TFDataView::SortBtnClick()
{
    // The rows a lost connection took are read again for the dialog's columns.
    if (!DS->Active() && m_transactionLost)
        ServerCommand([] {}, true);
    if (!DS->Active())
        return;
    // The dialog starts from the current OrderFields. Only OK replaces them and reopens the rows,
    // and any other result leaves the order unchanged.
    TFormSort dialog(*DS, OrderFields, this);
    if (qv::showModal(dialog) != qv::mrOk)
        return;
    const QList<TDataViewSortField> fields = dialog.SortFields();
    Reopen([&] { OrderFields = fields; });
}

void TFDataView::CopyCellText()
{
    const QModelIndex cell = TableViewGrid->currentIndex();
    const TField* field = TableViewGrid->SelectedField();
    if (!cell.isValid() || !field)
        return;
    // The selected cell's text as shown, whatever the dataset's record is.
    TempE->setText(TableViewGrid->model()->data(cell, Qt::EditRole).toString());
    TempE->selectAll();
    QApplication::clipboard()->setText(TempE->text());
}

// ---------------------------------------------------------------- form view

void TFDataView::PagesChange()
{
    // The form is built only when its tab is first shown after FormViewPending was set.
    if (Pages->currentWidget() == FormSheet && FormViewPending)
        BuildFormView();
}

// Lays fields out top to bottom. Labels sit at x 5 and controls at the widest label plus 15: a
// widest label of 80 px puts controls at x 95. An edit is DisplayWidth letters wide, so 20 at 8 px
// per "A" gives 161 px. Edits take 25 px of height and 400 by 50 memos take 55.
void TFDataView::BuildFormView()
{
    FormViewPending = false;
    auto* host = new QWidget;
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < DS->FieldCount(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(DS->Fields(i).FieldName()));
    const int letter = metrics.horizontalAdvance(QLatin1Char('A'));
    int y = 5;
    int right = 0;
    for (int i = 0; i < DS->FieldCount(); ++i) {
        const TField& field = DS->Fields(i);
        auto* label = new QLabel(field.FieldName() + QLatin1Char(':'), host);
        label->setObjectName(QStringLiteral("FormLabel%1").arg(i));
        label->move(5, y);
        const QString name = QStringLiteral("FormEdit%1").arg(i);
        const TFieldType type = field.DataType();
        const bool memoOrBlob = type == ftMemo || type == ftBlob || type == ftFmtMemo;
        QWidget* control = nullptr;
        // Short non-memo fields get an edit. Wide strings and memo or blob fields get a memo. Any
        // other wide field gets an image control.
        if (field.DisplayWidth() < 200 && !memoOrBlob) {
            auto* edit = new TQcDBEdit(host);
            edit->SetDataSource(DSrc);
            edit->SetDataField(field.FieldName());
            edit->resize(field.DisplayWidth() * letter + 1, edit->sizeHint().height());
            control = edit;
            control->move(widest + 15, y);
            y += 25;
        } else if (type == ftString || memoOrBlob) {
            auto* memo = new TQcDBMemo(host);
            memo->SetDataSource(DSrc);
            memo->SetDataField(field.FieldName());
            memo->resize(400, 50);
            control = memo;
            control->move(widest + 15, y);
            y += 55;
        } else {
            auto* image = new TQcDBImage(host);
            image->SetDataSource(DSrc);
            image->SetDataField(field.FieldName());
            control = image;
            control->move(widest + 15, y);
            qv::processMessages();
            y += image->height() + 10;
        }
        control->setObjectName(name);
        right = std::max(right, control->geometry().right());
    }
    // The host is at least as wide as the viewport, because the scroll area does not resize it.
    // The previous host is deleted before the new one is set.
    host->resize(std::max(right + 10, SB1->viewport()->width()), y + 5);
    delete SB1->takeWidget();
    SB1->setWidget(host);
}

// ---------------------------------------------------------------- keys, showing, closing

bool TFDataView::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers == Qt::ControlModifier;
    try {
        if (ctrl && key == Qt::Key_1) {
            Pages->setCurrentWidget(TablePage);
            return true;
        }
        if (ctrl && key == Qt::Key_2) {
            Pages->setCurrentWidget(FormSheet);
            if (FormViewPending)
                BuildFormView();
            return true;
        }
        if (Pages->currentWidget() == FormSheet && modifiers == Qt::NoModifier
            && (key == Qt::Key_PageDown || key == Qt::Key_PageUp)) {
            QScrollBar* bar = SB1->verticalScrollBar();
            const int step = SB1->viewport()->height() - 30;
            // For example, with a 300 px viewport and a bar maximum of 700: step is 270 and range
            // is 1000. Page Down moves while 670 is more than the value, so 600 becomes 870, which
            // QScrollBar clamps to 700. Page Up from 100 clamps to 0.
            const int range = bar->maximum() + SB1->viewport()->height();
            if (key == Qt::Key_PageDown && range - SB1->viewport()->height() - 30 > bar->value())
                bar->setValue(bar->value() + step);
            else if (key == Qt::Key_PageUp && bar->value() > 0)
                bar->setValue(bar->value() - step);
            return true;
        }
        if (ctrl && key == Qt::Key_Right) {
            ServerCommand([this] { DS->Next(); }, true);
            return true;
        }
        if (ctrl && key == Qt::Key_Left) {
            ServerCommand([this] { DS->Prior(); }, true);
            return true;
        }
        // Deleting by key works only on the table page, where a grid row is the target.
        if (ctrl && key == Qt::Key_Delete && Pages->currentWidget() == TablePage) {
            ServerCommand([this] { TableViewGrid->DeleteCurrentRecord(); }, false);
            return true;
        }
        if (modifiers == Qt::NoModifier && key == Qt::Key_F4) {
            RecCountBtnClick();
            return true;
        }
        if (modifiers == Qt::NoModifier && key == Qt::Key_F3) {
            SortBtnClick();
            return true;
        }
        if (ctrl && (key == Qt::Key_C || key == Qt::Key_Insert)) {
            // The cell's text is taken before the rows are reopened.
            if (TableViewGrid->hasFocus())
                CopyCellText();
            if (key == Qt::Key_C)
                NoSortBtnClick();
            return true;
        }
    } catch (const std::exception& error) {
        ShowError(error);
        return true;
    }
    return false;
}

bool TFDataView::eventFilter(QObject* watched, QEvent* event)
{
    // A right-button release on a grid cell selects that cell, sets the popup checks and opens the
    // sort popup. The event is consumed.
    if (watched == TableViewGrid->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            const QModelIndex cell = TableViewGrid->indexAt(mouse->position().toPoint());
            if (cell.isValid())
                TableViewGrid->setCurrentIndex(cell);
            UpdatePopupChecks();
            Popup1->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // An application filter can see one key press more than once as it passes to parent
        // widgets. Only the delivery IsFirstKeyDelivery accepts for this window is handled.
        if (IsFirstKeyDelivery(*this, *widget)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A text control (a cell being edited, the form's edits) copies
            // its own selection with Ctrl+C and Ctrl+Insert: dropping the
            // sort order there would reopen the rows under the user's typing.
            const bool textControl = qobject_cast<QLineEdit*>(widget) || widget->inherits("QPlainTextEdit");
            const bool ownKey = key->modifiers() == Qt::ControlModifier
                                && (key->key() == Qt::Key_C || key->key() == Qt::Key_Insert);
            if (!(textControl && ownKey) && FormKeyDown(key->key(), key->modifiers()))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFDataView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shows coming from the window system, such as a restore, are skipped. The show that follows
    // opening marks the form view to be rebuilt, forgets the popup's sort column and applies the
    // data font.
    if (event->spontaneous())
        return;
    FormViewPending = true;
    SortField.clear();
    TableViewGrid->setFont(DataFont());
}

bool TFDataView::QueryClose()
{
    // The window refuses to close while BusyGuard reports it busy.
    return !qv::BusyGuard::isBusy(this);
}

void TFDataView::closeEvent(QCloseEvent* event)
{
    // Closing commits the open transaction, with a record being typed posted first. If the
    // transaction went with a lost connection that had unsaved changes, that is reported once.
    if (!QueryClose()) {
        event->ignore();
        return;
    }
    try {
        if (DS->Active())
            DS->CheckBrowseMode();
        if (Tran->Active())
            Tran->Commit();
        else if (m_transactionLost && m_changesLost)
            m_connection->ActionLost();
    } catch (const EQvConnectionLost&) {
        // The change went with the attachment, and there is nothing left in
        // the window to keep: said once, and the window goes.
        m_connection->ActionLost();
    } catch (const std::exception& error) {
        // The change is still in the window; nothing is lost by staying.
        ShowError(error);
        event->ignore();
        return;
    }
    // Runs only when the close is accepted.
    EnableSaveToFile(false);
    event->accept();
}

// ---------------------------------------------------------------- opening from the tree

TFDataView* OpenDataView(quint64 dbId, const QString& tableName)
{
    // An existing window is brought forward and returned, or nullptr if it is not a TFDataView.
    if (QWidget* open = FindObjectWindow(dbId, wkDataView, tableName)) {
        BringForward(open);
        return qobject_cast<TFDataView*>(open);
    }
    if (!DBList || !MainForm)
        return nullptr;
    // Opening needs the database list, the main form and a connected database for the entry.
    // Otherwise nullptr is returned and no window is made.
    TQvDatabase* database = ConnectedEntryDatabase(dbId);
    if (!database)
        return nullptr;
    auto* view = new TFDataView(dbId, tableName);
    MainForm->AddChild(view);
    // When both opens fail, the window is closed and nullptr returned. It is never shown.
    if (!view->OpenOn(database)) {
        view->close();
        return nullptr;
    }
    qv::processMessages();
    view->show();
    return view;
}

void InstallDataView()
{
    // Registers the data view as the DataView tool. A ref with no name opens nothing.
    TObjectOpeners::Instance().SetTool(TToolCommand::DataView, [](const TObjectRef& ref) {
        if (!ref.Name.isEmpty())
            OpenDataView(ref.DBId, ref.Name);
    });
}
