/*
 * Ts_debug is the debugger window: a menu bar and three tabs, which hold the initial values (one
 * TInitialValueRow per input variable), the read-only routine text with breakpoint and execution
 * marks above a variable grid, and per-statement statistics. A TDebugger owns the variables,
 * statements, breakpoints and session; the window sends it commands (step, run, run to cursor,
 * reset, modify value) and redraws through ShowState, while OnSessionStart copies the
 * initial-value rows into the variables. OpenDebugger assembles a window from a TDebugRequest in a
 * fixed order, and InstallDebugger registers the procedure editor's opener that builds that
 * request. m_inRun and m_closeAfterRun tie closing and resetting to a run that is still pumping
 * events.
 */
#include "app/editors/DebugWindow.h"

#include "app/editors/DebugValueRow.h"
#include "app/editors/EditProc.h"
#include "app/editors/ParamGrid.h"
#include "app/editors/ObjectLinks.h"
#include "app/editors/OwnStatement.h"
#include "app/editors/RoutineDeclarations.h"
#include "access/QvSqlText.h"
#include "access/QvTypeCatalog.h"
#include "access/QvTransactionScope.h"
#include "app/shell/CatalogQuery.h"
#include "app/shell/DBListObject.h"
#include "app/shell/DataM.h"
#include "app/shell/Main.h"
#include "app/shell/ObjectOpeners.h"
#include "app/shell/Options.h"
#include "components/AlignLayout.h"
#include "components/FormPlacement.h"
#include "components/Splitter.h"
#include "editor/qeCustomEdit.h"
#include "editor/qeGeneralSyn.h"
#include "platform/Dialogs.h"
#include "platform/EventPump.h"
#include "platform/KeyDelivery.h"
#include "platform/Registry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPolygon>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Base window title; BaseCaption appends the object name after " - ".
const QString kCaption = QStringLiteral("SQL Debugger");

QPixmap BreakpointGlyph()
{
    // A 12x12 transparent pixmap with a filled red circle; the execution-point glyph below is a
    // green triangle pointing right.
    QPixmap glyph(12, 12);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(128, 0, 0));
    painter.setBrush(QColor(220, 0, 0));
    painter.drawEllipse(1, 1, 10, 10);
    return glyph;
}

QPixmap ExecutionPointGlyph()
{
    QPixmap glyph(12, 12);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 64, 0));
    painter.setBrush(QColor(0, 176, 0));
    painter.drawPolygon(QPolygon({QPoint(2, 1), QPoint(10, 6), QPoint(2, 11)}));
    return glyph;
}

QTableWidget* NewGrid(QWidget* parent, const char* name, const QStringList& headers)
{
    // Every grid built here is read-only, selects one whole row at a time and has no row numbers;
    // rows are six pixels taller than the font's line height.
    auto* grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    return grid;
}

QTableWidgetItem* Cell(const QString& text, bool number = false)
{
    // Number cells are right-aligned and vertically centred; text cells keep the default
    // alignment.
    auto* item = new QTableWidgetItem(text);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

Ts_debug::Ts_debug(quint64 dbId, QWidget* parent)
    : QWidget(parent)
    , m_dbId(dbId)
{
    setObjectName(QStringLiteral("s_debug"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kCaption);
    resize(640, 520);

    // -1 when there is no database list or the id is unknown; the debugger is then given no
    // database.
    const int index = DBList ? DBList->IndexOfId(dbId) : -1;
    m_debugger = std::make_unique<TDebugger>(index >= 0 ? DBList->GetDatabase(index) : nullptr);
    // Each session start copies the initial-value rows into the variables before the grids redraw,
    // so the first view already shows the starting values.
    m_debugger->OnSessionStart = [this] {
        LoadInitialValues();
        RefreshVarGrid();
        RefreshStatGrid();
    };
    // Events are processed between statements; that is how Reset, Esc and close requests reach the
    // window while a run is under way.
    m_debugger->OnBetweenStatements = [] { qv::processMessages(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateMenu();
    layout->setMenuBar(MainMenu);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(Pages, 1);
    // Tabs are added in this order: Initial value, Debuger, Statistic; the debug tab is shown
    // first. The initial page is built here while the variable list is still empty and is built
    // again by OpenDebugger.
    CreateInitialPage();
    CreateDebugPage();
    CreateStatPage();
    Pages->setCurrentWidget(DebugPage);

    FormStorage1 = new TFormStorage(this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    FormStorage1->SetIniFileName(kFormPlacementsKey);
    // Only the variable grid's height is kept between sessions of the window.
    FormStorage1->SetStoredProps({QStringLiteral("VarGrid.Height")});

    // Registered with no object name yet; SetObjectName registers again under the name that Find
    // looks up.
    SetWindowIdentity(this, {m_dbId, wkDebugger, QString()});
    RefreshVarGrid();
    RefreshStatGrid();
    UpdateCommands();
    // The window sees every key first (F9, F8, F4, Ctrl+F2, F5, Esc).
    qApp->installEventFilter(this);
}

Ts_debug::~Ts_debug()
{
    // The filter is application-wide, so it must go before the window does; otherwise key events
    // would keep reaching a destroyed object.
    qApp->removeEventFilter(this);
    // The debugger ends its session itself: cursors closed, its work undone.
    m_debugger.reset();
}

Ts_debug* Ts_debug::Find(quint64 dbId, const QString& objectName)
{
    // Looks up an open debugger by database id, window kind and object name.
    return qobject_cast<Ts_debug*>(FindObjectWindow(dbId, wkDebugger, objectName));
}

int Ts_debug::DBNumber() const
{
    // One-based: the first database gives 1. Without a list, or with an unknown id (IndexOfId -1,
    // plus 1), the answer is 0.
    return DBList ? DBList->IndexOfId(m_dbId) + 1 : 0;
}

QString Ts_debug::DatabaseName() const
{
    const int index = DBList ? DBList->IndexOfId(m_dbId) : -1;
    return index >= 0 ? DBList->GetName(index) : QString();
}

QString Ts_debug::BaseCaption() const
{
    return kCaption + QStringLiteral(" - ") + m_objectName;
}

// ------------------------------------------------------------------ building

void Ts_debug::CreateMenu()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu1"));
    RunMenu = MainMenu->addMenu(QStringLiteral("&Run"));
    RunMenu->setObjectName(QStringLiteral("RunMenu"));
    // The keys are the window's own (FormKeyDown); the menu shows them.
    auto add = [](QMenu* menu, const char* name, const QString& text, const QString& key) {
        // The key appears in the menu text only, after a tab; no shortcut is set on the action,
        // and FormKeyDown handles the key itself.
        QAction* action = menu->addAction(key.isEmpty() ? text : text + QLatin1Char('\t') + key);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    RunItem = add(RunMenu, "RunItem", QStringLiteral("&Run"), QStringLiteral("F9"));
    StepOverItem = add(RunMenu, "StepOverItem", QStringLiteral("Step Over"), QStringLiteral("F8"));
    RunToCursorItem = add(RunMenu, "RunToCursorItem", QStringLiteral("Run to cursor"), QStringLiteral("F4"));
    ResetItem = add(RunMenu, "ResetItem", QStringLiteral("Reset"), QStringLiteral("Ctrl+F2"));
    ParametersMenu = MainMenu->addMenu(QStringLiteral("Parameters"));
    ParametersMenu->setObjectName(QStringLiteral("ParametersMenu"));
    SaveInitialValueItem = add(ParametersMenu, "SaveInitialValueItem", QStringLiteral("Save initial value "), {});
    FontItem = add(ParametersMenu, "FontItem", QStringLiteral("Font..."), {});
    connect(RunItem, &QAction::triggered, this, &Ts_debug::RunClick);
    connect(StepOverItem, &QAction::triggered, this, &Ts_debug::StepOverClick);
    connect(RunToCursorItem, &QAction::triggered, this, &Ts_debug::RunToCursorClick);
    connect(ResetItem, &QAction::triggered, this, &Ts_debug::ResetClick);
    connect(SaveInitialValueItem, &QAction::triggered, this, &Ts_debug::SaveInitialValueClick);
    connect(FontItem, &QAction::triggered, this, &Ts_debug::FontClick);
}

void Ts_debug::CreateInitialPage()
{
    InitialPage = new QWidget(Pages);
    InitialPage->setObjectName(QStringLiteral("InitialPage"));
    Pages->addTab(InitialPage, QStringLiteral("Initial value"));
    auto* layout = new QVBoxLayout(InitialPage);
    layout->setContentsMargins(0, 0, 0, 0);
    InitialScroll = new QScrollArea(InitialPage);
    InitialScroll->setObjectName(QStringLiteral("ScrollBox1"));
    // The scroll area resizes its widget; BuildInitialValuePage installs a new panel into it each
    // time it runs.
    InitialScroll->setWidgetResizable(true);
    layout->addWidget(InitialScroll);
    BuildInitialValuePage();
}

void Ts_debug::CreateDebugPage()
{
    DebugPage = new QWidget(Pages);
    DebugPage->setObjectName(QStringLiteral("DebugPage"));
    Pages->addTab(DebugPage, QStringLiteral("Debuger"));
    auto* align = new AlignLayout(DebugPage);

    // The image list must exist before ProcText takes it as its bookmark images, and Syntax before
    // it becomes the highlighter.
    MakeImages();
    Syntax = NewSQLSyntax(this, TDM::SQLKeywords());

    VarGrid = NewGrid(DebugPage, "VarGrid", {QStringLiteral("Variable name"), QStringLiteral("Value")});
    VarGrid->horizontalHeader()->setStretchLastSection(true);
    VarGrid->setColumnWidth(0, 160);
    VarGrid->resize(VarGrid->width(), 150);
    VarGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    align->addWidget(VarGrid, TAlign::alBottom);
    VarGridMenu = new QMenu(this);
    VarGridMenu->setObjectName(QStringLiteral("VarGridMenu"));
    ModifyValueItem = VarGridMenu->addAction(QStringLiteral("Modify value"));
    ModifyValueItem->setObjectName(QStringLiteral("ModifyValueItem"));
    VarGridMenu->setDefaultAction(ModifyValueItem);
    connect(ModifyValueItem, &QAction::triggered, this, &Ts_debug::ModifyValueClick);
    // The click position is given in viewport coordinates and mapped to the screen for the popup.
    connect(VarGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { VarGridMenu->popup(VarGrid->viewport()->mapToGlobal(at)); });
    // A double-click on any cell does the same as the menu's Modify value, working on the current
    // row.
    connect(VarGrid, &QTableWidget::cellDoubleClicked, this, &Ts_debug::ModifyValueClick);

    Splitter1 = new TQcSplitter(DebugPage);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    align->addWidget(Splitter1, TAlign::alBottom);
    Splitter1->resize(Splitter1->width(), 3);
    Splitter1->setControlFirst(VarGrid);

    ProcText = new TqeCustomEdit(DebugPage);
    ProcText->setObjectName(QStringLiteral("ProcText"));
    ProcText->SetHighLighter(Syntax);
    ProcText->SetBookmarkImages(ImageList1);
    ProcText->SetReadOnly(true);
    ProcText->SetGutterWidth(30);
    ProcText->OnHyperLinkClick = [this](TqeCustomEdit*, const QString& word) { ShowLinkedObject(m_dbId, word); };
    // A click released in the gutter toggles the breakpoint of its line.
    ProcText->OnMouseUp = [this](TqeCustomEdit*, Qt::MouseButton button, TShiftState, int x, int) {
        // Uses the caret's line, converted from the editor's one-based lines to the zero-based
        // lines the debugger keeps.
        if (button == Qt::LeftButton && x <= ProcText->GutterWidth())
            ToggleBreakpoint(ProcText->CaretY() - 1);
    };
    ProcTextMenu = new QMenu(this);
    ProcTextMenu->setObjectName(QStringLiteral("ProcTextMenu"));
    ToggleBreakpointItem = ProcTextMenu->addAction(QStringLiteral("Toggle breakpoint\tF5"));
    ToggleBreakpointItem->setObjectName(QStringLiteral("ToggleBreakpointItem"));
    ProcTextMenu->setDefaultAction(ToggleBreakpointItem);
    connect(ToggleBreakpointItem, &QAction::triggered, this, &Ts_debug::ToggleBreakpointClick);
    ProcText->SetPopupMenu(ProcTextMenu);
    align->addWidget(ProcText, TAlign::alClient);
    // Focusing the window focuses the routine text.
    setFocusProxy(ProcText);
}

void Ts_debug::CreateStatPage()
{
    StatPage = new QWidget(Pages);
    StatPage->setObjectName(QStringLiteral("StatPage"));
    Pages->addTab(StatPage, QStringLiteral("Statistic"));
    auto* layout = new QVBoxLayout(StatPage);
    layout->setContentsMargins(0, 0, 0, 0);
    StGrid = NewGrid(StatPage, "StGrid",
                     {QStringLiteral("Operator"), QStringLiteral("Count"), QStringLiteral("Time"),
                      QStringLiteral("Insert"), QStringLiteral("Delete"), QStringLiteral("Update"),
                      QStringLiteral("Select")});
    // The statement column takes the spare width; the six counters are 56 pixels each.
    StGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 7; ++column)
        StGrid->setColumnWidth(column, 56);
    layout->addWidget(StGrid);
}

void Ts_debug::MakeImages()
{
    ImageList1 = new TqeImageList(this);
    ImageList1->setObjectName(QStringLiteral("ImageList1"));
    // 0 to 9 are the numbered bookmarks, drawn by the editor itself.
    QPixmap none(12, 12);
    none.fill(Qt::transparent);
    // Slots up to kBreakpointImage are filled with transparent pixmaps so the breakpoint glyph
    // lands at index kBreakpointImage, with the execution glyph right after it.
    for (int i = 0; i < kBreakpointImage; ++i)
        ImageList1->Add(none);
    ImageList1->Add(BreakpointGlyph());
    ImageList1->Add(ExecutionPointGlyph());
}

// ------------------------------------------------------------------ set-up

void Ts_debug::AddVar(const QString& name, const QString& type, int kind)
{
    // Only adds to the debugger's list; the grids and the initial page are not refreshed here.
    m_debugger->Vars().AddVar(name, type, kind);
}

void Ts_debug::AddVar(const TSQLVar& var)
{
    m_debugger->Vars().AddVar(var);
}

void Ts_debug::SetObjectName(const QString& name)
{
    m_objectName = name;
    // Registers the identity again so Find can locate the window by this name.
    SetWindowIdentity(this, {m_dbId, wkDebugger, name});
}

void Ts_debug::SetBodyLines(const QStringList& lines)
{
    ProcText->SetLines(lines);
}

void Ts_debug::BuildInitialValuePage()
{
    // The rows are dropped before the panel holding the widgets they point to is deleted.
    m_rows.clear();
    delete m_rowPanel;
    m_rowPanel = new QWidget;
    m_rowPanel->setObjectName(QStringLiteral("InitialValues"));
    auto* grid = new QGridLayout(m_rowPanel);
    grid->setContentsMargins(5, 5, 10, 5);
    grid->setHorizontalSpacing(10);
    // Rows are spaced half a line plus 4 pixels apart.
    grid->setVerticalSpacing(m_rowPanel->fontMetrics().height() / 2 + 4);
    const QStringList headers{QStringLiteral("Variable"), QStringLiteral("Type"), QStringLiteral("Null / Value")};
    for (int column = 0; column < 3; ++column) {
        auto* header = new QLabel(headers[column], m_rowPanel);
        header->setObjectName(QStringLiteral("Header%1").arg(column));
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        grid->addWidget(header, 0, column);
    }

    // Only input variables get rows; the row for inputs[i] goes to grid row i + 1 because row 0
    // holds the headers.
    std::vector<const TSQLVar*> inputs;
    QStringList names;
    for (const TSQLVar& var : m_debugger->Vars().Items()) {
        if (var.Kind == vkInput) {
            inputs.push_back(&var);
            names << var.Name;
        }
    }
    // One entry per input, nullopt by default. ReadInitialValues must answer one entry per name,
    // in the same order, since stored[i] is read for inputs[i].
    std::vector<std::optional<QString>> stored(inputs.size());
    const QString database = DatabaseName();
    if (!inputs.empty() && !database.isEmpty() && !m_objectName.isEmpty()) {
        try {
            stored = ReadInitialValues(database, m_objectName, names);
        } catch (const EQvRegistryError& error) {
            // After a registry error the rows are built from the default nullopt entries, so every
            // row starts null.
            qv::messageDlg(error.message(), qv::mtError, qv::mbOK);
        }
    }
    for (std::size_t i = 0; i < inputs.size(); ++i)
        m_rows.push_back(std::make_unique<TInitialValueRow>(inputs[i]->Name, inputs[i]->Type, int(i) + 1,
                                                            m_rowPanel, grid, stored[i]));
    grid->setColumnStretch(2, 1);
    // A stretching row after the last one keeps the rows packed at the top of the page.
    grid->setRowStretch(int(inputs.size()) + 1, 1);
    InitialScroll->setWidget(m_rowPanel);
}

bool Ts_debug::ParseProcText()
{
    const TParseResult result = m_debugger->ParseProcText(ProcText->Lines()->ToStringList());
    m_parsed = result.Ok;
    if (!result.Ok) {
        // ErrorLine is zero-based; the caret moves there only when it lies inside the text.
        if (result.ErrorLine >= 0 && result.ErrorLine < ProcText->LineCount())
            ProcText->SetCaretXY(QPoint(1, result.ErrorLine + 1));
        qv::messageDlg(result.Error, qv::mtError, qv::mbOK);
    }
    // The window is redrawn whether parsing succeeded or failed.
    ShowState(false);
    return result.Ok;
}

void Ts_debug::RefuseToStep(const QString& reason)
{
    // No statements: nothing can run.
    m_debugger->ParseProcText(QStringList());
    // m_parsed is false after a refusal, as after a failed parse.
    m_parsed = false;
    qv::messageDlg(reason, qv::mtError, qv::mbOK);
    ShowState(false);
}

void Ts_debug::FormShow()
{
    // m_shown lets ShowState restore the base title only once the window has been shown.
    m_shown = true;
    setWindowTitle(BaseCaption());
    ApplyEditorOptions(ProcText, Syntax);
    SetObjectLinkWords(Syntax, m_dbId);
}

// ------------------------------------------------------------------ showing

void Ts_debug::RefreshVarGrid()
{
    const auto& vars = m_debugger->Vars().Items();
    VarGrid->setRowCount(int(vars.size()));
    QStringList hints;
    for (int row = 0; row < int(vars.size()); ++row) {
        const TSQLVar& var = vars[std::size_t(row)];
        // Example: a null variable shows "Null" in the grid and as x = Null in the hint.
        const QString shown = var.IsNull ? QStringLiteral("Null") : var.Value;
        VarGrid->setItem(row, 0, Cell(var.Name));
        VarGrid->setItem(row, 1, Cell(shown));
        // Keyed by the word the mouse finds: a quoted name's inside.
        const QString word = HintWord(var.Name);
        // hints is a flat list of pairs: the word, then "word = value". Trailing blanks are cut,
        // so a non-null empty value gives "x =".
        QString hint = word + QStringLiteral(" = ") + shown;
        while (hint.endsWith(QLatin1Char(' ')))
            hint.chop(1);
        hints << word << hint;
    }
    ProcText->SetVarList(hints);
}

void Ts_debug::RefreshStatGrid()
{
    StGrid->setRowCount(0);
    for (const TSQLString& statement : m_debugger->Statements().Items()) {
        // Structural statements get no row; statistics rows therefore do not match statement
        // indexes one to one.
        if (statement.IsStructural())
            continue;
        const int row = StGrid->rowCount();
        StGrid->insertRow(row);
        QString text = statement.Text;
        // Only CRLF pairs become one space; a lone LF stays in the cell text.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        StGrid->setItem(row, 0, Cell(text));
        // The order must match columns 1 to 6: Count, Time, Insert, Delete, Update, Select.
        const qint64 numbers[] = {statement.Count,  statement.Time,   statement.Insert,
                                  statement.Delete, statement.Update, statement.Select};
        for (int column = 0; column < 6; ++column)
            StGrid->setItem(row, column + 1, Cell(QString::number(numbers[column]), true));
    }
}

void Ts_debug::ShowMarks()
{
    TLineColorMark& colors = Syntax->LineColors();
    colors.Clear();
    TMarkList* marks = ProcText->Marks();
    // Walks from the end so deleting does not shift the marks still to be visited; bookmarks are
    // kept.
    for (int i = marks->Count() - 1; i >= 0; --i)
        if (!marks->Items(i)->IsBookmark())
            marks->Delete(i);
    auto placeMark = [this](int line, int image) {
        auto mark = std::make_unique<TMark>(ProcText);
        mark->SetLine(line + 1);
        mark->SetIsBookmark(false);
        mark->SetImageIndex(image);
        mark->SetVisible(true);
        ProcText->Marks()->Place(std::move(mark));
    };
    // The execution point first: where a breakpoint stops, its colour shows.
    const int current = m_debugger->Running() && !m_inRun ? m_debugger->CurrentLine() : -1;
    if (current >= 0)
        colors.Add(current, TLineColorMark::ExecutionPoint);
    for (const TBPoint& point : m_debugger->Breakpoints().Items()) {
        colors.Add(point.Line, TLineColorMark::BreakPoint);
        placeMark(point.Line, kBreakpointImage);
    }
    if (current >= 0)
        placeMark(current, kExecutionPointImage);
    ProcText->Invalidate();
}

void Ts_debug::UpdateCommands()
{
    // The three run commands share CanRun; Reset is enabled only while a session runs.
    const bool canRun = m_debugger->CanRun();
    RunItem->setEnabled(canRun);
    StepOverItem->setEnabled(canRun);
    RunToCursorItem->setEnabled(canRun);
    ResetItem->setEnabled(m_debugger->Running());
}

void Ts_debug::ShowState(bool wasReset)
{
    // Title cases: "(Stopped)" after the base title while a session is open; a caption of its own
    // just after a reset; otherwise the base title, once the window has been shown.
    if (m_debugger->Running())
        setWindowTitle(BaseCaption() + QStringLiteral("(Stopped)"));
    else if (wasReset)
        setWindowTitle(QStringLiteral("SQL Debuger - ") + m_objectName);
    else if (m_shown)
        setWindowTitle(BaseCaption());
    ShowMarks();
    // The caret follows the execution point (toggling a breakpoint leaves it).
    if (const int current = m_debugger->CurrentLine(); current >= 0) {
        ProcText->SetCaretXY(QPoint(1, current + 1));
        ProcText->EnsureCursorPosVisible();
    }
    RefreshStatGrid();
    RefreshVarGrid();
    UpdateCommands();
}

void Ts_debug::ShowStepResult(const TStepResult& result)
{
    // Each message gets its own dialog; callers show them after ShowState so the window already
    // shows where it stopped.
    for (const QString& message : result.Messages)
        qv::messageDlg(message, qv::mtError, qv::mbOK);
}

// ------------------------------------------------------------------ commands

void Ts_debug::StepOverClick()
{
    const qv::BusyGuard guard(this);
    // When the guard is not acquired, or the debugger cannot run, the step is dropped without a
    // message.
    if (!guard.acquired() || !m_debugger->CanRun())
        return;
    Pages->setCurrentWidget(DebugPage);
    setWindowTitle(BaseCaption() + QStringLiteral("(Running)"));
    const TStepResult result = m_debugger->StepOver();
    ShowState(false);
    ShowStepResult(result);
}

void Ts_debug::RunClick()
{
    RunSession(false);
}

void Ts_debug::RunToCursorClick()
{
    RunSession(true);
}

void Ts_debug::RunSession(bool toCursor)
{
    const qv::BusyGuard guard(this);
    if (!guard.acquired() || !m_debugger->CanRun())
        return;
    // Read before anything else touches the editor; RunToLine takes the zero-based line.
    const int line = ProcText->CaretY() - 1;
    Pages->setCurrentWidget(DebugPage);
    // m_inRun stays set for the whole run: it hides the execution point, keeps ResetClick from
    // redrawing and makes closing wait.
    m_inRun = true;
    ShowMarks();
    setWindowTitle(BaseCaption() + QStringLiteral("(Running)"));
    const TStepResult result = toCursor ? m_debugger->RunToLine(line) : m_debugger->Run();
    m_inRun = false;
    // Neither ended nor failed, yet idle: Reset stopped the run.
    ShowState(!m_debugger->Running() && !result.SessionEnded && !result.Failed);
    ShowStepResult(result);
    // A close asked for during the run happens now; FormCloseQuery allows it because m_inRun is
    // already false.
    if (m_closeAfterRun)
        close();
}

void Ts_debug::ResetClick()
{
    if (!m_debugger->Running())
        return;
    if (qv::messageDlg(QStringLiteral("Debug Session in progress. Terminate?"), qv::mtConfirmation, qv::mbYesNo)
        == qv::mrNo)
        return;
    // Reset answers messages for the user; they are shown after the window is redrawn.
    const QStringList messages = m_debugger->Reset();
    // A run that let this through stops at its next statement and shows the rest.
    if (!m_inRun)
        ShowState(true);
    for (const QString& message : messages)
        qv::messageDlg(message, qv::mtError, qv::mbOK);
}

void Ts_debug::ToggleBreakpointClick()
{
    ToggleBreakpoint(ProcText->CaretY() - 1);
}

void Ts_debug::ToggleBreakpoint(int line)
{
    // A negative answer means nothing was toggled, and the marks are left as drawn.
    if (m_debugger->ToggleBreakpoint(line) >= 0)
        ShowMarks();
}

void Ts_debug::ModifyValueClick()
{
    // Grid rows match variable indexes because RefreshVarGrid fills them in list order.
    const int row = VarGrid->currentRow();
    const auto& vars = m_debugger->Vars().Items();
    if (row < 0 || row >= int(vars.size()))
        return;
    const QString name = vars[std::size_t(row)].Name;
    QString value;
    // The input starts empty; cancelling leaves the variable untouched.
    if (!qv::inputQuery(QStringLiteral("Modify value"), QStringLiteral("Enter new value for  ") + name, value))
        return;
    if (!m_debugger->ModifyValue(name, value))
        qv::messageDlg(VariableNotFoundText(name), qv::mtError, qv::mbOK);
    RefreshVarGrid();
    // The refresh resets the cells, so the selection is put back on the same row.
    VarGrid->setCurrentCell(row, 0);
}

void Ts_debug::LoadInitialValues()
{
    // Everything goes null first, so outputs, locals and trigger variables without a row start
    // null; each row is then written by name, and a null row passes empty text.
    m_debugger->Vars().SetAllNull();
    for (const auto& row : m_rows) {
        const bool isNull = row->IsNull();
        if (!m_debugger->Vars().SetVar(row->Name(), isNull ? QString() : row->ValueText(), isNull))
            qv::messageDlg(VariableNotFoundText(row->Name()), qv::mtError, qv::mbOK);
    }
}

void Ts_debug::SaveInitialValueClick()
{
    const QString database = DatabaseName();
    // With no database name or object name there is nothing to key the values by, and nothing is
    // saved.
    if (database.isEmpty() || m_objectName.isEmpty())
        return;
    std::vector<std::pair<QString, QString>> values;
    for (const auto& row : m_rows)
        values.emplace_back(row->Name(), row->StoredText());
    try {
        WriteInitialValues(database, m_objectName, values);
    } catch (const EQvRegistryError& error) {
        qv::messageDlg(error.message(), qv::mtError, qv::mbOK);
    }
}

void Ts_debug::FontClick()
{
    QFont font = ProcText->Font();
    if (qv::runFontDialog(font))
        ProcText->SetFont(font);
}

// ------------------------------------------------------------------ keys and closing

bool Ts_debug::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Shift, Ctrl and Alt are compared. Ctrl+F2 must be Ctrl alone; every other key is
    // handled only with none of the three, so Shift+F9 falls through.
    const Qt::KeyboardModifiers shifts = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key == Qt::Key_F2 && shifts == Qt::ControlModifier) {
        ResetClick();
        return true;
    }
    if (shifts != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_F9:
        RunClick();
        return true;
    case Qt::Key_F8:
        StepOverClick();
        return true;
    case Qt::Key_F4:
        RunToCursorClick();
        return true;
    case Qt::Key_F5:
        ToggleBreakpointClick();
        return true;
    case Qt::Key_Escape:
        // Esc asks to end a running session (via ResetClick's confirmation) and otherwise closes
        // the window.
        if (m_debugger->Running())
            ResetClick();
        else
            close();
        return true;
    default:
        return false;
    }
}

// Must name exactly the keys FormKeyDown handles, with the same modifiers, or the main window's
// shortcuts would take keys the debugger expects.
bool Ts_debug::IsOwnKey(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers shifts = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key == Qt::Key_F2)
        return shifts == Qt::ControlModifier;
    return shifts == Qt::NoModifier
           && (key == Qt::Key_F9 || key == Qt::Key_F8 || key == Qt::Key_F4 || key == Qt::Key_F5
               || key == Qt::Key_Escape);
}

bool Ts_debug::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The application-wide filter sees every key event in the program; only key presses and
    // shortcut overrides that IsFirstKeyDelivery accepts for this window are acted on.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !IsFirstKeyDelivery(*this, *watched))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // The main window's shortcuts (F5 refreshes the tree) must not take
        // the debugger's keys away while it has the focus.
        if (IsOwnKey(key->key(), key->modifiers()))
            key->accept();
        return false;
    }
    // True consumes the key, so the focused widget never sees it.
    return FormKeyDown(key->key(), key->modifiers());
}

bool Ts_debug::FormCloseQuery()
{
    // Once a close is pending, the window may close only after the run has returned.
    if (m_closeAfterRun)
        return !m_inRun;
    // A step is on the server: it cannot be stopped half-way.
    if (qv::BusyGuard::isBusy(this) && !m_inRun)
        return false;
    if (!m_debugger->Running())
        return true;
    if (!UserEndsSession())
        return false;
    // Reset lets the current statement finish; RunSession sees m_closeAfterRun and closes the
    // window itself.
    if (m_inRun) {
        // The run stops after its statement; the window closes then.
        m_closeAfterRun = true;
        m_debugger->Reset();
        return false;
    }
    // Not in a run: the session ends now and the close goes ahead.
    EndSession();
    return true;
}

bool Ts_debug::QueryClose()
{
    // A step or a run under way: the quit waits for it.
    if (qv::BusyGuard::isBusy(this) || m_inRun || m_closeAfterRun)
        return false;
    // Never while a step or run is under way or a close is pending; otherwise asks only when a
    // session is open.
    return !m_debugger->Running() || UserEndsSession();
}

bool Ts_debug::UserEndsSession() const
{
    // Only Yes ends the session; No or closing the box keeps it.
    return qv::messageDlg(QStringLiteral("Debug Session in progress. Terminate and close window?"),
                          qv::mtConfirmation, qv::mbYesNo)
        == qv::mrYes;
}

void Ts_debug::EndSession()
{
    // The window is going away, so Reset's messages go to the log, not to dialogs.
    for (const QString& message : m_debugger->Reset())
        qWarning("Ending the debug session: %s", qPrintable(message));
}

void Ts_debug::closeEvent(QCloseEvent* event)
{
    // When TakeAnswered reports true, the close goes ahead without asking; an open session is
    // ended first.
    if (TakeAnswered()) {
        if (m_debugger->Running())
            EndSession();
        event->accept();
        return;
    }
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void Ts_debug::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hiding clears the debugger's tag.
    m_debugger->ClearTag();
}

// ------------------------------------------------------------------ opening

Ts_debug* OpenDebugger(const TDebugRequest& request)
{
    // One window per database and object: an existing one is brought forward and the rest of the
    // request is ignored.
    if (Ts_debug* open = Ts_debug::Find(request.DBId, request.ObjectName)) {
        BringForward(open);
        return open;
    }
    auto* window = new Ts_debug(request.DBId);
    // Trigger columns are added before the request's own variables, so old. and new. come first.
    // On an error the window is deleted and the exception passed on.
    if (request.Mode == dmTrigger && request.ReadTableColumns && !request.TableName.isEmpty()) {
        const int index = DBList ? DBList->IndexOfId(request.DBId) : -1;
        if (TQvDatabase* database = index >= 0 ? DBList->GetDatabase(index) : nullptr) {
            try {
                AddTriggerColumnVars(window->Vars(), *database, request.TableName);
            } catch (...) {
                delete window;
                throw;
            }
        }
    }
    for (const TSQLVar& var : request.Vars) {
        // A local as the editors hand it over: everything after its name.
        if (var.Kind == vkLocal && var.Declared.isEmpty() && var.Initial.isEmpty()) {
            if (const std::optional<TSQLVar> declared = DebugVarOf(var.Name, var.Type, var.Kind))
                window->AddVar(*declared);
            continue;
        }
        window->AddVar(var);
    }
    // SetObjectName must precede BuildInitialValuePage, which keys stored values by the object
    // name, and the body lines must be set before ParseProcText reads them.
    window->RefreshVarGrid();
    window->SetMode(request.Mode);
    window->SetObjectName(request.ObjectName);
    window->SetTableName(request.TableName);
    window->SetBodyLines(request.Lines);
    window->BuildInitialValuePage();
    if (request.Refusal.isEmpty())
        window->ParseProcText();
    else
        window->RefuseToStep(request.Refusal);
    // FormShow runs after parsing or refusal, so the title and editor options are set before the
    // window appears.
    window->FormShow();
    if (MainForm)
        MainForm->AddChild(window);
    window->show();
    return window;
}

std::optional<TSQLVar> DebugVarOf(const QString& name, const QString& declaration, int kind)
{
    TSQLVar var;
    var.Name = name;
    var.Kind = kind;
    // Until the declaration is parsed, Type is the trimmed declaration and Declared stays empty.
    var.Type = declaration.trimmed();
    const TDeclarationParts parts = ParseDeclarationText(declaration, kind == vkLocal);
    // What does not read as a declaration is refused by name when it runs.
    if (!parts.Valid)
        return var;
    if (!parts.Select.isEmpty())
        return std::nullopt;  // a cursor: no value of its own
    // Example: a declaration whose parts give a base type makes that the Type, while Declared
    // keeps the full type text plus " not null" and " collate …" when present.
    var.Type = parts.BaseType.isEmpty() ? parts.TypeText : parts.BaseType;
    var.Declared = parts.TypeText;
    if (parts.NotNull)
        var.Declared += QStringLiteral(" not null");
    if (!parts.Collation.isEmpty())
        var.Declared += QStringLiteral(" collate ") + parts.Collation;
    // A plain built-in type says nothing more than Type.
    if (parts.Domain.isEmpty() && parts.Column.isEmpty() && !parts.TypeOf && !parts.NotNull
        && parts.Collation.isEmpty())
        var.Declared.clear();
    // The parsed default becomes the variable's initial value.
    var.Initial = parts.Default;
    return var;
}

namespace {

// The parameters of the stored procedure as its header declares them, where
// the grids show them by their base types only. Answers why the procedure
// cannot be stepped ("" when it can): its source declares sub-routines,
// which no statement run on its own knows.
QString ReadStoredDeclarations(TQvDatabase& database, const QString& procedure, std::vector<TSQLVar>& vars)
{
    TRoutineDeclarations stored;
    QString source;
    {
        // The parameters and source are read inside their own statement and transaction, which are
        // closed before any variable is touched.
        TOwnStatement statement(database);
        TQvTransactionScope scope(statement.transaction);
        stored = ReadProcedureParameters(statement.query, procedure);
        const TCatalogQuery select(statement.query, &database,
                                   QStringLiteral("select rdb$procedure_source from rdb$procedures"
                                                  " where rdb$procedure_name=")
                                       + QvSql::SingleQuoted(procedure)
                                       + QStringLiteral(" and rdb$package_name is null"));
        // Empty when no such procedure exists outside packages; the sub-routine check below then
        // finds nothing.
        if (!select.Eof())
            source = select.Text(QStringLiteral("rdb$procedure_source"));
        scope.Commit();
    }
    for (TSQLVar& var : vars) {
        // Locals keep what the grids gave. Each input or output stops at the first stored
        // declaration of its kind and key, and takes the stored Declared only when its grid type
        // equals that declaration's base type or full text.
        if (var.Kind == vkLocal)
            continue;
        for (const TRoutineDeclaration& declaration : stored) {
            const bool input = declaration.Kind == TDeclarationKind::Input;
            if (input != (var.Kind == vkInput) || VariableKey(declaration.Name) != VariableKey(var.Name))
                continue;
            const bool sameType = var.Type.compare(declaration.Parts.BaseType, Qt::CaseInsensitive) == 0
                                  || var.Type.compare(declaration.Text, Qt::CaseInsensitive) == 0;
            if (sameType) {
                if (const std::optional<TSQLVar> declared = DebugVarOf(var.Name, declaration.Text, var.Kind)) {
                    var.Declared = declared->Declared;
                    if (!declaration.Parts.BaseType.isEmpty())
                        var.Type = declaration.Parts.BaseType;
                }
            }
            break;
        }
    }
    // Only the text before the main BEGIN is scanned, and only when MainBeginPosition answers a
    // positive offset; one sub-routine there is enough to refuse stepping.
    const qsizetype begin = MainBeginPosition(source);
    if (begin > 0) {
        for (const TRoutineDeclaration& declaration : ReadLocalDeclarations(QStringView(source).left(begin)))
            if (declaration.Kind == TDeclarationKind::SubRoutine)
                return QString::fromLatin1(DebugMessages::CannotStepSubroutine);
    }
    return QString();
}

} // namespace

void InstallDebugger()
{
    // Builds a procedure request from the editor's grids and the procedure data, then opens or
    // raises the debugger window for it.
    TEditProc::DebuggerOpener() = [](TEditProc& editor, const TProcDebugData& data) {
        TDebugRequest request;
        request.DBId = data.DBId;
        request.Mode = dmProcedure;
        request.ObjectName = data.ObjectName;
        // The declarations as the grids hold them, as written; the data
        // gives the built-in type each stands for, where it is known.
        const TParamGrid* grids[] = {editor.Inputs, editor.Outputs, editor.Locals};
        for (const TProcDebugVar& var : data.Vars) {
            QString declaration = var.Type;
            if (var.Kind >= 0 && var.Kind < 3) {
                // Matches the grid row whose trimmed name equals the variable's; if several rows
                // do, the last one wins.
                for (const TParamRow& row : grids[var.Kind]->NamedRows())
                    if (row.Name.trimmed() == var.Name)
                        declaration = row.Type;
            }
            std::optional<TSQLVar> debugVar = DebugVarOf(var.Name, declaration, var.Kind);
            if (!debugVar)
                continue;  // a cursor
            // Type equals Declared when the declaration gave no base type of its own, as with a
            // domain written alone; the data's built-in type then replaces it if it reads as a
            // valid type.
            if (debugVar->Type == debugVar->Declared && !var.Type.isEmpty() && QvTypes::IsValidTypeText(var.Type))
                debugVar->Type = var.Type;
            request.Vars.push_back(*debugVar);
        }
        const int index = DBList ? DBList->IndexOfId(data.DBId) : -1;
        if (TQvDatabase* database = index >= 0 ? DBList->GetDatabase(index) : nullptr) {
            try {
                // On failure the request goes out with the grids' declarations and no refusal.
                request.Refusal = ReadStoredDeclarations(*database, data.ObjectName, request.Vars);
            } catch (const std::exception& error) {
                // A new procedure, or one being renamed: the grids say it all.
                qWarning("Reading the parameters of %s: %s", qPrintable(data.ObjectName), error.what());
            }
        }
        request.Lines = data.Lines;
        // Opens a new window, or brings an existing one for the same object forward.
        OpenDebugger(request);
    };
}
