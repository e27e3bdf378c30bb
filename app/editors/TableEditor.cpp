/*
 * Provides a modal dialog that creates a new table or edits an existing one, keeping the working
 * definition in m_table and redrawing every view from it. The grid shows one row per column, the
 * primary key sits in its own list, and foreign keys, indices, checks and unique constraints each
 * have a tabbed list with Add, Edit and Drop buttons. Each edit goes through TFieldParam or a
 * constraint dialog, updates m_table, calls the matching Show method and sets m_modified.
 * SaveChanges hands m_table to TTableSaver, reporting steps in TAlterProcess and server failures
 * in TMyError. OpenTableEditor and InstallTableEditor register the dialog as the opener for new
 * and existing tables.
 */
#include "app/editors/TableEditor.h"

#include "access/Qv.h"
#include "access/QvDatabase.h"
#include "access/QvSqlText.h"
#include "app/editors/ConstraintDialogs.h"
#include "app/editors/FieldParam.h"
#include "app/editors/FormControls.h"
#include "app/editors/ParamDescription.h"
#include "app/editors/TableSave.h"
#include "app/shell/MainTreeF.h"
#include "app/shell/MyConst.h"
#include "app/shell/ObjectOpeners.h"
#include "app/shell/Options.h"
#include "components/FormPlacement.h"
#include "components/TgGrid.h"
#include "platform/Dialogs.h"
#include "platform/EventPump.h"
#include "platform/Help.h"
#include "platform/WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Null value a column must have to join the primary key (checked in AddPKField), and the Null
// value a new row starts with in LoadFieldParam.
const QString NoText = QStringLiteral("No");

// The state images: 0 changed, 1 new, 2 dropped.
const QPixmap& StateImage(int index)
{
    // Built once on first call: three 12x12 transparent pixmaps, each holding one bold coloured
    // glyph, stored in the order changed, new, dropped.
    static const std::array<QPixmap, 3> images = [] {
        std::array<QPixmap, 3> made;
        const std::array<QColor, 3> colours{QColor(0xd0, 0x90, 0x00), QColor(0x20, 0x90, 0x20), QColor(0xc0, 0x20, 0x20)};
        const std::array<const char*, 3> glyphs{"*", "+", "x"};
        for (int i = 0; i < 3; ++i) {
            QPixmap pixmap(12, 12);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setPen(colours[i]);
            QFont font = painter.font();
            font.setBold(true);
            font.setPixelSize(12);
            painter.setFont(font);
            painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromLatin1(glyphs[i]));
            made[i] = pixmap;
        }
        return made;
    }();
    // The index is clamped, so -1 gives image 0 and 5 gives image 2; callers that want no image
    // check for a negative index first.
    return images.at(std::clamp(index, 0, 2));
}

// The image of a row state (0 unchanged has none).
int RowImage(int state)
{
    // Returns -1 for any other state, so OnGetCellImage leaves the cell of an unchanged column
    // without an image.
    switch (state) {
    case csChanged: return 0;
    case csNew: return 1;
    case csDropped: return 2;
    default: return -1;
    }
}

// Fills the dialog from the item unless the item is a new one; on OK the
// item takes the dialog's definition.
template <class Dialog>
bool EditInDialog(Dialog& dialog, TConstraintItem& item, bool isNewItem, int dialect)
{
    // IsNew is set when the caller adds the item or the item is no longer in its loaded state;
    // only an existing item is loaded into the dialog.
    dialog.Dialect = dialect;
    dialog.IsNew = isNewItem || item.State != isLoaded;
    if (!isNewItem)
        dialog.LoadItem(item);
    // On Cancel the item is left as it was; on OK it is replaced whole by the dialog's result,
    // which is why EditConstraint passes a copy.
    if (qv::showModal(dialog) != qv::mrOk)
        return false;
    item = dialog.Item();
    return true;
}

// Prefix that ties each kind to widget names: ForeignKey gives "FK", so its list is "FKList" and
// its buttons are "AddFK", "EditFK" and "DropFK"; Unique falls out of the switch to "UC".
const char* KindName(TConstraintKind kind)
{
    switch (kind) {
    case TConstraintKind::ForeignKey: return "FK";
    case TConstraintKind::Index: return "Index";
    case TConstraintKind::Check: return "Check";
    case TConstraintKind::Unique: break;
    }
    return "UC";
}

QString DropQuestion(TConstraintKind kind)
{
    switch (kind) {
    case TConstraintKind::ForeignKey: return QStringLiteral("Drop Foreign key ?");
    case TConstraintKind::Index: return QStringLiteral("Drop Index ?");
    case TConstraintKind::Check: return QStringLiteral("Drop Check Constraint ?");
    case TConstraintKind::Unique: break;
    }
    return QStringLiteral("Drop Unique Constraint ?");
}

// Same order as the tabs, used wherever every kind is visited.
constexpr TConstraintKind AllKinds[] = {TConstraintKind::ForeignKey, TConstraintKind::Index, TConstraintKind::Check,
                                        TConstraintKind::Unique};

} // namespace

// ------------------------------------------------------------ progress, error

TAlterProcess::TAlterProcess(QWidget* parent)
    : QDialog(parent)
{
    // Progress window that SaveChanges shows without blocking, writing each step into AlterText.
    setObjectName(QStringLiteral("TAlterProcess"));
    setWindowTitle(QStringLiteral("Altering table"));
    AlterText = new QLineEdit(this);
    AlterText->setObjectName(QStringLiteral("AlterText"));
    AlterText->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Altering table:"), this));
    layout->addWidget(AlterText);
    resize(320, 80);
}

// Shows the failed step in bold above the server's message, which is read-only but can be
// selected.
TMyError::TMyError(const QString& step, const QString& serverMessage, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TMyError"));
    setWindowTitle(QStringLiteral("Error"));
    ErrMsg = new QLabel(step, this);
    ErrMsg->setObjectName(QStringLiteral("ErrMsg"));
    QFont bold = ErrMsg->font();
    bold.setBold(true);
    ErrMsg->setFont(bold);
    IBMsg = new QPlainTextEdit(serverMessage, this);
    IBMsg->setObjectName(QStringLiteral("IBMsg"));
    IBMsg->setReadOnly(true);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ErrMsg);
    layout->addWidget(new QLabel(QStringLiteral("Interbase Error Message:"), this));
    layout->addWidget(IBMsg);
    layout->addWidget(ok);
    resize(420, 220);
}

// ------------------------------------------------------------------ TNewTable

TNewTable::TNewTable(TQvDatabase* database, QWidget* parent)
    : QDialog(parent)
    , m_database(database)
    , m_catalog(std::make_unique<TTableCatalog>(database))
{
    // Builds the widgets only; NewTable or LoadTable must be called before showing, since they
    // fill m_table and set the grid rows.
    setObjectName(QStringLiteral("TNewTable"));
    TableName = new QLineEdit(this);
    TableName->setObjectName(QStringLiteral("TableName"));
    TableName->setMaxLength(NameEditMaxLength);
    KeepUpperCase(TableName);
    // textEdited fires only on user typing; for a new table the typed name is converted for the
    // dialect and the statement preview rebuilt.
    connect(TableName, &QLineEdit::textEdited, this, [this] {
        if (!TableName->isReadOnly()) {
            m_table.Name = QvSql::NameFromTyped(TableName->text(), m_database->SQLDialect());
            UpdateStatementText();
        }
        SetModified();
    });
    // Leaving the field checks the name at once rather than waiting for the save.
    connect(TableName, &QLineEdit::editingFinished, this, [this] { TableNameExit(); });

    FieldList = new TTypedGrid(this);
    FieldList->setObjectName(QStringLiteral("FieldList"));
    // One fixed header row plus at least one data row; grid row r shows m_table.Columns[r - 1].
    FieldList->SetColCount(fcCount);
    FieldList->SetFixedCols(0);
    FieldList->SetRowCount(2);
    FieldList->SetFixedRows(1);
    FieldList->SetDefaultRowHeight(18);
    FieldList->SetOptions(FieldList->Options() | goRowSelect);
    const QStringList captions{QString(), QStringLiteral("Field Name"), QStringLiteral("Field type"), QStringLiteral("Size"),
                               QStringLiteral("NULL"), QStringLiteral("Default"), QStringLiteral("Computed By"),
                               QStringLiteral("DescrCol"), QStringLiteral("OldFieldNames")};
    // Width 0 keeps the grid's default for the two hidden columns.
    const int widths[] = {20, 150, 110, 40, 40, 171, 146, 0, 0};
    for (int c = 0; c < fcCount; ++c) {
        TtgColumn& column = FieldList->GetColumn(c);
        // Column names are the captions without spaces, so "Field Name" becomes "FieldName" and
        // "Computed By" becomes "ComputedBy"; column 0 is named "State".
        column.SetName(c == 0 ? QStringLiteral("State") : captions[c].isEmpty() ? QStringLiteral("Col%1").arg(c) : QString(captions[c]).remove(QLatin1Char(' ')));
        column.SetCaption(captions[c]);
        column.SetReadOnly(true);
        if (widths[c] > 0)
            column.SetWidth(widths[c]);
    }
    FieldList->GetColumn(fcOldName).SetVisible(false);
    FieldList->GetColumn(fcDescription).SetVisible(false);
    FieldList->SetColumnsRegistryKey(QStringLiteral("Software\\Qyl\\Qorvane\\FormPlacements\\TableFields"));
    // Only the state column of rows that hold a column gets an image; the header and the blank row
    // are skipped.
    FieldList->OnGetCellImage = [this](QObject*, int col, int row, QPixmap& image) {
        if (col != fcState || row < 1 || row > ColumnCount())
            return;
        const int index = RowImage(m_table.Columns[row - 1].State);
        if (index >= 0)
            image = StateImage(index);
    };
    // The filters send grid keys to GridKey and clicks on the viewport to the blank-row handling
    // in eventFilter.
    FieldList->installEventFilter(this);
    FieldList->viewport()->installEventFilter(this);
    FieldList->OnEnterCell = [this](QObject*, int, int row) { ShowDescriptionHint(row); };

    SQLText = new QPlainTextEdit(this);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    // Kept hidden; it holds the create statement that UpdateStatementText builds for a new table.
    SQLText->hide();

    AddFieldBtn = MakeButton(this, QStringLiteral("AddFieldBtn"), QStringLiteral("Add field"));
    EditFieldBtn = MakeButton(this, QStringLiteral("EditFieldBtn"), QStringLiteral("Edit field"));
    DeleteFieldBtn = MakeButton(this, QStringLiteral("DeleteFieldBtn"), QStringLiteral("Delete field"));
    MoreBtn = MakeButton(this, QStringLiteral("MoreBtn"), QStringLiteral("More..."), QStringLiteral("Set fields descriptions"));
    // Passing one past the last column makes LoadFieldParam open the dialog for a new column.
    connect(AddFieldBtn, &QPushButton::clicked, this, [this] { LoadFieldParam(ColumnCount() + 1); });
    connect(EditFieldBtn, &QPushButton::clicked, this, [this] { LoadFieldParam(FieldList->Row()); });
    connect(DeleteFieldBtn, &QPushButton::clicked, this, [this] { DeleteFieldRow(FieldList->Row()); });
    connect(MoreBtn, &QPushButton::clicked, this, [this] { EditDescriptions(); });

    // Primary key.
    auto* keyBox = new QGroupBox(QStringLiteral("Primary Key"), this);
    PKName = new QLineEdit(keyBox);
    PKName->setObjectName(QStringLiteral("PKName"));
    PKName->setMaxLength(NameEditMaxLength);
    KeepUpperCase(PKName);
    // Typing a key name marks the key as changed so the saver handles it even when the key's
    // fields stay the same.
    connect(PKName, &QLineEdit::textEdited, this, [this] {
        m_table.PKName = QvSql::NameFromTyped(PKName->text(), m_database->SQLDialect());
        m_table.PKChanged = true;
        SetModified();
    });
    PKFieldList = new QListWidget(keyBox);
    PKFieldList->setObjectName(QStringLiteral("PKFieldList"));
    PKFieldList->installEventFilter(this);
    AddPKBtn = MakeButton(keyBox, QStringLiteral("AddPKBtn"), QStringLiteral("Add"), QStringLiteral("Add field to Primary Key (Ctrl+A)"));
    RemovePKBtn = MakeButton(keyBox, QStringLiteral("RemovePKBtn"), QStringLiteral("Remove"),
                             QStringLiteral("Remove field from Primary Key (Ctrl+R)"));
    PKUpBtn = MakeButton(keyBox, QStringLiteral("PKUpBtn"), QStringLiteral("Up"), QStringLiteral("Move field UP"));
    PKDownBtn = MakeButton(keyBox, QStringLiteral("PKDownBtn"), QStringLiteral("Down"), QStringLiteral("Move field DOWN"));
    connect(AddPKBtn, &QPushButton::clicked, this, [this] { AddPKField(); });
    connect(RemovePKBtn, &QPushButton::clicked, this, [this] { RemovePKField(); });
    connect(PKUpBtn, &QPushButton::clicked, this, [this] { MovePKField(-1); });
    connect(PKDownBtn, &QPushButton::clicked, this, [this] { MovePKField(1); });
    auto* keyButtons = new QVBoxLayout;
    for (QPushButton* button : {AddPKBtn, RemovePKBtn, PKUpBtn, PKDownBtn})
        keyButtons->addWidget(button);
    keyButtons->addStretch();
    auto* keyLayout = new QGridLayout(keyBox);
    keyLayout->addWidget(new QLabel(QStringLiteral("Name:"), keyBox), 0, 0);
    keyLayout->addWidget(PKName, 0, 1);
    keyLayout->addWidget(PKFieldList, 1, 0, 1, 2);
    keyLayout->addLayout(keyButtons, 1, 2);

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("ConstraintPages"));
    pages->addTab(MakeConstraintPage(TConstraintKind::ForeignKey, QStringLiteral("FKList")), QStringLiteral("Foreign Keys"));
    pages->addTab(MakeConstraintPage(TConstraintKind::Index, QStringLiteral("IndexList")), QStringLiteral("Indices"));
    pages->addTab(MakeConstraintPage(TConstraintKind::Check, QStringLiteral("CheckList")), QStringLiteral("Check Constraints"));
    pages->addTab(MakeConstraintPage(TConstraintKind::Unique, QStringLiteral("UCList")), QStringLiteral("Unique Constraints"));
    // List finds each list by object name, so these lookups must follow the MakeConstraintPage
    // calls above.
    FKList = List(TConstraintKind::ForeignKey);
    IndexList = List(TConstraintKind::Index);
    CheckList = List(TConstraintKind::Check);
    UCList = List(TConstraintKind::Unique);

    SaveBtn = MakeButton(this, QStringLiteral("SaveBtn"), QStringLiteral("Save Changes (F2)"));
    CancelBtn = MakeButton(this, QStringLiteral("CancelBtn"), QStringLiteral("Cancel"));
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveChanges(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Table Name:"), this));
    nameRow->addWidget(TableName, 1);
    auto* fieldButtons = new QHBoxLayout;
    for (QPushButton* button : {AddFieldBtn, EditFieldBtn, DeleteFieldBtn, MoreBtn})
        fieldButtons->addWidget(button);
    fieldButtons->addStretch();
    auto* lower = new QHBoxLayout;
    lower->addWidget(keyBox, 1);
    lower->addWidget(pages, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(SaveBtn);
    bottom->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(FieldList, 3);
    layout->addLayout(fieldButtons);
    layout->addLayout(lower, 2);
    layout->addLayout(bottom);
    layout->addWidget(SQLText);


    // AddPKField and RemovePKField check their buttons' enabled state, so these shortcuts do
    // nothing while the buttons are disabled.
    auto* save = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(save, &QShortcut::activated, this, [this] { SaveChanges(); });
    auto* addKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
    connect(addKey, &QShortcut::activated, this, [this] { AddPKField(); });
    auto* removeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    connect(removeKey, &QShortcut::activated, this, [this] { RemovePKField(); });
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { qv::showHelpTopic(QStringLiteral("Create_Table")); });
    resize(760, 560);
}

TNewTable::~TNewTable() = default;

QWidget* TNewTable::MakeConstraintPage(TConstraintKind kind, const QString& name)
{
    // Each page has a list and three buttons; the buttons are kept in m_buttons by kind index in
    // the order add, edit, drop.
    auto* page = new QWidget(this);
    auto* list = new QListWidget(page);
    list->setObjectName(name);
    list->installEventFilter(this);
    const QString prefix = QString::fromLatin1(KindName(kind));
    QPushButton* add = MakeButton(page, QStringLiteral("Add") + prefix, QStringLiteral("Add"));
    QPushButton* edit = MakeButton(page, QStringLiteral("Edit") + prefix, QStringLiteral("Edit"));
    QPushButton* drop = MakeButton(page, QStringLiteral("Drop") + prefix, QStringLiteral("Drop"));
    if (kind == TConstraintKind::Unique) {
        add->setToolTip(QStringLiteral("Add Unique Constraint"));
        edit->setToolTip(QStringLiteral("Edit Unique Constraint"));
        drop->setToolTip(QStringLiteral("Drop Unique Constraint"));
    }
    m_buttons[int(kind)][0] = add;
    m_buttons[int(kind)][1] = edit;
    m_buttons[int(kind)][2] = drop;
    connect(add, &QPushButton::clicked, this, [this, kind] { AddConstraint(kind); });
    connect(edit, &QPushButton::clicked, this, [this, kind] { EditConstraint(kind); });
    connect(drop, &QPushButton::clicked, this, [this, kind] { DropConstraint(kind); });
    // Each change of selection decides again whether Edit and Drop apply to the selected entry.
    connect(list, &QListWidget::currentRowChanged, this, [this, kind] { UpdateItemButtons(kind); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this, kind] { EditConstraint(kind); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(drop);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    return page;
}

QListWidget* TNewTable::List(TConstraintKind kind) const
{
    // Depends on the names given in the constructor, such as "IndexList" for
    // TConstraintKind::Index.
    return findChild<QListWidget*>(QString::fromLatin1(KindName(kind)) + QStringLiteral("List"));
}

void TNewTable::SetModified()
{
    m_modified = true;
}

void TNewTable::NewTable()
{
    // Starts from an empty definition with a blank row to fill in and an editable name. Constraint
    // buttons stay off until the first column is stored, and domains are read again on the first
    // column edit.
    m_table = TTableDefinition{};
    m_blankRow = true;
    setWindowTitle(QStringLiteral("New Table"));
    TableName->clear();
    TableName->setReadOnly(false);
    m_domainsLoaded = false;
    ShowAll();
    DisableConstraintButtons();
    m_modified = false;
    // Modified is cleared only after all the views are filled, so showing the empty table does not
    // count as a change.
    TableName->setFocus();
}

bool TNewTable::LoadTable(const QString& name)
{
    try {
        // The assignment runs only when loading succeeds, so on an error m_table is kept and the
        // caller gets false.
        m_table = m_catalog->LoadTable(name);
    } catch (const EDatabaseError& error) {
        qv::messageDlg(error.Message(), qv::mtError, qv::mbOK);
        return false;
    }
    m_blankRow = false;
    setWindowTitle(QStringLiteral("Edit Table"));
    // An existing table's name is shown read-only, since this dialog does not rename tables.
    TableName->setText(QvSql::TypedName(name, m_database->SQLDialect()));
    TableName->setReadOnly(true);
    m_domainsLoaded = false;
    ShowAll();
    EnableConstraintButtons();
    m_modified = false;
    FieldList->setFocus();
    return true;
}

TFieldParam* TNewTable::ColumnDialog()
{
    // The domains are read when a column is first edited, once per opening.
    if (!m_domainsLoaded) {
        try {
            // On failure the message is shown and m_domainsLoaded is still set, so there is no
            // retry during this opening and m_domains keeps what it held.
            m_domains = m_catalog->LoadDomains();
        } catch (const EDatabaseError& error) {
            qv::messageDlg(error.Message(), qv::mtError, qv::mbOK);
        }
        m_domainsLoaded = true;
        // A dialog made during an earlier opening gets the freshly read type list.
        if (FieldParam)
            FieldParam->SetTypes(BuiltInTypes(m_database->SQLDialect()), m_domains);
    }
    if (!FieldParam) {
        // Made once and parented to this dialog, then reused for every later column edit.
        FieldParam = new TFieldParam(this);
        FieldParam->SetTypes(BuiltInTypes(m_database->SQLDialect()), m_domains);
        FieldParam->SetDialect(m_database->SQLDialect());
    }
    return FieldParam;
}

bool TNewTable::IsDomain(const QString& type) const
{
    // Exact, case-sensitive match against the loaded domain names.
    return std::any_of(m_domains.begin(), m_domains.end(), [&](const TDomainInfo& d) { return d.Name == type; });
}

QStringList TNewTable::ColumnNames() const
{
    QStringList names;
    // Lists every column in order, dropped ones included.
    for (const TTableColumn& column : m_table.Columns)
        names << column.Def.Name;
    return names;
}

// ------------------------------------------------------------------ showing

void TNewTable::ShowAll()
{
    ShowColumns();
    ShowPrimaryKey();
    for (const TConstraintKind kind : AllKinds)
        ShowItems(kind);
}

void TNewTable::ShowColumns()
{
    // Header plus one row per column plus the blank row, at least 2: three columns with a blank
    // row give 5 rows, and no columns without a blank row give 2 rows with row 1 empty.
    const int rows = std::max(2, ColumnCount() + 1 + (m_blankRow ? 1 : 0));
    FieldList->SetRowCount(rows);
    for (int row = 1; row < rows; ++row)
        ShowRow(row);
    UpdateStatementText();
    FieldList->viewport()->update();
}

void TNewTable::ShowRow(int row)
{
    // Rows past the last column (the blank row) are cleared, including the stored state.
    if (row > ColumnCount()) {
        for (int c = 0; c < FieldList->ColCount(); ++c)
            FieldList->SetCells(c, row, QString());
        FieldList->SetObjects(fcState, row, QVariant());
        return;
    }
    const TTableColumn& column = m_table.Columns[row - 1];
    FieldList->SetObjects(fcState, row, column.State);
    FieldList->SetCells(fcName, row, column.Def.Name);
    FieldList->SetCells(fcType, row, column.Def.Type);
    FieldList->SetCells(fcSize, row, column.Def.Size);
    // A computed column shows no NULL setting.
    FieldList->SetCells(fcNull, row, column.Def.IsComputed() ? QString() : column.Def.Null);
    FieldList->SetCells(fcDefault, row, column.Def.Default);
    FieldList->SetCells(fcComputed, row, column.Def.Computed);
}

void TNewTable::UpdateStatementText()
{
    // The statement saving runs for a new table. An existing table's
    // changes are built from the rows' states when it is saved.
    if (m_table.IsNew)
        SQLText->setPlainText(CreateTableLines(m_table, m_database->SQLDialect()).join(QLatin1Char('\n')));
    else
        SQLText->clear();
}

void TNewTable::ShowPrimaryKey()
{
    // The key name is shown in the form the dialect writes it, the reverse of NameFromTyped in the
    // PKName handler.
    PKName->setText(QvSql::TypedName(m_table.PKName, m_database->SQLDialect()));
    PKFieldList->clear();
    PKFieldList->addItems(m_table.PKFields);
}

void TNewTable::ShowItems(TConstraintKind kind)
{
    QListWidget* list = List(kind);
    // The selected index is kept across the rebuild; signals are blocked so currentRowChanged does
    // not run while the list is half built.
    const int current = list->currentRow();
    const QSignalBlocker blocker(list);
    list->clear();
    for (const TConstraintItem& item : m_table.Items(kind)) {
        auto* entry = new QListWidgetItem(item.Caption, list);
        // States below zero get no icon.
        if (item.State >= 0)
            entry->setIcon(StateImage(item.State));
    }
    // Keeps the old position within range: row 3 of a list now holding 2 entries becomes row 1,
    // and no selection becomes row 0.
    if (list->count() > 0)
        list->setCurrentRow(std::clamp(current, 0, list->count() - 1));
    UpdateItemButtons(kind);
}

void TNewTable::UpdateItemButtons(TConstraintKind kind)
{
    // While a kind's Add button is off (a table without columns), its Edit and Drop stay as
    // DisableConstraintButtons left them; checks are always updated.
    if (!AddButton(kind)->isEnabled() && kind != TConstraintKind::Check)
        return;
    const int row = List(kind)->currentRow();
    const auto& items = m_table.Items(kind);
    // Edit and Drop apply only to a selected entry within range that is not already marked
    // dropped.
    const bool usable = row >= 0 && row < int(items.size()) && items[size_t(row)].State != isDropped;
    EditButton(kind)->setEnabled(usable);
    DropButton(kind)->setEnabled(usable);
}

void TNewTable::EnableConstraintButtons()
{
    // The key's Up and Down buttons are left enabled in both states.
    for (QPushButton* button : {AddPKBtn, RemovePKBtn})
        button->setEnabled(true);
    for (const TConstraintKind kind : AllKinds) {
        AddButton(kind)->setEnabled(true);
        UpdateItemButtons(kind);
    }
}

void TNewTable::DisableConstraintButtons()
{
    for (QPushButton* button : {AddPKBtn, RemovePKBtn})
        button->setEnabled(false);
    // Checks are left out, so their buttons keep following the selection even before the table has
    // columns.
    for (const TConstraintKind kind : {TConstraintKind::ForeignKey, TConstraintKind::Index, TConstraintKind::Unique})
        for (QPushButton* button : {AddButton(kind), EditButton(kind), DropButton(kind)})
            button->setEnabled(false);
    UpdateItemButtons(TConstraintKind::Check);
}

void TNewTable::TableNameExit()
{
    const QString name = TableName->text().trimmed();
    // Nothing is checked for an existing table or an empty name; the save checks an empty name by
    // its own rules.
    if (TableName->isReadOnly() || name.isEmpty())
        return;
    const int dialect = m_database->SQLDialect();
    if (!IsValidTableName(name, dialect)) {
        // A name only dialect 3 can write says why.
        const bool otherDialect = QvSql::CheckTypedName(name, dialect) == QvSql::TNameCheck::NotInDialect;
        qv::messageDlg(otherDialect ? NameRefusal(name, dialect, {}) : QStringLiteral("Illegal table name !"),
                       qv::mtError, qv::mbOK);
        // Focus goes back to the name so it can be corrected at once.
        TableName->setFocus();
        return;
    }
    // Only a valid name replaces the stored one; an invalid name leaves m_table.Name as it was.
    m_table.Name = QvSql::NameFromTyped(name, dialect);
    UpdateStatementText();
}

// ------------------------------------------------------------------ columns

void TNewTable::LoadFieldParam(int row)
{
    // Row 0 is the header.
    if (row < 1)
        return;
    const bool newRow = row > ColumnCount();
    if (newRow) {
        m_blankRow = true;
        // Any row past the last column opens the one new row: with 3 columns, row 4 or beyond
        // becomes row 4, shown as the blank row and selected.
        row = ColumnCount() + 1;
        ShowColumns();
        FieldList->SetRow(row);
    }
    TColumnDef before;
    // A new column starts as NOT NULL; an existing one starts from its stored definition.
    before.Null = newRow ? NoText : QString();
    if (!newRow)
        before = m_table.Columns[size_t(row - 1)].Def;
    // The edited column's own name is left out of the names passed to the dialog.
    QStringList others = ColumnNames();
    if (!newRow)
        others.removeAt(row - 1);
    ColumnDialog()->SetOtherNames(others);
    FieldParam->LoadColumn(before);
    const QRect cell = FieldList->CellRect(fcName, row);
    const QPoint at = FieldList->mapTo(this, cell.topLeft());
    // Places the dialog just below the name cell, 30 pixels in from its left edge.
    FieldParam->move(mapToGlobal(QPoint(at.x() + 30, at.y() + cell.height())));
    if (qv::showModal(*FieldParam) != qv::mrOk)
        return;
    const int exitKind = FieldParam->ExitKind;
    // Ok, Down and Up all store the column, but an existing column is stored only when the
    // dialog's result differs from what it held.
    if (exitKind == TFieldParam::ekOk || exitKind == TFieldParam::ekDown || exitKind == TFieldParam::ekUp) {
        if (newRow || FieldParam->Column(before) != before)
            StoreFieldRow(row, newRow);
    }
    // Down moves one row lower within the grid, and Up moves one row higher but not onto the
    // header, so the user can go on to the next column.
    if (exitKind == TFieldParam::ekDown && row <= ColumnCount()) {
        FieldList->SetRow(std::min(row + 1, FieldList->RowCount() - 1));
    } else if (exitKind == TFieldParam::ekUp && row > 1) {
        FieldList->SetRow(row - 1);
    }
}

void TNewTable::StoreFieldRow(int row, bool newRow)
{
    if (!FieldParam)
        return;
    if (newRow) {
        TTableColumn column;
        // A new column takes the dialog's definition over an empty one and is marked new, so the
        // saver adds it rather than altering it.
        column.Def = FieldParam->Column(TColumnDef{});
        column.DomainType = FieldParam->DomainType(column.Def.Type);
        column.State = csNew;
        m_table.Columns.push_back(column);
        // The stored column fills the blank row, so the blank row goes away and row becomes the
        // new last column.
        m_blankRow = false;
        row = ColumnCount();
    } else {
        TTableColumn& column = m_table.Columns[size_t(row - 1)];
        // An existing column takes the dialog's values over its current definition; a column still
        // marked new stays new.
        column.Def = FieldParam->Column(column.Def);
        column.DomainType = FieldParam->DomainType(column.Def.Type);
        if (column.State != csNew)
            column.State = csChanged;
    }
    // Enables the constraint buttons once the table has its first column.
    if (row == 1 || ColumnCount() == 1)
        EnableConstraintButtons();
    ShowColumns();
    FieldList->SetRow(row);
    SetModified();
}

void TNewTable::DeleteFieldRow(int row)
{
    if (row < 1 || row > ColumnCount())
        return;
    if (qv::messageDlg(QStringLiteral("Delete Field ?"), qv::mtWarning, qv::mbYesNo) != qv::mrYes)
        return;
    TTableColumn& column = m_table.Columns[size_t(row - 1)];
    // A column the database does not hold yet is removed outright; any other column is marked
    // dropped and stays listed with the dropped image.
    if (column.State == csNew)
        m_table.Columns.erase(m_table.Columns.begin() + (row - 1));
    else
        column.State = csDropped;
    ShowColumns();
    SetModified();
}

// Returns true when the key was handled, so eventFilter stops the grid from also acting on it.
bool TNewTable::GridKey(int key)
{
    const int row = FieldList->Row();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        LoadFieldParam(row);
        return true;
    case Qt::Key_Delete:
        DeleteFieldRow(row);
        return true;
    case Qt::Key_Down:
        // Below the last column: an empty row to fill in, once the last one is complete.
        if (row == FieldList->RowCount() - 1 && row <= ColumnCount()) {
            const TColumnDef& last = m_table.Columns[size_t(row - 1)].Def;
            if (!last.Name.isEmpty() && (!last.Type.isEmpty() || last.IsComputed())) {
                m_blankRow = true;
                ShowColumns();
                FieldList->SetRow(row + 1);
            }
            // The key is consumed even when the last column is incomplete, so the selection stays
            // put.
            return true;
        }
        return false;
    case Qt::Key_Up:
        // Up from the blank row removes it and selects the column above.
        if (m_blankRow && row == FieldList->RowCount() - 1 && row > 1) {
            m_blankRow = false;
            ShowColumns();
            FieldList->SetRow(row - 1);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// -------------------------------------------------------------- primary key

void TNewTable::AddPKField()
{
    // Guarded here as well as by the button, since the Ctrl+A shortcut and the Insert key also
    // call it.
    if (!AddPKBtn->isEnabled())
        return;
    const int row = FieldList->Row();
    if (row < 1 || row > ColumnCount())
        return;
    const TColumnDef& column = m_table.Columns[size_t(row - 1)].Def;
    // Only a column whose Null setting is exactly "No" can join the key.
    if (column.Null != NoText) {
        qv::messageDlg(QStringLiteral("NULLable fields not allowed !"), qv::mtError, qv::mbOK);
        return;
    }
    if (m_table.PKFields.contains(column.Name)) {
        qv::messageDlg(QStringLiteral("This field already exist in Primary Key"), qv::mtError, qv::mbOK);
        return;
    }
    // The field is appended at the end of the key; MovePKField changes its place.
    m_table.PKFields << column.Name;
    m_table.PKChanged = true;
    ShowPrimaryKey();
    SetModified();
}

void TNewTable::RemovePKField()
{
    if (!RemovePKBtn->isEnabled())
        return;
    QString name;
    // The name comes from the grid's selected column when the grid has focus, otherwise from the
    // selected key entry.
    if (FieldList->hasFocus()) {
        const int row = FieldList->Row();
        if (row >= 1 && row <= ColumnCount())
            name = m_table.Columns[size_t(row - 1)].Def.Name;
    } else if (PKFieldList->currentItem()) {
        name = PKFieldList->currentItem()->text();
    }
    // removeOne returns false for a name not in the key, so nothing changes then.
    if (name.isEmpty() || !m_table.PKFields.removeOne(name))
        return;
    m_table.PKChanged = true;
    ShowPrimaryKey();
    SetModified();
}

void TNewTable::MovePKField(int by)
{
    const int row = PKFieldList->currentRow();
    const int target = row + by;
    // by is -1 for up and 1 for down; moving the top entry up gives target -1 and is ignored.
    if (row < 0 || target < 0 || target >= m_table.PKFields.size())
        return;
    m_table.PKFields.swapItemsAt(row, target);
    ShowPrimaryKey();
    // The list is rebuilt, so the moved field is selected again at its new place.
    PKFieldList->setCurrentRow(target);
}

// ---------------------------------------------------------- constraint lists

bool TNewTable::RunConstraintDialog(TConstraintKind kind, TConstraintItem& item, bool isNewItem)
{
    // Each dialog gets the current column names, dropped ones included; checks get none.
    const QStringList columns = ColumnNames();
    switch (kind) {
    case TConstraintKind::ForeignKey: {
        TNewFK dialog(columns, m_catalog.get(), this);
        // For a new foreign key the dialog may refuse to open before anything is shown.
        if (isNewItem && !dialog.FormShow())
            return false;
        return EditInDialog(dialog, item, isNewItem, m_database->SQLDialect());
    }
    case TConstraintKind::Index: {
        TNewIndex dialog(columns, this);
        return EditInDialog(dialog, item, isNewItem, m_database->SQLDialect());
    }
    case TConstraintKind::Check: {
        TNewCheck dialog(this);
        return EditInDialog(dialog, item, isNewItem, m_database->SQLDialect());
    }
    case TConstraintKind::Unique: {
        TNewUC dialog(columns, this);
        return EditInDialog(dialog, item, isNewItem, m_database->SQLDialect());
    }
    }
    return false;
}

void TNewTable::AddConstraint(TConstraintKind kind)
{
    if (!AddButton(kind)->isEnabled())
        return;
    TConstraintItem item;
    if (!RunConstraintDialog(kind, item, true))
        return;
    // A dialog result is marked new and appended, then selected as the last entry.
    item.State = isNew;
    m_table.Items(kind).push_back(item);
    ShowItems(kind);
    List(kind)->setCurrentRow(List(kind)->count() - 1);
    SetModified();
}

void TNewTable::EditConstraint(TConstraintKind kind)
{
    const int row = List(kind)->currentRow();
    auto& items = m_table.Items(kind);
    if (!EditButton(kind)->isEnabled() || row < 0 || row >= int(items.size()) || items[size_t(row)].State == isDropped)
        return;
    // The dialog works on a copy, so Cancel leaves the stored item untouched.
    TConstraintItem edited = items[size_t(row)];
    if (!RunConstraintDialog(kind, edited, false))
        return;
    TConstraintItem& item = items[size_t(row)];
    // Only the caption and definition are taken over, so the item keeps its StoredName.
    item.Caption = edited.Caption;
    item.SubItems = edited.SubItems;
    // An item still marked new stays new, so the saver creates it rather than altering it.
    item.State = item.State == isNew ? isNew : isChanged;
    ShowItems(kind);
    SetModified();
}

void TNewTable::DropConstraint(TConstraintKind kind)
{
    const int row = List(kind)->currentRow();
    auto& items = m_table.Items(kind);
    if (!DropButton(kind)->isEnabled() || row < 0 || row >= int(items.size()) || items[size_t(row)].State == isDropped)
        return;
    if (qv::messageDlg(DropQuestion(kind), qv::mtWarning, qv::mbYesNo) != qv::mrYes)
        return;
    TConstraintItem& item = items[size_t(row)];
    // A loaded item is only marked dropped and stays listed until the save.
    if (item.State == isLoaded) {
        item.State = isDropped;
    } else {
        // Added or changed since loading: only what the database holds needs a statement.
        bool stored = false;
        try {
            // The catalog is asked by StoredName; an item without one counts as not stored.
            stored = !item.StoredName.isEmpty() && m_catalog->ConstraintExists(kind, item.StoredName);
        } catch (const EDatabaseError& error) {
            qv::messageDlg(error.Message(), qv::mtError, qv::mbOK);
            // On a catalog error the item is left as it was.
            return;
        }
        if (stored)
            item.State = isDropped;
        else
            items.erase(items.begin() + row);
    }
    ShowItems(kind);
    SetModified();
}

// ------------------------------------------------------------- descriptions

void TNewTable::ShowDescriptionHint(int row)
{
    // The hint is shown only when the option is on, the row holds a column and that column has a
    // description.
    const bool show = Options().ShowProcParameterDescription && row >= 1 && row <= ColumnCount()
        && !m_table.Columns[size_t(row - 1)].Def.Description.isEmpty();
    if (!show) {
        if (DescriptionHint)
            DescriptionHint->hide();
        return;
    }
    if (!DescriptionHint) {
        // Made on first need as a tool-tip window, so it floats over other widgets without taking
        // focus.
        DescriptionHint = new QLabel(this, Qt::ToolTip);
        DescriptionHint->setObjectName(QStringLiteral("DescriptionHint"));
        DescriptionHint->setWordWrap(true);
        DescriptionHint->setMaximumWidth(200);
        DescriptionHint->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; border: 1px solid black; }"));
    }
    DescriptionHint->setText(m_table.Columns[size_t(row - 1)].Def.Description);
    DescriptionHint->adjustSize();
    // Placed 30 pixels in and one row below the entered row: row 2 with 18-pixel rows sits 54
    // pixels below the grid's top.
    DescriptionHint->move(FieldList->mapToGlobal(QPoint(30, (row + 1) * FieldList->DefaultRowHeight())));
    DescriptionHint->show();
}

void TNewTable::EditDescriptions()
{
    TParamRows rows;
    // Rows are built in column order, dropped columns included, so row i maps back to column i.
    for (const TTableColumn& column : m_table.Columns)
        rows << TParamRow{column.Def.Name, column.Def.Type, column.Def.Description};
    if (!EditParamDescriptions(this, rows, QStringLiteral("Field Descriptions"),
                               {QStringLiteral("Field Name"), QStringLiteral("Field Type"),
                                QStringLiteral("Field Description")}))
        return;
    // Descriptions go back by position, up to the shorter of the two lengths.
    for (int row = 0; row < ColumnCount() && row < rows.size(); ++row)
        m_table.Columns[size_t(row)].Def.Description = rows.at(row).Description;
    SetModified();
}

// -------------------------------------------------------------------- saving

bool TNewTable::SaveChanges()
{
    // A save already running makes the guard fail, so pressing F2 again during a save does
    // nothing.
    qv::BusyGuard busy(this);
    if (!busy.acquired())
        return false;
    // What was typed is what is saved: a name the rule refuses sends nothing.
    const int dialect = m_database->SQLDialect();
    for (QLineEdit* edit : {TableName, PKName}) {
        // Read-only names (an existing table) and empty ones are not checked here.
        if (edit->isReadOnly() || edit->text().trimmed().isEmpty())
            continue;
        const QString refusal = NameRefusal(edit->text(), dialect,
                                            edit == TableName ? QStringLiteral(" is not valid table name !")
                                                              : QStringLiteral(" is not valid Identifier !"));
        if (!refusal.isEmpty()) {
            qv::messageDlg(refusal, qv::mtError, qv::mbOK);
            edit->setFocus();
            return false;
        }
    }
    if (m_table.IsNew)
        m_table.Name = QvSql::NameFromTyped(TableName->text(), dialect);
    TTableSaver saver(m_database, m_table);
    if (!AlterProcess)
        AlterProcess = new TAlterProcess(this);
    // Each step is shown and events are pumped so the progress window repaints while the save
    // blocks.
    saver.OnProgress = [this](const QString& step) {
        AlterProcess->AlterText->setText(step);
        AlterProcess->show();
        qv::processMessages();
    };
    // The saver asks before columns that must be dropped and added again, listing them; No gives
    // the Declined result.
    saver.ConfirmDataLoss = [](const QStringList& columns) {
        return qv::messageDlg(QStringLiteral("These fields can't be changed in place: they will be dropped and added "
                                             "anew, and all their values will be lost: ")
                                  + columns.join(QStringLiteral(", ")) + QStringLiteral(". Continue ?"),
                              qv::mtWarning, qv::mbYesNo)
            == qv::mrYes;
    };
    // Once the table exists its name is fixed, and the owner is told the name so it can track the
    // new object.
    saver.OnTableCreated = [this] {
        TableName->setReadOnly(true);
        setWindowTitle(QStringLiteral("Edit Table"));
        if (OnTableCreated)
            OnTableCreated(m_table.Name);
    };
    TTableSaver::Result result;
    {
        // The wait cursor covers only the save and is restored before any message box appears.
        const qv::WaitCursor wait;
        result = saver.Save();
    }
    AlterProcess->hide();
    // Every outcome redraws all views from m_table.
    ShowAll();
    switch (result) {
    case TTableSaver::Saved:
        m_modified = false;
        // While closing, FormCloseQuery decides whether the window closes, so the dialog does not
        // accept itself.
        if (!m_closing)
            accept();
        return true;
    case TTableSaver::Refused:
        qv::messageDlg(saver.RefusalMessage(), qv::mtError, qv::mbOK);
        return false;
    case TTableSaver::Declined:
        return false;
    case TTableSaver::Failed:
        ShowAlterError(saver.FailedStep(), saver.ServerMessage());
        return false;
    }
    return false;
}

void TNewTable::ShowAlterError(const QString& step, const QString& serverMessage)
{
    // The progress window is hidden first so the error dialog is not shown beside it.
    if (AlterProcess)
        AlterProcess->hide();
    TMyError error(step, serverMessage, this);
    qv::showModal(error);
}

// ------------------------------------------------------------------- closing

bool TNewTable::FormCloseQuery()
{
    // While a save runs the window refuses to close; an unmodified window closes without asking.
    if (!m_modified || qv::BusyGuard::isBusy(this))
        return !qv::BusyGuard::isBusy(this);
    // Asked with others (the quit): the user sees which window it is about.
    if (isVisible() || MdiSubWindowOf(this))
        BringForward(this);
    // Yes closes only if the save succeeds, No closes and discards the changes, and Cancel keeps
    // the window open.
    switch (qv::messageDlg(this, QStringLiteral("Save changes ?"), qv::mtConfirmation, qv::mbYesNoCancel)) {
    case qv::mrYes: {
        // m_closing stops SaveChanges from calling accept while the close is already under way.
        m_closing = true;
        const bool saved = SaveChanges();
        m_closing = false;
        return saved;
    }
    case qv::mrNo:
        return true;
    default:
        return false;
    }
}

void TNewTable::reject()
{
    // Escape and the Cancel button go through the same save question as closing the window.
    if (FormCloseQuery())
        QDialog::reject();
}

void TNewTable::closeEvent(QCloseEvent* event)
{
    // When TakeAnswered reports true the question is skipped and the window closes.
    if (TakeAnswered() || FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TNewTable::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only unmodified keys go to GridKey, so modified keys such as Ctrl+A reach the shortcuts.
        if (watched == FieldList && key->modifiers() == Qt::NoModifier && GridKey(key->key()))
            return true;
        if (watched == PKFieldList) {
            if (key->key() == Qt::Key_Insert) {
                AddPKField();
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                RemovePKField();
                return true;
            }
        }
        for (const TConstraintKind kind : AllKinds) {
            if (watched != List(kind))
                continue;
            switch (key->key()) {
            // In each constraint list, Insert adds, Delete drops, and Return or Enter edits the
            // selected entry.
            case Qt::Key_Insert: AddConstraint(kind); return true;
            case Qt::Key_Delete: DropConstraint(kind); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter: EditConstraint(kind); return true;
            default: break;
            }
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == FieldList->viewport()) {
        // A click above the empty row being filled in gives it up.
        int col = -1;
        int row = -1;
        FieldList->MouseToCell(static_cast<QMouseEvent*>(event)->position().toPoint(), col, row);
        // A click on any row above the blank row gives up the blank row; the click still goes on
        // to select its cell.
        if (m_blankRow && row >= 1 && row < FieldList->RowCount() - 1) {
            m_blankRow = false;
            ShowColumns();
        }
    } else if (event->type() == QEvent::FocusOut && watched == FieldList && DescriptionHint) {
        // The hint is hidden once the grid loses focus.
        DescriptionHint->hide();
    } else if (event->type() == QEvent::FocusIn) {
        // Entering a list with nothing selected selects its first entry.
        if (auto* list = qobject_cast<QListWidget*>(watched); list && list->currentRow() < 0 && list->count() > 0)
            list->setCurrentRow(0);
    }
    // Events are never stopped here except by the returns above, so the watched widgets still get
    // them.
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------ openers

void OpenTableEditor(quint64 dbId, TQvDatabase* database, const QString& name, QTreeWidgetItem* categoryNode)
{
    // Without a database nothing opens.
    if (!database)
        return;
    // The editor lives on the stack and runs modally, so the reference captured below stays valid
    // for as long as the callback can run.
    TNewTable editor(database, QApplication::activeWindow());
    SetWindowIdentity(&editor, TWindowIdentity{dbId, catTables, name});
    if (name.isEmpty()) {
        editor.NewTable();
        // When a new table is first saved, the window takes on the created name and, when a
        // category node was given, the table is added under it in the tree.
        editor.OnTableCreated = [&editor, dbId, categoryNode](const QString& created) {
            SetWindowIdentity(&editor, TWindowIdentity{dbId, catTables, created});
            if (categoryNode)
                TMainTree::AddObjectNode(categoryNode, created);
        };
    } else if (!editor.LoadTable(name)) {
        // A table that failed to load is not shown; LoadTable has already reported the error.
        return;
    }
    qv::showModal(editor);
}

void InstallTableEditor()
{
    // New opens an empty editor and passes the tree node so a created table can be added under it.
    TObjectOpeners::Instance().SetNew(catTables, [](const TObjectRef& ref) {
        OpenTableEditor(ref.DBId, ref.Database, QString(), ref.Node);
    });
    // Edit opens the named table; no node is passed because the table is already in the tree.
    TObjectOpeners::Instance().SetEdit(catTables, [](const TObjectRef& ref) {
        OpenTableEditor(ref.DBId, ref.Database, ref.Name, nullptr);
    });
}
