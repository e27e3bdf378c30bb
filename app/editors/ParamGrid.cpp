/*
 * Puts parameter editing on a TTypedGrid whose row 0 holds the titles and whose entries start at
 * row 1. The constructor sets the columns and hooks the grid's cell callbacks, and it installs an
 * application-wide event filter that sends the grid's key presses to KeyDown. Leaving a cell runs
 * CheckCell unless g_movingForCheck is set; TCheckScope sets it while the class moves focus
 * itself. Edits and row changes reach the editor through OnModified. Name checks span every grid
 * in m_group, and DomainLookup builds the cached domain test that DomainKnown can hold.
 */
#include "app/editors/ParamGrid.h"

#include "access/QvSqlText.h"
#include "access/QvTransactionScope.h"
#include "access/QvTypeCatalog.h"
#include "app/editors/OwnStatement.h"
#include "app/editors/RoutineDeclarations.h"
#include "app/shell/MyConst.h"
#include "app/shell/Options.h"
#include "components/TgGrid.h"
#include "components/TgHGrid.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QKeyEvent>

#include <memory>
#include <optional>

namespace {

// While a check moves the current cell itself, leaving the old cell is not
// checked again.
class TCheckScope
{
public:
    // Saves the flag's previous value and sets it; the destructor restores that value rather than
    // clearing it, so an inner scope ending inside an outer one leaves the flag still set.
    explicit TCheckScope(bool& flag)
        : m_flag(flag), m_old(flag)
    {
        m_flag = true;
    }
    ~TCheckScope() { m_flag = m_old; }
    TCheckScope(const TCheckScope&) = delete;
    TCheckScope& operator=(const TCheckScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// File-scope, so it is shared by every TParamGrid: while any scope is alive, no grid's OnExitCell
// runs CheckCell.
bool g_movingForCheck = false;

} // namespace

QStringList ParamTypeItems(bool withBlob, int dialect)
{
    return QvTypes::PickList(withBlob ? QvTypes::plVariable : QvTypes::plParameter, dialect);
}

std::function<bool(const QString&)> DomainLookup(const std::function<TQvDatabase*()>& database)
{
    // The cache lives behind a shared_ptr, so every copy of the returned function uses one set of
    // names; an empty optional means no read has succeeded yet.
    auto names = std::make_shared<std::optional<QSet<QString>>>();
    // False when the names could not be read: the server says so when the
    // text is saved.
    const auto read = [database, names] {
        try {
            TQvDatabase* connection = database();
            // A missing or disconnected database counts as a failed read, which the caller turns
            // into accepting the domain.
            if (!connection || !connection->Connected())
                return false;
            TOwnStatement work(*connection, true);
            TQvTransactionScope scope(work.transaction);
            *names = ReadDomainNames(work.query);
            scope.Commit();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    return [names, read](const QString& domain) {
        // Example: if the first read fails, the domain is accepted and the next call tries the
        // read again; if it succeeds and the name is absent, one fresh read is made before
        // refusing it.
        if (!names->has_value() && !read())
            return true;
        if ((*names)->contains(domain))
            return true;
        // A domain made since the names were read, in another window.
        return !read() || (*names)->contains(domain);
    };
}

// ---------------------------------------------------------------- TParamGrid

TParamGrid::TParamGrid(TTypedGrid* grid, const QString& nameTitle, const QStringList& typeItems, int dropDownRows,
                       QObject* parent)
    : QObject(parent)
    , m_grid(grid)
{
    m_grid->Columns().Clear();
    TtgColumn& name = m_grid->Columns().Add();
    name.SetCaption(nameTitle);
    name.SetWidth(130);
    TtgColumn& type = m_grid->Columns().Add();
    type.SetCaption(QStringLiteral("Type"));
    type.SetWidth(150);
    type.SetControlType(tgctlComboBox);
    type.SetItems(typeItems);
    type.SetAutoSuggest(true);
    type.SetDropDownCount(dropDownRows);
    m_grid->SetFixedCols(0);
    // A title row plus one entry row is the smallest grid the rest of the class keeps.
    m_grid->SetRowCount(2);
    m_grid->SetFixedRows(1);
    m_grid->SetOptions(m_grid->Options() | goEditing | goTabs | goColSizing);
    // A grid that is alone in its group still refuses a name used twice among its own rows;
    // SetGroup replaces this list.
    m_group = {this};

    // Setting allow to false keeps the cursor in the cell; the check is skipped while a scope is
    // moving the focus.
    m_grid->OnExitCell = [this](QObject*, int col, int row, bool& allow) {
        if (!g_movingForCheck)
            allow = CheckCell(col, row);
    };
    m_grid->OnEnterCell = [this](QObject*, int, int row) { ShowDescriptionHint(row); };
    m_grid->OnCellEdited = [this](QObject*, int, int) { Modified(); };
    // The filter is on the application because key presses first reach the in-place editor, which
    // is a child widget; eventFilter narrows them to this grid.
    qApp->installEventFilter(this);
}

TParamGrid::~TParamGrid()
{
    qApp->removeEventFilter(this);
    delete m_hint.data();
    // A grid that outlives this object calls none of it any more.
    if (m_grid) {
        m_grid->OnExitCell = nullptr;
        m_grid->OnEnterCell = nullptr;
        m_grid->OnCellEdited = nullptr;
    }
}

void TParamGrid::Modified()
{
    if (OnModified)
        OnModified();
}

int TParamGrid::EntryCount() const
{
    // Leaves out the title row and is never below 1; for example, 4 rows give 3 entries and 1 row
    // gives 1.
    return std::max(1, m_grid->RowCount() - 1);
}

TParamRow TParamGrid::Row(int row) const
{
    return {m_grid->Cells(ParamNameCol, row), m_grid->Cells(ParamTypeCol, row),
            m_grid->Cells(ParamDescriptionCol, row)};
}

void TParamGrid::SetRow(int row, const TParamRow& values)
{
    m_grid->SetCells(ParamNameCol, row, values.Name);
    m_grid->SetCells(ParamTypeCol, row, values.Type);
    m_grid->SetCells(ParamDescriptionCol, row, values.Description);
}

TParamRows TParamGrid::Rows() const
{
    TParamRows rows;
    for (int row = 1; row < m_grid->RowCount(); ++row)
        rows << Row(row);
    return rows;
}

TParamRows TParamGrid::NamedRows() const
{
    TParamRows rows;
    for (int row = 1; row < m_grid->RowCount(); ++row) {
        const TParamRow values = Row(row);
        // Stops at the first nameless row, so rows after a gap are dropped: the names "a", "", "b"
        // give only "a".
        if (values.Name.isEmpty())
            break;
        rows << values;
    }
    return rows;
}

void TParamGrid::SetRows(const TParamRows& rows)
{
    m_grid->HideEditor();
    m_grid->SetRowCount(1);
    // Counts the title row; no rows give 2 grid rows and three rows give 4.
    m_grid->SetRowCount(std::max<int>(2, int(rows.size()) + 1));
    for (int i = 0; i < rows.size(); ++i)
        SetRow(i + 1, rows.at(i));
}

bool TParamGrid::IsEmpty() const
{
    // Two or more entry rows count as not empty even when their cells are blank; the description
    // is not looked at.
    if (m_grid->RowCount() > 2)
        return false;
    const TParamRow row = Row(1);
    return row.Name.isEmpty() && row.Type.isEmpty();
}

bool TParamGrid::AddRow()
{
    // The editor is committed first, so text still being typed in the last name counts; this keeps
    // at most one nameless row at the end.
    CommitEditor();
    const int last = m_grid->RowCount() - 1;
    if (m_grid->Cells(ParamNameCol, last).isEmpty())
        return false;
    m_grid->SetRowCount(last + 2);
    SetRow(last + 1, {});
    FocusCellOf(ParamNameCol, last + 1);
    Modified();
    return true;
}

void TParamGrid::RemoveRow(int row)
{
    m_grid->HideEditor();
    const int last = m_grid->RowCount() - 1;
    if (row < 1 || row > last)
        return;
    // The only entry row is cleared in place, so the grid keeps its minimum of two rows.
    if (last == 1) {
        SetRow(1, {});
    } else {
        for (int r = row; r < last; ++r)
            SetRow(r, Row(r + 1));
        SetRow(last, {});
        // The scope keeps this focus move from checking the cell being left, which now holds a row
        // moved up. Focus leaves the last row before that row is removed.
        const TCheckScope scope(g_movingForCheck);
        if (m_grid->Row() >= last)
            m_grid->FocusCell(m_grid->Col(), last - 1);
        m_grid->SetRowCount(last);
    }
    m_grid->viewport()->update();
    Modified();
}

void TParamGrid::SwapRows(int row, int other)
{
    const int last = m_grid->RowCount() - 1;
    // Out-of-range rows and a row swapped with itself do nothing, and nothing is reported as
    // modified.
    if (row < 1 || row > last || other < 1 || other > last || row == other)
        return;
    CommitEditor();
    const TParamRow values = Row(row);
    SetRow(row, Row(other));
    SetRow(other, values);
    FocusCellOf(m_grid->Col(), other);
    m_grid->viewport()->update();
    Modified();
}

void TParamGrid::CommitEditor()
{
    // Hiding the editor takes a suggestion showing and reports the edit.
    if (m_grid->EditorMode() || m_grid->InplaceEditor())
        m_grid->HideEditor();
}

void TParamGrid::FocusCellOf(int col, int row)
{
    const TCheckScope scope(g_movingForCheck);
    m_grid->FocusCell(col, row);
}

bool TParamGrid::CheckEmptyCells()
{
    CommitEditor();
    if (IsEmpty())
        return true;
    for (int row = 1; row < m_grid->RowCount(); ++row) {
        const TParamRow values = Row(row);
        if (!values.Name.isEmpty() && !values.Type.isEmpty())
            continue;
        m_grid->setFocus();
        // A row with a name lacks its type; any other row lacks its name. For example, ("",
        // "INTEGER") gives the name message and focuses the name column.
        const bool typeMissing = !values.Name.isEmpty();
        qv::messageDlg(typeMissing ? QStringLiteral("Empty parameter type is not allowed !")
                                   : QStringLiteral("Empty parameter name is not allowed !"),
                       qv::mtError, qv::mbOK);
        FocusCellOf(typeMissing ? ParamTypeCol : ParamNameCol, row);
        return false;
    }
    return true;
}

bool TParamGrid::IsDuplicate(int row, const QString& name) const
{
    // Names are compared in the form the server stores for this dialect; blank names and this row
    // of this grid are skipped.
    const QString stored = QvSql::NameFromTyped(name, m_dialect);
    for (const TParamGrid* grid : m_group) {
        for (int r = 1; r < grid->m_grid->RowCount(); ++r) {
            if (grid == this && r == row)
                continue;
            const QString other = grid->m_grid->Cells(ParamNameCol, r);
            if (!other.trimmed().isEmpty() && QvSql::NameFromTyped(other, m_dialect) == stored)
                return true;
        }
    }
    return false;
}

bool TParamGrid::CheckCell(int col, int row)
{
    if (col == ParamNameCol) {
        const QString name = m_grid->Cells(ParamNameCol, row);
        // An empty name passes here; CheckEmptyCells refuses it when the text is saved.
        if (!name.isEmpty()) {
            if (!CheckIdentifier(name, m_dialect))
                return false;
            if (IsDuplicate(row, name)) {
                qv::messageDlg(QStringLiteral("Duplicate Identifier !"), qv::mtError, qv::mbOK);
                return false;
            }
        }
    } else if (col == ParamTypeCol) {
        const QString declaration = m_grid->Cells(ParamTypeCol, row);
        // The domain test passes when the type names no domain, when no lookup is set, or when the
        // lookup finds the domain; a blank declaration is never refused.
        const TDeclarationParts parts = ParseDeclarationText(declaration, m_locals);
        const bool known = parts.Domain.isEmpty() || !DomainKnown
                           || DomainKnown(QvSql::NameFromTyped(parts.Domain, m_dialect));
        if (!declaration.trimmed().isEmpty() && !(parts.Valid && known)) {
            qv::messageDlg(QLatin1Char('"') + declaration + QStringLiteral("\"  is not valid Type"), qv::mtError,
                           qv::mbOK);
            return false;
        }
    }
    HideDescriptionHint();
    return true;
}

bool TParamGrid::CheckAllCells()
{
    CommitEditor();
    for (int row = 1; row < m_grid->RowCount(); ++row) {
        // Names are checked before types, row by row from the top, and the first refused cell
        // stops the loop.
        for (const int col : {ParamNameCol, ParamTypeCol}) {
            if (!CheckCell(col, row)) {
                m_grid->setFocus();
                FocusCellOf(col, row);
                return false;
            }
        }
    }
    return true;
}

bool TParamGrid::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const int row = m_grid->Row();
    const int last = m_grid->RowCount() - 1;
    // Only Shift, Ctrl and Alt are kept, so for example the keypad flag does not stop Ctrl from
    // counting as alone.
    const Qt::KeyboardModifiers shifts = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrlOnly = shifts == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (!m_keys.EnterMoves)
            return false;
        CommitEditor();
        const TParamRow values = Row(row);
        if (m_grid->Col() == ParamNameCol && values.Type.isEmpty()) {
            m_grid->FocusCell(ParamTypeCol, row);
        } else if (m_grid->Col() == ParamTypeCol && !values.Type.isEmpty()) {
            // The move to the name column is itself a cell exit, so CheckCell runs on the type and
            // a refused type adds no row.
            if (m_grid->FocusCell(ParamNameCol, row))
                AddRow();
        }
        return true;
    }
    case Qt::Key_Down:
        if (ctrlOnly) {
            if (!m_keys.SwapRows)
                return false;
            if (row < last)
                SwapRows(row, row + 1);
            return true;
        }
        if (shifts != Qt::NoModifier)
            return false;
        // Only a complete last row grows the grid; returning false lets the grid's own Down move
        // into the new row.
        if (row == last && !Row(row).Name.isEmpty() && !Row(row).Type.isEmpty()) {
            // The new row is entered by the key itself.
            m_grid->SetRowCount(last + 2);
            SetRow(last + 1, {});
        }
        Modified();
        return false;
    case Qt::Key_Up:
        if (ctrlOnly) {
            if (!m_keys.SwapRows)
                return false;
            if (row > 1)
                SwapRows(row, row - 1);
            return true;
        }
        // A plain Up on a nameless row below the first removes it: the last row directly, any
        // other through the editor.
        if (shifts != Qt::NoModifier || row <= 1 || !Row(row).Name.isEmpty())
            return false;
        if (row == last) {
            m_grid->HideEditor();
            SetRow(row, {});
            // Focus moves up before the row count shrinks, so the current cell never lies in a
            // removed row.
            FocusCellOf(m_grid->Col(), row - 1);
            m_grid->SetRowCount(last);
            Modified();
        } else if (OnRemoveRequest) {
            OnRemoveRequest(row);
        }
        return true;
    case Qt::Key_Delete:
        // Only Ctrl+Delete with no other modifier is taken; a plain Delete stays with the cell
        // editor.
        if (!ctrlOnly)
            return false;
        if (OnRemoveRequest)
            OnRemoveRequest(row);
        return true;
    default:
        return false;
    }
}

bool TParamGrid::eventFilter(QObject* watched, QEvent* event)
{
    // m_grid turns null when the grid is destroyed, after which no key is taken.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_grid)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Only the first delivery, to the grid or its cell editor.
    if (widget != QApplication::focusWidget() || !(widget == m_grid || m_grid->isAncestorOf(widget)))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return KeyDown(key->key(), key->modifiers());
}

void TParamGrid::ShowDescriptionHint(int row)
{
    if (!Options().ShowProcParameterDescription)
        return;
    // One hint window is made per grid, as the grid's child, and reused; the previous hint is
    // released before another is shown, and an empty description leaves it hidden.
    if (m_hint) {
        m_hint->ReleaseHint();
    } else {
        m_hint = new TtgHintWindow(m_grid);
        m_hint->setWordWrap(true);
        m_hint->setMaximumWidth(200);
    }
    const QString description = m_grid->Cells(ParamDescriptionCol, row);
    if (description.isEmpty())
        return;
    // Measured from the grid's top-left using the default row height, ignoring any scrolling; for
    // example, row 2 with a height of 20 puts the hint at 10, 60.
    const QPoint at = m_grid->mapToGlobal(QPoint(0, 0)) + QPoint(10, (row + 1) * m_grid->DefaultRowHeight());
    m_hint->ActivateHint(at, description);
}

void TParamGrid::HideDescriptionHint()
{
    if (m_hint)
        m_hint->ReleaseHint();
}

bool TParamGrid::DescriptionHintShowing() const
{
    return m_hint && m_hint->isVisible();
}

QString TParamGrid::DescriptionHintText() const
{
    return m_hint ? m_hint->text() : QString();
}
