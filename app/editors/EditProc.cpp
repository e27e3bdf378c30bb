/*
 * Builds the window in which a stored procedure is created or altered, and runs its loading,
 * saving and helper commands. The constructor lays out the name field, three parameter grids from
 * CreateGridBox, the body editor from CreateBody, and a status bar. Editing needs IsNew and
 * ProcName set before LoadProcedure. LoadProcedure reads the source and the parameters in one
 * transaction and keeps m_layout and m_parameters. GenerateProcText reuses m_layout for the text,
 * and DebugType reuses m_parameters. SaveProcedure validates the input, runs the generated text,
 * points the caret at a failing body line, writes the descriptions and updates the tree;
 * OpenProcEditor and InstallProcEditor connect all this to the tree's commands.
 */
#include "app/editors/EditProc.h"

#include "access/QvDatabase.h"
#include "access/QvQuery.h"
#include "access/QvSqlText.h"
#include "access/QvTransactionScope.h"
#include "app/editors/FormControls.h"
#include "app/editors/ObjectLinks.h"
#include "app/editors/OwnStatement.h"
#include "app/editors/ParamDescription.h"
#include "app/editors/ParamGrid.h"
#include "app/editors/ParamList.h"
#include "app/editors/RoutineDeclarations.h"
#include "app/shell/CatalogQuery.h"
#include "app/shell/DBListObject.h"
#include "app/shell/DataM.h"
#include "app/shell/Main.h"
#include "app/shell/MainTreeF.h"
#include "app/shell/MyConst.h"
#include "app/shell/Options.h"
#include "app/shell/ProcPreview.h"
#include "app/shell/ShellImages.h"
#include "components/FormPlacement.h"
#include "components/StrUtils.h"
#include "components/TgGrid.h"
#include "editor/qeCustomEdit.h"
#include "editor/qeGeneralSyn.h"
#include "editor/qeKeyMap.h"
#include "platform/Dialogs.h"
#include "platform/db/DatabaseError.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// A function-local static, so one opener is shared by every editor window; it stays empty until
// something assigns it.
std::function<void(TEditProc&, const TProcDebugData&)>& TEditProc::DebuggerOpener()
{
    static std::function<void(TEditProc&, const TProcDebugData&)> opener;
    return opener;
}

TEditProc::TEditProc(quint64 dbId, QWidget* parent)
    : TBaseMDI(parent)
    , m_dbId(dbId)
{
    setObjectName(QStringLiteral("EditProc"));
    setWindowTitle(QStringLiteral("Create/Edit stored procedure"));
    resize(640, 560);

    // The base's tool bar carries the window's commands.
    OkBtn->setText(QStringLiteral("Save Changes (F2)"));
    // Drops every connection made so far to the OK action's trigger, so that only SaveAndClose
    // runs when it fires.
    disconnect(OkBtn, &QAction::triggered, nullptr, nullptr);
    connect(OkBtn, &QAction::triggered, this, &TEditProc::SaveAndClose);
    // Cancel is taken off and added again after Compile, so Compile sits before it on the tool
    // bar.
    ToolBar1->removeAction(CancelBtn);
    CompileBtn = ToolBar1->addAction(CommandIcon(ciSave), QStringLiteral("Compile"));
    CompileBtn->setObjectName(QStringLiteral("CompileBtn"));
    connect(CompileBtn, &QAction::triggered, this, &TEditProc::CompileBtnClick);
    ToolBar1->addAction(CancelBtn);
    ViewGenTextBtn = ToolBar1->addAction(QStringLiteral("View text (F9)"));
    ViewGenTextBtn->setObjectName(QStringLiteral("ViewGenTextBtn"));
    connect(ViewGenTextBtn, &QAction::triggered, this, &TEditProc::ViewGenTextBtnClick);
    DebugProcBtn = ToolBar1->addAction(QStringLiteral("Debug procedure"));
    DebugProcBtn->setObjectName(QStringLiteral("DebugProcBtn"));
    // Read once, at construction: an opener assigned later does not enable the button of a window
    // that already exists.
    DebugProcBtn->setEnabled(bool(DebuggerOpener()));
    connect(DebugProcBtn, &QAction::triggered, this, &TEditProc::DebugProcBtnClick);

    auto* content = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(4, 4, 4, 0);
    layout()->addWidget(content);

    auto* nameRow = new QHBoxLayout;
    ProcNameLabel = new QLabel(QStringLiteral("&Procedure name:"), content);
    ProcName = new QLineEdit(content);
    ProcName->setObjectName(QStringLiteral("ProcName"));
    ProcName->setMaxLength(NameEditMaxLength);
    ProcNameLabel->setBuddy(ProcName);
    KeepUpperCase(ProcName);
    // textEdited fires only on user edits, not on setText, so the name OpenProcEditor puts in does
    // not mark the window modified.
    connect(ProcName, &QLineEdit::textEdited, this, [this] { SetModified(); });
    nameRow->addWidget(ProcNameLabel);
    nameRow->addWidget(ProcName, 1);
    contentLayout->addLayout(nameRow);

    auto* split = new QSplitter(Qt::Vertical, content);
    split->setObjectName(QStringLiteral("Splitter1"));
    contentLayout->addWidget(split, 1);
    auto* grids = new QWidget(split);
    auto* gridsLayout = new QHBoxLayout(grids);
    gridsLayout->setContentsMargins(0, 0, 0, 0);
    gridsLayout->addWidget(CreateGridBox(QStringLiteral("&Input parameters"), InputList, Inputs,
                                         QStringLiteral("input parameter"), AddVarBtn1, RemoveVarBtn1, ParamDescr1,
                                         InputBox));
    gridsLayout->addWidget(CreateGridBox(QStringLiteral("&Output parameters"), OutputList, Outputs,
                                         QStringLiteral("output parameter"), AddVarBtn2, RemoveVarBtn2, ParamDescr2,
                                         OutputBox));
    gridsLayout->addWidget(CreateGridBox(QStringLiteral("&Local variables"), LocalList, Locals,
                                         QStringLiteral("local variable"), AddVarBtn3, RemoveVarBtn3, ParamDescr3,
                                         LocalBox));
    InputList->setObjectName(QStringLiteral("InputList"));
    OutputList->setObjectName(QStringLiteral("OutputList"));
    LocalList->setObjectName(QStringLiteral("LocalList"));
    ParamDescr1->setToolTip(QStringLiteral("Edit input parameters description"));
    ParamDescr2->setToolTip(QStringLiteral("Edit output parameters description"));
    ParamDescr3->setToolTip(QStringLiteral("Edit local variables description"));
    Locals->SetLocals(true);
    // Each grid gets the list of all three grids. All three share one domain lookup, which calls
    // Database() each time it is used and so follows the window's current connection.
    const QList<TParamGrid*> group{Inputs, Outputs, Locals};
    const auto domainKnown = DomainLookup([this] { return Database(); });
    for (TParamGrid* grid : group) {
        grid->SetGroup(group);
        grid->DomainKnown = domainKnown;
    }

    auto* bodyPart = new QWidget(split);
    CreateBody(bodyPart);
    // The grid pane keeps its size when the window grows, and the body takes the extra space; it
    // starts at 150 against 350 pixels.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({150, 350});

    Status = new QStatusBar(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setSizeGripEnabled(false);
    // Four panels, in this order: modified, caret, insert mode, and a last one with no minimum
    // width and stretch 1, which takes the rest of the bar.
    const int widths[] = {70, 70, 70, 0};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(Status);
        if (widths[i] > 0)
            m_panels[i]->setMinimumWidth(widths[i]);
        Status->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }
    m_panels[1]->setText(QStringLiteral("1:1"));
    m_panels[2]->setText(QStringLiteral("Insert"));
    layout()->addWidget(Status);

    FormPlacement1 = new TFormPlacement(this);
    FormPlacement1->setObjectName(QStringLiteral("FormPlacement1"));
    FormPlacement1->SetIniFileName(kFormPlacementsKey);

    TypeMenu = new QMenu(this);
    TypeMenu->setObjectName(QStringLiteral("TypeMenu"));
    // Runs before LoadProcedure, so Dialect() gives 3 here unless the database is already
    // connected. The '&' gives each type a keyboard mnemonic in the menu.
    for (const QString& type : ParamTypeItems(true, Dialect()))
        TypeMenu->addAction(QLatin1Char('&') + type);
}

// The base watches the application's keys for the window (FormKeyDown).
TEditProc::~TEditProc() = default;

// Builds one grid panel and hands back its parts through the reference arguments; the constructor
// stores them in the members of the input, output or local set.
QWidget* TEditProc::CreateGridBox(const QString& title, TTypedGrid*& grid, TParamGrid*& params, const QString& what,
                                  QAction*& add, QAction*& remove, QAction*& describe, QWidget*& box)
{
    // A caption over a framed panel, and a row of tool buttons: the look of
    // a group box holding a tool bar at a fraction of the cost, as the style
    // paints a group box's frame from a scaled picture and every tool bar
    // loads the icons of its extension button.
    box = new QWidget(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(1);
    auto* caption = new QLabel(title, box);
    boxLayout->addWidget(caption);
    auto* frame = new QFrame(box);
    frame->setFrameShape(QFrame::StyledPanel);
    boxLayout->addWidget(frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    frameLayout->setSpacing(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    const auto button = [&](const QString& text) {
        auto* action = new QAction(text, box);
        auto* tool = new QToolButton(frame);
        tool->setAutoRaise(true);
        tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tool->setDefaultAction(action);
        buttons->addWidget(tool);
        return action;
    };
    add = button(QStringLiteral("Add"));
    add->setToolTip(QStringLiteral("Add ") + what);
    remove = button(QStringLiteral("Remove"));
    remove->setToolTip(QStringLiteral("Remove ") + what);
    describe = button(QStringLiteral("More..."));
    describe->setIconText(describe->text()); // a tool button would drop the dots
    buttons->addStretch();
    frameLayout->addLayout(buttons);
    grid = new TTypedGrid(frame);
    grid->SetDefaultRowHeight(20);
    frameLayout->addWidget(grid);
    caption->setBuddy(grid);
    box->setFocusProxy(grid);
    params = new TParamGrid(grid, QStringLiteral("Parameter name"), ParamTypeItems(false, Dialect()), 9, this);
    params->SetDialect(Dialect());
    // Both columns fit a grid of the window's first size: no scroll bar for
    // a few pixels' overhang.
    grid->GetColumn(ParamNameCol).SetWidth(86);
    grid->GetColumn(ParamTypeCol).SetWidth(96);
    // A copy of the new grid's pointer, so each lambda stays tied to this panel's grid.
    TParamGrid* target = params;
    params->OnModified = [this] { SetModified(); };
    params->OnRemoveRequest = [this, target](int row) { RemoveRequest(target, row); };
    connect(add, &QAction::triggered, this, [this, target] { AddVarBtnClick(target); });
    connect(remove, &QAction::triggered, this, [this, target] { RemoveVarBtnClick(target); });
    connect(describe, &QAction::triggered, this, [this, target] { ParamDescrClick(target); });
    return box;
}

void TEditProc::CreateBody(QWidget* parent)
{
    auto* bodyLayout = new QVBoxLayout(parent);
    bodyLayout->setContentsMargins(0, 2, 0, 0);
    auto* labels = new QHBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("Procedure body:"), parent));
    labels->addWidget(new QLabel(QStringLiteral("(Use F4 to paste parameter into text)"), parent));
    labels->addStretch();
    bodyLayout->addLayout(labels);

    Syntax = NewSQLSyntax(this, TDM::SQLKeywords());
    SQLText = new TqeCustomEdit(parent);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    SQLText->SetHighLighter(Syntax);
    SQLText->SetGutterWidth(30);
    SQLText->SetMaxUndo(50);
    SQLText->SetWantTabs(true);
    // A clicked word is looked up as an object of the window's own database.
    SQLText->OnHyperLinkClick = [this](TqeCustomEdit*, const QString& word) { ShowLinkedObject(m_dbId, word); };
    // Any change of the text, typed, pasted, deleted or inserted from F4.
    SQLText->OnChange = [this](TqeCustomEdit*) { SetModified(); };
    // Translates the editor's key event into Qt terms. Only Insert and F4 (vk::F1 + 3: F1, F2, F3,
    // F4) go to SQLTextKeyDown. When that handles the key, the key is zeroed so the editor does
    // not also act on it.
    SQLText->OnKeyDown = [this](TqeCustomEdit*, std::uint16_t& key, TShiftState shift) {
        Qt::KeyboardModifiers modifiers;
        if (shift.testFlag(ssShift))
            modifiers |= Qt::ShiftModifier;
        if (shift.testFlag(ssCtrl))
            modifiers |= Qt::ControlModifier;
        if (shift.testFlag(ssAlt))
            modifiers |= Qt::AltModifier;
        const int qtKey = key == vk::Insert ? int(Qt::Key_Insert) : key == vk::F1 + 3 ? int(Qt::Key_F4) : 0;
        if (qtKey != 0 && SQLTextKeyDown(qtKey, modifiers)) {
            key = 0;
            return;
        }
        // The caret position after the key took effect.
        QMetaObject::invokeMethod(this, &TEditProc::ShowCaretPos, Qt::QueuedConnection);
    };
    bodyLayout->addWidget(SQLText, 1);
}

// ---------------------------------------------------------------- state

int TEditProc::DBNumber() const
{
    // A missing DBList gives 0. An index of -1 from IndexOfId gives 0 as well, through the + 1.
    return DBList ? DBList->IndexOfId(m_dbId) + 1 : 0;
}

TQvDatabase* TEditProc::Database() const
{
    const int index = DBList ? DBList->IndexOfId(m_dbId) : -1;
    // Null when there is no DBList or the database's id is no longer in it.
    return index >= 0 ? DBList->GetDatabase(index) : nullptr;
}

int TEditProc::Dialect() const
{
    TQvDatabase* database = Database();
    // With no connected database the editor works as dialect 3.
    return database && database->Connected() ? database->SQLDialect() : 3;
}

void TEditProc::SetModified()
{
    MarkModified();
    UpdateModifiedPanel();
}

void TEditProc::UpdateModifiedPanel()
{
    m_panels[0]->setText(Modified() ? QStringLiteral("Modified") : QString());
}

void TEditProc::ShowCaretPos()
{
    m_panels[1]->setText(QStringLiteral("%1:%2").arg(SQLText->CaretY()).arg(SQLText->CaretX()));
}

QString TEditProc::StatusPanel(int panel) const
{
    // A panel number outside 0 to 3 gives an empty string rather than indexing past the array.
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

QStringList TEditProc::BodyLines() const
{
    return SQLText->Lines()->ToStringList();
}

void TEditProc::showEvent(QShowEvent* event)
{
    TBaseMDI::showEvent(event);
    // Runs on the first show only. OpenProcEditor loads before showing, so the OK button starts
    // disabled unless something marked the window modified.
    if (m_shown)
        return;
    m_shown = true;
    // Loading changes nothing the user made.
    OkBtn->setEnabled(Modified());
    UpdateModifiedPanel();
}

// ---------------------------------------------------------------- loading

void TEditProc::LoadProcedure()
{
    // When editing, this is the name OpenProcEditor put in before calling.
    const QString name = ProcName->text();
    if (IsNew) {
        setWindowTitle(QStringLiteral("Create procedure"));
        ProcName->setFocus();
        SQLText->ClearAll();
    } else {
        setWindowTitle(QStringLiteral("Edit procedure: ") + name);
        ProcName->setReadOnly(true);
        SQLText->setFocus();
        TQvDatabase* database = Database();
        // OpenProcEditor catches this, deletes the half-built window and rethrows.
        if (!database || !database->Connected())
            throw EDatabaseError(QStringLiteral("Database is not connected"));
        TOwnStatement work(*database, true);
        // The source and the parameters are read in one transaction. An exception leaves the scope
        // without Commit.
        TQvTransactionScope scope(work.transaction);
        LoadSource(work.query, name);
        LoadParameters(work.query, name);
        scope.Commit();
    }
    // A new procedure's identity has an empty name until SaveProcedure gives it one.
    SetIdentity({m_dbId, catProcedures, IsNew ? QString() : name});
    ApplyEditorOptions(SQLText, Syntax);
    SetObjectLinkWords(Syntax, m_dbId);
}

void TEditProc::LoadSource(TQvQuery& query, const QString& name)
{
    QString source;
    {
        // The name is single-quoted into the select. The package condition leaves out packaged
        // procedures of the same name. The block ends the select before the source is parsed and
        // before LoadParameters reuses the query.
        const TCatalogQuery select(query, query.Database(),
                                   QStringLiteral("select rdb$procedure_source from rdb$procedures"
                                                  " where rdb$procedure_name=")
                                       + QvSql::SingleQuoted(name)
                                       + QStringLiteral(" and rdb$package_name is null"));
        // No such row leaves the source empty, and it is parsed as such.
        if (!select.Eof())
            source = select.Text(QStringLiteral("rdb$procedure_source"));
    }
    // The layout read here is kept, so that GenerateProcText writes the surrounding source back as
    // it was. When the layout is unknown, the locals are parsed from the split header instead.
    m_layout = TSourceLayout::Read(source, true);
    if (m_layout.Known()) {
        Locals->SetRows(m_layout.Locals());
        SQLText->SetLines(m_layout.Body());
        return;
    }
    const TSourceParts parts = SplitSource(source);
    Locals->SetRows(ParseLocalVariables(parts.Header));
    SQLText->SetLines(BodyText(parts.Body, true));
}

QString ProcedureParametersSelect(const QString& name)
{
    return ProcedureParameterSelect(name);
}

void TEditProc::LoadParameters(TQvQuery& query, const QString& name)
{
    TParamRows inputs;
    TParamRows outputs;
    // Kept for DebugType, which matches grid rows against these declarations.
    m_parameters = ReadProcedureParameters(query, name);
    for (const TRoutineDeclaration& parameter : m_parameters) {
        const TParamRow row{parameter.Name, parameter.Text, parameter.Description};
        (parameter.Kind == TDeclarationKind::Input ? inputs : outputs) << row;
    }
    Inputs->SetRows(inputs);
    Outputs->SetRows(outputs);
}

// ---------------------------------------------------------------- the text

QString TEditProc::GenerateProcText(qsizetype* bodyAt) const
{
    // A new procedure is generated with an empty layout; an existing one reuses the layout read at
    // load.
    return ProcedureText(TypedName(), Inputs->Rows(), Outputs->Rows(), Locals->Rows(), BodyLines(), Dialect(),
                         IsNew ? TSourceLayout() : m_layout, bodyAt);
}

QString TEditProc::TypedName() const
{
    return IsNew ? ProcName->text() : QvSql::TypedName(ProcName->text(), Dialect());
}

bool TEditProc::CheckParams()
{
    // Stops at the first grid whose check fails; the later grids are not checked.
    for (TParamGrid* grid : {Inputs, Outputs, Locals}) {
        if (!grid->CheckEmptyCells())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- saving

bool TEditProc::OkBtnClick()
{
    return SaveProcedure();
}

bool TEditProc::SaveProcedure()
{
    // Order of checks: name validity (new only), empty cells, all cells, then Modified. An
    // unmodified window returns false after passing them, and runs nothing.
    const QString name = ProcName->text();
    // An existing procedure's name came from the database and stands as it is.
    if (IsNew) {
        const QString refusal = NewNameRefusal(name, Dialect(), QStringLiteral(" is not valid procedure name"));
        if (!refusal.isEmpty()) {
            qv::messageDlg(refusal, qv::mtError, qv::mbOK);
            ProcName->setFocus();
            return false;
        }
    }
    if (!CheckParams())
        return false;
    // Every name and type, also one still being typed into a cell.
    for (TParamGrid* grid : {Inputs, Outputs, Locals}) {
        if (!grid->CheckAllCells())
            return false;
    }
    if (!Modified())
        return false;

    TQvDatabase* database = Database();
    if (!database || !database->Connected()) {
        qv::messageDlg(QStringLiteral("Database is not connected"), qv::mtError, qv::mbOK);
        return false;
    }
    // bodyAt is found in the CREATE text and moved by the length change that AlterText makes. For
    // example, a 500-character create text with the body at 120 and a 499-character alter text
    // gives 119.
    qsizetype bodyAt = 0;
    const QString createText = GenerateProcText(&bodyAt);
    const QString text = IsNew ? createText : AlterText(createText);
    bodyAt += text.size() - createText.size();
    // The procedure's text runs and commits in its own transaction. Any std::exception is shown,
    // and SaveProcedure returns false.
    try {
        TOwnStatement work(*database);
        TQvTransactionScope scope(work.transaction);
        work.query.SetSQLText(text);
        work.query.ExecQuery();
        work.query.Close();
        scope.Commit();
    } catch (const std::exception& error) {
        const QString message = ErrorText(error);
        qv::messageDlg(message, qv::mtError, qv::mbOK);
        // A null point means no body position was found in the message, and the caret stays where
        // it is.
        const QPoint caret = BodyCaretForError(message, text, bodyAt, BodyLines(), &database->TextCodec());
        if (!caret.isNull()) {
            SQLText->setFocus();
            SQLText->SetCaretXY(caret);
            ShowCaretPos();
        }
        return false;
    }
    // Runs only after the procedure is committed. A failing description is reported there and does
    // not make the save fail.
    WriteDescriptions(database);

    // After the first successful save the window edits an existing procedure: the name becomes the
    // stored form for the dialect and is read-only from then on.
    if (IsNew) {
        IsNew = false;
        ProcName->setReadOnly(true);
        ProcName->setText(QvSql::NameFromTyped(name, database->SQLDialect()));
        SetIdentity({m_dbId, catProcedures, ProcName->text()});
        if (MainTree) {
            QTreeWidgetItem* category = MainTree->CategoryNodeOf(m_dbId, catProcedures);
            // An unfilled category lists the new procedure when it is filled.
            if (category && TMainTree::NodeData(category))
                TMainTree::AddObjectNode(category, ProcName->text());
        }
    }
    // The base clears Modified on success; the panel follows.
    QMetaObject::invokeMethod(this, &TEditProc::UpdateModifiedPanel, Qt::QueuedConnection);
    return true;
}

// Only input and output rows are written, skipping those with no name or no description. Each
// description runs in its own transaction, so one failure is shown and the rest are still written.
void TEditProc::WriteDescriptions(TQvDatabase* database)
{
    const int dialect = database->SQLDialect();
    // The names as the saved text made them, whatever way they were typed.
    const auto stored = [dialect](const QString& name) { return QvSql::NameFromTyped(name, dialect); };
    const QString procName = stored(TypedName());
    for (const TParamGrid* grid : {Inputs, Outputs}) {
        for (const TParamRow& row : grid->Rows()) {
            if (row.Name.isEmpty() || row.Description.isEmpty())
                continue;
            try {
                TOwnStatement work(*database);
                TQvTransactionScope scope(work.transaction);
                work.query.SetSQLText(
                    QvSql::CommentOn(QStringLiteral("PARAMETER"), stored(row.Name), row.Description, dialect, procName));
                work.query.ExecQuery();
                scope.Commit();
            } catch (const std::exception& error) {
                qv::messageDlg(QStringLiteral("Error set parameter description:\r\n") + ErrorText(error),
                               qv::mtError, qv::mbOK);
            }
        }
    }
}

void TEditProc::SaveAndClose()
{
    // The panel is refreshed whether or not the save worked.
    if (SaveChanges())
        close();
    UpdateModifiedPanel();
}

void TEditProc::CompileBtnClick()
{
    SaveChanges();
    UpdateModifiedPanel();
}

// ---------------------------------------------------------------- commands

void TEditProc::ViewGenTextBtnClick()
{
    // The preview shows the CREATE form even for an existing procedure, because AlterText is
    // applied only when saving.
    TProcPreview preview(this);
    preview.Memo()->SetText(GenerateProcText());
    qv::showModal(preview);
}

// For a parameter whose name and declaration text still match what was read, the catalogue's base
// type is used. Otherwise the declaration is parsed, and when no base type comes out the type is
// passed on as typed.
QString TEditProc::DebugType(const TParamRow& row, bool local) const
{
    // A parameter as it was read knows what its domain or column stands for.
    for (const TRoutineDeclaration& parameter : m_parameters)
        if (!local && parameter.Name == row.Name && parameter.Text == row.Type)
            return parameter.Parts.BaseType;
    const TDeclarationParts parts = ParseDeclarationText(row.Type, local);
    return parts.BaseType.isEmpty() ? row.Type : parts.BaseType;
}

TProcDebugData TEditProc::DebugData() const
{
    TProcDebugData data;
    data.DBId = m_dbId;
    data.DBNumber = DBNumber();
    data.ObjectName = ProcName->text();
    const TParamGrid* grids[] = {Inputs, Outputs, Locals};
    // The kind index follows the array order: 0 input, 1 output, 2 local. The third grid parses
    // its types as local declarations.
    for (int kind = 0; kind < 3; ++kind) {
        for (const TParamRow& row : grids[kind]->NamedRows()) {
            const QString name = row.Name.trimmed();
            data.Vars << TProcDebugVar{name, DebugType(row, kind == 2), kind};
            data.HintVars << name;
        }
    }
    data.Lines = BodyLines();
    return data;
}

void TEditProc::DebugProcBtnClick()
{
    // A debugger already open for this procedure is brought forward instead of opening another
    // one.
    if (QWidget* open = FindObjectWindow(m_dbId, wkDebugger, ProcName->text())) {
        BringForward(open);
        return;
    }
    if (DebuggerOpener())
        DebuggerOpener()(*this, DebugData());
}

QString TEditProc::GridWord(const TParamGrid* grid) const
{
    // Any grid other than Inputs or Outputs is called LOCAL.
    return grid == Inputs ? QStringLiteral("INPUT") : grid == Outputs ? QStringLiteral("OUTPUT") : QStringLiteral("LOCAL");
}

void TEditProc::AddVarBtnClick(TParamGrid* grid)
{
    grid->AddRow();
}

void TEditProc::RemoveRequest(TParamGrid* grid, int row)
{
    const QString name = grid->Row(row).Name;
    // Asks, for example, Do you want to delete INPUT variable "ID" ? Any answer but Yes leaves the
    // row.
    if (qv::messageDlg(QStringLiteral("Do you want to delete ") + GridWord(grid) + QStringLiteral(" variable \"") + name
                           + QStringLiteral("\" ?"),
                       qv::mtWarning, qv::mbYesNo)
        != qv::mrYes)
        return;
    grid->RemoveRow(row);
}

void TEditProc::RemoveVarBtnClick(TParamGrid* grid)
{
    // Asks about the grid's current row.
    RemoveRequest(grid, grid->Grid()->Row());
}

void TEditProc::ParamDescrClick(TParamGrid* grid)
{
    // Commits an edit still in progress first, so the dialog sees its value.
    grid->CommitEditor();
    TParamRows rows = grid->Rows();
    if (!EditParamDescriptions(this, rows, grid == Locals ? QStringLiteral("Local variables descriptions") : QString()))
        return;
    // Entry i of the edited list is written to row i + 1 of the grid, so rows[0] goes to row 1.
    for (int i = 0; i < rows.size(); ++i)
        grid->SetRow(i + 1, rows.at(i));
    SetModified();
}

void TEditProc::ShowParamList()
{
    const QList<TPickEntry> entries = PickListEntries(Inputs->Rows(), Outputs->Rows(), Locals->Rows());
    // With no parameters or variables there is nothing to pick, and no list opens.
    if (entries.isEmpty())
        return;
    TParamList list(this);
    list.Fill(entries);
    const QFontMetrics metrics(list.DBGrid1->font());
    const QScreen* screen = SQLText->screen();
    // Places the list at the caret: column relative to the first visible character, row height of
    // font height plus 4, width of 40 'A's. With no screen it fits a 1024 by 768 area.
    const QRect geometry = ParamListGeometry(
        SQLText->mapToGlobal(QPoint(0, 0)), SQLText->TextOrigin(), SQLText->CharWidth(), SQLText->LineHeight(),
        SQLText->CaretX() - SQLText->LeftChar(), SQLText->CaretY(), SQLText->TopLine(), int(entries.size()),
        metrics.height() + 4, 40 * metrics.horizontalAdvance(u'A'),
        screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    list.setGeometry(geometry);
    if (qv::showModal(list) != qv::mrOk)
        return;
    const QString name = list.CurrentName();
    const int line = SQLText->CaretY();
    const int column = SQLText->CaretX();
    QStringList lines = BodyLines();
    // The caret can sit past the last line, so empty lines are added until the caret's line
    // exists.
    while (lines.size() < line)
        lines << QString();
    // The name is put into a copy of the caret line. Selecting the whole existing line and
    // replacing the selection, between BeginUpdate and EndUpdate, writes the new line back. An
    // absent line gives a block end at column 1.
    lines[line - 1] = InsertNameAt(lines.at(line - 1), column, name, true);
    SQLText->BeginUpdate();
    SQLText->SetBlockBegin(QPoint(1, line));
    SQLText->SetBlockEnd(QPoint(SQLText->Lines()->Count() >= line ? SQLText->Lines()->Strings(line - 1).size() + 1 : 1,
                                line));
    SQLText->SetSelText(lines.at(line - 1));
    SQLText->EndUpdate();
    // The caret goes after the inserted name: column 5 and the name "ID" give column 7.
    SQLText->SetCaretXY(QPoint(column + int(name.size()), line));
    SetModified();
    ShowCaretPos();
}

bool TEditProc::SQLTextKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // The insert-mode panel and the pick list are handed to BodyEditorKey; true tells the key
    // handler to drop the key.
    if (BodyEditorKey(key, modifiers, *SQLText, *m_panels[2], [this] { ShowParamList(); }))
        return true;
    return false;
}

bool TEditProc::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Shift, Ctrl and Alt count, so other modifier flags do not stop F2 or F9.
    const Qt::KeyboardModifiers shifts = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (shifts == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_F2:
            SaveAndClose();
            return true;
        case Qt::Key_F9:
            ViewGenTextBtnClick();
            return true;
        default:
            // Any other key with no modifier goes to the base.
            return TBaseMDI::FormKeyDown(key, modifiers);
        }
    }
    if (shifts == Qt::AltModifier) {
        // Alt+P, I, O and L move the focus to the fields their labels' '&' letters mark.
        QWidget* target = key == Qt::Key_P   ? static_cast<QWidget*>(ProcName)
                          : key == Qt::Key_I ? static_cast<QWidget*>(InputList)
                          : key == Qt::Key_O ? static_cast<QWidget*>(OutputList)
                          : key == Qt::Key_L ? static_cast<QWidget*>(LocalList)
                                             : nullptr;
        if (target) {
            target->setFocus();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- opening

TEditProc* OpenProcEditor(const TObjectRef& ref, bool isNew)
{
    // An existing procedure's open window is reused; New always builds a fresh window.
    // qobject_cast gives null if the window found is of another class.
    if (!isNew) {
        if (QWidget* open = FindObjectWindow(ref.DBId, catProcedures, ref.Name)) {
            BringForward(open);
            return qobject_cast<TEditProc*>(open);
        }
    }
    auto* editor = new TEditProc(ref.DBId);
    editor->IsNew = isNew;
    if (!isNew)
        editor->ProcName->setText(ref.Name);
    // A failed load deletes the window and rethrows, so no empty editor is left.
    try {
        editor->LoadProcedure();
    } catch (...) {
        delete editor;
        throw;
    }
    // The window is shown only after it has been loaded, so its first showEvent sees the loaded
    // state.
    if (MainForm)
        MainForm->AddChild(editor);
    editor->show();
    return editor;
}

void InstallProcEditor()
{
    // Both commands of the Procedures category open this editor; the returned window is not used.
    TObjectOpeners::Instance().SetNew(catProcedures, [](const TObjectRef& ref) { OpenProcEditor(ref, true); });
    TObjectOpeners::Instance().SetEdit(catProcedures, [](const TObjectRef& ref) { OpenProcEditor(ref, false); });
}
