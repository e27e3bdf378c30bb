/*
 * Shows the registered databases as a tree under one top node: database nodes, a fixed set of
 * category nodes under each, and object nodes read from the Firebird system tables. Each unloaded
 * node carries a "---" placeholder child and a cleared data flag. Expanding it runs TreeExpanding,
 * which either connects the database or reads the category through ReadCategory, then sets the
 * flag so later expansions do nothing. Descriptions live in m_descriptions, keyed by entry id and
 * category, and the options decide where they show. Lost connections return a database node to
 * unconnected, and Disconnect and CloseConnections end transactions and close handles.
 */
#include "app/shell/MainTreeF.h"

#include "access/QvDataSet.h"
#include "access/QvQuery.h"
#include "access/QvTypeCatalog.h"
#include "app/shell/CatalogQuery.h"
#include "app/shell/DBListObject.h"
#include "app/shell/DataM.h"
#include "app/shell/GetDBPasswd.h"
#include "app/shell/Main.h"
#include "app/shell/MyConst.h"
#include "app/shell/NewDesc.h"
#include "app/shell/Options.h"
#include "access/QvTransactionScope.h"
#include "app/shell/ShellImages.h"
#include "app/shell/ShowDesc.h"
#include "app/shell/TreeCommands.h"
#include "app/shell/TreeRowDelegate.h"
#include "components/FormPlacement.h"
#include "components/StrUtils.h"
#include "platform/Dialogs.h"
#include "platform/EventPump.h"
#include "platform/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

// Cleared by the destructor only if it still points at the window being destroyed.
TMainTree* MainTree = nullptr;

namespace {

// Holds true on loaded nodes only; an absent value reads as false, meaning not yet connected or
// filled.
constexpr int kDataRole = Qt::UserRole;
// The image index is stored beside the icon, because an icon cannot be turned back into an index.
constexpr int kImageRole = Qt::UserRole + 1;
// The identities: a database node's registration, a category node's
// category, an object node's exact name.
constexpr int kEntryRole = Qt::UserRole + 2;
constexpr int kCategoryRole = Qt::UserRole + 3;
constexpr int kNameRole = Qt::UserRole + 4;

// Caption of the dummy child that gives an unloaded node its expand arrow.
const QString kPlaceholder = QStringLiteral("---");
// Put between a name and its description when descriptions appear in captions.
const QString kCommentPrefix = QStringLiteral("       (Comment: ");

// For each category: its catalog query, the column holding an object's name, and the image its
// nodes get.
struct CategoryQuery
{
    const char* sql;
    const char* nameColumn;
    int image;
};

// Each query reads RDB$SYSTEM_FLAG: the catalog, not a part of a name, tells
// a system object.
const CategoryQuery kCategoryQueries[CategoryCount] = {
    {"select t.rdb$DBkey_length,t.RDB$RELATION_NAME,rdb$description,rdb$system_flag from rdb$relations t where "
     "rdb$relation_name not in (select rdb$view_name from rdb$view_relations) order by rdb$relation_name",
     "RDB$RELATION_NAME", tiTable},
    {"select rdb$relation_name,rdb$system_flag from rdb$relations where rdb$view_blr is not null "
     "order by rdb$relation_name",
     "RDB$RELATION_NAME", tiView},
    // A package's procedures and functions belong to the package, not here.
    {"select rdb$procedure_name,rdb$description,rdb$system_flag from rdb$procedures where rdb$package_name is null "
     "order by rdb$procedure_name",
     "RDB$PROCEDURE_NAME", tiProcedure},
    // Not "select *": on Firebird 3 RDB$TRIGGER_TYPE is BIGINT, and the type
    // suffix needs it as an integer. Whether a trigger's source begins with
    // "check" is answered by the server, so that no source is read row by row.
    {"select rdb$trigger_name,rdb$relation_name,cast(rdb$trigger_type as integer) as rdb$trigger_type,"
     "iif(upper(rdb$trigger_source) starting with 'CHECK',1,0) as check_source,rdb$description,"
     "rdb$system_flag from rdb$triggers order by rdb$trigger_name",
     "RDB$TRIGGER_NAME", tiTrigger},
    {"select rdb$field_name,rdb$description,rdb$system_flag from rdb$fields order by rdb$field_name",
     "RDB$FIELD_NAME", tiDomain},
    {"select * from rdb$generators order by rdb$generator_name", "RDB$GENERATOR_NAME", tiGenerator},
    {"select rdb$function_name,rdb$description,rdb$system_flag from rdb$functions where rdb$package_name is null "
     "order by rdb$function_name",
     "RDB$FUNCTION_NAME", tiFunction},
    {"select rdb$exception_name,rdb$description,rdb$system_flag from rdb$exceptions order by rdb$exception_name",
     "RDB$EXCEPTION_NAME", tiException},
};

// An object node: its name, caption and image are its own, not values
// stored in the item, which makes a category of thousands quick to fill and
// to empty. A caption set later (a comment, a trigger's type) is stored as usual.
class TObjectNode : public QTreeWidgetItem
{
public:
    // The item type carries the image as UserType plus the image index; data() and NodeImage read
    // it back from there.
    TObjectNode(const QString& name, int image)
        : QTreeWidgetItem(UserType + image)
        , m_name(name)
    {
    }

    // Column 0 falls back to the stored name and the type-derived icon only while nothing was set;
    // any value set later wins.
    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole: {
                const QVariant caption = QTreeWidgetItem::data(column, role);
                return caption.isValid() ? caption : QVariant(m_name);
            }
            case Qt::DecorationRole: {
                const QVariant icon = QTreeWidgetItem::data(column, role);
                // For example, a node made with tiTable has type UserType + tiTable, so its icon
                // is TreeImageList().at(tiTable).
                return icon.isValid() ? icon : QVariant(TreeImageList().at(type() - UserType));
            }
            // Always the name given at construction, even after a comment suffix was added to the
            // caption.
            case kNameRole:
                return m_name;
            default:
                break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    const QString m_name;
};

// Gives a suffix only for RDB$TRIGGER_TYPE values 1 to 6; the opening bracket comes from the
// "[Table: " text in ReadCategory.
QString triggerTypeText(int type)
{
    switch (type) {
    case 1: return QStringLiteral("  BEFORE INSERT]");
    case 2: return QStringLiteral("  AFTER INSERT]");
    case 3: return QStringLiteral("  BEFORE UPDATE]");
    case 4: return QStringLiteral("  AFTER UPDATE]");
    case 5: return QStringLiteral("  BEFORE DELETE]");
    case 6: return QStringLiteral("  AFTER DELETE]");
    default: return {};
    }
}

// A description on one line: every line break becomes two blanks.
QString oneLine(QString text)
{
    // The CRLF pair is replaced first, so it becomes two blanks rather than four.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
    text.replace(QLatin1Char('\n'), QStringLiteral("  "));
    text.replace(QLatin1Char('\r'), QStringLiteral("  "));
    return text;
}

// Object nodes made while a category is read: freed unless handed to the tree.
class PendingNodes
{
public:
    PendingNodes() = default;
    // Nodes never released are deleted here, for instance when ReadCategory throws partway
    // through.
    ~PendingNodes() { qDeleteAll(m_items); }
    PendingNodes(const PendingNodes&) = delete;
    PendingNodes& operator=(const PendingNodes&) = delete;

    void Add(const QString& name, const QString& text, int image)
    {
        auto* item = new TObjectNode(name, image);
        // A caption equal to the name is not stored, so data() serves it from m_name.
        if (text != name)
            item->setText(0, text);
        m_items.append(item);
    }
    // Hands ownership to the caller and leaves the list empty, so the destructor frees nothing
    // afterwards.
    QList<QTreeWidgetItem*> Release() { return std::exchange(m_items, {}); }

private:
    QList<QTreeWidgetItem*> m_items;
};

// Reads one category's objects from the system tables: the nodes to add and
// each object's description. The one place the category queries run.
void ReadCategory(int category, TQvDatabase* database, bool commentInText, PendingNodes& nodes,
                  QHash<QString, QString>& descriptions)
{
    // category must lie in 0..CategoryCount-1; callers rule out a negative category first.
    const CategoryQuery& spec = kCategoryQueries[category];
    const TOptions& options = Options();
    TCatalogQuery rows(*DM->Query(), database, QString::fromLatin1(spec.sql));
    // Every column is looked up whatever the category; the switch below reads only those its own
    // query selects.
    const int nameColumn = rows.Column(QString::fromLatin1(spec.nameColumn));
    const int descriptionColumn = rows.Column(QStringLiteral("RDB$DESCRIPTION"));
    const int dbkeyColumn = rows.Column(QStringLiteral("RDB$DBKEY_LENGTH"));
    const int flagColumn = rows.Column(QStringLiteral("RDB$SYSTEM_FLAG"));
    const int checkColumn = rows.Column(QStringLiteral("CHECK_SOURCE"));
    const int relationColumn = rows.Column(QStringLiteral("RDB$RELATION_NAME"));
    const int typeColumn = rows.Column(QStringLiteral("RDB$TRIGGER_TYPE"));
    // Views and generators get bare names and add nothing to descriptions.
    const bool withDescription = category != catViews && category != catGenerators;
    // System tables are listed when the option asks for them; no other system object ever is.
    const bool withSystem = category == catTables && options.ShowSystemTables;

    for (; !rows.Eof(); rows.Next()) {
        // A system flag of 1 or more marks a system object.
        if (!withSystem && rows.Integer(flagColumn) >= 1)
            continue;
        const QString name = rows.Name(nameColumn);
        switch (category) {
        case catTables:
            // A table row is kept only when RDB$DBKEY_LENGTH is 8.
            if (rows.Integer(dbkeyColumn) != 8)
                continue;
            break;
        case catTriggers:
            // Check constraints' triggers.
            if (rows.Integer(checkColumn) != 0)
                continue;
            break;
        case catDomains:
            if (QvTypes::IsImplicitDomain(name))
                continue;
            break;
        default:
            break;
        }
        // Views and generators: the caption is just the name.
        if (!withDescription) {
            nodes.Add(name, name, spec.image);
            continue;
        }
        QString text = name;
        const QString description =
            rows.IsNull(descriptionColumn) ? QString() : oneLine(rows.Text(descriptionColumn));
        // For example, trigger T1 on ORDERS with type 1 gets the caption "T1       [Table: ORDERS
        // BEFORE INSERT]".
        if (category == catTriggers && options.ShowTriggerType)
            text += QStringLiteral("       [Table: ") + rows.Text(relationColumn).trimmed()
                + triggerTypeText(rows.Integer(typeColumn));
        // Descriptions are stored in every mode, so TreeChange can later show them in the status
        // panel or a hint; they enter the caption only in comment-in-text mode.
        if (!description.isEmpty()) {
            descriptions.insert(name, description);
            if (commentInText)
                text += kCommentPrefix + description + QLatin1Char(')');
        }
        nodes.Add(name, text, spec.image);
    }
}

// Turns repainting off while many nodes change.
class UpdatesOff
{
public:
    // The destructor restores the earlier state rather than true, so a nested guard leaves an
    // outer one in force.
    explicit UpdatesOff(QWidget* widget) : m_widget(widget), m_was(widget->updatesEnabled())
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~UpdatesOff() { m_widget->setUpdatesEnabled(m_was); }
    UpdatesOff(const UpdatesOff&) = delete;
    UpdatesOff& operator=(const UpdatesOff&) = delete;

private:
    QWidget* m_widget;
    bool m_was;
};

} // namespace

// The raw catalog query of one category; category must be a valid index.
QString TreeCategoryQuery(int category)
{
    return QString::fromLatin1(kCategoryQueries[category].sql);
}

// m_topNode is made without a parent and added to the tree below, which then owns it.
TMainTree::TMainTree(QWidget* parent)
    : QWidget(parent)
    , m_tree(new QTreeWidget(this))
    , m_topNode(new QTreeWidgetItem(QStringList(QStringLiteral("Registered databases"))))
    , m_tmpEdit(new QLineEdit(this))
    , m_formPl(new TFormPlacement(this))
    , m_hint(new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint))
{
    setObjectName(QStringLiteral("MainTree"));
    setWindowTitle(QStringLiteral("Databases and Database Objects"));
    setWindowIcon(TreeImageList().at(tiDatabase));

    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setIndentation(19);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setExpandsOnDoubleClick(true);
    m_tree->setItemDelegate(new TTreeRowDelegate(m_tree));
    m_tree->addTopLevelItem(m_topNode);
    SetNodeImage(m_topNode, tiTop);
    // This filter lets eventFilter hide the hint when the tree loses focus.
    m_tree->installEventFilter(this);

    m_tmpEdit->setObjectName(QStringLiteral("TmpEdit"));
    m_tmpEdit->hide();
    m_formPl->setObjectName(QStringLiteral("FormPl"));
    m_formPl->SetIniFileName(kFormPlacementsKey);

    m_hint->setObjectName(QStringLiteral("HintWindow"));
    m_hint->setWordWrap(true);
    m_hint->setMargin(3);
    m_hint->setFrameShape(QFrame::Box);
    m_hint->setAutoFillBackground(true);
    // The tooltip palette makes the label look like a tooltip.
    m_hint->setPalette(QToolTip::palette());
    m_hint->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    resize(300, 460);

    // Made once the tree exists; the destructor deletes it before anything else.
    m_commands = new TTreeCommands(this);

    connect(m_tree, &QTreeWidget::itemExpanded, this, &TMainTree::OnItemExpanded);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &TMainTree::OnItemCollapsed);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { TreeChange(current); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            HideHint();
    });
}

TMainTree::~TMainTree()
{
    // Its filters must not see the tree's own widgets go.
    delete std::exchange(m_commands, nullptr);
    // Every registered connection is closed and deleted before the window's children go.
    CloseConnections();
    // Connections still among the children go with the window, which must not hear of them then.
    for (TQvDatabase* database : findChildren<TQvDatabase*>(Qt::FindDirectChildrenOnly))
        database->disconnect(this);
    if (MainTree == this)
        MainTree = nullptr;
}

// The top node is level 0, a database 1, a category 2 and an object 3; a null node gives -1.
int TMainTree::NodeLevel(const QTreeWidgetItem* node)
{
    int level = -1;
    for (; node; node = node->parent())
        ++level;
    return level;
}

bool TMainTree::NodeData(const QTreeWidgetItem* node)
{
    return node->data(0, kDataRole).toBool();
}

void TMainTree::SetNodeData(QTreeWidgetItem* node, bool loaded)
{
    // Clearing removes the value instead of storing false; NodeData reads both as false.
    node->setData(0, kDataRole, loaded ? QVariant(true) : QVariant());
}

void TMainTree::SetNodeImage(QTreeWidgetItem* node, int image)
{
    node->setIcon(0, TreeImageList().at(image));
    node->setData(0, kImageRole, image);
}

int TMainTree::NodeImage(const QTreeWidgetItem* node)
{
    const QVariant image = node->data(0, kImageRole);
    if (image.isValid())
        return image.toInt();
    // Without a stored image, an object node's type gives it; any other plain item gives -1.
    return node->type() >= QTreeWidgetItem::UserType ? node->type() - QTreeWidgetItem::UserType : -1;
}

void TMainTree::AddPlaceholder(QTreeWidgetItem* node)
{
    node->addChild(new QTreeWidgetItem(QStringList(kPlaceholder)));
}

TNodeKind TMainTree::NodeKind(const QTreeWidgetItem* node)
{
    switch (NodeLevel(node)) {
    case 0:
        return TNodeKind::Top;
    case 1:
        // A node without the identity role of its level is a placeholder; for example, "---" under
        // an unopened database is level 2 with no category.
        return node->data(0, kEntryRole).isValid() ? TNodeKind::Database : TNodeKind::Placeholder;
    case 2:
        return node->data(0, kCategoryRole).isValid() ? TNodeKind::Category : TNodeKind::Placeholder;
    case 3:
        return node->data(0, kNameRole).isValid() ? TNodeKind::Object : TNodeKind::Placeholder;
    default:
        return TNodeKind::Placeholder;
    }
}

// 0 stands for no entry, and NodeEntryIndex does not look it up.
quint64 TMainTree::NodeEntryId(const QTreeWidgetItem* node)
{
    const QTreeWidgetItem* database = DatabaseNode(node);
    return database ? database->data(0, kEntryRole).toULongLong() : 0;
}

int TMainTree::NodeEntryIndex(const QTreeWidgetItem* node)
{
    const quint64 id = NodeEntryId(node);
    return id != 0 && DBList ? DBList->IndexOfId(id) : -1;
}

int TMainTree::NodeCategory(const QTreeWidgetItem* node)
{
    const int level = NodeLevel(node);
    // An object node takes its category from its parent; the top and database levels have none.
    const QTreeWidgetItem* category = level == 3 ? node->parent() : level == 2 ? node : nullptr;
    const QVariant value = category ? category->data(0, kCategoryRole) : QVariant();
    return value.isValid() ? value.toInt() : -1;
}

QString TMainTree::NodeObjectName(const QTreeWidgetItem* node)
{
    return NodeLevel(node) == 3 ? node->data(0, kNameRole).toString() : QString();
}

QTreeWidgetItem* TMainTree::AddDatabaseNode(int index)
{
    // Keyed by id, not index; every later lookup maps the id back to an index through IndexOfId.
    auto* node = new QTreeWidgetItem(QStringList(DBList->GetName(index)));
    node->setData(0, kEntryRole, DBList->GetId(index));
    SetNodeImage(node, tiDatabase);
    AddPlaceholder(node);
    m_topNode->addChild(node);
    return node;
}

QTreeWidgetItem* TMainTree::DatabaseNodeOf(quint64 entryId) const
{
    for (int i = 0; i < m_topNode->childCount(); ++i) {
        QTreeWidgetItem* node = m_topNode->child(i);
        if (node->data(0, kEntryRole).toULongLong() == entryId)
            return node;
    }
    return nullptr;
}

QTreeWidgetItem* TMainTree::CategoryNodeOf(quint64 entryId, int category) const
{
    QTreeWidgetItem* database = DatabaseNodeOf(entryId);
    for (int i = 0; database && i < database->childCount(); ++i) {
        QTreeWidgetItem* node = database->child(i);
        if (NodeKind(node) == TNodeKind::Category && NodeCategory(node) == category)
            return node;
    }
    return nullptr;
}

QTreeWidgetItem* TMainTree::AddObjectNode(QTreeWidgetItem* categoryNode, const QString& name)
{
    const int category = NodeCategory(categoryNode);
    // Only a real category node at level 2 takes an object; for anything else nothing is added and
    // nullptr is returned.
    if (NodeLevel(categoryNode) != 2 || category < 0)
        return nullptr;
    // The new node gets the category's image and its name as caption, with no description.
    auto* item = new TObjectNode(name, kCategoryQueries[category].image);
    categoryNode->addChild(item);
    return item;
}

QTreeWidgetItem* TMainTree::DatabaseNode(const QTreeWidgetItem* node)
{
    int level = NodeLevel(node);
    if (level < 1)
        return nullptr;
    // Walks up level minus one times; an object node goes two parents up.
    auto* current = const_cast<QTreeWidgetItem*>(node);
    for (; level > 1; --level)
        current = current->parent();
    return current;
}

int TMainTree::GetNodeDBNumber(const QTreeWidgetItem* node) const
{
    // The number is index plus one, so 0 means no registration; callers subtract one before using
    // DBList.
    return 1 + NodeEntryIndex(node);
}

void TMainTree::ReadDescriptionMode()
{
    // ShowDescription 1 puts comments in captions and 2 in the status panel; any other value
    // leaves both flags false.
    m_commentInText = Options().ShowDescription == 1;
    m_commentInStatus = Options().ShowDescription == 2;
}

void TMainTree::AddCategoryNodes(QTreeWidgetItem* databaseNode)
{
    // Each category starts unloaded with a placeholder, so it shows an arrow and is filled on its
    // first expansion.
    for (int i = 0; i < CategoryCount; ++i) {
        auto* category = new QTreeWidgetItem(QStringList(CategoryNames[i]));
        category->setData(0, kCategoryRole, i);
        SetNodeImage(category, tiCategory);
        AddPlaceholder(category);
        databaseNode->addChild(category);
    }
}

// Builds the registration's list of table, view and procedure names from the same queries the
// categories use, leaving out system objects.
void TMainTree::FillObjectNames(int index)
{
    // The tables, views and procedures as their categories read them.
    static const struct
    {
        int category;
        int kind;
    } kLists[] = {{catTables, okTable}, {catViews, okView}, {catProcedures, okProcedure}};
    TQvDatabase* database = DBList->GetDatabase(index);
    DM->Query()->SetDatabase(database);
    TDBObjectNames names;
    // One transaction serves all three reads and is committed once; a throw skips Commit and
    // leaves the scope object to end it.
    TQvTransactionScope transaction(DM->TransactionOn(database));
    for (const auto& list : kLists) {
        const CategoryQuery& spec = kCategoryQueries[list.category];
        TCatalogQuery rows(*DM->Query(), database, QString::fromLatin1(spec.sql));
        const int column = rows.Column(QString::fromLatin1(spec.nameColumn));
        const int flagColumn = rows.Column(QStringLiteral("RDB$SYSTEM_FLAG"));
        for (; !rows.Eof(); rows.Next()) {
            // Unlike ReadCategory, table rows are not filtered by DBKEY length here.
            if (rows.Integer(flagColumn) < 1)
                names.push_back({rows.Name(column), list.kind});
        }
    }
    transaction.Commit();
    // A second connect in one run replaces the names instead of repeating them.
    DBList->GetObjectNames(index) = std::move(names);
}

bool TMainTree::TreeExpanding(QTreeWidgetItem* node)
{
    const int level = NodeLevel(node);
    // Only the first expansion of a database connects; a false result makes OnItemExpanded
    // collapse it again.
    if (level == 1 && !NodeData(node))
        return ConnectDatabase(node);
    // A category fill never refuses the expansion; anything it throws is caught by OnItemExpanded.
    if (level == 2 && !NodeData(node) && NodeCategory(node) >= 0) {
        FillCategory(node);
        return true;
    }
    return true;
}

// Loops until the connection opens. It uses the stored password or else asks through GetDBPasswd.
// On SQL code -902 it shows the message, opens the registration editor and retries with the edited
// values. Any other error, or a cancel, discards the handle and returns false.
bool TMainTree::ConnectDatabase(QTreeWidgetItem* node)
{
    const quint64 id = NodeEntryId(node);
    int index = NodeEntryIndex(node);
    if (index < 0)
        return false;
    TQvDatabase* database = DBList->GetDatabase(index);
    // A new handle is parented to the tree until DBList takes it below.
    if (!database)
        database = new TQvDatabase(this);
    // A handle left over from a lost connection is let go before it is opened again.
    database->DropLostConnection();
    // Clears every DBList slot that holds the handle before deleting it, so no registration is
    // left pointing at the freed object.
    auto discard = [&] {
        for (int i = 0; i < DBList->Count(); ++i)
            if (DBList->GetDatabase(i) == database)
                DBList->SetDatabase(i, nullptr);
        delete database;
    };

    for (;;) {
        QStringList params;
        database->SetDBName(DBList->GetPath(index));
        params << QStringLiteral("isc_dpb_user_name=") + DBList->GetUser(index);
        const QString stored = DBList->GetPassword(index);
        // A stored password is used without a prompt; only entries without one are asked.
        if (!stored.isEmpty()) {
            params << QStringLiteral("isc_dpb_password=") + stored;
        } else {
            if (!GetDBPasswd || qv::showModal(*GetDBPasswd) != qv::mrOk) {
                discard();
                return false;
            }
            const QString typed = GetDBPasswd->Passwd()->text();
            params << QStringLiteral("isc_dpb_password=") + typed;
            // The typed password is stored only when the user ticked the box.
            if (GetDBPasswd->RemPasswd()->isChecked())
                DBList->SetPassword(index, typed);
        }
        const QString charset = DBList->GetCharset(index);
        // An empty charset or NONE sends no lc_ctype parameter.
        if (!charset.isEmpty() && charset != QLatin1String("NONE"))
            params << QStringLiteral("isc_dpb_lc_ctype=") + charset;
        try {
            if (!database->Connected()) {
                database->SetDBParams(params);
                database->Open();
            }
            break;
        } catch (const EQvError& error) {
            if (error.SQLCode() != -902) {
                qv::showMessage(error.Message());
                discard();
                return false;
            }
            // The server's reason first, then the chance to correct the registration.
            qv::showMessage(error.Message());
            if (!MainForm || !MainForm->EditRegistration(id)) {
                discard();
                return false;
            }
            // The edit may have changed or removed the registration, so the index is found again
            // by id; the next pass rereads path, user and password.
            index = DBList->IndexOfId(id);
            if (index < 0) {
                discard();
                return false;
            }
        }
    }

    DBList->SetDatabase(index, database);
    // UniqueConnection keeps a handle connected several times from reaching the slot twice.
    connect(database, &TQvDatabase::OnConnectionLost, this, &TMainTree::DatabaseConnectionLost,
            Qt::UniqueConnection);
    {
        // Repaints are held while the placeholder is swapped for the category nodes.
        UpdatesOff updates(m_tree);
        qDeleteAll(node->takeChildren());
        AddCategoryNodes(node);
    }
    // Marked loaded before the names are read, so a failure there still leaves the node connected.
    SetNodeData(node, true);
    try {
        FillObjectNames(index);
    } catch (const EQvError& error) {
        // The connection stands; only the link words are missing.
        qv::showException(error.Message());
    }
    return true;
}

bool TMainTree::ConnectEntry(quint64 entryId)
{
    QTreeWidgetItem* node = DatabaseNodeOf(entryId);
    if (!node)
        return false;
    if (!NodeData(node)) {
        // The quiet collapse first ensures that setExpanded(true) really emits itemExpanded, whose
        // handler connects the entry.
        CollapseQuietly(node);
        node->setExpanded(true);
    }
    const int index = DBList ? DBList->IndexOfId(entryId) : -1;
    TQvDatabase* database = index >= 0 ? DBList->GetDatabase(index) : nullptr;
    // Success needs both the loaded flag and a live handle, since the expansion may have been
    // refused.
    return NodeData(node) && database && database->Connected();
}

void TMainTree::FillCategory(QTreeWidgetItem* node)
{
    const int category = NodeCategory(node);
    if (category < 0)
        return;
    // When the busy guard is not acquired, nothing is read and the node keeps its current rows.
    qv::BusyGuard busy(this);
    if (!busy.acquired())
        return;
    // Marked loaded even if the read fails; a node emptied that way stays empty until
    // RefreshCategory clears the flag.
    SetNodeData(node, true);
    const int number = GetNodeDBNumber(node);
    TQvDatabase* database = number > 0 ? DBList->GetDatabase(number - 1) : nullptr;
    const quint64 id = number > 0 ? DBList->GetId(number - 1) : 0;

    DM->Query()->SetDatabase(database);
    // The tree is painted once, filled; the messages let through before the
    // query (the wait cursor shown) do not paint it half done. Only the rows
    // wait: the view's frame, and the windows below it, have nothing new to paint.
    UpdatesOff updates(m_tree->viewport());
    std::optional<qv::WaitCursor> wait;
    // Only tables get the wait cursor and a message pass, so the cursor is seen before the longer
    // read.
    if (category == catTables) {
        wait.emplace();
        qv::processMessages();
    }

    // The old rows stay until the new ones are read: the view lays the
    // category out once, with what it lists now.
    PendingNodes nodes;
    QHash<QString, QString> descriptions;
    // Removes the old rows and this category's old descriptions; the scope guard runs it when the
    // block is left.
    const auto empty = [&] {
        qDeleteAll(node->takeChildren());
        m_descriptions.remove({id, category});
    };
    {
        // The old rows go whether the new ones were read or not.
        const auto emptied = qScopeGuard(empty);
        // Commit is reached only after a complete read; on a throw the guard still empties the
        // node and PendingNodes frees the new rows.
        TQvTransactionScope transaction(DM->TransactionOn(database));
        ReadCategory(category, database, m_commentInText, nodes, descriptions);
        transaction.Commit();
    }
    // Ownership of the new rows passes to the tree here; the descriptions replace the old ones
    // only if any were read.
    node->addChildren(nodes.Release());
    // Laid out now, so that the rows are painted once, in place, rather than
    // painted and then painted again when the view lays them out late.
    m_tree->doItemsLayout();
    if (!descriptions.isEmpty())
        m_descriptions.insert({id, category}, std::move(descriptions));
}

// Works from a category or from one of its objects; clearing the loaded flag makes the next
// expansion read again.
void TMainTree::RefreshCategory(QTreeWidgetItem* node)
{
    const int level = NodeLevel(node);
    if (level != 2 && level != 3)
        return;
    QTreeWidgetItem* category = level == 3 ? node->parent() : node;
    // Painted once, when listed anew: not emptied first.
    UpdatesOff updates(m_tree->viewport());
    SetNodeData(category, false);
    if (category->isExpanded()) {
        // Listed anew as it stands, open: collapsing it first would lay the
        // tree out, and its scroll bar, once more for nothing.
        OnItemExpanded(category);
        return;
    }
    // A closed category gets a fresh placeholder and is expanded, which fills it through
    // OnItemExpanded.
    qDeleteAll(category->takeChildren());
    AddPlaceholder(category);
    category->setExpanded(true);
}

void TMainTree::RemoveObjectNode(QTreeWidgetItem* node)
{
    // Removes the node with its description and, for tables, views and procedures, its entry in
    // the registration's name list; any other node is left alone.
    if (NodeKind(node) != TNodeKind::Object)
        return;
    const quint64 id = NodeEntryId(node);
    const int category = NodeCategory(node);
    const QString name = NodeObjectName(node);
    const auto descriptions = m_descriptions.find({id, category});
    if (descriptions != m_descriptions.end())
        descriptions->remove(name);
    // Only these three categories feed the name list, matching FillObjectNames.
    const int kind = category == catTables ? okTable
        : category == catViews             ? okView
        : category == catProcedures        ? okProcedure
                                           : 0;
    const int index = NodeEntryIndex(node);
    if (kind != 0 && index >= 0) {
        TDBObjectNames& names = DBList->GetObjectNames(index);
        const auto found = std::find_if(names.begin(), names.end(), [&](const TDBObjectName& entry) {
            return entry.Kind == kind && entry.Name == name;
        });
        if (found != names.end())
            names.erase(found);
    }
    // Deleting the item also takes it out of the tree.
    delete node;
}

// Quietly collapses the database node and all its descendants and clears its loaded flag, then
// closes the connection; the handle is deleted only when freeConnection is set.
void TMainTree::CloseEntryConnection(quint64 entryId, bool freeConnection)
{
    const int index = DBList ? DBList->IndexOfId(entryId) : -1;
    if (index < 0)
        return;
    if (QTreeWidgetItem* node = DatabaseNodeOf(entryId)) {
        // Collapsed with every descendant, so the next expansion starts from the top.
        QList<QTreeWidgetItem*> pending{node};
        while (!pending.isEmpty()) {
            QTreeWidgetItem* current = pending.takeLast();
            for (int i = 0; i < current->childCount(); ++i)
                pending << current->child(i);
            CollapseQuietly(current);
        }
        SetNodeData(node, false);
    }
    TQvDatabase* database = DBList->GetDatabase(index);
    if (!database)
        return;
    Disconnect(database);
    if (freeConnection)
        FreeEntryConnection(entryId);
}

// The shared query and dataset are closed if open and detached from the handle before it is
// deleted.
void TMainTree::FreeEntryConnection(quint64 entryId)
{
    const int index = DBList ? DBList->IndexOfId(entryId) : -1;
    TQvDatabase* database = index >= 0 ? DBList->GetDatabase(index) : nullptr;
    if (!database)
        return;
    if (DM) {
        if (DM->Query()->Database() == database) {
            if (DM->Query()->Open())
                DM->Query()->Close();
            DM->Query()->SetDatabase(nullptr);
        }
        if (DM->IBDs()->Database() == database) {
            if (DM->IBDs()->Active())
                DM->IBDs()->Close();
            DM->IBDs()->SetDatabase(nullptr);
        }
    }
    DBList->SetDatabase(index, nullptr);
    delete database;
}

void TMainTree::DatabaseConnectionLost()
{
    // Reached through OnConnectionLost, so the sender is the lost handle; any other sender is
    // ignored.
    auto* database = qobject_cast<TQvDatabase*>(sender());
    if (!database)
        return;
    // The shared transaction spans connected databases only.
    if (DM) {
        const int at = DM->IBTran()->FindDatabase(database);
        // An active shared transaction keeps the database; it is removed only when the transaction
        // is idle.
        if (at >= 0 && !DM->IBTran()->Active())
            DM->IBTran()->RemoveDatabase(at);
    }
    // Every registration holding this handle is reset, not just the first one found.
    for (int i = 0; DBList && i < DBList->Count(); ++i) {
        if (DBList->GetDatabase(i) != database)
            continue;
        // Back to "not connected", children kept: the next expansion connects again.
        if (QTreeWidgetItem* node = DatabaseNodeOf(DBList->GetId(i))) {
            SetNodeData(node, false);
            CollapseQuietly(node);
        }
    }
}

void TMainTree::OnItemExpanded(QTreeWidgetItem* node)
{
    // No connect or fill runs while a quiet collapse is under way.
    if (m_quietCollapse)
        return;
    bool allowed = false;
    // Every error is shown here rather than escaping the signal; the connection-lost handler comes
    // before the general EQvError one, so only it gets the extra drop.
    try {
        allowed = TreeExpanding(node);
    } catch (const EQvConnectionLost& error) {
        qv::showException(error.Message());
        // Dropped now, not later: the tree is back to "not connected" at once.
        const int index = NodeEntryIndex(node);
        if (TQvDatabase* database = index >= 0 ? DBList->GetDatabase(index) : nullptr)
            database->DropLostConnection();
    } catch (const EQvError& error) {
        qv::showException(error.Message());
    } catch (const std::exception& error) {
        qv::showException(QString::fromUtf8(error.what()));
    }
    // Any failure or refusal leaves allowed false, and the node is closed again without
    // re-entering this handler.
    if (!allowed) {
        CollapseQuietly(node);
        return;
    }
    // An opened category gets the open category image and becomes current, which refreshes menus
    // through TreeChange.
    if (NodeLevel(node) == 2) {
        SetNodeImage(node, tiCategoryOpen);
        m_tree->setCurrentItem(node);
    }
}

void TMainTree::OnItemCollapsed(QTreeWidgetItem* node)
{
    if (NodeLevel(node) == 2)
        SetNodeImage(node, tiCategory);
}

void TMainTree::CollapseQuietly(QTreeWidgetItem* node)
{
    // The flag is saved and restored, so nested quiet collapses end correctly.
    const bool was = std::exchange(m_quietCollapse, true);
    node->setExpanded(false);
    m_quietCollapse = was;
}

QString TMainTree::NodeDescription(const QTreeWidgetItem* node) const
{
    if (NodeKind(node) != TNodeKind::Object)
        return {};
    const int category = NodeCategory(node);
    // Looked up by GetNodeDBId and category, then by the object's name; a missing entry gives an
    // empty string.
    const auto list = m_descriptions.constFind({GetNodeDBId(node), category});
    return list == m_descriptions.cend() ? QString() : list->value(NodeObjectName(node));
}

void TMainTree::SetNodeDescription(const QTreeWidgetItem* node, const QString& description)
{
    if (NodeKind(node) != TNodeKind::Object)
        return;
    const int category = NodeCategory(node);
    // Stored on one line, as ReadCategory stores them; the category's table is created if it does
    // not exist.
    m_descriptions[{GetNodeDBId(node), category}].insert(NodeObjectName(node), oneLine(description));
}

void TMainTree::TreeChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const int level = NodeLevel(node);
    // Description editing is enabled on object nodes only.
    if (MainForm)
        MainForm->EnableCommand(MainForm->SetDescription1, level >= 3);
    if (m_commands)
        m_commands->UpdateItems();
    HideHint();
    // Descriptions show only while the menu toggle is checked. Modes 1 and 2 use the caption and
    // the status panel; any other mode fills the description window, and mode 3 also shows a
    // non-empty one as a hint.
    if (level == 3 && MainForm && MainForm->ShowDescriptionsMenu->isChecked()) {
        const QString description = NodeDescription(node);
        if (!m_commentInText && !m_commentInStatus && ShowDesc)
            ShowDesc->Descr()->setText(description);
        if (m_commentInStatus)
            MainForm->SetStatusPanel(1, QStringLiteral("Comment: ") + description);
        if (m_commentInText) {
            const QString word = NodeObjectName(node);
            // Rebuilt from the name each time, so a changed description replaces the old suffix
            // instead of adding to it.
            node->setText(0, description.isEmpty() ? word : word + kCommentPrefix + description + QLatin1Char(')'));
        }
        if (Options().ShowDescription == 3 && !description.isEmpty())
            ShowHint(node, description);
    }
    if (!MainForm)
        return;
    // The objects menu is enabled for levels 2 and 3, the databases menu for the top and database
    // levels.
    MainForm->ObjectsMenu->menuAction()->setEnabled(level > 1);
    MainForm->DatabasesMenu->menuAction()->setEnabled(level <= 1);
    MainForm->EnableCommand(MainForm->Extractmetadata1, level >= 1);
    if (level >= 1) {
        const int number = GetNodeDBNumber(node);
        if (number > 0)
            MainForm->SetStatusPanel(0, QStringLiteral("Current database: ") + DBList->GetPath(number - 1));
    }
    if (level != 3) {
        MainForm->ToolDataView->setToolTip(QStringLiteral("Data View (Ctlr-D)"));
    } else {
        const int category = NodeCategory(node);
        if (category == catTables)
            MainForm->ToolDataView->setToolTip(QStringLiteral("Data View on table ") + NodeObjectName(node)
                                               + QStringLiteral("  (Ctlr-D)"));
        else if (category == catViews)
            MainForm->ToolDataView->setToolTip(QStringLiteral("Data View on view ") + NodeObjectName(node)
                                               + QStringLiteral("  (Ctlr-D)"));
    }
}

void TMainTree::ShowHint(QTreeWidgetItem* node, const QString& description)
{
    const QRect itemRect = m_tree->visualItemRect(node);
    // The caption's left edge: past the icon plus 4 pixels.
    const int textLeft = itemRect.left() + m_tree->iconSize().width() + 4;
    // Wrapped at 300 pixels; the 10000 height only bounds the measurement. For example, text
    // measuring 280 by 32 with margin 3 gives a label 288 by 40.
    const QRect bounds = m_hint->fontMetrics().boundingRect(QRect(0, 0, 300, 10000),
                                                            Qt::TextWordWrap, description);
    m_hint->setText(description);
    m_hint->resize(bounds.width() + 2 * m_hint->margin() + 2, bounds.height() + 2 * m_hint->margin() + 2);
    // Placed just under the row in screen coordinates, because the label is its own top-level
    // tooltip window.
    m_hint->move(m_tree->viewport()->mapToGlobal(QPoint(textLeft, itemRect.bottom() + 1)));
    m_hint->show();
}

void TMainTree::SetDescriptionMenuClick()
{
    EditObjectDescription(*this, m_tree->currentItem());
}

void TMainTree::HideHint()
{
    m_hint->hide();
}

void TMainTree::FormShow()
{
    // Options are loaded before the description mode is read from them.
    LoadOptions();
    ReadDescriptionMode();
}

void TMainTree::SetActiveChild(bool active)
{
    if (MainForm)
        MainForm->EnableCommand(MainForm->Toolrefresh, active);
    if (!active)
        HideHint();
}

void TMainTree::closeEvent(QCloseEvent* event)
{
    // The tree lives for the whole run: a close by the user only minimizes it.
    if (MainForm && !MainForm->ShuttingDown()) {
        event->ignore();
        if (QMdiSubWindow* sub = MdiSubWindowOf(this))
            sub->showMinimized();
        return;
    }
    HideHint();
    QWidget::closeEvent(event);
}

bool TMainTree::eventFilter(QObject* watched, QEvent* event)
{
    // Focus leaving the tree hides the hint; the event still goes on to the tree.
    if (watched == m_tree && event->type() == QEvent::FocusOut)
        HideHint();
    return QWidget::eventFilter(watched, event);
}

// Commits each active transaction of the handle, and a failed commit is shown and rolled back. The
// handle then leaves the shared transaction, drops its transactions and closes, with the close
// forced if a normal one throws. Every throw is caught here, as noexcept requires.
void TMainTree::Disconnect(TQvDatabase* database) noexcept
{
    for (TQvTransaction* transaction : database->TransactionList()) {
        if (!transaction->Active())
            continue;
        try {
            transaction->Commit();
        } catch (const std::exception& error) {
            try {
                qv::showException(QString::fromUtf8(error.what()));
                transaction->EndTransaction(TARollback, true);
            } catch (...) {
                // Forced: the handle is gone either way.
            }
        }
    }
    if (DM) {
        const int at = DM->IBTran()->FindDatabase(database);
        if (at >= 0)
            DM->IBTran()->RemoveDatabase(at);
    }
    database->RemoveTransactions();
    try {
        if (database->Connected())
            database->Close();
    } catch (const std::exception&) {
        try {
            database->ForceClose();
        } catch (...) {
        }
    }
}

// Closes and deletes the handle of every registration and clears its slot.
void TMainTree::CloseConnections() noexcept
{
    if (!DBList)
        return;
    for (int i = 0; i < DBList->Count(); ++i) {
        TQvDatabase* database = DBList->GetDatabase(i);
        if (!database)
            continue;
        Disconnect(database);
        // The slot is cleared before the delete, so DBList does not keep the freed pointer.
        DBList->SetDatabase(i, nullptr);
        delete database;
    }
}
