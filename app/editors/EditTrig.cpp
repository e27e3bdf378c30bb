/*
 * An MDI window that creates a new trigger or edits a stored one on a connected database.
 * OpenTriggerEditor sets IsNew, the database entry and, for a stored trigger, the name, then calls
 * LoadTrigger. For a stored trigger, LoadTrigger reads the record and splits its source into
 * local-variable rows and body lines through TSourceLayout. Every edit goes through SetModified,
 * which does nothing while m_loading or m_readOnly is set. BuildTriggerText gathers the controls
 * into one TTriggerDefinition; the F9 preview shows that text and OkBtnClick executes it after
 * checking the name, table and locals. eventFilter sends keys first to the form's F9 and Alt
 * shortcuts, then to the body editor.
 */
#include "app/editors/EditTrig.h"

#include "access/QvDatabase.h"
#include "access/QvQuery.h"
#include "access/QvSqlText.h"
#include "access/QvTransactionScope.h"
#include "app/editors/DebugParser.h"
#include "app/editors/DebugVars.h"
#include "app/editors/DebugWindow.h"
#include "app/editors/FormControls.h"
#include "app/editors/ObjectLinks.h"
#include "app/editors/OwnStatement.h"
#include "app/editors/ParamDescription.h"
#include "app/editors/ParamGrid.h"
#include "app/editors/ParamList.h"
#include "app/editors/ProcSource.h"
#include "app/shell/DBListObject.h"
#include "app/shell/DataM.h"
#include "app/shell/Main.h"
#include "app/shell/MainTreeF.h"
#include "app/shell/MyConst.h"
#include "app/shell/Options.h"
#include "app/shell/ProcPreview.h"
#include "components/FormPlacement.h"
#include "components/SpinEdit.h"
#include "components/TgGrid.h"
#include "editor/qeCustomEdit.h"
#include "editor/qeEditList.h"
#include "editor/qeGeneralSyn.h"
#include "platform/Dialogs.h"
#include "platform/KeyDelivery.h"
#include "platform/db/DatabaseError.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

// CreateControls runs first, so the LocalParams group whose height FormStorage1 keeps under
// kFormPlacementsKey already exists when the storage is set up.
TEditTrig::TEditTrig(QWidget* parent)
    : TBaseMDI(parent)
{
    setObjectName(QStringLiteral("EditTrig"));
    setWindowTitle(QStringLiteral("Create/Edit trigger"));
    CreateControls();

    FormStorage1 = new TFormStorage(this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    FormStorage1->SetIniFileName(kFormPlacementsKey);
    FormStorage1->SetStoredProps({QStringLiteral("LocalParams.Height")});
}

TEditTrig::~TEditTrig() = default;

void TEditTrig::CreateControls()
{
    // OkBtn and ToolBar1 already exist when this runs; only their text and extra actions are set
    // here.
    OkBtn->setText(QStringLiteral("Save Changes (F2)"));
    ViewGenTextBtn = ToolBar1->addAction(QStringLiteral("View generated text (F9)"));
    ViewGenTextBtn->setObjectName(QStringLiteral("ViewGenTextBtn"));
    DebugBtn = ToolBar1->addAction(QStringLiteral("Debug trigger"));
    DebugBtn->setObjectName(QStringLiteral("DebugBtn"));
    connect(DebugBtn, &QAction::triggered, this, &TEditTrig::DebugBtnClick);
    connect(ViewGenTextBtn, &QAction::triggered, this, &TEditTrig::ViewGenTextBtnClick);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("HeaderPanel"));
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(6, 6, 6, 2);
    TRNameL = new QLabel(QStringLiteral("Trigger &name:"), header);
    TRNameL->setObjectName(QStringLiteral("TRNameL"));
    TriggerName = new QLineEdit(header);
    TriggerName->setObjectName(QStringLiteral("TriggerName"));
    // Typed names are kept upper-case; SetTriggerName removes this validator again for a stored
    // name.
    KeepUpperCase(TriggerName);
    TRNameL->setBuddy(TriggerName);
    TableListL = new QLabel(QStringLiteral("For &Table:"), header);
    TableListL->setObjectName(QStringLiteral("TableListL"));
    TableList = new QComboBox(header);
    TableList->setObjectName(QStringLiteral("TableList"));
    TableListL->setBuddy(TableList);
    StyleListL = new QLabel(QStringLiteral("Trigger &style:"), header);
    StyleListL->setObjectName(QStringLiteral("StyleListL"));
    StyleList = new QComboBox(header);
    StyleList->setObjectName(QStringLiteral("StyleList"));
    StyleList->addItems(TriggerStyleNames());
    StyleListL->setBuddy(StyleList);
    PositionL = new QLabel(QStringLiteral("&Position:"), header);
    PositionL->setObjectName(QStringLiteral("PositionL"));
    Position = new TQcSpinEdit(header);
    Position->setObjectName(QStringLiteral("Position"));
    PositionL->setBuddy(Position);
    IsActive = new QCheckBox(QStringLiteral("&Active"), header);
    IsActive->setObjectName(QStringLiteral("IsActive"));
    IsActive->setChecked(true);
    // Row 0 holds name and table, row 1 holds style, position and the active box; only the two
    // edit columns stretch.
    grid->addWidget(TRNameL, 0, 0);
    grid->addWidget(TriggerName, 0, 1);
    grid->addWidget(TableListL, 0, 2);
    grid->addWidget(TableList, 0, 3);
    grid->addWidget(StyleListL, 1, 0);
    grid->addWidget(StyleList, 1, 1);
    grid->addWidget(PositionL, 1, 2);
    grid->addWidget(Position, 1, 3);
    grid->addWidget(IsActive, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout()->addWidget(header);

    // Whatever changes what would be saved asks before the window goes.
    connect(IsActive, &QCheckBox::clicked, this, [this] { SetModified(); });
    connect(StyleList, &QComboBox::activated, this, [this] { SetModified(); });
    connect(TableList, &QComboBox::activated, this, [this] { SetModified(); });
    connect(TriggerName, &QLineEdit::textEdited, this, [this] { SetModified(); });
    Position->OnChange = [this](QObject*) { SetModified(); };

    // Local variables sit above the body; only the body gets the stretch, so it takes any extra
    // height and starts at 280 of 400 pixels.
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->setChildrenCollapsible(false);
    LocalParams = new QGroupBox(QStringLiteral("&Local variables"), splitter);
    LocalParams->setObjectName(QStringLiteral("LocalParams"));
    CreateLocalList();
    splitter->addWidget(LocalParams);

    auto* bodyPanel = new QWidget(splitter);
    auto* bodyLayout = new QVBoxLayout(bodyPanel);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    Syntax = NewSQLSyntax(this, TDM::SQLKeywords());
    SQLText = new TqeCustomEdit(bodyPanel);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    SQLText->SetHighLighter(Syntax);
    SQLText->SetGutterWidth(30);
    // A linked word is looked up in the same database as the trigger.
    SQLText->OnHyperLinkClick = [this](TqeCustomEdit*, const QString& word) { ShowLinkedObject(m_dbId, word); };
    // SetText and SetLines during LoadTrigger fire this callback, and the m_loading test keeps a
    // load from counting as an edit.
    SQLText->OnChange = [this](QObject*) {
        if (!m_loading)
            SetModified();
    };
    bodyLayout->addWidget(SQLText);
    splitter->addWidget(bodyPanel);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({120, 280});
    layout()->addWidget(splitter);

    Status = new QStatusBar(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setSizeGripEnabled(false);
    // The four panels are 0 for the modified mark, 1 for caret line:column, 2 for the mode that
    // BodyEditorKey writes, and 3 for the read-only mark; only panel 3 has no minimum width, and
    // it takes the rest of the bar.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(Status);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(i == 3 ? 0 : 80);
        Status->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }
    m_panels[1]->setText(QStringLiteral("1:1"));
    m_panels[2]->setText(QStringLiteral("Insert"));
    layout()->addWidget(Status);
    resize(560, 460);
}

void TEditTrig::CreateLocalList()
{
    auto* box = new QHBoxLayout(LocalParams);
    LocalList = new TTypedGrid(LocalParams);
    LocalList->setObjectName(QStringLiteral("LocalList"));
    // The grid edits rows of name and type for local variables; its type column is refilled for
    // the database's dialect on each load.
    LocalParamsGrid = new TParamGrid(LocalList, QStringLiteral("Variable name"), ParamTypeItems(true), 10, this);
    LocalParamsGrid->SetKeys({.EnterMoves = false, .SwapRows = false});
    LocalParamsGrid->SetLocals(true);
    // The lookup goes through Database(), so it throws when the database is not connected.
    LocalParamsGrid->DomainKnown = DomainLookup([this] { return Database(); });
    LocalParamsGrid->OnModified = [this] { SetModified(); };
    LocalParamsGrid->OnRemoveRequest = [this](int row) { RemoveRowAsked(row); };
    // Leaving a cell counts as a change, whether its check passed or not.
    LocalList->OnExitCell = [this, check = LocalList->OnExitCell](QObject* sender, int col, int row, bool& allow) {
        check(sender, col, row, allow);
        SetModified();
    };
    box->addWidget(LocalList, 1);

    auto* buttons = new QVBoxLayout;
    AddBtn = new QPushButton(QStringLiteral("Add variable"), LocalParams);
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    RemoveBtn = new QPushButton(QStringLiteral("Remove variable"), LocalParams);
    RemoveBtn->setObjectName(QStringLiteral("RemoveBtn"));
    SetDescription = new QPushButton(QStringLiteral("Set description"), LocalParams);
    SetDescription->setObjectName(QStringLiteral("SetDescription"));
    for (QPushButton* button : {AddBtn, RemoveBtn, SetDescription}) {
        // Without focus the buttons leave the grid's current row as it was, which RemoveBtnClick
        // reads.
        button->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    box->addLayout(buttons);
    connect(AddBtn, &QPushButton::clicked, this, &TEditTrig::AddbtnClick);
    connect(RemoveBtn, &QPushButton::clicked, this, &TEditTrig::RemoveBtnClick);
    connect(SetDescription, &QPushButton::clicked, this, &TEditTrig::SetDescriptionClick);
}

void TEditTrig::SetTriggerName(const QString& name)
{
    // A stored name stays exactly as it is: no upper-casing.
    TriggerName->setValidator(nullptr);
    TriggerName->setText(name);
}

// ---------------------------------------------------------------- database

int TEditTrig::DBNumber() const
{
    // The number is 1-based: one above the index IndexOfId gives. 0 stands for no list, and
    // Database() treats any number below 1 as no database.
    return DBList ? DBList->IndexOfId(m_dbId) + 1 : 0;
}

TQvDatabase* TEditTrig::Database() const
{
    const int number = DBNumber();
    TQvDatabase* database = number > 0 ? DBList->GetDatabase(number - 1) : nullptr;
    // Throwing instead of returning null lets every caller dereference the result at once; a throw
    // during LoadTrigger leaves the window unshown.
    if (!database || !database->Connected())
        throw EDatabaseError(QStringLiteral("The database of this trigger is not connected."));
    return database;
}

// ---------------------------------------------------------------- loading

void TEditTrig::LoadTrigger()
{
    // Done resets m_loading on every exit, including an exception from Database() or from loading
    // the record.
    m_loading = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_loading};

    // A new trigger keeps the first style; a stored one gets its own style in LoadStoredTrigger.
    StyleList->setCurrentIndex(0);
    const QString name = TriggerName->text();
    setWindowTitle(IsNew ? QStringLiteral("Create Tirgger") : QStringLiteral("Edit Trigger: ") + name);
    TQvDatabase* database = Database();
    // The dialect is read once per load and used later for name conversion, local types, the DDL
    // query and the checks in OkBtnClick.
    m_dialect = database->SQLDialect();
    LocalList->GetColumn(ParamTypeCol).SetItems(ParamTypeItems(true, m_dialect));
    LocalParamsGrid->SetDialect(m_dialect);

    TableList->clear();
    TableList->addItems(TriggerTableNames(*database));

    if (IsNew) {
        SQLText->SetText(QString());
        TriggerName->setFocus();
    } else {
        LoadStoredTrigger(*database, name);
        SQLText->setFocus();
    }

    // Table and name of a stored trigger cannot change here; only a new trigger picks them.
    TableList->setEnabled(IsNew);
    TRNameL->setEnabled(IsNew);
    TableListL->setEnabled(IsNew);
    TriggerName->setReadOnly(!IsNew);
    SetObjectLinkWords(Syntax, m_dbId);
    ApplyEditorOptions(SQLText, Syntax);
    // A new trigger is identified with an empty name until OkBtnClick saves it.
    SetIdentity({m_dbId, catTriggers, IsNew ? QString() : name});
    // Save starts disabled after every load.
    OkBtn->setEnabled(false);
}

void TEditTrig::LoadStoredTrigger(TQvDatabase& database, const QString& name)
{
    const TTriggerRecord trigger = LoadTriggerRecord(database, name);
    // A trigger of a view is no table the list offers; the list is locked
    // while editing anyway and the debugger reads the columns from it.
    int table = TableList->findText(trigger.Relation, Qt::MatchExactly);
    // An empty Relation leaves the index at -1, so no table is selected.
    if (table < 0 && !trigger.Relation.isEmpty()) {
        TableList->addItem(trigger.Relation);
        table = TableList->count() - 1;
    }
    TableList->setCurrentIndex(table);
    StyleList->setCurrentIndex(StyleIndexOfType(trigger.Type));
    IsActive->setChecked(!trigger.Inactive);
    Position->setValue(trigger.Sequence);
    // A null source loads like an empty one.
    LoadSource(trigger.SourceIsNull ? QString() : trigger.Source);
    // The read-only state is applied after all values are in place, so a trigger that cannot be
    // edited still shows what it holds.
    const QString reason = TriggerNotEditableReason(trigger);
    if (!reason.isEmpty())
        SetReadOnly(reason);
}

void TEditTrig::LoadSource(const QString& source)
{
    QString rest;
    if (!StripTriggerAs(source, rest)) {
        // Shown as it is stored, for reading only.
        SQLText->SetText(source);
        return;
    }
    // When the layout is not known, m_layout stays unknown, and BuildTriggerText then builds from
    // the grid rows and the body text alone.
    m_layout = TSourceLayout::Read(rest, false);
    if (!m_layout.Known()) {
        SQLText->SetText(rest);
        return;
    }
    // rest is a tail of source, so the stripped head is what comes before it. For example, a
    // 12-character source with a 9-character rest leaves its first 3 characters, trimmed.
    m_asWord = source.left(source.size() - rest.size()).trimmed();
    LocalParamsGrid->SetRows(m_layout.Locals());
    SQLText->SetLines(m_layout.Body());
}

void TEditTrig::SetReadOnly(const QString& reason)
{
    // m_readOnly stops SetModified, saving, the grid buttons and the F4 list.
    m_readOnly = true;
    m_readOnlyReason = reason;
    SQLText->SetReadOnly(true);
    for (QWidget* control : std::initializer_list<QWidget*>{StyleList, Position, IsActive, AddBtn, RemoveBtn,
                                                            SetDescription})
        control->setEnabled(false);
    // Only the editing option is removed; the grid's other options stay.
    LocalList->SetOptions(LocalList->Options() & ~TGridOptions(goEditing));
    ViewGenTextBtn->setEnabled(false);
    DebugBtn->setEnabled(false);
    m_panels[3]->setText(QStringLiteral("Read-only"));
    // The reason is shown once here and again when Save is pressed.
    qv::messageDlg(reason, qv::mtWarning, qv::mbOK);
}

// ---------------------------------------------------------------- text

QString TEditTrig::BuildTriggerText() const
{
    TTriggerDefinition definition;
    definition.IsNew = IsNew;
    // A new trigger's name as typed; a stored one's as the server keeps it.
    definition.Name = IsNew ? QvSql::NameFromTyped(TriggerName->text(), m_dialect) : TriggerName->text();
    definition.Table = TableList->currentText();
    definition.StyleIndex = StyleList->currentIndex();
    definition.Position = Position->AsInteger();
    definition.Active = IsActive->isChecked();
    definition.Locals = LocalVariablesText(LocalParamsGrid->Rows(), m_dialect);
    definition.Body = SQLText->Text();
    definition.Dialect = m_dialect;
    // Only a stored trigger with a known layout gets a full source: the head word plus the text
    // m_layout rebuilds from the current rows and body lines.
    if (!IsNew && m_layout.Known())
        definition.Source = m_asWord + m_layout.Text(LocalParamsGrid->Rows(), SQLText->Lines()->ToStringList(), m_dialect);
    // The leading :: calls the free function; without it the call would recurse into this member.
    return ::BuildTriggerText(definition);
}

TParamRows TEditTrig::Locals() const
{
    return LocalParamsGrid->Rows();
}

void TEditTrig::GatherDebugVars(TInOutVar& vars) const
{
    // Database() throws when the connection has gone.
    GatherTriggerDebugVars(vars, *Database(), TableList->currentText(), Locals());
}

void TEditTrig::DebugBtnClick()
{
    TInOutVar vars;
    GatherDebugVars(vars);
    TDebugRequest request;
    request.DBId = m_dbId;
    request.Mode = dmTrigger;
    request.ObjectName = TriggerName->text();
    request.TableName = TableList->currentText();
    // The table's columns are not read by the debugger here; GatherDebugVars has already collected
    // them with the locals.
    request.ReadTableColumns = false;
    request.Vars = vars.Items();
    request.Lines = SQLText->Lines()->ToStringList();
    // A statement run on its own knows none of the trigger's sub-routines.
    if (m_layout.HasSubRoutines())
        request.Refusal = QString::fromLatin1(DebugMessages::CannotStepSubroutine);
    OpenDebugger(request);
}

// ---------------------------------------------------------------- saving

bool TEditTrig::OkBtnClick()
{
    // Checks run in this order: read-only, name, table (new triggers only), local variables, then
    // the DDL. The first failure shows its message, focuses the control and keeps the window open.
    if (m_readOnly) {
        qv::messageDlg(m_readOnlyReason, qv::mtError, qv::mbOK);
        return false;
    }
    const QString name = TriggerName->text();
    // A stored trigger keeps the name it has, whatever the dialect allows
    // to be typed.
    QString refusal;
    if (IsNew)
        refusal = NewNameRefusal(name, m_dialect, QStringLiteral(" is not valid trigger name"));
    else if (!QvSql::CanName(name, m_dialect))
        refusal = QLatin1Char('"') + name + QStringLiteral("\" is not valid trigger name");
    if (!refusal.isEmpty()) {
        qv::messageDlg(refusal, qv::mtError, qv::mbOK);
        TriggerName->setFocus();
        return false;
    }
    // A new trigger needs a selected table whose name the dialect can express.
    if (IsNew && (TableList->currentIndex() < 0 || !QvSql::CanName(TableList->currentText(), m_dialect))) {
        qv::messageDlg(QStringLiteral("Choose the table the trigger is for."), qv::mtError, qv::mbOK);
        TableList->setFocus();
        return false;
    }
    if (!CheckLocalList())
        return false;
    TQvDatabase* database = Database();
    // ExecuteDDL shows its own error, so a failure here returns without a message.
    if (!ExecuteDDL(*database, BuildTriggerText()))
        return false;
    if (IsNew) {
        // What the server stores for the name typed.
        const QString stored = QvSql::NameFromTyped(name, m_dialect);
        AddTreeNode(stored);
        // After this, a second build treats the trigger as stored.
        IsNew = false;
        SetIdentity({m_dbId, catTriggers, stored});
    }
    // A successful save closes the window, once the save has finished.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return true;
}

bool TEditTrig::CheckLocalList()
{
    // Every name and type again: a cell still being edited was never left.
    return LocalParamsGrid->CheckEmptyCells() && LocalParamsGrid->CheckAllCells();
}

bool TEditTrig::ExecuteDDL(TQvDatabase& database, const QString& text)
{
    TOwnStatement statement(database);
    // The statement runs in the editor's dialect, not the connection's default.
    statement.query.SetSQLDialect(m_dialect);
    try {
        TQvTransactionScope scope(statement.transaction);
        statement.query.SetSQLText(text);
        statement.query.ExecQuery();
        // Commit is reached only when ExecQuery returned; any exception skips it.
        scope.Commit();
    } catch (const std::exception& error) {
        // The window keeps everything typed.
        qv::messageDlg(ErrorText(error), qv::mtError, qv::mbOK);
        return false;
    }
    return true;
}

void TEditTrig::AddTreeNode(const QString& name)
{
    // Without a main tree, or without a trigger category for this database, the new trigger gets
    // no node.
    if (!MainTree)
        return;
    if (QTreeWidgetItem* category = MainTree->CategoryNodeOf(m_dbId, catTriggers))
        TMainTree::AddObjectNode(category, name);
}

// ---------------------------------------------------------------- state

void TEditTrig::SetModified()
{
    if (m_loading || m_readOnly)
        return;
    MarkModified();
    // The panel 0 mark stays until the window closes; nothing in this window clears it.
    m_panels[0]->setText(QStringLiteral("Modified"));
}

void TEditTrig::ShowCaretPos()
{
    // The line comes first, then the column, matching the initial 1:1.
    m_panels[1]->setText(QStringLiteral("%1:%2").arg(SQLText->CaretY()).arg(SQLText->CaretX()));
}

QString TEditTrig::StatusPanel(int index) const
{
    // An index outside 0 to 3 gives an empty string.
    return index >= 0 && index < 4 ? m_panels[index]->text() : QString();
}

void TEditTrig::ViewGenTextBtnClick()
{
    // The preview lives only for this call and shows the same text that Save would execute.
    auto preview = std::make_unique<TProcPreview>(this);
    ProcPreview = preview.get();
    preview->Memo()->SetText(BuildTriggerText());
    qv::showModal(*preview);
}

// ---------------------------------------------------------------- keys

bool TEditTrig::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only a key press or shortcut override that IsFirstKeyDelivery accepts for this window and
    // the watched object is handled here; everything else goes to TBaseMDI.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !IsFirstKeyDelivery(*this, *watched))
        return TBaseMDI::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // The window's own Alt keys win over the labels' mnemonics.
        if (key->modifiers() == Qt::AltModifier) {
            // These are exactly the Alt keys FormKeyDownTrig handles. Accepting the override makes
            // Qt deliver them as key presses instead of firing a label mnemonic.
            static const QList<int> own{Qt::Key_P, Qt::Key_N, Qt::Key_T, Qt::Key_S, Qt::Key_A, Qt::Key_L};
            if (own.contains(key->key()))
                event->accept();
        }
        return false;
    }
    if (FormKeyDownTrig(key->key(), key->modifiers()))
        return true;
    // Body-editor keys apply only while the body has focus.
    if (QApplication::focusWidget() == SQLText && SQLTextKeyDown(key->key(), key->modifiers()))
        return true;
    return TBaseMDI::eventFilter(watched, event);
}

bool TEditTrig::FormKeyDownTrig(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers == Qt::NoModifier && key == Qt::Key_F9) {
        if (ViewGenTextBtn->isEnabled())
            ViewGenTextBtnClick();
        // F9 is consumed even when the preview is disabled.
        return true;
    }
    if (modifiers != Qt::AltModifier)
        return false;
    QWidget* target = nullptr;
    switch (key) {
    case Qt::Key_P: target = Position; break;
    case Qt::Key_N: target = TriggerName; break;
    case Qt::Key_T: target = TableList; break;
    case Qt::Key_S: target = StyleList; break;
    case Qt::Key_A: target = IsActive; break;
    // Alt+L moves focus into the local-variable grid.
    case Qt::Key_L: target = LocalList; break;
    default: return false;
    }
    if (target->isEnabled())
        target->setFocus(Qt::ShortcutFocusReason);
    // Any of these Alt keys is consumed even when its control is disabled, so no other shortcut
    // takes it.
    return true;
}

bool TEditTrig::SQLTextKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // BodyEditorKey writes the edit mode into panel 2 and calls ShowParamList for the list key.
    if (BodyEditorKey(key, modifiers, *SQLText, *m_panels[2], [this] { ShowParamList(); }))
        return true;
    // The position shown is the one after the key took effect.
    QMetaObject::invokeMethod(this, &TEditTrig::ShowCaretPos, Qt::QueuedConnection);
    return false;
}

// ---------------------------------------------------------------- grid

void TEditTrig::AddbtnClick()
{
    if (!m_readOnly)
        LocalParamsGrid->AddRow();
}

void TEditTrig::RemoveBtnClick()
{
    // The grid's current row; RemoveRowAsked is also the grid's own remove request.
    RemoveRowAsked(LocalList->Row());
}

void TEditTrig::RemoveRowAsked(int row)
{
    if (m_readOnly)
        return;
    // Only a Yes removes the row and marks the change.
    if (qv::messageDlg(QStringLiteral("Delete variable ?"), qv::mtWarning, qv::mbYesNo) != qv::mrYes)
        return;
    LocalParamsGrid->RemoveRow(row);
    SetModified();
}

void TEditTrig::SetDescriptionClick()
{
    if (m_readOnly)
        return;
    // A cell still being typed is committed first, so its text reaches the rows edited.
    LocalParamsGrid->CommitEditor();
    TParamRows rows = LocalParamsGrid->Rows();
    // The descriptions are edited in a copy and written back only when the dialog accepts.
    if (!EditParamDescriptions(this, rows, QStringLiteral("Local variables descriptions")))
        return;
    LocalParamsGrid->SetRows(rows);
    SetModified();
}

// ---------------------------------------------------------------- F4

void TEditTrig::ShowParamList()
{
    if (m_readOnly)
        return;
    // Only the local variables are offered; an empty result shows no list.
    const QList<TPickEntry> entries = PickListEntries({}, {}, LocalParamsGrid->Rows());
    if (entries.isEmpty())
        return;
    TParamList list(this);
    list.Fill(entries);
    const QScreen* screen = SQLText->screen();
    const QFontMetrics metrics(list.font());
    list.setGeometry(ParamListGeometry(SQLText->mapToGlobal(QPoint(0, 0)), SQLText->TextOrigin(),
                                       SQLText->CharWidth(), SQLText->LineHeight(), SQLText->CaretX(),
                                       SQLText->CaretY(), SQLText->TopLine(), int(entries.size()),
                                       metrics.height() + 4, list.width(),
                                       screen ? screen->geometry() : QRect(0, 0, 1024, 768)));
    if (qv::showModal(list) != qv::mrOk)
        return;
    const QString name = list.CurrentName();
    if (name.isEmpty() || IsSeparatorEntry(name))
        return;
    // A caret beyond the end of its line gets the name at the line's end.
    TqeEditList* lines = SQLText->Lines();
    // CaretY is 1-based and the line list 0-based.
    const int index = SQLText->CaretY() - 1;
    const QString text = lines->LineOrEmpty(index);
    // For example, caret X 20 on the line "abc" gives column 4: the name goes after "c", and the
    // caret moves to 4 plus the name's length.
    const int column = std::min(SQLText->CaretX(), int(text.size()) + 1);
    // A caret below the last line gets empty lines added up to its own.
    while (lines->Count() <= index)
        lines->Add(QString());
    lines->Put(index, InsertNameAt(text, column, name, false));
    SQLText->SetCaretX(column + int(name.size()));
    SetModified();
}

// ---------------------------------------------------------------- opening

namespace {

void OpenTriggerEditor(const TObjectRef& ref, bool isNew)
{
    if (!MainForm)
        return;
    // The window stays owned until AddChild, so an exception from LoadTrigger, such as a lost
    // connection, destroys it unshown.
    auto window = std::make_unique<TEditTrig>();
    // IsNew and the database entry must be set before LoadTrigger, which reads both.
    window->IsNew = isNew;
    window->SetDatabaseEntry(ref.DBId);
    if (!isNew)
        window->SetTriggerName(ref.Name);
    window->LoadTrigger();
    TEditTrig* shown = window.release();
    MainForm->AddChild(shown);
    shown->show();
}

} // namespace

void InstallTriggerEditor()
{
    // Both the create and the edit action for triggers open this editor and differ only in isNew.
    TObjectOpeners::Instance().SetNew(catTriggers, [](const TObjectRef& ref) { OpenTriggerEditor(ref, true); });
    TObjectOpeners::Instance().SetEdit(catTriggers, [](const TObjectRef& ref) { OpenTriggerEditor(ref, false); });
}
