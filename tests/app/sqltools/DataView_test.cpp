// The data view on real databases: the statements it makes, sorting, the
// read-only fallback, and edits that reach the database only when exactly
// the row shown is changed, checked through a second connection.

#include "SQLEditTest_support.h"

#include "access/QvDataSet.h"
#include "app/shell/Main.h"
#include "app/shell/ObjectOpeners.h"
#include "app/sqltools/DataView.h"
#include "app/sqltools/FormSort.h"
#include "components/DBControls.h"
#include "components/DBGrid.h"
#include "platform/DialogScript.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

using qvsql::scalar;

// Fixture run once per server target: each test makes its own database file in a temporary folder,
// registers it, and opens data views on it. The views are held through QPointer, so a window that
// was already destroyed reads as null and is skipped. The script answers and records every message
// box a test causes, so an unexpected message can be checked for without stopping the run.
class DataViewTest : public ::testing::TestWithParam<qvtest::Target>
{
protected:
    // The registry is placed on the test's folder before the registered-database list is made, and
    // TearDown undoes the two in the reverse order.
    void SetUp() override
    {
        target = GetParam();
        // For a target that cannot be reached the test stops here, and TearDown then finds no
        // views, a null list and an empty registry, all of which it handles.
        QV_SKIP_UNLESS_REACHABLE(target);
        m_registry.emplace(dir);
        databases = std::make_unique<qvsql::RegisteredDatabases>();
    }

    // Windows go first, while the connections they use still exist in the list; only then are the
    // list and the registry released.
    void TearDown() override
    {
        // delete on a null QPointer's data does nothing, so views closed and destroyed during the
        // test are passed over.
        for (auto& view : views)
            delete view.data();
        databases.reset();
        m_registry.reset();
    }

    // Dialect 1 uses the plain creator, and any other value makes a dialect 3 database. Each call
    // also sets path, so value() then reads the database made last. The dialect test makes one.fdb
    // and then two.fdb, and afterwards sets path back to read the first.
    quint64 makeDatabase(const QStringList& statements, int dialect = 1, const QString& file = QStringLiteral("dv.fdb"))
    {
        path = dialect == 1 ? qvtest::createDatabase(target, dir, file, statements)
                            : qvtest::createDialect3Database(target, dir, file, statements);
        // The returned id is what open() and OpenDataView look the connection up by.
        return databases->add(file, target, path);
    }

    // Makes, opens, shows and focuses a data view, and records it for TearDown. A failed OpenOn or
    // activation is reported, but the window is still returned and kept for deletion.
    TFDataView* open(quint64 id, const QString& table)
    {
        auto* view = new TFDataView(id, table);
        views.append(view);
        // The window works on the connection the registered list holds for that id, not on one of
        // its own.
        EXPECT_TRUE(view->OpenOn(databases->database(id)));
        view->resize(700, 400);
        view->show();
        // The window sees keys first only while it holds the focus.
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view));
        // Laid out and its first screen of rows fetched, as shown to a user.
        QCoreApplication::processEvents();
        return view;
    }

    // A key as the user presses it: to the focused control of the window.
    static void press(TFDataView* view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go to the focused widget only when it lies inside this view; otherwise, as when
        // another window or nothing has the focus, they go to the view itself.
        QWidget* target = QApplication::focusWidget();
        if (!target || !view->isAncestorOf(target))
            target = view;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    // Rows not fetched yet are fetched as scrolling to them would.
    static void fetchTo(TFDataView* view, int row)
    {
        // A model that fetches lazily may hold fewer rows than asked for. The loop stops either
        // when the row exists or when nothing more can be fetched, so fetchTo(v, 3) on a three-row
        // view ends with rowCount() at 3 and does not loop forever.
        QAbstractItemModel* model = view->TableViewGrid->model();
        // Asking for a row past the end therefore returns without error, and the caller sees the
        // real count.
        while (model->rowCount() <= row && model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
    }

    QString cell(TFDataView* view, int row, int column) const
    {
        // The rows are fetched first so that the index asked for refers to a loaded row.
        fetchTo(view, row);
        const QAbstractItemModel* model = view->TableViewGrid->model();
        // The display role gives the text as the grid shows it, not the field's raw value.
        return model->data(model->index(row, column), Qt::DisplayRole).toString();
    }

    // Types a new text into a cell and presses Enter, which posts the record.
    void editCell(TFDataView* view, int row, int column, const QString& text)
    {
        // Simulates the user's keys: selects the cell, opens its editor with F2, replaces the
        // text, and posts with Return.
        TQcDBGrid* grid = view->TableViewGrid;
        fetchTo(view, row);
        grid->setFocus();
        // setCurrentIndex also moves the dataset to that record, which is the record F2 then
        // edits.
        grid->setCurrentIndex(grid->model()->index(row, column));
        QTest::keyClick(grid, Qt::Key_F2);
        // F2 gives the focus to the cell's editor, so the focus widget is the line edit. Should it
        // not be one, the assertion returns from this helper only, and the test goes on.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // Selecting all first makes the typed text replace the old value instead of being inserted
        // into it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits and posts from the event loop, and the
        // model's errors come the same way.
        QCoreApplication::processEvents();
        // The second round handles what the first one posted, for example a message box raised
        // while posting.
        QCoreApplication::processEvents();
    }

    // Reads one value from the database at path through qvsql::scalar, apart from the window. The
    // edit test shows that it sees only committed changes.
    QString value(const QString& sql) const { return scalar(target, path, sql); }

    qvtest::Target target;
    qvtest::TempDir dir;
    QString path;
    // Registered connections by id. Created in SetUp and reset in TearDown, after the windows that
    // use them.
    std::unique_ptr<qvsql::RegisteredDatabases> databases;
    QList<QPointer<TFDataView>> views;
    // Answers queued with answerMessage are used in order by the message boxes shown; messages()
    // lists the texts shown so far, and clearShown empties that list.
    qv::DialogScript script;

private:
    // An optional, so that SetUp builds it only once the target is known to be reachable.
    std::optional<qvtest::RegistryFileIn> m_registry;
};

// T has three rows with A from 1 to 3; T2 has one row and no key. V groups and counts, which the
// server cannot update. SV is a plain selection from T2, which it can update.
const QStringList twoColumnTable{
    QStringLiteral("create table T (A integer, B varchar(10), C varchar(10))"),
    QStringLiteral("insert into T values (1, 'one', 'x')"),
    QStringLiteral("insert into T values (2, 'two', 'y')"),
    QStringLiteral("insert into T values (3, 'three', 'z')"),
    QStringLiteral("create table T2 (A integer, B varchar(10))"),
    QStringLiteral("insert into T2 values (1, 'one')"),
    QStringLiteral("create view V (A, N) as select A, count(*) from T group by A"),
    QStringLiteral("create view SV as select A, B from T2"),
};

// Only reads: the statements, sorting from the popup, the buttons and the
// dialog, the record count and the read-only fallback, on one database.
TEST_P(DataViewTest, StatementsSortingCountAndReadOnlyOnOneDatabase)
{
    // On T2, which has no key, every generated statement finds the row by all of its columns.
    // UPDATE and DELETE use the old values, and the refresh statement uses the current ones.
    const quint64 id = makeDatabase(twoColumnTable);
    TFDataView* view = open(id, QStringLiteral("T2"));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Data View on T2"));
    EXPECT_EQ(view->DS->InsertSQL().join(QString()), QStringLiteral("INSERT INTO T2(A,B) VALUES (?A,?B)"));
    EXPECT_EQ(view->DS->UpdateSQL().join(QString()),
              QStringLiteral("UPDATE T2 SET A=?A,B=?B WHERE A=?old_A and B=?old_B"));
    EXPECT_EQ(view->DS->DeleteSQL().join(QString()), QStringLiteral("DELETE FROM T2 WHERE A=?old_A and B=?old_B"));
    EXPECT_EQ(view->DS->RefreshSQL().join(QString()), QStringLiteral("SELECT * from T2 WHERE A=?A and B=?B"));
    EXPECT_EQ(view->DS->SelectSQL().join(QString()), QStringLiteral("SELECT * FROM T2"));
    // Nothing has been changed yet, so there is nothing to commit.
    EXPECT_FALSE(view->CommitBtn->isEnabled());
    // With no order chosen, the label shows just its caption and no leading blank.
    EXPECT_EQ(view->Orderby->text(), QStringLiteral("ORDER BY:"));

    // A ascending, then B descending, from the popup.
    TFDataView* t = open(id, QStringLiteral("T"));
    TQcDBGrid* grid = t->TableViewGrid;
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // The checks follow the order of the current cell's column. A has no order yet, so "no sort"
    // is checked.
    t->UpdatePopupChecks();
    EXPECT_TRUE(t->NoSortMenu->isChecked());
    // Each choice appends to the order in the sequence picked: A ascending first, then "B
    // DESCENDING", as the statement below shows.
    t->AscSortMenu->trigger();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    t->DescSortMenu->trigger();
    EXPECT_EQ(t->DS->SelectSQL().join(QString()), QStringLiteral("SELECT * FROM T ORDER BY A,B DESCENDING"));
    // The label repeats the clause with a leading blank, which the empty caption "ORDER BY:" does
    // not have.
    EXPECT_EQ(t->Orderby->text(), QStringLiteral(" ORDER BY A,B DESCENDING"));
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // The current cell is on B, so the descending check reflects B's entry in the order.
    t->UpdatePopupChecks();
    EXPECT_TRUE(t->DescSortMenu->isChecked());
    EXPECT_FALSE(t->NoSortMenu->isChecked());

    // The dialog lists the sort columns in column order; C is moved last.
    script.onModal([](QDialog& dialog) {
        auto& sort = static_cast<TFormSort&>(dialog);
        EXPECT_EQ(sort.windowTitle(), QStringLiteral("Select Sort Fields and there order"));
        ASSERT_EQ(sort.SortList->topLevelItemCount(), 2);
        EXPECT_EQ(sort.SortList->topLevelItem(0)->text(0), QStringLiteral("A"));
        ASSERT_EQ(sort.FromList->topLevelItemCount(), 1);
        EXPECT_EQ(sort.FromList->currentItem()->text(0), QStringLiteral("C"));
        QTest::keyClick(sort.FromList, Qt::Key_Right, Qt::AltModifier);
        EXPECT_EQ(sort.FromList->topLevelItemCount(), 0);
        EXPECT_EQ(sort.FromList->currentItem(), nullptr);
        dialog.accept();
    });
    grid->setFocus();
    // F3 reaches the sort dialog through the grid's focus, as a user's key would.
    press(t, Qt::Key_F3);
    EXPECT_EQ(t->DS->SelectSQL().join(QString()),
              QStringLiteral("SELECT * FROM T ORDER BY A,B DESCENDING,C DESCENDING"));
    // A is still ordered first and ascending, so row 0 keeps A = 1.
    EXPECT_EQ(cell(t, 0, 0), QStringLiteral("1"));

    // Ctrl+C copies the cell the user selected, then drops the order.
    grid->setFocus();
    // Row 2 may not be fetched yet, and an index to it would be invalid.
    fetchTo(t, 2);
    grid->setCurrentIndex(grid->model()->index(2, 1));
    press(t, Qt::Key_C, Qt::ControlModifier);
    // In A order, row 2 column 1 is 'three'; the same text appears in TempE as well.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("three"));
    EXPECT_EQ(t->TempE->text(), QStringLiteral("three"));
    EXPECT_TRUE(t->OrderFields.isEmpty());
    EXPECT_EQ(t->Orderby->text(), QStringLiteral("ORDER BY:"));

    // F4 counts the rows in the window's transaction; nothing without one.
    press(t, Qt::Key_F4);
    // F4 counts the three rows of T within the window's open transaction.
    EXPECT_EQ(t->RCount->text(), QStringLiteral("3"));
    t->RCount->clear();
    // With the transaction committed there is none open, and the count leaves the label empty
    // instead of running a query.
    t->Tran->Commit();
    t->RecCountBtnClick();
    EXPECT_EQ(t->RCount->text(), QString());

    // A view the server cannot update is browsed read-only; reopening it
    // does not mark the caption again.
    TFDataView* v = open(id, QStringLiteral("V"));
    EXPECT_TRUE(v->ReadOnlyView);
    // Either no statement at all or only empty lines: no row of V can be written.
    EXPECT_TRUE(v->DS->UpdateSQL().isEmpty() || v->DS->UpdateSQL().join(QString()).isEmpty());
    v->NoSortBtnClick();
    // Reopening twice must add the "(Read-Only)" suffix only once, as the title check shows.
    v->NoSortBtnClick();
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Data View on V (Read-Only)"));
    fetchTo(v, 3);
    // Grouping T's rows by A gives one row for each of the three values, so asking for row 3
    // fetches everything and stops at 3.
    EXPECT_EQ(v->TableViewGrid->model()->rowCount(), 3);

    // A view the server can update is edited like a table.
    TFDataView* sv = open(id, QStringLiteral("SV"));
    // Because the server can update SV, it gets its own UPDATE statement against SV, and its
    // caption has no suffix.
    EXPECT_FALSE(sv->ReadOnlyView);
    EXPECT_EQ(sv->windowTitle(), QStringLiteral("Data View on SV"));
    EXPECT_EQ(sv->DS->UpdateSQL().join(QString()),
              QStringLiteral("UPDATE SV SET A=?A,B=?B WHERE A=?old_A and B=?old_B"));
    // A single check for the whole test: none of the steps above showed any message.
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
}

// Whether a label shows its whole text: the lines it needs at its width,
// each as wide as it is, fit the room it has.
bool showsWhole(const QLabel* label)
{
    // The room is the label's contents rectangle, inside its frame and margins.
    const QRect room = label->contentsRect();
    const int flags = Qt::AlignLeft | Qt::AlignTop | (label->wordWrap() ? Qt::TextWordWrap : 0);
    // The text is measured at the label's real width with an almost unlimited height. The wrapped
    // lines then report the height they need and are not clipped by the measuring box.
    const QRect needed =
        QFontMetrics(label->font()).boundingRect(QRect(0, 0, room.width(), 100000), flags, label->text());
    // The text is shown whole only when both the widest line and the total height fit.
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// The order the user picks from the popup is shown whole under the grid, at
// the size the window opens at and wider, one column or several.
TEST_P(DataViewTest, TheOrderChosenFromThePopupIsShownWhole)
{
    // Four columns of different widths, so ordering by three of them makes a clause long enough to
    // need the room under the grid.
    const quint64 id = makeDatabase({QStringLiteral("create table DEPARTMENT (DEPT_NO char(3), DEPARTMENT varchar(25), "
                                                    "HEAD_DEPT char(3), LOCATION varchar(15))"),
                                     QStringLiteral("insert into DEPARTMENT values ('000', 'Headquarters', null, "
                                                    "'Monterey')"),
                                     QStringLiteral("insert into DEPARTMENT values ('100', 'Sales', '000', 'Tokyo')")});
    TFDataView* view = open(id, QStringLiteral("DEPARTMENT"));
    TQcDBGrid* grid = view->TableViewGrid;
    // Right button on a cell of the column, then the popup's item.
    auto sortDescending = [&](int column) {
        // visualRect is in viewport coordinates, which is why the click below goes to the viewport
        // and not to the grid.
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cell.center());
        // The right click must open the window's popup before its item can be clicked.
        ASSERT_TRUE(view->Popup1->isVisible());
        QTest::mouseClick(view->Popup1, Qt::LeftButton, {},
                          view->Popup1->actionGeometry(view->DescSortMenu).center());
        QCoreApplication::processEvents();
    };
    // The same window serves both widths. NoSortBtn at the end of each pass clears the order, so
    // each pass starts from an empty clause.
    for (const int width : {600, 800}) {
        SCOPED_TRACE(width);
        view->resize(width, 400);
        sortDescending(1);
        EXPECT_EQ(view->Orderby->text(), QStringLiteral(" ORDER BY DEPARTMENT DESCENDING"));
        EXPECT_TRUE(view->Orderby->isVisible());
        // On failure the message shows the width the label had.
        EXPECT_TRUE(showsWhole(view->Orderby)) << view->Orderby->contentsRect().width();
        sortDescending(3);
        sortDescending(2);
        EXPECT_EQ(view->Orderby->text(),
                  QStringLiteral(" ORDER BY DEPARTMENT DESCENDING,LOCATION DESCENDING,HEAD_DEPT DESCENDING"));
        EXPECT_TRUE(showsWhole(view->Orderby)) << view->Orderby->contentsRect().width();
        // With DEPARTMENT descending first, 'Sales' comes before 'Headquarters', so row 0 column 1
        // is 'Sales'.
        EXPECT_EQ(cell(view, 0, 1), QStringLiteral("Sales"));
        // The button drops the whole order at once, back to the bare caption.
        QTest::mouseClick(view->NoSortBtn, Qt::LeftButton);
        EXPECT_EQ(view->Orderby->text(), QStringLiteral("ORDER BY:"));
    }
}

// Posted edits stay in the window's transaction: only Commit, or closing the window, makes them
// visible to another connection.
TEST_P(DataViewTest, EditCommitAndReopenKeepsTheChange)
{
    const quint64 id = makeDatabase(twoColumnTable);
    TFDataView* view = open(id, QStringLiteral("T"));
    // Row 1 column 1 is B of A = 2. Enter posts it without committing it.
    editCell(view, 1, 1, QStringLiteral("deux"));
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(view->DS->State(), dsBrowse);
    EXPECT_TRUE(view->CommitBtn->isEnabled());
    // Not yet visible to anyone else.
    EXPECT_EQ(value(QStringLiteral("select B from T where A = 2")), QStringLiteral("two"));
    view->CommitBtn->click();
    // After the commit nothing is left pending, so the button is disabled again.
    EXPECT_FALSE(view->CommitBtn->isEnabled());
    EXPECT_EQ(value(QStringLiteral("select B from T where A = 2")), QStringLiteral("deux"));
    // The update changed only its own row; no row was added or lost.
    EXPECT_EQ(value(QStringLiteral("select count(*) from T")), QStringLiteral("3"));

    // A change rolled back is gone; closing commits without asking.
    editCell(view, 0, 1, QStringLiteral("uno"));
    // Rolling back drops the posted 'uno', and the grid shows the value read from the database
    // again.
    view->RollbackBtn->click();
    EXPECT_EQ(cell(view, 0, 1), QStringLiteral("one"));
    editCell(view, 2, 2, QStringLiteral("zz"));
    view->close();
    // The value is read after the window has closed, so 'zz' got there only through the commit
    // done on close.
    EXPECT_EQ(value(QStringLiteral("select C from T where A = 3")), QStringLiteral("zz"));

    TFDataView* again = open(id, QStringLiteral("T"));
    // A new window reads committed data: 'deux' is there and the rolled-back 'uno' is not.
    EXPECT_EQ(cell(again, 1, 1), QStringLiteral("deux"));
    EXPECT_EQ(cell(again, 0, 1), QStringLiteral("one"));
}

// The update finds its row by every old value. Two identical rows would both match, and a NULL old
// value matches nothing, because NULL never compares equal in SQL. The test expects both cases to
// be refused with a message and never reported as saved.
TEST_P(DataViewTest, IdenticalRowsAndNullValuesAreRefusedNeverReportedSaved)
{
    const quint64 id = makeDatabase({
        QStringLiteral("create table D (A integer, B varchar(10))"),
        QStringLiteral("insert into D values (1, 'same')"),
        QStringLiteral("insert into D values (1, 'same')"),
        QStringLiteral("create table N (A integer, B varchar(10), C varchar(10))"),
        QStringLiteral("insert into N values (1, 'b', null)"),
    });
    TFDataView* view = open(id, QStringLiteral("D"));
    // The answer is queued before the edit, so the box raised while posting is answered and does
    // not block.
    script.answerMessage(qv::mrOk);
    editCell(view, 0, 1, QStringLiteral("changed"));
    ASSERT_EQ(script.messages().size(), 1);
    // The message counts the rows the update would touch: here 2, the duplicate pair.
    EXPECT_TRUE(script.messages().at(0).startsWith(QStringLiteral("The record was not saved: 2 rows")))
        << script.messages().at(0).toStdString();
    // The refused record stays in edit, so the user can still change it or cancel it.
    EXPECT_EQ(view->DS->State(), dsEdit);
    view->DS->Cancel();
    view->CommitBtnClick();
    // After cancelling and committing, both duplicates still hold 'same'.
    EXPECT_EQ(value(QStringLiteral("select count(*) from D where B = 'same'")), QStringLiteral("2"));

    script.clearShown();
    TFDataView* nulls = open(id, QStringLiteral("N"));
    script.answerMessage(qv::mrOk);
    editCell(nulls, 0, 1, QStringLiteral("new"));
    ASSERT_EQ(script.messages().size(), 1);
    // Row N has C set to NULL, so the message names NULL as the reason the row cannot be found.
    EXPECT_TRUE(script.messages().at(0).contains(QStringLiteral("NULL"))) << script.messages().at(0).toStdString();
    nulls->DS->Cancel();
    nulls->CommitBtnClick();
    // Nothing was written, so B keeps 'b'.
    EXPECT_EQ(value(QStringLiteral("select B from N")), QStringLiteral("b"));
}

TEST_P(DataViewTest, RefusedDeleteShowsTheServersMessageOnceAndKeepsTheRow)
{
    // C's only row refers to P row 1, so the server refuses to delete that row; P row 2 has no
    // child row.
    const quint64 id = makeDatabase({
        QStringLiteral("create table P (ID integer not null primary key, NAME varchar(10))"),
        QStringLiteral("create table C (ID integer, PID integer references P (ID))"),
        QStringLiteral("insert into P values (1, 'parent')"),
        QStringLiteral("insert into P values (2, 'alone')"),
        QStringLiteral("insert into C values (1, 1)"),
    });
    TFDataView* view = open(id, QStringLiteral("P"));
    TQcDBGrid* grid = view->TableViewGrid;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // Two answers, used in order: Yes to the delete question, then Ok to the server's error.
    script.answerMessage(qv::mrYes);
    script.answerMessage(qv::mrOk);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(script.messages().size(), 2);
    EXPECT_EQ(script.messages().at(0), QStringLiteral("Delete record?"));
    // The server's own text is shown, and it names the violated FOREIGN KEY.
    EXPECT_TRUE(script.messages().at(1).contains(QStringLiteral("FOREIGN KEY"), Qt::CaseInsensitive))
        << script.messages().at(1).toStdString();
    EXPECT_EQ(view->DS->State(), dsBrowse);
    // The refused row stays in the dataset and in the grid, and the current record is still that
    // row.
    EXPECT_EQ(view->DS->RecordCount(), 2);
    EXPECT_EQ(view->DS->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("parent"));
    EXPECT_EQ(grid->model()->rowCount(), 2);

    // The other row goes, and stays gone once committed.
    fetchTo(view, 1);
    grid->setCurrentIndex(grid->model()->index(1, 1));
    // Only the question is answered, since this delete succeeds.
    script.answerMessage(qv::mrYes);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(view->DS->RecordCount(), 1);
    view->CommitBtnClick();
    // After the commit another connection sees only 'parent' left.
    EXPECT_EQ(value(QStringLiteral("select count(*) from P")), QStringLiteral("1"));
}

// A new record is filled column by column, as a user fills it: Enter ends
// a cell's edit and keeps the record open, an arrow goes to the next column,
// and the record is posted once, on leaving its row or on Post.
TEST_P(DataViewTest, ANewRecordIsFilledColumnByColumnAndPostedOnLeavingItsRow)
{
    // Both columns are NOT NULL. Posting after the first cell would therefore fail with a message,
    // and the empty message list below shows that Enter did not post.
    const quint64 id = makeDatabase({
        QStringLiteral("create table COUNTRY (COUNTRY varchar(15) not null primary key, "
                       "CURRENCY varchar(10) not null)"),
        QStringLiteral("insert into COUNTRY values ('USA', 'Dollar')"),
        QStringLiteral("insert into COUNTRY values ('Japan', 'Yen')"),
    });
    TFDataView* view = open(id, QStringLiteral("COUNTRY"));
    TQcDBGrid* grid = view->TableViewGrid;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // Typed into whatever holds the focus: the grid, then the cell's editor.
    const auto type = [view](const QString& text) {
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        press(view, Qt::Key_Return);
        // The delegate commits from the event loop, and the model's errors
        // come the same way.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    // The position of the new row is not fixed, so its row is read from the current index and used
    // from then on.
    view->NavInsert->trigger();
    ASSERT_EQ(view->DS->State(), dsInsert);
    ASSERT_EQ(grid->currentIndex().column(), 0);
    const int row = grid->currentIndex().row();
    type(QStringLiteral("Fiji"));
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(view->DS->State(), dsInsert);
    // Enter closed the cell's editor but left the record in insert.
    EXPECT_FALSE(grid->Editing());
    press(view, Qt::Key_Right);
    // The right arrow moves only the column, within the row being inserted.
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(row, 1));
    type(QStringLiteral("FJD"));
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(view->DS->State(), dsInsert);
    EXPECT_EQ(cell(view, row, 0), QStringLiteral("Fiji"));
    EXPECT_EQ(cell(view, row, 1), QStringLiteral("FJD"));

    // Leaving the row posts it, once.
    press(view, row == 0 ? Qt::Key_Down : Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(view->DS->State(), dsBrowse);
    EXPECT_EQ(view->DS->RecordCount(), 3);
    // The row has been posted, so the dataset holds 3 records, but it is not committed, so the
    // other connection still counts 2.
    EXPECT_EQ(value(QStringLiteral("select count(*) from COUNTRY")), QStringLiteral("2"));
    view->CommitBtnClick();
    // list() over a sorted subquery joins every row in country order, so one string checks all of
    // the rows at once.
    EXPECT_EQ(value(QStringLiteral("select cast(list(COUNTRY || '=' || CURRENCY, ',') as varchar(100)) from "
                                   "(select COUNTRY, CURRENCY from COUNTRY order by COUNTRY)")),
              QStringLiteral("Fiji=FJD,Japan=Yen,USA=Dollar"));

    // Post takes the text still being typed in the last cell.
    grid->setFocus();
    view->NavInsert->trigger();
    ASSERT_EQ(view->DS->State(), dsInsert);
    // Starts the new record in column 0, wherever the insert left the current cell.
    grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), 0));
    type(QStringLiteral("Chile"));
    press(view, Qt::Key_Right);
    // The typing has no Enter, so the editor stays open holding "Peso" when Post is triggered.
    for (const QChar c : QStringLiteral("Peso"))
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    ASSERT_TRUE(grid->Editing());
    // Post must take the editor's pending text first; otherwise the NOT NULL CURRENCY would be
    // empty and the post refused.
    view->NavPost->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(view->DS->State(), dsBrowse);
    view->CommitBtnClick();
    EXPECT_EQ(value(QStringLiteral("select CURRENCY from COUNTRY where COUNTRY = 'Chile'")), QStringLiteral("Peso"));
    // The original two rows, plus Fiji and Chile.
    EXPECT_EQ(value(QStringLiteral("select count(*) from COUNTRY")), QStringLiteral("4"));
}

TEST_P(DataViewTest, EscInANewRecordGivesBackTheOpenCellFirstAndThenCancelsTheRecord)
{
    // NOTE may be NULL. After its cell is given back, the record can still be posted, with NOTE
    // left NULL.
    const quint64 id = makeDatabase({
        QStringLiteral("create table COUNTRY (COUNTRY varchar(15) not null primary key, "
                       "CURRENCY varchar(10) not null, NOTE varchar(20))"),
        QStringLiteral("insert into COUNTRY values ('USA', 'Dollar', null)"),
    });
    TFDataView* view = open(id, QStringLiteral("COUNTRY"));
    TQcDBGrid* grid = view->TableViewGrid;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    const auto typeInto = [](const QString& text) {
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    };
    // Two rounds of events, as in editCell: the commit from the delegate, then whatever it raised.
    const auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    view->NavInsert->trigger();
    ASSERT_EQ(view->DS->State(), dsInsert);
    const int row = grid->currentIndex().row();
    grid->setCurrentIndex(grid->model()->index(row, 0));
    typeInto(QStringLiteral("Fiji"));
    press(view, Qt::Key_Return);
    settle();
    press(view, Qt::Key_Right);
    typeInto(QStringLiteral("FJD"));
    press(view, Qt::Key_Return);
    settle();
    press(view, Qt::Key_Right);
    typeInto(QStringLiteral("lost"));
    ASSERT_TRUE(grid->Editing());
    // Esc with an editor open discards only that editor's text, "lost", and keeps the record in
    // insert.
    press(view, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(view->DS->State(), dsInsert);
    EXPECT_EQ(cell(view, row, 0), QStringLiteral("Fiji"));
    EXPECT_EQ(cell(view, row, 1), QStringLiteral("FJD"));
    // NOTE never received the typed text, so it is still empty.
    EXPECT_EQ(cell(view, row, 2), QString());

    view->NavPost->trigger();
    settle();
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(view->DS->State(), dsBrowse);
    view->CommitBtnClick();
    // coalesce shows a NULL NOTE as '<null>', telling it apart from an empty string.
    EXPECT_EQ(value(QStringLiteral("select CURRENCY || '/' || coalesce(NOTE, '<null>') from COUNTRY "
                                   "where COUNTRY = 'Fiji'")),
              QStringLiteral("FJD/<null>"));

    // With no cell open, Esc drops the new record.
    grid->setFocus();
    view->NavInsert->trigger();
    ASSERT_EQ(view->DS->State(), dsInsert);
    grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), 0));
    typeInto(QStringLiteral("Chile"));
    press(view, Qt::Key_Return);
    settle();
    ASSERT_FALSE(grid->Editing());
    // No editor is open this time, so Esc cancels the whole new record.
    press(view, Qt::Key_Escape);
    settle();
    EXPECT_EQ(view->DS->State(), dsBrowse);
    // USA and Fiji; the cancelled Chile is gone from the dataset.
    EXPECT_EQ(view->DS->RecordCount(), 2);
    // No record is being edited, so Post has nothing to write, and the commit that follows adds no
    // row.
    view->NavPost->trigger();
    view->CommitBtnClick();
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(value(QStringLiteral("select count(*) from COUNTRY")), QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from COUNTRY where COUNTRY = 'Chile'")), QStringLiteral("0"));
}

TEST_P(DataViewTest, FormViewEditsTheRecordAndComputedColumnsAreShownNotWritten)
{
    // TWICE is computed by the server from ID, so it can be read but not written. NOTE is a text
    // blob.
    const quint64 id = makeDatabase({
        QStringLiteral("create table F (ID integer not null primary key, NAME varchar(20), "
                       "TWICE computed by (ID * 2), NOTE blob sub_type text)"),
        QStringLiteral("insert into F values (1, 'first', 'a memo')"),
        QStringLiteral("insert into F values (2, 'second', 'another memo')"),
    });
    TFDataView* view = open(id, QStringLiteral("F"));
    ASSERT_EQ(view->TableViewGrid->model()->columnCount(), 4);
    // Column 3, the text blob, is marked with the memo glyph.
    EXPECT_EQ(view->TableViewGrid->ColumnGlyph(3), QStringLiteral("DBG_MEMO"));
    // TWICE is left out of both the SET list and the WHERE clause; the three stored columns are
    // used.
    EXPECT_EQ(view->DS->UpdateSQL().join(QString()),
              QStringLiteral("UPDATE F SET ID=?ID,NAME=?NAME,NOTE=?NOTE WHERE ID=?old_ID and NAME=?old_NAME and NOTE=?old_NOTE"));
    const QAbstractItemModel* model = view->TableViewGrid->model();
    // The computed column cannot be edited in the grid, while NAME can.
    EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    // Screenshots are saved only when QV_SCREENSHOT_DIR is set, one for each target, named by
    // target.
    const QString shots = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        view->grab().save(shots + QStringLiteral("/dataview_grid_") + target.name + QStringLiteral(".png"));

    view->TableViewGrid->setFocus();
    // Ctrl+2 switches to the form page. FormViewPending being false shows the form has been built.
    press(view, Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(view->Pages->currentWidget(), view->FormSheet);
    EXPECT_FALSE(view->FormViewPending);
    QWidget* host = view->SB1->widget();
    // Controls are named by field position: FormEdit1 is NAME, field 1, and FormEdit3 is the memo
    // for NOTE, field 3, past the computed field 2.
    auto* label = host->findChild<QLabel*>(QStringLiteral("FormLabel1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("NAME:"));
    auto* name = host->findChild<TQcDBEdit*>(QStringLiteral("FormEdit1"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("first"));
    EXPECT_NE(host->findChild<TQcDBMemo*>(QStringLiteral("FormEdit3")), nullptr);
    if (!shots.isEmpty())
        view->grab().save(shots + QStringLiteral("/dataview_form_") + target.name + QStringLiteral(".png"));

    // Ctrl+Right moves to the next record; the form follows.
    press(view, Qt::Key_Right, Qt::ControlModifier);
    // The form shows the current record, so moving to the next record changes the text to
    // 'second'.
    EXPECT_EQ(name->text(), QStringLiteral("second"));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("zweite"));
    // Typing into a bound control puts the dataset into edit without any other step.
    EXPECT_EQ(view->DS->State(), dsEdit);
    view->NavPost->trigger();
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
    view->CommitBtnClick();
    EXPECT_EQ(value(QStringLiteral("select NAME from F where ID = 2")), QStringLiteral("zweite"));
    // TWICE was recomputed by the server: 2 * 2 for the row with ID 2.
    EXPECT_EQ(value(QStringLiteral("select TWICE from F where ID = 2")), QStringLiteral("4"));
}

TEST_P(DataViewTest, DialectThreeQuotedNamesAreEditedAndTheOpenerFindsByDatabase)
{
    const QStringList schema{QStringLiteral("create table \"Name\" (\"Col\" varchar(10), ID integer)"),
                             QStringLiteral("insert into \"Name\" values ('quoted', 1)")};
    // The same schema in two files, each registered under its own id. After the second call, path
    // names two.fdb.
    const quint64 first = makeDatabase(schema, 3, QStringLiteral("one.fdb"));
    const QString firstPath = path;
    const quint64 second = makeDatabase(schema, 3, QStringLiteral("two.fdb"));
    // The main window is needed, since OpenDataView and BringForward work on its child windows.
    TMainForm main;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    TFDataView* view = OpenDataView(first, QStringLiteral("Name"));
    ASSERT_NE(view, nullptr);
    views.append(view);
    // Names that need quotes keep them in the SQL, while the parameters use the bare names, as in
    // ?Col.
    EXPECT_EQ(view->DS->UpdateSQL().join(QString()),
              QStringLiteral("UPDATE \"Name\" SET \"Col\"=?Col,ID=?ID WHERE \"Col\"=?old_Col and ID=?old_ID"));
    TFDataView* other = OpenDataView(second, QStringLiteral("Name"));
    views.append(other);
    EXPECT_NE(other, view);
    // A second request for the same database and table returns the window already open; another
    // database gets a window of its own, which makes 2 children.
    EXPECT_EQ(OpenDataView(first, QStringLiteral("Name")), view);
    EXPECT_EQ(main.Children().size(), 2);

    BringForward(view);
    // The quote in "it's" goes in as a parameter value, and the committed text shows it stored
    // unchanged.
    editCell(view, 0, 0, QStringLiteral("it's"));
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
    view->CommitBtnClick();
    // Points value() back at one.fdb, the file the edited window works on.
    path = firstPath;
    EXPECT_EQ(value(QStringLiteral("select \"Col\" from \"Name\"")), QStringLiteral("it's"));
    // The windows are deleted here, while main still exists, and the list is cleared so TearDown
    // finds nothing more to delete.
    for (auto& window : views)
        delete window.data();
    views.clear();
}

// Columns whose names look like another column's old or new value, differ
// from another only in case, or hold blanks, quotes and letters beyond
// ASCII, in a table whose name is quoted: every value typed, inserted or
// deleted lands in its own column, as a second connection reads it.
TEST_P(DataViewTest, EveryColumnKeepsItsOwnValueWhateverTheNames)
{
    const QString table = QStringLiteral("Stock \"Mix\" list");
    // SQL quoting doubles each inner double quote and wraps the whole name in double quotes.
    const QString quotedTable = QStringLiteral("\"Stock \"\"Mix\"\" list\"");
    makeDatabase({}, 3);
    // A UTF8 connection, so that the non-ASCII column name and values pass without conversion.
    const QStringList utf8Params = qvtest::connectParams(target) << QStringLiteral("isc_dpb_lc_ctype=UTF8");
    const auto connectUtf8 = [&](TQvDatabase& database) {
        database.SetDBName(path);
        database.SetDBParams(utf8Params);
        database.Open();
    };
    {
        TQvDatabase database;
        connectUtf8(database);
        // The table is made over its own UTF8 connection, outside the registered list, and that
        // connection is closed before the list opens one.
        qvtest::runStatements(
            database,
            {QStringLiteral("create table %1 (ID integer not null, OLD_A integer, NEW_A integer, A integer, \"a\" integer,"
                            " \"lower col\" varchar(20), \"Quo\"\"te\" varchar(20), \"Gr\u00f6\u00dfe\" varchar(10))")
                 .arg(quotedTable),
             QStringLiteral("insert into %1 values (1, 10, 10, 0, 5, 'x', 'q', 'k')").arg(quotedTable)});
        database.Close();
    }
    const quint64 id = databases->add(QStringLiteral("names.fdb"), target, path);
    TQvDatabase* registered = databases->database(id);
    // The registered connection is reopened with the UTF8 parameters so that the window sees the
    // same names and text.
    registered->Close();
    registered->SetDBParams(utf8Params);
    registered->Open();

    const QString columns =
        QStringLiteral("ID, OLD_A, NEW_A, A, \"a\", \"lower col\", \"Quo\"\"te\", \"Gr\u00f6\u00dfe\"");
    // Each call opens a new connection, so it sees only committed rows, sorted by ID and joined
    // with '|'.
    const auto readBack = [&] {
        TQvDatabase database;
        connectUtf8(database);
        return qvsql::queryRows(database, QStringLiteral("select %1 from %2 order by ID").arg(columns, quotedTable));
    };

    TFDataView* view = open(id, table);
    // The table can be updated, so the caption must not fall back to read-only.
    EXPECT_FALSE(view->windowTitle().contains(QStringLiteral("Read-Only"))) << view->windowTitle().toStdString();
    ASSERT_EQ(view->DS->FieldCount(), 8);
    // Parameters keep plain names and their case (?A and ?a stay apart), and OLD_A gives
    // ?old_OLD_A without clashing with ?old_A. Names that need quotes (blanks, quotes, non-ASCII)
    // become COLUMN_ plus their 1-based position: "lower col" is field 6, so it is ?COLUMN_6.
    EXPECT_EQ(view->DS->UpdateSQL().join(QString()),
              QStringLiteral("UPDATE %1 SET ID=?ID,OLD_A=?OLD_A,NEW_A=?NEW_A,A=?A,\"a\"=?a,\"lower col\"=?COLUMN_6,"
                             "\"Quo\"\"te\"=?COLUMN_7,\"Gr\u00f6\u00dfe\"=?COLUMN_8 WHERE ID=?old_ID and "
                             "OLD_A=?old_OLD_A and NEW_A=?old_NEW_A and A=?old_A and \"a\"=?old_a and "
                             "\"lower col\"=?old_COLUMN_6 and \"Quo\"\"te\"=?old_COLUMN_7 and "
                             "\"Gr\u00f6\u00dfe\"=?old_COLUMN_8")
                  .arg(quotedTable));

    // Typed into the grid, one cell after the other: each is posted.
    const QStringList typed{QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50"),
                            QStringLiteral("l ow"), QStringLiteral("it's"), QStringLiteral("zz")};
    // Columns 1 to 7 receive typed[0] to typed[6]; ID in column 0 stays 1, and is what readBack
    // sorts by.
    for (int column = 1; column <= typed.size(); ++column)
        editCell(view, 0, column, typed.at(column - 1));
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
    view->CommitBtnClick();
    EXPECT_EQ(readBack(), QStringList{QStringLiteral("1|20|30|40|50|l ow|it's|zz")});

    // The row read again through the refresh statement, then changed once more.
    view->DS->InternalRefreshRow();
    // Column 5 is "lower col", which must come back as the value typed for it.
    EXPECT_EQ(cell(view, 0, 5), QStringLiteral("l ow"));
    // Column 3 is A, which now changes from 40 to 41, the row being found by the values just
    // refreshed.
    editCell(view, 0, 3, QStringLiteral("41"));
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();

    // A row appended through the view's dataset, every column its own value.
    TQvDataSet& data = *view->DS;
    data.Append();
    const QStringList inserted{QStringLiteral("2"),  QStringLiteral("21"),   QStringLiteral("22"),
                               QStringLiteral("23"), QStringLiteral("24"),   QStringLiteral("b c"),
                               QStringLiteral("\"q\""), QStringLiteral("\u00fc")};
    // Field i takes inserted[i], so a swap of any two columns would show up in the row read back.
    for (int i = 0; i < data.FieldCount(); ++i)
        data.Fields(i).SetAsString(inserted.at(i));
    data.Post();
    view->CommitBtnClick();
    EXPECT_EQ(readBack(), (QStringList{QStringLiteral("1|20|30|41|50|l ow|it's|zz"),
                                       QStringLiteral("2|21|22|23|24|b c|\"q\"|\u00fc")}));

    // The first row deleted: found by its old values, the other row stays.
    data.First();
    ASSERT_EQ(data.Fields(0).AsString(), QStringLiteral("1"));
    // The delete finds the row by all of its old values, including the renamed parameters, and
    // must leave row 2 alone.
    data.Delete();
    view->CommitBtnClick();
    EXPECT_EQ(readBack(), QStringList{QStringLiteral("2|21|22|23|24|b c|\"q\"|\u00fc")});
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
}

// Types text at the end of a cell's value and presses Enter, which posts.
void appendToCell(TQcDBGrid* grid, int row, int column, const QString& text)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Moves the cursor to the end without selecting, so the typed text is appended and does not
    // replace the value.
    editor->end(false);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Over a UTF8 connection the server sends NONE text as it is stored: an
// edit of another column finds the row by those very bytes and leaves them
// alone, a byte order mark at a value's start is a character of it, and a
// value the connection cannot show is never changed behind the user's back.
TEST_P(DataViewTest, BytesTheConnectionCannotShowGoBackAsTheyCame)
{
    // The last argument gives the database's default character set. S, C and NOTE are declared
    // NONE, so the server returns their bytes unconverted even over UTF8.
    path = qvtest::createDialect3Database(
        target, dir, QStringLiteral("bytes.fdb"),
        {QStringLiteral("create table B (ID integer not null primary key, NAME varchar(10), "
                        "S varchar(10) character set none, C char(4) character set none, "
                        "U varchar(10) character set utf8, NOTE blob sub_type text character set none)"),
         QStringLiteral("insert into B values (1, 'one', x'E9', x'C0FF', _UTF8 x'EFBBBF42', x'E9E8')"),
         QStringLiteral("insert into B values (2, 'two', 'plain', 'ab', 'u', 'memo')")},
        QStringLiteral("UTF8"));
    // The registered connection uses the UTF8 character set.
    const quint64 id = databases->add(QStringLiteral("bytes.fdb"), target, path, QStringLiteral("UTF8"));
    // Every value's bytes, read through a connection that changes none.
    const auto stored = [&] {
        // Casting to OCTETS makes every value arrive as raw bytes. fromLatin1 below turns each
        // byte into one character, so the expected strings compare byte for byte.
        return qvsql::rows(target, path,
                           QStringLiteral("select NAME, cast(S as varchar(10) character set octets), "
                                          "cast(C as char(4) character set octets), "
                                          "cast(U as varchar(10) character set octets), "
                                          "cast(NOTE as varchar(20) character set octets) from B order by ID"));
    };
    const QStringList original = stored();
    ASSERT_EQ(original.size(), 2);
    // C is char(4), so its two stored bytes are padded with two blanks.
    ASSERT_EQ(original.at(0), QString::fromLatin1("one|\xE9|\xC0\xFF  |\xEF\xBB\xBF" "B|\xE9\xE8"));

    TFDataView* view = open(id, QStringLiteral("B"));
    EXPECT_EQ(cell(view, 0, 4), QStringLiteral("\uFEFFB"));
    // Only NAME changes; the row is found by the unchanged bytes of the other columns, which are
    // written back untouched.
    editCell(view, 0, 1, QStringLiteral("uno"));
    appendToCell(view->TableViewGrid, 0, 4, QStringLiteral("C"));
    // Row 1's values can all be shown, so its S is edited normally, from 'plain' to 'plainer'.
    appendToCell(view->TableViewGrid, 1, 2, QStringLiteral("er"));
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
    view->CommitBtnClick();
    // Row 0 keeps every NONE byte as stored, and U gains the appended 'C' after its mark and 'B'.
    EXPECT_EQ(stored(), (QStringList{QString::fromLatin1("uno|\xE9|\xC0\xFF  |\xEF\xBB\xBF" "BC|\xE9\xE8"),
                                     QStringLiteral("two|plainer|ab  |u|memo")}));

    // A change of the value the connection cannot show is refused, in the
    // grid and in the form, and the row keeps its bytes.
    script.answerMessage(qv::mrOk);
    // Column 2 is S on row 0, whose bytes the connection cannot show.
    appendToCell(view->TableViewGrid, 0, 2, QStringLiteral("x"));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages().at(0).contains(QStringLiteral("Column \"S\"")))
        << script.messages().at(0).toStdString();
    EXPECT_TRUE(script.messages().at(0).contains(QStringLiteral("cannot show")))
        << script.messages().at(0).toStdString();
    // The refused record stays in edit, so it is cancelled before going on.
    view->DS->Cancel();

    script.clearShown();
    view->TableViewGrid->setFocus();
    press(view, Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(view->Pages->currentWidget(), view->FormSheet);
    // FormEdit5 is the memo for NOTE, field 5, which also holds bytes the connection cannot show.
    auto* memo = view->SB1->widget()->findChild<TQcDBMemo*>(QStringLiteral("FormEdit5"));
    ASSERT_NE(memo, nullptr);
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    // Appending a character marks the record edited, which makes Post try to write NOTE.
    QTest::keyClicks(memo, QStringLiteral("x"));
    EXPECT_EQ(view->DS->State(), dsEdit);
    script.answerMessage(qv::mrOk);
    view->NavPost->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages().at(0).contains(QStringLiteral("Column \"NOTE\"")))
        << script.messages().at(0).toStdString();
    view->DS->Cancel();
    view->CommitBtnClick();
    // After the cancel and the commit, row 0 still holds the same bytes as after the first commit.
    EXPECT_EQ(stored().value(0), QString::fromLatin1("uno|\xE9|\xC0\xFF  |\xEF\xBB\xBF" "BC|\xE9\xE8"));
}

// Text the connection's set cannot carry is refused naming the character,
// and nothing (no substitute byte either) reaches the database.
TEST_P(DataViewTest, ACharacterTheConnectionCannotCarryIsRefusedByName)
{
    // The table's column is WIN1251, as is the database's default set, and the registered
    // connection below uses that set too.
    path = qvtest::createDialect3Database(
        target, dir, QStringLiteral("win1251.fdb"),
        {QStringLiteral("create table W (ID integer not null primary key, V varchar(5) character set win1251)"),
         QStringLiteral("insert into W values (1, 'a')")},
        QStringLiteral("WIN1251"));
    const quint64 id = databases->add(QStringLiteral("win1251.fdb"), target, path, QStringLiteral("WIN1251"));
    TFDataView* view = open(id, QStringLiteral("W"));
    script.answerMessage(qv::mrOk);
    TQcDBGrid* grid = view->TableViewGrid;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("ab"));
    // As an input method gives a character no key has.
    QInputMethodEvent composed;
    // The commit string inserts the character at the cursor as an input method would, with no key
    // press needed.
    composed.setCommitString(QStringLiteral("\u65E5"));
    QCoreApplication::sendEvent(editor, &composed);
    ASSERT_EQ(editor->text(), QStringLiteral("ab\u65E5"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(script.messages().size(), 1);
    // The message names the character both as itself and by its code point.
    EXPECT_TRUE(script.messages().at(0).contains(QStringLiteral("\"\u65E5\" (U+65E5)")))
        << script.messages().at(0).toStdString();
    view->DS->Cancel();
    view->CommitBtnClick();
    // Only the original 'a' is left: neither the typed text nor a substitute byte was stored.
    EXPECT_EQ(qvsql::rows(target, path, QStringLiteral("select V from W")), QStringList{QStringLiteral("a")});
}

// One run of each test for every target from allTargets, each named by targetName.
INSTANTIATE_TEST_SUITE_P(Targets, DataViewTest, ::testing::ValuesIn(qvtest::allTargets()), qvtest::targetName);

} // namespace
