/*
 * Runs one SQL statement at a time on a registered database and shows its plan, its rows and its
 * read and write counters, on three tabs. The constructor binds a query (RunQ) and a dataset (DS)
 * to one transaction (RunT), so statements and selects share the same work until Commit, Rollback
 * or the close ends it. RunBtnClick prepares the text with RunQ, then hands a select to DS through
 * RunSelect and anything else to RunStatement; both take statistics snapshots around the execution
 * and chart the difference. A BusyGuard on the window keeps runs, the fetch of all rows, the
 * transaction buttons and the close from overlapping, and closing with open work asks whether to
 * commit it.
 */
#include "app/sqltools/SQLEdit.h"

#include "access/QvDataSet.h"
#include "app/editors/ObjectLinks.h"
#include "app/shell/DBListObject.h"
#include "app/shell/DataM.h"
#include "app/shell/EntryDatabase.h"
#include "app/shell/Main.h"
#include "app/shell/MainTreeF.h"
#include "app/shell/ObjectOpeners.h"
#include "app/shell/Options.h"
#include "app/sqltools/ResultGrid.h"
#include "components/AlignLayout.h"
#include "components/FormPlacement.h"
#include "components/StrUtils.h"
#include "components/SpeedButton.h"
#include "components/Splitter.h"
#include "editor/qeCustomEdit.h"
#include "editor/qeGeneralSyn.h"
#include "platform/Dialogs.h"
#include "platform/EventPump.h"
#include "platform/KeyDelivery.h"
#include "platform/WaitCursor.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DatabaseError.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The fixed part of the window title; CaptionFor appends the statement's start to it after each
// run.
const QString kCaption = QStringLiteral("SQL Editor");
// Characters of the statement kept in the title before "..." is added.
constexpr int kCaptionLength = 40;
// Texts shorter than this (after StatementText drops one trailing CR LF) are ignored by
// RunBtnClick without a message.
constexpr int kMinimumStatement = 5;
// Rows asked of the dataset per step while fetching everything; the events
// get their turn about every 50 ms.
constexpr int kFetchStep = 1024;
constexpr qint64 kFetchSliceMs = 50;

// Red marks the select chart's bars and non-indexed reads, blue the selected bars (indexed reads),
// green the bars of the other three charts.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 128, 0);

// Adds a label to a row of the layout; the optional object name is given only to labels whose text
// the window changes later.
QLabel* AddLabel(QWidget* parent, QBoxLayout* layout, const QString& text, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    layout->addWidget(label);
    return label;
}

// A small coloured square that explains a bar colour.
QWidget* LegendSquare(QWidget* parent, const QColor& color)
{
    // The square's background, not its frame, carries the colour, so autoFillBackground must be on
    // for the palette's Window colour to show.
    auto* square = new QFrame(parent);
    square->setFixedSize(12, 12);
    square->setFrameShape(QFrame::Box);
    square->setAutoFillBackground(true);
    QPalette palette = square->palette();
    palette.setColor(QPalette::Window, color);
    square->setPalette(palette);
    return square;
}

// The axis step that gives at most about six integer ticks.
qint64 NiceStep(qint64 maximum)
{
    // Tries 1, 2, 5, 10, 20, 50, ... until at most six steps fit. Example: maximum 24 gives 24/1 =
    // 24, 24/2 = 12, then 24/5 = 4, so the step is 5.
    qint64 step = 1;
    while (maximum / step > 6) {
        if (maximum / (step * 2) <= 6)
            return step * 2;
        if (maximum / (step * 5) <= 6)
            return step * 5;
        step *= 10;
    }
    return step;
}

} // namespace

// Builds the data objects before the widgets, because the result page's model reads DataSource1
// and the statistics hooks read DS.
TSQLEditor::TSQLEditor(quint64 dbId, QWidget* parent)
    : QWidget(parent)
    , m_dbId(dbId)
{
    setObjectName(QStringLiteral("SQLEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kCaption);
    resize(640, 480);

    m_connection = new TEntryConnection(dbId, this);
    RunT = new TQvTransaction(this);
    RunT->setObjectName(QStringLiteral("RunT"));
    // A transaction left open past its timeout is rolled back, not committed.
    RunT->SetTimeoutAction(TARollback);
    RunQ = new TQvQuery(this);
    RunQ->setObjectName(QStringLiteral("RunQ"));
    // Parameter checking is off, so the text goes to the server as typed, without being scanned
    // for parameters.
    RunQ->SetParamCheck(false);
    // RunQ and DS share RunT, so a statement and a later select see the same uncommitted work and
    // one Commit or Rollback ends both.
    RunQ->SetTransaction(RunT);
    DS = new TQvDataSet(this);
    DS->setObjectName(QStringLiteral("DS"));
    DS->SetTransaction(RunT);
    DS->SetBufferChunks(32);
    DataSource1 = new TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->SetDataSet(DS);
    // The grid only shows rows: without auto edit a keystroke in it does not put the dataset into
    // edit mode.
    DataSource1->SetAutoEdit(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateToolBar();
    layout->addWidget(ToolBar1);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->setTabPosition(QTabWidget::South);
    layout->addWidget(Pages, 1);
    CreateSQLPage();
    CreateResultPage();
    CreateStatisticsPage();
    connect(Pages, &QTabWidget::currentChanged, this, &TSQLEditor::PagesChange);

    // Only the sizes the user can drag (the two left charts' widths and the upper chart row's
    // height) are kept between sessions.
    FormStorage1 = new TFormStorage(this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    FormStorage1->SetIniFileName(kFormPlacementsKey);
    FormStorage1->SetStoredProps({QStringLiteral("SelectChart.Width"), QStringLiteral("PanelStat1.Height"),
                                  QStringLiteral("UpdateChart.Width")});

    // These hooks make every open of DS, whether from RunSelect or elsewhere, take the statistics
    // snapshots around it, so ShowStatistics after the open has both.
    DS->BeforeOpen = [this](TDataSet&) { TakeStatisticsBefore(DS->Database()); };
    DS->AfterOpen = [this](TDataSet&) {
        TakeStatisticsAfter(DS->Database());
        ShowRecordCount();
    };
    DS->AfterScroll = [this](TDataSet&) { ShowRecordCount(); };

    // The window sees every key first; the focused control still gets it.
    qApp->installEventFilter(this);

    // Last, because binding disables the history buttons and clears SQLText, which the steps above
    // create.
    BindDatabase();
}

TSQLEditor::~TSQLEditor()
{
    // The filter was installed on the whole application, so it must go before the window does or
    // other windows' keys would still reach a deleted object.
    qApp->removeEventFilter(this);
    EnableSaveToFile(false);
    // A lost connection has nothing left to keep: it is dropped, never committed.
    if (m_database)
        m_database->DropLostConnection();
    // Nothing left open on the server: a transaction nobody was asked about is kept.
    try {
        // Errors here are only logged: a destructor cannot refuse, and no dialog is shown while
        // the window is going away.
        if (DS->Active())
            DS->Close();
        if (RunT->Active())
            RunT->Commit();
    } catch (const std::exception& error) {
        qWarning("SQL editor: ending its transaction: %s", qPrintable(ErrorText(error)));
    }
}

// ------------------------------------------------------------------ building

void TSQLEditor::CreateToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QStyle* style = this->style();
    // Creates a toolbar action named for lookups and returns it so the caller can keep and connect
    // it.
    auto add = [this](const char* name, const QIcon& icon, const QString& text, const QString& hint) {
        QAction* action = ToolBar1->addAction(icon, text);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint);
        return action;
    };
    RunBtn = add("RunBtn", style->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Run"),
                 QStringLiteral("Execute Query (Ctrl-R)"));
    ToolBar1->addSeparator();
    CutBtn = add("CutBtn", QIcon::fromTheme(QStringLiteral("edit-cut")), QStringLiteral("Cut"), QStringLiteral("Cut"));
    CopyBtn = add("CopyBtn", QIcon::fromTheme(QStringLiteral("edit-copy")), QStringLiteral("Copy"),
                  QStringLiteral("Copy"));
    PasteBtn = add("PasteBtn", QIcon::fromTheme(QStringLiteral("edit-paste")), QStringLiteral("Paste"),
                   QStringLiteral("Paste"));
    ToolBar1->addSeparator();
    ShowPlanBtn = add("ShowPlanBtn", style->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Plan"),
                      QStringLiteral("Show Plan"));
    ShowPlanBtn->setCheckable(true);
    ToolBar1->addSeparator();
    PrevQueryBtn = add("PrevQueryBtn", style->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Previous"),
                       QStringLiteral("Previous query (Ctrl + P)"));
    NextQueryBtn = add("NextQueryBtn", style->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Next"),
                       QStringLiteral("Next query (Ctrl + N)"));
    SQLFavBtn = add("SQLFavBtn", style->standardIcon(QStyle::SP_DirIcon), QStringLiteral("Favorites"),
                    QStringLiteral("SQL Favorites (Ctrl - F)"));
    AddToFavorites = add("AddToFavorites", style->standardIcon(QStyle::SP_FileDialogNewFolder),
                         QStringLiteral("Add"), QStringLiteral("Add To SQL Favorites (Ctrl - A)"));
    ToolBar1->addSeparator();
    // Buttons without a picture show their text instead of an empty square.
    for (QAction* action : ToolBar1->actions()) {
        if (action->isSeparator())
            continue;
        // Named after its action so each generated button can be found by name as well.
        if (auto* button = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(action))) {
            button->setObjectName(action->objectName() + QStringLiteral("Button"));
            button->setMinimumWidth(25);
            if (action->icon().isNull())
                button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
    }

    // Speed buttons are widgets, not actions; both start disabled and UpdateTransactionButtons
    // enables them only while RunT is active.
    auto speedButton = [this](const char* name, const QString& caption, const QString& hint) {
        auto* button = new TQcSpeedButton(ToolBar1);
        button->setObjectName(QString::fromLatin1(name));
        button->setCaption(caption);
        button->setToolTip(hint);
        button->setFlat(true);
        button->setFixedSize(70, 24);
        button->setEnabled(false);
        ToolBar1->addWidget(button);
        return button;
    };
    CommitBtn = speedButton("CommitBtn", QStringLiteral("&Commit"), QStringLiteral("Commit work"));
    RollbackBtn = speedButton("RollbackBtn", QStringLiteral("&Rollback"), QStringLiteral("Rollback work"));

    connect(RunBtn, &QAction::triggered, this, &TSQLEditor::RunBtnClick);
    connect(CutBtn, &QAction::triggered, this, &TSQLEditor::CutBtnClick);
    connect(CopyBtn, &QAction::triggered, this, &TSQLEditor::CopyBtnClick);
    connect(PasteBtn, &QAction::triggered, this, &TSQLEditor::PasteBtnClick);
    connect(ShowPlanBtn, &QAction::triggered, this, &TSQLEditor::ShowPlanBtnClick);
    connect(PrevQueryBtn, &QAction::triggered, this, &TSQLEditor::PrevQueryBtnClick);
    connect(NextQueryBtn, &QAction::triggered, this, &TSQLEditor::NextQueryBtnClick);
    // Their own click hook, since they are not QActions and have no triggered signal.
    CommitBtn->OnClick = [this](QObject*) { CommitBtnClick(); };
    RollbackBtn->OnClick = [this](QObject*) { RollbackBtnClick(); };
}

void TSQLEditor::CreateSQLPage()
{
    TabSQL = new QWidget(Pages);
    TabSQL->setObjectName(QStringLiteral("TabSQL"));
    Pages->addTab(TabSQL, QStringLiteral("SQL Editor page  (Ctrl - 1)"));
    auto* align = new AlignLayout(TabSQL);

    // One highlighter instance serves the editor and receives the database's object names from
    // SetObjectLinkWords in BindDatabase.
    Syntax = NewSQLSyntax(this, TDM::SQLKeywords());

    PlanView = new QPlainTextEdit(TabSQL);
    PlanView->setObjectName(QStringLiteral("PlanView"));
    PlanView->setReadOnly(true);
    // setFixedHeight sets the start height of 70 by pinning both limits; the next two lines free
    // the limits again so the splitter can resize the plan.
    PlanView->setFixedHeight(70);
    PlanView->setMinimumHeight(0);
    PlanView->setMaximumHeight(QWIDGETSIZE_MAX);
    PlanView->resize(PlanView->width(), 70);
    PlanView->hide();
    // Added to the bottom before the splitter, so the plan ends up at the very bottom with the
    // splitter just above it and the editor filling the rest.
    align->addWidget(PlanView, TAlign::alBottom);

    Split1 = new TQcSplitter(TabSQL);
    Split1->setObjectName(QStringLiteral("Split1"));
    align->addWidget(Split1, TAlign::alBottom);
    Split1->setFixedHeight(3);
    Split1->setMinimumHeight(3);
    Split1->setControlFirst(PlanView);
    Split1->hide();

    SQLText = new TqeCustomEdit(TabSQL);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    SQLText->SetHighLighter(Syntax);
    SQLText->SetGutterWidth(30);
    SQLText->SetMaxUndo(50);
    SQLText->SetTabSpace(4);
    SQLText->SetAllowCodeTemplates(false);
    // A word clicked as a link opens that object of this window's database (see
    // SQLTextHyperLinkClick).
    SQLText->OnHyperLinkClick = [this](TqeCustomEdit*, const QString& word) { SQLTextHyperLinkClick(word); };
    align->addWidget(SQLText, TAlign::alClient);
    setFocusProxy(SQLText);
}

void TSQLEditor::CreateResultPage()
{
    TabResult = new QWidget(Pages);
    TabResult->setObjectName(QStringLiteral("TabResult"));
    Pages->addTab(TabResult, QStringLiteral("Result page  (Ctrl - 2)"));
    auto* layout = new QVBoxLayout(TabResult);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    ResultModel = new TDataSetModel(this);
    ResultModel->setObjectName(QStringLiteral("ResultModel"));
    ResultModel->setDataSource(DataSource1);
    ResultGrid = new TResultGrid(TabResult);
    ResultGrid->setObjectName(QStringLiteral("ResultGrid"));
    ResultGrid->setResultModel(ResultModel);
    // The grid's jumps to the first and last row go through the window, so they take the busy
    // guard; the jump to the last row fetches every row first.
    ResultGrid->OnFirst = [this] { FirstRow(); };
    ResultGrid->OnLast = [this] { FetchAllRows(); };
    layout->addWidget(ResultGrid, 1);
    // A row fetched by scrolling counts as fetched too.
    connect(ResultModel, &QAbstractItemModel::rowsInserted, this, &TSQLEditor::ShowRecordCount);
    connect(ResultModel, &TDataSetModel::errorOccurred, this,
            [](const QString& message) { qv::messageDlg(message, qv::mtError, qv::mbOK); });

    auto* panel = new QWidget(TabResult);
    panel->setObjectName(QStringLiteral("PanelResult"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    AddLabel(panel, row, QStringLiteral("Number of fetched records:"));
    // Empty until a dataset is open; ShowRecordCount fills it in.
    Numrec = AddLabel(panel, row, QString(), "Numrec");
    row->addStretch(1);
    layout->addWidget(panel);
}

// Each chart holds one horizontal bar series with one bar set; SeriesOf and ClearCharts rely on
// that single series and set.
QChartView* TSQLEditor::CreateChart(const char* name, int number, const QString& title, QWidget* parent)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* series = new QHorizontalBarSeries;
    series->setObjectName(QStringLiteral("Series") + QString::number(number));
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setBarWidth(0.6);
    auto* set = new QBarSet(QString());
    // Only the select chart (number 1) is red, matching the "Non-indexed reads" legend; selected
    // bars turn blue for indexed reads.
    set->setColor(number == 1 ? kRed : kGreen);
    set->setBorderColor(Qt::black);
    set->setSelectedColor(kBlue);
    set->setLabelColor(Qt::black);
    series->append(set);
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    // With horizontal bars the categories (relation names) run down the left side and the values
    // along the bottom.
    chart->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    auto* values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%d"));
    // Starts at 0 to 1 with a tick every unit; ShowStatistics widens both to fit the largest bar.
    values->setRange(0, 1);
    values->setTickType(QValueAxis::TicksDynamic);
    values->setTickAnchor(0);
    values->setTickInterval(1);
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);

    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(40, 40);
    return view;
}

void TSQLEditor::CreateStatisticsPage()
{
    TabStat = new QWidget(Pages);
    TabStat->setObjectName(QStringLiteral("TabStat"));
    Pages->addTab(TabStat, QStringLiteral("Statistic page  (Ctrl - 3)"));
    auto* align = new AlignLayout(TabStat);

    // The counters along the bottom.
    auto* counters = new QWidget(TabStat);
    counters->setObjectName(QStringLiteral("PanelCounters"));
    auto* rows = new QVBoxLayout(counters);
    rows->setContentsMargins(6, 4, 6, 4);
    rows->setSpacing(2);
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    rows->addLayout(first);
    rows->addLayout(second);
    AddLabel(counters, first, QStringLiteral("ExecutionTime:"));
    ExTime = AddLabel(counters, first, QString(), "ExTime");
    first->addSpacing(16);
    AddLabel(counters, first, QStringLiteral("Page reads:"));
    PageReads = AddLabel(counters, first, QStringLiteral("0"), "PageReads");
    first->addSpacing(16);
    AddLabel(counters, first, QStringLiteral("Page Writes:"));
    PageWrites = AddLabel(counters, first, QStringLiteral("0"), "PageWrites");
    first->addStretch(1);
    first->addWidget(LegendSquare(counters, kRed));
    AddLabel(counters, first, QStringLiteral("Non-indexed reads"));
    AddLabel(counters, second, QStringLiteral("Memory buffer reads:"));
    MemReads = AddLabel(counters, second, QStringLiteral("0"), "MemReads");
    second->addSpacing(16);
    AddLabel(counters, second, QStringLiteral("Memory buffer writes:"));
    MemWrites = AddLabel(counters, second, QStringLiteral("0"), "MemWrites");
    second->addStretch(1);
    second->addWidget(LegendSquare(counters, kBlue));
    AddLabel(counters, second, QStringLiteral("Indexed reads"));
    // Pinned to the height its labels need, so the splitters cannot squeeze the counters.
    counters->setFixedHeight(counters->sizeHint().height());
    align->addWidget(counters, TAlign::alBottom);

    PanelStat1 = new QWidget(TabStat);
    PanelStat1->setObjectName(QStringLiteral("PanelStat1"));
    PanelStat1->resize(600, 200);
    // PanelStat1 holds the select and insert charts at the top, the splitter under it sets its
    // height, and panelStat2 with the update and delete charts fills the rest.
    align->addWidget(PanelStat1, TAlign::alTop);
    auto* splitRows = new TQcSplitter(TabStat);
    splitRows->setObjectName(QStringLiteral("SplitStat1"));
    align->addWidget(splitRows, TAlign::alTop);
    splitRows->resize(splitRows->width(), 3);
    splitRows->setControlFirst(PanelStat1);
    auto* panelStat2 = new QWidget(TabStat);
    panelStat2->setObjectName(QStringLiteral("PanelStat2"));
    align->addWidget(panelStat2, TAlign::alClient);

    auto* upper = new AlignLayout(PanelStat1);
    SelectChart = CreateChart("SelectChart", 1, QStringLiteral("Select staistic"), PanelStat1);
    SelectChart->resize(320, SelectChart->height());
    upper->addWidget(SelectChart, TAlign::alLeft);
    auto* splitUpper = new TQcSplitter(PanelStat1);
    splitUpper->setObjectName(QStringLiteral("SplitStat2"));
    upper->addWidget(splitUpper, TAlign::alLeft);
    splitUpper->resize(3, splitUpper->height());
    splitUpper->setControlFirst(SelectChart);
    InsertChart = CreateChart("InsertChart", 2, QStringLiteral("Insert statistic"), PanelStat1);
    upper->addWidget(InsertChart, TAlign::alClient);

    auto* lower = new AlignLayout(panelStat2);
    UpdateChart = CreateChart("UpdateChart", 3, QStringLiteral("Update statistic"), panelStat2);
    UpdateChart->resize(320, UpdateChart->height());
    lower->addWidget(UpdateChart, TAlign::alLeft);
    auto* splitLower = new TQcSplitter(panelStat2);
    splitLower->setObjectName(QStringLiteral("SplitStat3"));
    lower->addWidget(splitLower, TAlign::alLeft);
    splitLower->resize(3, splitLower->height());
    splitLower->setControlFirst(UpdateChart);
    DeleteChart = CreateChart("DeleteChart", 4, QStringLiteral("Delete statistic"), panelStat2);
    lower->addWidget(DeleteChart, TAlign::alClient);
}

// ------------------------------------------------------------------ database

void TSQLEditor::BindDatabase()
{
    // Run before any check, so a window whose database cannot be found still starts with an empty
    // editor and no history to step through.
    PrevQueryBtn->setEnabled(false);
    NextQueryBtn->setEnabled(false);
    SQLText->SetText(QString());
    const int index = DBList ? DBList->IndexOfId(m_dbId) : -1;
    // With no registration for the id nothing is bound, RunQ keeps no database and
    // DatabaseAvailable stays false, so each run reports the database closed.
    if (index < 0)
        return;
    m_database = DBList->GetDatabase(index);
    if (!m_database)
        return;
    RunQ->SetDatabase(m_database);
    DS->SetDatabase(m_database);
    // The transaction takes the database after the query and dataset so all three work on the same
    // attachment.
    RunT->AddDatabase(m_database);
    m_connection->Watch(m_database);
    // The server dropped the attachment: the transaction and result went with it.
    connect(m_connection, &TEntryConnection::Dropped, this, [this] {
        UpdateTransactionButtons();
        ShowRecordCount();
        PagesChange();
    });
    // Gives the highlighter this database's object names to show as links.
    SetObjectLinkWords(Syntax, m_dbId);
}

int TSQLEditor::DBNumber() const
{
    // One-based position of this window's database in the list; 0 when there is no list or the id
    // is not registered (IndexOfId then gives -1).
    return DBList ? DBList->IndexOfId(m_dbId) + 1 : 0;
}

bool TSQLEditor::DatabaseAvailable() const
{
    // The registration, the connection object and the attachment must all
    // still be the ones the window was made for.
    const int index = DBList ? DBList->IndexOfId(m_dbId) : -1;
    return index >= 0 && m_database && DBList->GetDatabase(index) == m_database && RunQ->Database() == m_database
           && m_database->Connected();
}

// ------------------------------------------------------------------ showing

void TSQLEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow connects signals, so it must run once; later shows (after a minimize, say) skip it.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TSQLEditor::FormShow()
{
    Pages->setCurrentWidget(TabSQL);
    // Options are read now rather than in the constructor so the window uses whatever settings are
    // current when it first appears.
    ResultGrid->setFont(ReadOptions().DataFont);
    ApplyEditorOptions(SQLText, Syntax);
    // The editor itself is reached by LoadOptions; the grid follows the data font here.
    connect(OptionsNotifier(), &TOptionsNotifier::OptionsChanged, this,
            [this] { ResultGrid->setFont(Options().DataFont); });
    // Both favourites buttons stay hidden; their shortcuts are not handled in FormKeyDown either.
    SQLFavBtn->setVisible(false);
    AddToFavorites->setVisible(false);
    // FormActivate / FormDeactivate: the frame tells which child is active.
    if (MainForm && MdiSubWindowOf(this))
        connect(MainForm->MdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
            // Only a change of this window's own state is acted on; activating a third window
            // while this one stays inactive does nothing.
            const bool active = sub && sub->widget() == this;
            if (active == m_active)
                return;
            m_active = active;
            // The window losing the activation may hear of it after this
            // one: the item is set once every handler of the change has run.
            if (active)
                QMetaObject::invokeMethod(
                    this, [this] {
                        if (m_active)
                            PagesChange();
                    },
                    Qt::QueuedConnection);
            else
                EnableSaveToFile(false);
        });
}

QString TSQLEditor::StatementText() const
{
    // One trailing CR LF is dropped; a single trailing LF or more than one line end stays.
    QString text = SQLText->Text();
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}

QString TSQLEditor::CaptionFor(const QString& text)
{
    QString shown = text;
    // Line breaks become blanks so the title stays on one line.
    shown.replace(QLatin1String("\r\n"), QLatin1String(" "));
    // Blanks the editor put before the first word (a click past a line's
    // end, then typing) say nothing of the statement.
    shown = shown.trimmed();
    // Measured before cutting: a text of 40 or more characters gets "...". Example: "select * from
    // t" (15 characters) gives "SQL Editor - (select * from t)".
    const bool cut = shown.size() >= kCaptionLength;
    shown = StrLeftWhole(shown, kCaptionLength);
    if (cut)
        shown += QLatin1String("...");
    return kCaption + QStringLiteral(" - (") + shown + QLatin1Char(')');
}

bool TSQLEditor::Busy() const
{
    return qv::BusyGuard::isBusy(this);
}

// ------------------------------------------------------------------ running

void TSQLEditor::RunBtnClick()
{
    // A second run, a fetch of all rows or a close already under way makes the click do nothing.
    const qv::BusyGuard busy(this);
    if (!busy.acquired())
        return;
    const QString text = StatementText();
    if (text.size() < kMinimumStatement)
        return;
    // A connection the server dropped is said once and connected again.
    if (!m_connection->Ready() && m_connection->Lost())
        return;
    // Checked after the lost-connection case so a dropped connection gets its own handling, not
    // the "closed" message.
    if (!DatabaseAvailable()) {
        qv::messageDlg(QStringLiteral("Database closed !"), qv::mtError, qv::mbOK);
        return;
    }
    // The title changes even if the statement later fails, so the window shows what was last
    // tried.
    setWindowTitle(CaptionFor(text));
    try {
        RunQ->SetSQLText(text);
        // A run reuses the open transaction; only the first run after a commit or rollback starts
        // a new one.
        if (!RunT->Active())
            RunT->StartTransaction();
    } catch (const std::exception& error) {
        UpdateTransactionButtons();
        RunFailed(error);
        return;
    }
    // The commit and rollback buttons follow RunT as soon as it may have started, before any
    // failure below.
    UpdateTransactionButtons();
    try {
        RunQ->Prepare();
    } catch (const std::exception& error) {
        try {
            // The handle is freed quietly: its own error would hide the prepare error reported
            // next.
            RunQ->FreeHandle();
        } catch (const std::exception&) {
        }
        RunFailed(error);
        // A statement that failed to prepare still enters the history so the user can step back to
        // it and correct it.
        AddToHistory(text);
        return;
    }
    // Only the statement type decides the path: selects (with or without FOR UPDATE) show rows,
    // everything else is executed.
    const int type = RunQ->SQLType();
    if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd)
        RunSelect(text);
    else
        RunStatement(text);
    UpdateTransactionButtons();
}

void TSQLEditor::RunSelect(const QString& text)
{
    try {
        // The plan comes from RunQ's prepare; RunQ's handle is then freed because DS prepares and
        // runs the same text itself.
        PlanView->setPlainText(RunQ->Plan());
        RunQ->FreeHandle();
        // Closed first so the new select text is never set on an open dataset.
        if (DS->Active())
            DS->Close();
        DS->SetSelectSQLText(text);
        {
            const qv::WaitCursor wait;
            // Prepared first: the snapshots around the open measure the
            // statement, not the server reading its metadata again.
            DS->Prepare();
            DS->Open();
        }
        // The snapshots were taken by DS's BeforeOpen and AfterOpen hooks around the open above.
        ShowStatistics(DS->Database());
    } catch (const std::exception& error) {
        RunFailed(error);
        return;
    }
    AddToHistory(text);
    ClearErrorStatus();
    // A successful select shows its rows and enables saving them to a file.
    Pages->setCurrentWidget(TabResult);
    EnableSaveToFile(true);
}

void TSQLEditor::RunStatement(const QString& text)
{
    // Tells the catch whether the text is already in the history, so a failure in ShowStatistics
    // after a successful execution does not add it twice.
    bool inHistory = false;
    try {
        TQvDatabase* database = RunQ->Database();
        TakeStatisticsBefore(database);
        {
            const qv::WaitCursor wait;
            RunQ->ExecQuery();
            // Taken inside the wait block, right after execution, so the time shown covers the
            // statement and not the chart drawing.
            TakeStatisticsAfter(database);
        }
        AddToHistory(text);
        inHistory = true;
        ShowStatistics(database);
    } catch (const std::exception& error) {
        RunFailed(error);
        if (!inHistory)
            AddToHistory(text);
        return;
    }
    SetStatus(QStringLiteral("Query executed successfully !"));
    PlanView->clear();
    const int lastLine = SQLText->LineCount();
    SQLText->SetBlockBegin(QPoint(1, 1));
    SQLText->SetBlockEnd(QPoint(lastLine > 0 ? SQLText->Lines()->Strings(lastLine - 1).size() + 1 : 1,
                                qMax(lastLine, 1)));
}

void TSQLEditor::RunFailed(const std::exception& error)
{
    // Nothing of the run is on the stack any more: a lost connection goes
    // now, and the next run connects again.
    const bool lost = dynamic_cast<const EQvConnectionLost*>(&error) != nullptr;
    // A lost connection is handed to the connection object and shows no message box here; any
    // other error is shown.
    if (lost)
        m_connection->ActionLost();
    // The transaction may have ended with the failure, so the buttons follow RunT again.
    UpdateTransactionButtons();
    SetStatus(QStringLiteral("Error in query !"));
    if (!lost)
        qv::messageDlg(ErrorText(error), qv::mtError, qv::mbOK);
}

// ------------------------------------------------------------------ statistics

void TSQLEditor::TakeStatisticsBefore(TQvDatabase* database)
{
    // QvError reports the missing database instead of taking a snapshot of nothing.
    if (!database)
        QvError(qveDatabaseNotAssigned);
    // The before and after snapshots are kept in m_statistics until ShowStatistics reads their
    // difference.
    m_statistics.TakeBefore(*database);
}

void TSQLEditor::TakeStatisticsAfter(TQvDatabase* database)
{
    if (!database)
        QvError(qveDatabaseNotAssigned);
    m_statistics.TakeAfter(*database);
}

QHorizontalBarSeries* TSQLEditor::SeriesOf(const QChartView* chart)
{
    const auto series = chart->chart()->series();
    // Null when the chart holds no series or the first one is not a horizontal bar series.
    return series.isEmpty() ? nullptr : qobject_cast<QHorizontalBarSeries*>(series.first());
}

void TSQLEditor::ClearCharts()
{
    // Each chart loses its bars, selections and category labels, and its value axis returns to 0
    // to 1, so a run with no bars for a chart leaves it empty.
    for (QChartView* view : {SelectChart, InsertChart, UpdateChart, DeleteChart}) {
        QHorizontalBarSeries* series = SeriesOf(view);
        QBarSet* set = series->barSets().first();
        set->deselectAllBars();
        set->remove(0, set->count());
        for (QAbstractAxis* axis : view->chart()->axes(Qt::Vertical))
            if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
                categories->clear();
        for (QAbstractAxis* axis : view->chart()->axes(Qt::Horizontal))
            if (auto* values = qobject_cast<QValueAxis*>(axis)) {
                values->setRange(0, 1);
                values->setTickInterval(1);
            }
    }
}

void TSQLEditor::ShowStatistics(TQvDatabase* database)
{
    if (!database)
        QvError(qveDatabaseNotAssigned);
    ExTime->setText(QString::number(m_statistics.ElapsedMs()) + QStringLiteral(" ms."));
    ClearCharts();

    const QList<TStatBar> bars = m_statistics.Bars();
    // Caches each relation's name by id, so RelationName is asked once per relation however many
    // bars name it.
    QHash<int, QString> names;
    QList<TStatBar> chartBars[4];
    QStringList chartNames[4];
    for (const TStatBar& bar : bars) {
        auto name = names.constFind(bar.RelationId);
        if (name == names.constEnd())
            name = names.insert(bar.RelationId, RelationName(*database, bar.RelationId));
        // Every kind up to skIdxReads goes to the select chart (index 0); each later kind k goes
        // to chart k - 1.
        const int chart = bar.Kind <= skIdxReads ? 0 : bar.Kind - 1;
        chartBars[chart].append(bar);
        // Names and bars are appended together, so the i-th name labels the i-th bar.
        chartNames[chart].append(name.value());
    }
    const QChartView* views[4] = {SelectChart, InsertChart, UpdateChart, DeleteChart};
    for (int c = 0; c < 4; ++c) {
        if (chartBars[c].isEmpty())
            continue;
        QChart* chart = views[c]->chart();
        QBarSet* set = SeriesOf(views[c])->barSets().first();
        qint64 maximum = 1;
        for (const TStatBar& bar : chartBars[c]) {
            set->append(double(bar.Value));
            maximum = qMax(maximum, bar.Value);
        }
        // Bars of kind skIdxReads are selected, which draws them in the set's blue selected
        // colour.
        for (int i = 0; i < chartBars[c].size(); ++i)
            if (chartBars[c].at(i).Kind == skIdxReads)
                set->selectBar(i);
        for (QAbstractAxis* axis : chart->axes(Qt::Vertical))
            if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
                categories->append(UniqueBarLabels(chartBars[c], chartNames[c]));
        for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
            if (auto* values = qobject_cast<QValueAxis*>(axis)) {
                // Room for the value written after the longest bar.
                const qint64 room = maximum + qMax<qint64>(1, maximum / 5);
                const qint64 step = NiceStep(room);
                values->setTickInterval(double(step));
                // Rounds room up to a whole number of steps so the last tick ends the axis.
                values->setRange(0, double((room + step - 1) / step * step));
            }
    }

    PageReads->setText(QString::number(m_statistics.PageReads()));
    PageWrites->setText(QString::number(m_statistics.PageWrites()));
    MemReads->setText(QString::number(m_statistics.MemReads()));
    MemWrites->setText(QString::number(m_statistics.MemWrites()));
}

// ------------------------------------------------------------------ result set

void TSQLEditor::ShowRecordCount()
{
    // Empty while no dataset is open; the count is of the rows fetched so far, not of the rows the
    // select would return.
    Numrec->setText(DS->Active() ? QString::number(DS->RecordCount()) : QString());
}

void TSQLEditor::FetchAllRows()
{
    const qv::BusyGuard busy(this);
    if (!busy.acquired() || !DS->Active())
        return;
    // processMessages below can run a close or a new run; the pointer tells whether the window
    // survived it.
    const QPointer<TSQLEditor> alive(this);
    // A reopen during processMessages changes the serial, which ends the loop instead of fetching
    // another result's rows.
    const quint64 openSerial = DS->OpenSerial();
    // The model's own step is kept to be put back after this fetch of everything.
    const int chunk = ResultModel->fetchChunk();
    try {
        const qv::WaitCursor wait;
        ResultModel->setFetchChunk(kFetchStep);
        QElapsedTimer slice;
        slice.start();
        bool first = true;
        // Stops when every row is fetched, when the dataset closes, or when it was reopened for
        // another statement.
        while (DS->Active() && DS->OpenSerial() == openSerial && ResultModel->canFetchMore(QModelIndex())) {
            ResultModel->fetchMore(QModelIndex());
            // Once right away, so the cursor and the first rows show, then every slice.
            if (first || slice.elapsed() >= kFetchSliceMs) {
                first = false;
                qv::processMessages();
                // The guard keeps the window, but the connection may have gone.
                if (!alive)
                    return;
                slice.restart();
            }
        }
        ResultModel->setFetchChunk(chunk);
        // Moves to the last row only if this is still the result the fetch began with.
        if (DS->Active() && DS->OpenSerial() == openSerial)
            DS->Last();
    } catch (const std::exception& error) {
        // The model is touched only while the window, which owns it, still exists.
        if (alive)
            ResultModel->setFetchChunk(chunk);
        qv::messageDlg(ErrorText(error), qv::mtError, qv::mbOK);
    }
}

void TSQLEditor::FirstRow()
{
    // The grid's jump to the first row waits for any fetch or run to end, like the other commands.
    const qv::BusyGuard busy(this);
    if (!busy.acquired() || !DS->Active())
        return;
    try {
        DS->First();
    } catch (const std::exception& error) {
        qv::messageDlg(ErrorText(error), qv::mtError, qv::mbOK);
    }
}

// ------------------------------------------------------------------ history

void TSQLEditor::AddToHistory(const QString& text)
{
    // Duplicates are kept; each run adds its text at the end and the index points at that newest
    // entry.
    m_history.append(text);
    m_historyIndex = int(m_history.size()) - 1;
    NextQueryBtn->setEnabled(false);
    // Next is off because the index is at the end; Previous is on even with one entry, and its
    // click then only turns itself off.
    PrevQueryBtn->setEnabled(true);
}

void TSQLEditor::ShowHistoryEntry()
{
    // Replaces the editor's text, including any unrun edits, with the stored statement.
    SQLText->SetText(m_history.at(m_historyIndex));
}

void TSQLEditor::PrevQueryBtnClick()
{
    // Example: three entries with the index at 2: Previous shows entry 1 and keeps both buttons
    // on; a second Previous shows entry 0 and turns Previous off.
    if (m_historyIndex >= 1) {
        --m_historyIndex;
        ShowHistoryEntry();
        PrevQueryBtn->setEnabled(m_historyIndex != 0);
        NextQueryBtn->setEnabled(true);
    } else {
        PrevQueryBtn->setEnabled(false);
    }
}

void TSQLEditor::NextQueryBtnClick()
{
    // The mirror of PrevQueryBtnClick: Next turns off once the index reaches the newest entry.
    if (m_historyIndex < int(m_history.size()) - 1) {
        ++m_historyIndex;
        ShowHistoryEntry();
        NextQueryBtn->setEnabled(m_historyIndex != int(m_history.size()) - 1);
        PrevQueryBtn->setEnabled(true);
    } else {
        NextQueryBtn->setEnabled(false);
    }
}

// ------------------------------------------------------------------ commands

void TSQLEditor::ShowPlanBtnClick()
{
    const bool shown = ShowPlanBtn->isChecked();
    // The splitter sits between the text and the plan, so the plan goes first.
    if (shown) {
        PlanView->show();
        Split1->show();
    } else {
        Split1->hide();
        PlanView->hide();
    }
    // The layout places only visible widgets, so it must realign after the plan shows or hides.
    if (AlignLayout* layout = AlignLayout::of(TabSQL))
        layout->realign();
}

void TSQLEditor::UpdateTransactionButtons()
{
    const bool active = RunT->Active();
    CommitBtn->setEnabled(active);
    RollbackBtn->setEnabled(active);
}

void TSQLEditor::CommitBtnClick()
{
    EndTransaction(true);
}

void TSQLEditor::RollbackBtnClick()
{
    EndTransaction(false);
}

void TSQLEditor::EndTransaction(bool commit)
{
    // Ignored while a run, a fetch or a close holds the window.
    const qv::BusyGuard busy(this);
    if (!busy.acquired())
        return;
    try {
        // A transaction already ended (by a dropped connection, say) is left as it is; the buttons
        // are updated anyway.
        if (RunT->Active()) {
            if (commit)
                RunT->Commit();
            else
                RunT->Rollback();
        }
    } catch (const EQvConnectionLost&) {
        // A lost connection is handed over without a message box, as in RunFailed.
        m_connection->ActionLost();
    } catch (const std::exception& error) {
        qv::messageDlg(ErrorText(error), qv::mtError, qv::mbOK);
    }
    UpdateTransactionButtons();
    // Ending the transaction may close the result, so saving to a file is enabled again only if
    // the result is still open.
    PagesChange();
}

void TSQLEditor::CutBtnClick()
{
    if (!SQLText->SelAvail())
        return;
    QGuiApplication::clipboard()->setText(SQLText->SelText());
    // Replacing the selection with an empty text removes it.
    SQLText->SetSelText(QString());
}

void TSQLEditor::CopyBtnClick()
{
    if (SQLText->SelAvail())
        QGuiApplication::clipboard()->setText(SQLText->SelText());
}

void TSQLEditor::PasteBtnClick()
{
    // Replaces any selection, or inserts at the cursor, with the clipboard's text.
    SQLText->SetSelText(QGuiApplication::clipboard()->text());
}

void TSQLEditor::SQLTextHyperLinkClick(const QString& word)
{
    // The window's own registration: never another database's object of the same name.
    ShowLinkedObject(m_dbId, word);
}

TDataSet* TSQLEditor::ResultDataSet() const
{
    // Not under a fetch that still moves the dataset.
    return DS->Active() && !Busy() ? DS : nullptr;
}

void TSQLEditor::PagesChange()
{
    // Saving to a file is offered only while the result tab is shown and its dataset is open.
    EnableSaveToFile(Pages->currentWidget() == TabResult && DS->Active());
}

void TSQLEditor::SetStatus(const QString& text)
{
    // Kept in the window as well as shown, because the main form's panel is shared with other
    // windows.
    m_statusText = text;
    if (MainForm)
        MainForm->SetStatusPanel(0, text);
}

void TSQLEditor::ClearErrorStatus()
{
    // Only this window's own error text: the line may say something else by now.
    if (MainForm && MainForm->StatusPanel(0) == QLatin1String("Error in query !"))
        SetStatus(QString());
}

// ------------------------------------------------------------------ keys and closing

bool TSQLEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses to widgets; every event still goes on, since the filter returns false.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        if (IsFirstKeyDelivery(*this, *watched)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Acted on once the key has been delivered: a command that shows
            // a message box moves the focus, and the key still on its way up
            // through the parents would look like a first delivery again.
            QMetaObject::invokeMethod(
                this, [this, code = key->key(), modifiers = key->modifiers()] { FormKeyDown(code, modifiers); },
                Qt::QueuedConnection);
        }
    }
    return false;
}

void TSQLEditor::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Every shortcut here needs Ctrl; other keys are left to the focused control.
    if (!(modifiers & Qt::ControlModifier))
        return;
    switch (key) {
    case Qt::Key_R:
        // Triggered through the action, so the run takes the same path as the toolbar button.
        RunBtn->trigger();
        break;
    case Qt::Key_P:
        // Called directly, even with the button disabled; the handlers check the history bounds
        // themselves.
        PrevQueryBtnClick();
        break;
    case Qt::Key_N:
        NextQueryBtnClick();
        break;
    case Qt::Key_1:
        Pages->setCurrentWidget(TabSQL);
        break;
    case Qt::Key_2:
        Pages->setCurrentWidget(TabResult);
        break;
    case Qt::Key_3:
        Pages->setCurrentWidget(TabStat);
        break;
    default:
        break;
    }
}

bool TSQLEditor::QueryClose()
{
    // Never under a running statement or fetch.
    return !Busy() && AskCommit();
}

bool TSQLEditor::AskCommit()
{
    // The answer is cleared first, so a Cancel, or a window with nothing to commit, leaves no old
    // answer behind.
    m_closeAnswer = qv::mrNone;
    if (!RunT->Active())
        return true;
    // Asked with others (the quit): the user sees which window it is about.
    BringForward(this);
    const qv::ModalResult answer =
        qv::messageDlg(QStringLiteral("Commit Work ?"), qv::mtConfirmation, qv::mbYesNoCancel);
    // Cancel, or a dialog closed another way, refuses the close.
    if (answer != qv::mrYes && answer != qv::mrNo)
        return false;
    m_closeAnswer = answer;
    return true;
}

bool TSQLEditor::FormCloseQuery()
{
    // An answer AskCommit already gave (through QueryClose) is used instead of asking again, but
    // only while TakeAnswered reports one was given for this close.
    const bool answered = TakeAnswered() && (m_closeAnswer != qv::mrNone || !RunT->Active());
    if (!answered && !AskCommit())
        return false;
    if (!RunT->Active())
        return true;
    // Taken and reset at once, so a close that fails below asks again next time.
    const qv::ModalResult answer = std::exchange(m_closeAnswer, qv::mrNone);
    try {
        // Yes commits; No, the only other answer AskCommit keeps, rolls back.
        if (answer == qv::mrYes)
            RunT->Commit();
        else
            RunT->Rollback();
    } catch (const EQvConnectionLost& error) {
        // The server dropped the work with the attachment. A rollback asked
        // for is what happened; a commit asked for did not happen, which the
        // user must hear of, once: the text stays, the next close goes.
        if (m_database)
            m_database->DropLostConnection();
        // The transaction went with the attachment, so the buttons turn off.
        UpdateTransactionButtons();
        if (answer == qv::mrYes) {
            qv::messageDlg(ErrorText(error), qv::mtError, qv::mbOK);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        // The work is still there: the window stays so the user can decide again.
        qv::messageDlg(ErrorText(error), qv::mtError, qv::mbOK);
        UpdateTransactionButtons();
        return false;
    }
    UpdateTransactionButtons();
    return true;
}

void TSQLEditor::closeEvent(QCloseEvent* event)
{
    // Never under a running statement or fetch: that code still uses the window.
    if (Busy()) {
        // Ignored, not queued: the user closes again once the statement or fetch has ended.
        event->ignore();
        return;
    }
    // The same guard the commands take, held while the close asks, commits or rolls back, so no
    // run or fetch starts from inside its dialogs.
    const qv::BusyGuard busy(this);
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    try {
        // Reached with RunT still active only if FormCloseQuery left it so; any failure here keeps
        // the window open with its message.
        if (DS->Active())
            DS->Close();
        if (RunT->Active())
            RunT->Commit();
    } catch (const std::exception& error) {
        qv::messageDlg(ErrorText(error), qv::mtError, qv::mbOK);
        event->ignore();
        return;
    }
    // The main form must stop offering to save this window's result before it goes.
    EnableSaveToFile(false);
    event->accept();
}

// ------------------------------------------------------------------ opening

TSQLEditor* ExecuteSQLBtnClick()
{
    // Returns null, opening nothing, unless the main tree, the main form and the database list all
    // exist.
    if (!MainTree || !MainForm || !DBList)
        return nullptr;
    QTreeWidgetItem* node = MainTree->Tree()->currentItem();
    // Level 0 nodes are skipped; every deeper node yields the id of the database it belongs to.
    if (!node || TMainTree::NodeLevel(node) == 0)
        return nullptr;
    const quint64 id = MainTree->GetNodeDBId(node);
    // Only a registered, connected database gets an editor; ConnectedEntryDatabase decides the
    // second part.
    if (id == 0 || !ConnectedEntryDatabase(id))
        return nullptr;
    auto* editor = new TSQLEditor(id);
    // Made a child of the main form before it is shown, so it appears inside the frame, and
    // FormShow can then find its MDI subwindow.
    MainForm->AddChild(editor);
    editor->show();
    return editor;
}

void InstallSQLEditorCommand()
{
    // The object reference passed in is not used: the editor always opens for the database of the
    // tree's current node.
    TObjectOpeners::Instance().SetTool(TToolCommand::SQLEditor, [](const TObjectRef&) { ExecuteSQLBtnClick(); });
}
