/*
 * Gives the main tree its three context menus, one for each node level: databases at level 1,
 * object categories at level 2 and objects at level 3. It also runs the same commands from keys
 * and mouse clicks, which it catches through event filters on the tree and its viewport. Database
 * commands go to MainForm. Object commands turn the current node into a TObjectRef with RefOf and
 * open editors and tools through the TObjectOpeners singleton. Dropping an object runs a DROP
 * statement in its own transaction before the node is removed. UpdateItems must run before a menu
 * shows, so that its items match the selection, and PopupMenu calls it first.
 */
#include "app/shell/TreeCommands.h"

#include "access/QvDatabase.h"
#include "access/QvQuery.h"
#include "access/QvSqlText.h"
#include "access/QvTransactionScope.h"
#include "app/shell/DBListObject.h"
#include "app/shell/DBProperties.h"
#include "app/shell/DataM.h"
#include "app/shell/Main.h"
#include "app/shell/MainTreeF.h"
#include "app/shell/ObjectOpeners.h"
#include "app/shell/ShellImages.h"
#include "platform/Dialogs.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {

// Pairs the confirmation prompt for a category with the statement prefix that the object's name is
// appended to.
struct DropText
{
    const char* question;
    const char* statement;
};

// Per category, in TCategory order.
const DropText kDropTexts[] = {
    {"Are you really want to drop this table ?", "DROP TABLE "},
    {"Drop view ?", "drop view "},
    {"Drop procedure ?", "drop procedure "},
    {"Drop trigger ?", "drop trigger "},
    {"Drop domain ?", "drop domain "},
    // Firebird 3 refuses deletes from the system tables.
    {"Drop generator ?", "DROP GENERATOR "},
    {"Drop Funciton ?", "drop external function "},
    {"Drop Exception ?", "drop exception "},
};

// Bounds a category index to kDropTexts. With its eight entries, 0 to 7 pass and -1 or 8 are
// refused, so every lookup below stays inside the array.
bool validCategory(int category)
{
    return category >= 0 && category < int(std::size(kDropTexts));
}

} // namespace

QString DropQuestion(int category)
{
    // An out-of-range category gives an empty string instead of reading past the table.
    return validCategory(category) ? QString::fromLatin1(kDropTexts[category].question) : QString();
}

// Builds the statement as prefix plus the name in QvSql::Identifier's form for the dialect. For
// example, category 1 and name N give "drop view " followed by that identifier. It returns an
// empty string for a bad category or an empty name.
QString DropStatement(int category, const QString& name, int dialect)
{
    if (!validCategory(category) || name.isEmpty())
        return {};
    return QString::fromLatin1(kDropTexts[category].statement) + QvSql::Identifier(name, dialect);
}

// Parented to the tree, so it is destroyed with it. The menus are children of the tree widget too.
TTreeCommands::TTreeCommands(TMainTree* tree)
    : QObject(tree)
    , m_tree(tree)
{
    setObjectName(QStringLiteral("TreeCommands"));
    DatabasesMenu = new QMenu(tree);
    DatabasesMenu->setObjectName(QStringLiteral("DatabasesMenu"));
    CreateDatabase1 = AddItem(DatabasesMenu, "CreateDatabase1", QStringLiteral("Create Database"), ciCreateDB,
                              QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    DropDatabase1 = AddItem(DatabasesMenu, "DropDatabase1", QStringLiteral("Drop Database"), ciDropDB,
                            QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    DatabasesMenu->addSeparator();
    RegisterDatabase2 = AddItem(DatabasesMenu, "RegisterDatabase2", QStringLiteral("Register Database"),
                                ciRegisterDB, QKeySequence(Qt::Key_Insert));
    UnregisterDatabase2 = AddItem(DatabasesMenu, "UnregisterDatabase2", QStringLiteral("Unregister Database"),
                                  ciUnregisterDB, QKeySequence(Qt::Key_Delete));
    DatabasesMenu->addSeparator();
    // An image of -1 gives AddItem's plain, icon-less action.
    DatabaseProperties1 = AddItem(DatabasesMenu, "DatabaseProperties1", QStringLiteral("Database Properties"),
                                  -1);

    ObjectsMenu = new QMenu(tree);
    ObjectsMenu->setObjectName(QStringLiteral("ObjectsMenu"));
    // NewObject1 and Createtable2 share the ciNew image and both run Createtable2Click, so New
    // behaves the same from the category and object menus.
    NewObject1 = AddItem(ObjectsMenu, "NewObject1", QStringLiteral("New..."), ciNew);
    Refresh2 = AddItem(ObjectsMenu, "Refresh2", QStringLiteral("Refresh"), ciRefresh);

    TableMenu = new QMenu(tree);
    TableMenu->setObjectName(QStringLiteral("TableMenu"));
    Createtable2 = AddItem(TableMenu, "Createtable2", QStringLiteral("&New ..."), ciNew);
    Edittable1 = AddItem(TableMenu, "Edittable1", QStringLiteral("&Edit ..."), ciEdit);
    Drop1 = AddItem(TableMenu, "Drop1", QStringLiteral("&Drop"), ciDrop);
    TableMenu->addSeparator();
    SetDescription2 = AddItem(TableMenu, "SetDescription2", QStringLiteral("&Set Description"), ciDescription);
    PMDataView = AddItem(TableMenu, "PMDataView", QStringLiteral("Data &View"), ciDataView);
    DependenciesBtn = AddItem(TableMenu, "DependenciesBtn", QStringLiteral("De&pendencies..."), ciDependencies);

    // The keys are the tree's (TreeKeyDown); the menus only show them.
    for (QMenu* menu : {DatabasesMenu, ObjectsMenu, TableMenu})
        for (QAction* action : menu->actions())
            action->setShortcutContext(Qt::WidgetShortcut);

    // MainForm is looked up at each trigger, so a menu used without a main form does nothing.
    connect(CreateDatabase1, &QAction::triggered, this, [] {
        if (MainForm)
            MainForm->CreatedatabaseBtnClick();
    });
    connect(DropDatabase1, &QAction::triggered, this, [] {
        if (MainForm)
            MainForm->DropdatabaseBtnClick();
    });
    connect(RegisterDatabase2, &QAction::triggered, this, [] {
        if (MainForm)
            MainForm->Registerdatabase1Click();
    });
    connect(UnregisterDatabase2, &QAction::triggered, this, [] {
        if (MainForm)
            MainForm->UnregisterDatabase1Click();
    });
    connect(DatabaseProperties1, &QAction::triggered, this, &TTreeCommands::DatabaseProperties1Click);
    connect(NewObject1, &QAction::triggered, this, &TTreeCommands::Createtable2Click);
    // Passes the current node as it is, which may be null.
    connect(Refresh2, &QAction::triggered, this, [this] { m_tree->RefreshCategory(Selected()); });
    connect(Createtable2, &QAction::triggered, this, &TTreeCommands::Createtable2Click);
    connect(Edittable1, &QAction::triggered, this, &TTreeCommands::Edittable1Click);
    connect(Drop1, &QAction::triggered, this, &TTreeCommands::Drop1Click);
    connect(SetDescription2, &QAction::triggered, m_tree, &TMainTree::SetDescriptionMenuClick);
    connect(PMDataView, &QAction::triggered, this, &TTreeCommands::PMDataViewClick);
    connect(DependenciesBtn, &QAction::triggered, this, &TTreeCommands::DependenciesBtnClick);

    // Key presses reach the tree widget itself, but mouse events arrive at its viewport, so both
    // need the filter.
    m_tree->Tree()->installEventFilter(this);
    m_tree->Tree()->viewport()->installEventFilter(this);
}

// Adds a captioned action to the menu, with the command icon when image is 0 or more, and a
// shortcut only when key is not empty.
QAction* TTreeCommands::AddItem(QMenu* menu, const char* name, const QString& caption, int image,
                                const QKeySequence& key)
{
    QAction* action = image >= 0 ? menu->addAction(CommandIcon(static_cast<TCommandImage>(image)), caption)
                                 : menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        action->setShortcut(key);
    return action;
}

// Only levels 1 to 3 have a menu. Any other level gives nullptr, and PopupMenu then shows nothing.
QMenu* TTreeCommands::MenuOfLevel(int level) const
{
    switch (level) {
    case 1: return DatabasesMenu;
    case 2: return ObjectsMenu;
    case 3: return TableMenu;
    default: return nullptr;
    }
}

QTreeWidgetItem* TTreeCommands::Selected() const
{
    return m_tree->Tree()->currentItem();
}

// Resolves a node into everything a command needs. A null node gives a default-constructed ref. A
// negative entry index leaves Database null, and callers check for that before using it.
TObjectRef TTreeCommands::RefOf(const QTreeWidgetItem* node)
{
    TObjectRef ref;
    if (!node)
        return ref;
    ref.DBId = TMainTree::NodeEntryId(node);
    const int index = TMainTree::NodeEntryIndex(node);
    ref.Database = index >= 0 ? DBList->GetDatabase(index) : nullptr;
    ref.Category = TMainTree::NodeCategory(node);
    ref.Name = TMainTree::NodeObjectName(node);
    // TObjectRef holds a mutable node, so the const is cast away here.
    ref.Node = const_cast<QTreeWidgetItem*>(node);
    return ref;
}

// Enables each item from the current node. With no node the kind counts as Placeholder and the
// category as -1, so only the New items depend on what HasNew says for -1.
void TTreeCommands::UpdateItems()
{
    const QTreeWidgetItem* node = Selected();
    const TObjectOpeners& openers = TObjectOpeners::Instance();
    const TNodeKind kind = node ? TMainTree::NodeKind(node) : TNodeKind::Placeholder;
    const int category = node ? TMainTree::NodeCategory(node) : -1;
    const bool isObject = kind == TNodeKind::Object;
    // Data View applies only to table and view objects. The other object commands need only an
    // object node.
    const bool isTableOrView = isObject && (category == catTables || category == catViews);
    NewObject1->setEnabled(openers.HasNew(category));
    Createtable2->setEnabled(openers.HasNew(category));
    Edittable1->setEnabled(isObject && openers.HasEdit(category));
    Drop1->setEnabled(isObject);
    SetDescription2->setEnabled(isObject);
    PMDataView->setEnabled(isTableOrView && openers.HasTool(TToolCommand::DataView));
    DependenciesBtn->setEnabled(isObject && openers.HasTool(TToolCommand::Dependencies));
    // The tree's own items above are set even without a main form. Only its mirrored commands need
    // MainForm.
    if (!MainForm)
        return;
    MainForm->EnableCommand(MainForm->CreateDBobject1, openers.HasNew(category));
    MainForm->EnableCommand(MainForm->EditDBObject1, isObject && openers.HasEdit(category));
    MainForm->EnableCommand(MainForm->DropDBObject1, isObject);
}

// Returns the menu it showed, or nullptr for a null node, a level without a menu, or a
// placeholder. QMenu::popup does not block, so the returned menu is already on screen.
QMenu* TTreeCommands::PopupMenu(QTreeWidgetItem* node, const QPoint& globalPos)
{
    QMenu* menu = node ? MenuOfLevel(TMainTree::NodeLevel(node)) : nullptr;
    if (!menu || TMainTree::NodeKind(node) == TNodeKind::Placeholder)
        return nullptr;
    UpdateItems();
    menu->popup(globalPos);
    return menu;
}

void TTreeCommands::Createtable2Click()
{
    QTreeWidgetItem* node = Selected();
    const int level = node ? TMainTree::NodeLevel(node) : -1;
    // New works from a category node (level 2) or from an object inside one (level 3).
    if (level != 2 && level != 3)
        return;
    // On an object, its parent category decides what kind of object New creates.
    QTreeWidgetItem* categoryNode = level == 3 ? node->parent() : node;
    if (TMainTree::NodeKind(categoryNode) != TNodeKind::Category)
        return;
    TObjectRef ref = RefOf(categoryNode);
    TObjectOpeners::Instance().OpenNew(ref);
}

// Opens the editor for an object node. If a window for the same database id, category and name is
// open, it is brought forward instead of a second one being opened.
void TTreeCommands::Edittable1Click()
{
    QTreeWidgetItem* node = Selected();
    if (!node || TMainTree::NodeKind(node) != TNodeKind::Object)
        return;
    const TObjectRef ref = RefOf(node);
    if (!TObjectOpeners::Instance().HasEdit(ref.Category))
        return;
    if (QWidget* open = FindObjectWindow(ref.DBId, ref.Category, ref.Name)) {
        BringForward(open);
        return;
    }
    TObjectOpeners::Instance().OpenEdit(ref);
}

bool TTreeCommands::Drop1Click()
{
    return DropObject(Selected());
}

// Returns true only when the DROP committed and the node was removed. It needs an object node, the
// data module DM, a connected database, a valid category and a Yes answer. Any earlier exit
// returns false and changes nothing.
bool TTreeCommands::DropObject(QTreeWidgetItem* node)
{
    if (!node || TMainTree::NodeKind(node) != TNodeKind::Object || !DM)
        return false;
    const TObjectRef ref = RefOf(node);
    if (!ref.Database || !ref.Database->Connected() || !validCategory(ref.Category))
        return false;
    if (qv::messageDlg(DropQuestion(ref.Category), qv::mtWarning, qv::mbYesNo) != qv::mrYes)
        return false;
    try {
        TQvQuery* query = DM->Query();
        // DM's query is shared, so a result still open from an earlier use is closed before the
        // query is pointed at this database.
        if (query->Open())
            query->Close();
        query->SetDatabase(ref.Database);
        TQvTransactionScope transaction(DM->TransactionOn(ref.Database));
        query->SetSQLText(DropStatement(ref.Category, ref.Name, ref.Database->SQLDialect()));
        query->ExecQuery();
        // When ExecQuery throws, Commit is skipped and the scope ends without it.
        transaction.Commit();
    } catch (const EQvError& error) {
        qv::messageDlg(m_tree, error.Message(), qv::mtError, qv::mbOK);
        return false;
    } catch (const std::exception& error) {
        qv::messageDlg(m_tree, QString::fromUtf8(error.what()), qv::mtError, qv::mbOK);
        return false;
    }
    // The node goes only after the commit, so a failed drop leaves the tree as it was.
    m_tree->RemoveObjectNode(node);
    return true;
}

// Returns OpenTool's result. None of the callers here use it.
bool TTreeCommands::RunTool(TToolCommand tool, const TObjectRef& ref)
{
    return TObjectOpeners::Instance().OpenTool(tool, ref);
}

void TTreeCommands::PMDataViewClick()
{
    QTreeWidgetItem* node = Selected();
    if (!node || TMainTree::NodeKind(node) != TNodeKind::Object)
        return;
    const TObjectRef ref = RefOf(node);
    if (ref.Category != catTables && ref.Category != catViews)
        return;
    if (!TObjectOpeners::Instance().HasTool(TToolCommand::DataView))
        return;
    // The window is looked up under wkDataView, the kind TFDataView registers itself with, not
    // under the object's category.
    if (QWidget* open = FindObjectWindow(ref.DBId, wkDataView, ref.Name)) {
        BringForward(open);
        return;
    }
    RunTool(TToolCommand::DataView, ref);
}

void TTreeCommands::DependenciesBtnClick()
{
    QTreeWidgetItem* node = Selected();
    if (!node || TMainTree::NodeKind(node) != TNodeKind::Object)
        return;
    m_tree->HideHint();
    RunTool(TToolCommand::Dependencies, RefOf(node));
}

// Extract needs a node at level 1 or deeper and a registered Extract tool.
void TTreeCommands::ExtractClick()
{
    QTreeWidgetItem* node = Selected();
    if (!node || TMainTree::NodeLevel(node) < 1 || !TObjectOpeners::Instance().HasTool(TToolCommand::Extract))
        return;
    // A database node with no data is connected first. If the connection fails, nothing runs, and
    // if it succeeds the node is collapsed.
    if (TMainTree::NodeLevel(node) == 1 && !TMainTree::NodeData(node)) {
        if (!m_tree->ConnectEntry(TMainTree::NodeEntryId(node)))
            return;
        node->setExpanded(false);
    }
    m_tree->HideHint();
    RunTool(TToolCommand::Extract, RefOf(node));
}

void TTreeCommands::RunScriptClick()
{
    // With no selection, RefOf gives an empty ref and the tool gets it as is.
    RunTool(TToolCommand::RunScript, RefOf(Selected()));
}

void TTreeCommands::SQLEditorClick()
{
    RunTool(TToolCommand::SQLEditor, RefOf(Selected()));
}

void TTreeCommands::DatabaseProperties1Click()
{
    const TObjectRef ref = RefOf(Selected());
    // Properties are read from an open attachment, so an unconnected entry only gets the error
    // message.
    if (!ref.Database || !ref.Database->Connected()) {
        qv::messageDlg(QStringLiteral("Database is not opened !"), qv::mtError, qv::mbOK);
        return;
    }
    TDBProperties dialog(*ref.Database, m_tree);
    qv::showModal(dialog);
}

// Enter and double-click both end here. Tables open their data, and every other object opens its
// editor.
void TTreeCommands::OpenSelectedObject()
{
    QTreeWidgetItem* node = Selected();
    if (!node || TMainTree::NodeKind(node) != TNodeKind::Object)
        return;
    if (TMainTree::NodeCategory(node) == catTables)
        PMDataViewClick();
    else
        Edittable1Click();
}

// Returns true when it took the key, and the event filter then stops it. For example, Ins
// registers a database on level 1 and Del unregisters it, Del drops an object on level 3, and Ins
// on level 2 or 3 creates a new object.
bool TTreeCommands::TreeKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    QTreeWidgetItem* node = Selected();
    const int level = node ? TMainTree::NodeLevel(node) : -1;
    // The keypad flag is removed, so the keypad's Enter, Ins and Del count as the plain keys.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier && level == 3) {
        OpenSelectedObject();
        return true;
    }
    // Ctrl+Ins copies the node's caption through the tree's hidden line edit. The key is taken
    // even with no node.
    if (key == Qt::Key_Insert && mods == Qt::ControlModifier) {
        if (node) {
            QLineEdit* edit = m_tree->TmpEdit();
            edit->setText(node->text(0));
            edit->selectAll();
            edit->copy();
        }
        return true;
    }
    // Shift+Ins and Shift+Del create and drop a database from any level.
    if (mods == Qt::ShiftModifier && (key == Qt::Key_Insert || key == Qt::Key_Delete)) {
        if (MainForm) {
            if (key == Qt::Key_Insert)
                MainForm->CreatedatabaseBtnClick();
            else
                MainForm->DropdatabaseBtnClick();
        }
        return true;
    }
    // Past this point, only unmodified Ins and Del are left.
    if (mods != Qt::NoModifier || (key != Qt::Key_Insert && key != Qt::Key_Delete))
        return false;
    if (level == 1 && MainForm) {
        if (key == Qt::Key_Insert)
            MainForm->Registerdatabase1Click();
        else
            MainForm->UnregisterDatabase1Click();
        return true;
    }
    if (level == 3 && key == Qt::Key_Delete) {
        Drop1Click();
        return true;
    }
    if ((level == 2 || level == 3) && key == Qt::Key_Insert) {
        Createtable2Click();
        return true;
    }
    // Nothing for a category node's Del: it is no object to drop.
    return level == 2;
}

// Acts only when the double-clicked point is on the current item, which the event filter has just
// selected.
void TTreeCommands::TreeDblClick(const QPoint& position)
{
    QTreeWidgetItem* node = Selected();
    if (!node || TMainTree::NodeLevel(node) != 3)
        return;
    if (m_tree->Tree()->itemAt(position) != node)
        return;
    OpenSelectedObject();
}

// A right button release selects the node under the cursor before the menu opens, so UpdateItems
// and the menu's handlers work on that node. Root nodes below level 1 get no menu.
void TTreeCommands::TreeMouseUp(Qt::MouseButton button, const QPoint& position)
{
    if (button != Qt::RightButton)
        return;
    QTreeWidget* tree = m_tree->Tree();
    QTreeWidgetItem* node = tree->itemAt(position);
    if (!node || TMainTree::NodeLevel(node) < 1)
        return;
    tree->setCurrentItem(node);
    PopupMenu(node, tree->viewport()->mapToGlobal(position));
}

// Key presses come from the tree and mouse events from its viewport. Returning true for a handled
// key or a double-click on an object stops the tree's own handling of that event.
bool TTreeCommands::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidget* tree = m_tree->Tree();
    if (watched == tree && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (TreeKeyDown(key->key(), key->modifiers()))
            return true;
    } else if (watched == tree->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The press position is kept in m_mouseDown. A double-click replaces it with its own
            // position.
            m_mouseDown = static_cast<QMouseEvent*>(event)->position().toPoint();
            break;
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_mouseDown = mouse->position().toPoint();
                QTreeWidgetItem* node = tree->itemAt(m_mouseDown);
                if (node && TMainTree::NodeLevel(node) == 3) {
                    tree->setCurrentItem(node);
                    TreeDblClick(m_mouseDown);
                    return true;
                }
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            TreeMouseUp(mouse->button(), mouse->position().toPoint());
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
