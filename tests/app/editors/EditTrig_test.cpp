// The trigger editor inside the running program: opened from the tree's
// New and Edit commands, typed into, saved through F2 and the close
// question, and what reached the database read back through a connection
// of its own. Triggers the window cannot express open read-only.

#include "DebugTest_support.h"

#include "app/editors/EditTrig.h"
#include "app/editors/DebugWindow.h"
#include "app/editors/ParamDescription.h"
#include "app/editors/ParamGrid.h"
#include "app/shell/MyConst.h"
#include "app/editors/ParamList.h"
#include "app/shell/ProcPreview.h"
#include "app/shell/DBListObject.h"
#include "app/shell/Main.h"
#include "app/shell/MainTreeF.h"
#include "components/SpinEdit.h"
#include "components/TgGrid.h"
#include "editor/qeCustomEdit.h"
#include "platform/DialogScript.h"
#include "support/DatabaseSupport.h"
#include "support/ProgramSupport.h"
#include "WindowTest_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

class TriggerEditorInProgram : public ::testing::TestWithParam<qvdebug::TargetDialect>
{
protected:
    void SetUp() override
    {
        std::tie(target, dialect) = GetParam();
        QV_SKIP_UNLESS_REACHABLE(target);
        m_folders.emplace(dir);
        {
            // Each statement sets up a case the tests below open: T_OLD is inactive, after delete,
            // at position 3, with a local whose declaration has a comment after it; TM fires on
            // two events; T_NOTE carries comments before AS.
            QStringList statements{
                QStringLiteral("create table ORDERS (ID integer, NAME varchar(20))"),
                QStringLiteral("create trigger T_OLD for ORDERS inactive after delete position 3 as\r\n"
                               "declare variable N integer; /* rows */\r\nbegin\r\n  N = 1;\r\nend"),
                QStringLiteral("create trigger TM for ORDERS before insert or update as "
                               "begin new.NAME = upper(new.NAME); end"),
                // The server keeps the comments before AS with the source.
                QStringLiteral("create trigger T_NOTE for ORDERS before insert position 5 /* kept */ -- note\r\n"
                               "as\r\nbegin\r\n  new.ID = coalesce(new.ID, 0);\r\nend")};
            // Only dialect 3 allows quoted identifiers, so only there can a trigger have a
            // lower-case name with a space.
            if (dialect == 3)
                statements << QStringLiteral("create trigger \"low trig\" for ORDERS before delete as begin end");
            // The block ends the creating handle's life before the program connects; only the
            // file's path is kept from it.
            const auto database = qvdebug::createDatabase(target, dir, dialect, statements);
            path = database->DBName();
        }
        // Registration comes first, because the program started next is searched for the entry
        // named "Test".
        ASSERT_TRUE(qvtest::registerDatabase(QStringLiteral("Test"), path, target.user, target.password));
        m_program.emplace(InstallTriggerEditor);
        dbId = DBList->GetId(DBList->IndexOf(QStringLiteral("Test")));
        // A failed connection prints every message the script recorded, so the cause shows in the
        // test output.
        ASSERT_TRUE(MainTree->ConnectEntry(dbId)) << qPrintable(script.messages().join(u'\n'));
        // The Triggers category node of the test database: New acts on it, and saved triggers
        // appear as its children.
        triggers = MainTree->CategoryNodeOf(dbId, catTriggers);
        ASSERT_NE(triggers, nullptr);
        // The node is expanded so its trigger children are there for triggerNode() to scan.
        MainTree->Tree()->expandItem(triggers);
    }

    // Teardown runs in the reverse order of SetUp: the program first, then the shared openers,
    // then the user folders it used.
    void TearDown() override
    {
        m_program.reset();
        // The TObjectOpeners instance outlives each test, so it is emptied here and the next test
        // starts without leftovers.
        TObjectOpeners::Instance().Clear();
        m_folders.reset();
    }

    // Looks at the direct children of the Triggers node only, with an exact, case-sensitive name
    // match. It returns nullptr when no child has that name, which the tests use to check whether
    // a saved trigger reached the tree.
    QTreeWidgetItem* triggerNode(const QString& name) const
    {
        for (int i = 0; i < triggers->childCount(); ++i)
            if (TMainTree::NodeObjectName(triggers->child(i)) == name)
                return triggers->child(i);
        return nullptr;
    }

    // Opens the editor as the main window's commands do on the node.
    TEditTrig* open(QTreeWidgetItem* node, QAction* command)
    {
        // The command acts on the tree's current item, so the node must be selected before the
        // command is triggered.
        MainTree->Tree()->setCurrentItem(node);
        command->trigger();
        // The focus a window gives itself takes effect once it is active.
        QCoreApplication::processEvents();
        // This is nullptr when the active child is not a trigger editor. A second Edit on the same
        // trigger returns the window that is already open.
        return qobject_cast<TEditTrig*>(MainForm->ActiveChild());
    }

    // Type, position and inactive flag as a second connection reads them.
    QString stored(const QString& name) const
    {
        // The three catalogue fields come back joined by commas as one string. For T_OLD, created
        // inactive after delete at position 3, the result is "6,3,1". With no such trigger there
        // is no row, so value(0) gives an empty QString, which the tests read as "not stored".
        return qvdebug::column(target, path,
                               QStringLiteral("select rdb$trigger_type||','||rdb$trigger_sequence||','||"
                                              "coalesce(rdb$trigger_inactive,0) from rdb$triggers "
                                              "where rdb$trigger_name='%1'")
                                   .arg(name))
            .value(0);
    }

    // Reads the stored source through a separate connection; a trigger that does not exist gives
    // an empty string.
    QString source(const QString& name) const
    {
        // The source blob is cast to varchar so that column() receives it as plain text.
        return qvdebug::column(target, path,
                               QStringLiteral("select cast(rdb$trigger_source as varchar(4000)) from rdb$triggers "
                                              "where rdb$trigger_name='%1'")
                                   .arg(name))
            .value(0);
    }

    // Lets closed windows really go away before a test checks its QPointer.
    static void settle()
    {
        // This runs the posted work that F2 and close() leave behind, such as saving and then
        // closing.
        QCoreApplication::processEvents();
        // processEvents() does not run DeferredDelete events here, so they are sent explicitly;
        // without this a window closed with deleteLater would survive and editor.isNull() would
        // stay false.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The engine and credentials of this run, taken from the test parameter.
    qvtest::Target target;
    // Overwritten in SetUp from the parameter; only 1 and 3 are used, and 3 adds the quoted
    // trigger and the extra types.
    int dialect = 1;
    // Temporary folder that holds every database file a test creates.
    qvtest::TempDir dir;
    QString path;
    quint64 dbId = 0;
    QTreeWidgetItem* triggers = nullptr;
    // Records each message box the program shows, and supplies the answers queued with
    // answerMessage() and the handlers given with onModal(), in order.
    qv::DialogScript script;

private:
    // These are optionals so SetUp can build them after the reachability skip, and TearDown can
    // destroy them in a chosen order.
    std::optional<qvtest::UserFoldersIn> m_folders;
    std::optional<qvtest::RunningProgram> m_program;
};

} // namespace

TEST_P(TriggerEditorInProgram, ANewTriggerIsTypedSavedWithF2AndShownInTheTree)
{
    // New must be available on the category node itself, not only on a trigger node.
    ASSERT_TRUE(MainForm->CreateDBobject1->isEnabled());
    QPointer<TEditTrig> editor = open(triggers, MainForm->CreateDBobject1);
    ASSERT_NE(editor, nullptr) << qPrintable(script.messages().join(u'\n'));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Create Tirgger"));
    // Every type offered passes the type check (the sized ones with their size).
    const QStringList types = editor->LocalList->GetColumn(1).Items();
    EXPECT_TRUE(types.contains(QStringLiteral("Double precision")));
    // Only the full name "Double precision" is offered; the bare "Double" is not.
    EXPECT_FALSE(types.contains(QStringLiteral("Double")));
    // Dialect 3 adds Bigint, Time, Timestamp and Boolean.
    EXPECT_EQ(types.size(), dialect == 3 ? 14 : 10);
    // Sized types such as Varchar do not pass without a size, so each type is tried both as it
    // stands and with "(10)" added.
    for (const QString& type : types)
        EXPECT_TRUE(IsValidTypeText(type) || IsValidTypeText(type + QStringLiteral("(10)"))) << qPrintable(type);
    EXPECT_TRUE(IsValidTypeText(QStringLiteral("Blob")));
    // Tables only: no views, no system relations.
    QStringList tables;
    for (int i = 0; i < editor->TableList->count(); ++i)
        tables << editor->TableList->itemText(i);
    // The test database has one table and no views, so this list is exactly that table.
    EXPECT_EQ(tables, QStringList{QStringLiteral("ORDERS")});
    EXPECT_TRUE(editor->TableList->isEnabled());
    EXPECT_EQ(editor->StyleList->currentText(), QStringLiteral("before insert"));
    EXPECT_TRUE(editor->IsActive->isChecked());
    // OK stays disabled while the name is still empty.
    EXPECT_FALSE(editor->OkBtn->isEnabled());

    editor->TriggerName->setFocus();
    QTest::keyClicks(editor->TriggerName, QStringLiteral("t1"));
    // Typed letters are upper-cased as they go in, so "t1" becomes "T1".
    EXPECT_EQ(editor->TriggerName->text(), QStringLiteral("T1"));
    // Index 1 is "after insert", as the text built below shows.
    editor->StyleList->setCurrentIndex(1);
    editor->SQLText->setFocus();
    QTest::keyClicks(editor->SQLText, QStringLiteral("new.ID = 1;"));
    EXPECT_TRUE(editor->Modified());
    EXPECT_EQ(editor->StatusPanel(0), QStringLiteral("Modified"));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->StatusPanel(1), QStringLiteral("1:12"));
    // A new trigger starts with CREATE, the table, ACTIVE and position 0. The body is wrapped in
    // begin/end, and the empty line after AS holds the locals section, which has no variables yet.
    EXPECT_EQ(editor->BuildTriggerText(),
              QStringLiteral("CREATE TRIGGER T1 FOR ORDERS ACTIVE after insert POSITION 0\r\nAS\r\n\r\n"
                             "begin \r\nnew.ID = 1;\r\n\r\nend "));

    // Firebird 3 refuses to write new. columns after the insert: its
    // message is shown and the window keeps everything.
    script.answerMessage(qv::mrOk);
    // F2 can be pressed in the text itself; the Ok queued above answers the error box that
    // follows.
    QTest::keyClick(editor->SQLText, Qt::Key_F2);
    settle();
    ASSERT_FALSE(editor.isNull());
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages().at(0).contains(QStringLiteral("read-only column")));
    // The refused trigger left no row in the catalogue.
    EXPECT_EQ(stored(QStringLiteral("T1")), QString());
    EXPECT_TRUE(editor->Modified());
    script.clearShown();

    // post_event needs no column write, so an after-insert trigger accepts it.
    editor->SQLText->SetText(QStringLiteral("post_event 'ORDERS';"));
    QTest::keyClick(editor->SQLText, Qt::Key_F2);
    settle();
    EXPECT_TRUE(editor.isNull()) << "a successful save closes the window";
    // "2,0,0" means type 2 (after insert), position 0, active.
    EXPECT_EQ(stored(QStringLiteral("T1")), QStringLiteral("2,0,0"));
    EXPECT_NE(triggerNode(QStringLiteral("T1")), nullptr);
    EXPECT_TRUE(script.messages().isEmpty()) << qPrintable(script.messages().join(u'\n'));
}

TEST_P(TriggerEditorInProgram, AFailedSaveKeepsTheWindowAndItsTextUntilTheUserGivesUp)
{
    QPointer<TEditTrig> editor = open(triggers, MainForm->CreateDBobject1);
    ASSERT_NE(editor, nullptr);
    // An invalid name is refused before anything is sent.
    editor->TriggerName->setText(QStringLiteral("1A"));
    script.answerMessage(qv::mrOk);
    QTest::keyClick(editor->TriggerName, Qt::Key_F2);
    // The check happens at once, without settle(), because nothing is sent to the server.
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages().at(0), QStringLiteral("\"1A\" is not valid trigger name"));

    editor->TriggerName->setText(QStringLiteral("T2"));
    editor->SQLText->setFocus();
    QTest::keyClicks(editor->SQLText, QStringLiteral("new.NOPE = 1;"));
    script.clearShown();
    script.answerMessage(qv::mrOk);
    QTest::keyClick(editor->SQLText, Qt::Key_F2);
    settle();
    ASSERT_FALSE(editor.isNull());
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages().at(0).contains(QStringLiteral("NOPE"))) << qPrintable(script.messages().at(0));
    EXPECT_TRUE(editor->Modified());
    // The editor keeps the text and adds a line break after its last line.
    EXPECT_EQ(editor->SQLText->Text(), QStringLiteral("new.NOPE = 1;\r\n"));
    EXPECT_EQ(stored(QStringLiteral("T2")), QString());

    // "Save changes ?" Yes: the save fails again and the window stays.
    script.clearShown();
    // Two answers in the order they are asked for: Yes to the close question, then Ok to the error
    // of the failed save.
    script.answerMessage(qv::mrYes);
    script.answerMessage(qv::mrOk);
    editor->close();
    settle();
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(script.messages().at(0), QStringLiteral("Save changes ?"));
    EXPECT_EQ(editor->SQLText->Text(), QStringLiteral("new.NOPE = 1;\r\n"));
    // Mended and answered Yes: saved, then closed.
    editor->SQLText->SetText(QStringLiteral("new.NAME = 'x';"));
    // Only one answer is queued, because this save succeeds and no error box follows.
    script.answerMessage(qv::mrYes);
    editor->close();
    settle();
    EXPECT_TRUE(editor.isNull());
    // "1,0,0": the default style, before insert (type 1), at position 0, active.
    EXPECT_EQ(stored(QStringLiteral("T2")), QStringLiteral("1,0,0"));
    EXPECT_NE(triggerNode(QStringLiteral("T2")), nullptr);
}

TEST_P(TriggerEditorInProgram, EditingSendsAlterWithWhatIsStoredAndOddTriggersOpenReadOnly)
{
    // Edit opens an existing trigger; its stored fields fill the window.
    QPointer<TEditTrig> editor = open(triggerNode(QStringLiteral("T_OLD")), MainForm->EditDBObject1);
    ASSERT_NE(editor, nullptr) << qPrintable(script.messages().join(u'\n'));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit Trigger: T_OLD"));
    EXPECT_EQ(editor->StyleList->currentText(), QStringLiteral("after delete"));
    EXPECT_FALSE(editor->IsActive->isChecked());
    EXPECT_EQ(editor->Position->AsInteger(), 3);
    EXPECT_EQ(editor->TableList->currentText(), QStringLiteral("ORDERS"));
    // The table and the name are fixed when editing, because ALTER TRIGGER changes neither.
    EXPECT_FALSE(editor->TableList->isEnabled());
    EXPECT_TRUE(editor->TriggerName->isReadOnly());
    // Only the lines between begin and end are shown as the body; the declaration and its comment
    // go to the locals grid.
    EXPECT_EQ(editor->SQLText->Text(), QStringLiteral("  N = 1;\r\n"));
    EXPECT_EQ(editor->Locals(), (TParamRows{{QStringLiteral("N"), QStringLiteral("integer"), QString()}}))
        << "a comment after the semicolon belongs to no declaration";
    // Unchanged, the source goes back as it is stored, its spelling and layout kept.
    EXPECT_EQ(editor->BuildTriggerText(),
              QStringLiteral("ALTER TRIGGER T_OLD INACTIVE after delete POSITION 3\r\n"
                             "as\r\ndeclare variable N integer; /* rows */\r\nbegin\r\n  N = 1;\r\nend"));
    EXPECT_FALSE(editor->Modified());
    // The Edit command brings the open window forward instead of a second one.
    EXPECT_EQ(open(triggerNode(QStringLiteral("T_OLD")), MainForm->EditDBObject1), editor.data());
    EXPECT_EQ(WindowsOfDatabase(dbId).size(), 1);
    // Debug opens the debugger on the trigger: the table's columns as old.
    // and new. variables, then the locals.
    editor->DebugBtn->trigger();
    // The debugger window is looked up by database id and trigger name.
    QPointer<Ts_debug> debugger = Ts_debug::Find(dbId, QStringLiteral("T_OLD"));
    ASSERT_NE(debugger, nullptr);
    EXPECT_NE(debugger->Vars().FindVar(QStringLiteral("old.ID")), nullptr);
    EXPECT_NE(debugger->Vars().FindVar(QStringLiteral("new.ID")), nullptr);
    EXPECT_NE(debugger->Vars().FindVar(QStringLiteral("N")), nullptr);
    debugger->close();
    settle();
    // Changing the position is a change the window asks about.
    editor->Position->setFocus();
    // Up and then Down brings the value back to 3, yet the window still counts this as a change.
    QTest::keyClick(editor->Position, Qt::Key_Up);
    QTest::keyClick(editor->Position, Qt::Key_Down);
    EXPECT_EQ(editor->Position->AsInteger(), 3);
    EXPECT_TRUE(editor->Modified());
    // F2 sends the text, changed or not.
    QTest::keyClick(editor->Position, Qt::Key_F2);
    settle();
    EXPECT_TRUE(editor.isNull());
    // "6,3,1": still after delete at position 3 and still inactive, because the checkbox was never
    // touched.
    EXPECT_EQ(stored(QStringLiteral("T_OLD")), QStringLiteral("6,3,1"));

    // Before insert or update: read-only with the reason, never sent.
    const QString before = source(QStringLiteral("TM"));
    script.clearShown();
    // This answers the message that explains on opening why the window is read-only.
    script.answerMessage(qv::mrOk);
    editor = open(triggerNode(QStringLiteral("TM")), MainForm->EditDBObject1);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages().at(0).contains(QStringLiteral("before insert or update")));
    EXPECT_TRUE(editor->IsReadOnly());
    // No single style entry matches a trigger that fires on two events, so none is selected.
    EXPECT_EQ(editor->StyleList->currentIndex(), -1);
    EXPECT_FALSE(editor->StyleList->isEnabled());
    EXPECT_TRUE(editor->SQLText->ReadOnly());
    EXPECT_TRUE(editor->SQLText->Text().contains(QStringLiteral("new.NAME = upper(new.NAME);")));
    editor->SQLText->setFocus();
    // Typed keys are dropped in the read-only text, so Modified() stays false.
    QTest::keyClicks(editor->SQLText, QStringLiteral("x"));
    EXPECT_FALSE(editor->Modified());
    // F2 on a read-only window also shows a message; this Ok answers it, and the window stays
    // open.
    script.answerMessage(qv::mrOk);
    QTest::keyClick(editor->SQLText, Qt::Key_F2);
    settle();
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(source(QStringLiteral("TM")), before);
    editor->close();
    settle();
    // A window that was never modified closes without asking anything.
    EXPECT_TRUE(editor.isNull()) << "nothing to ask about";

    if (dialect == 3) {
        // A stored name that only quotes can express is kept as it is.
        editor = open(triggerNode(QStringLiteral("low trig")), MainForm->EditDBObject1);
        ASSERT_NE(editor, nullptr);
        // The quotes are kept in the header, because without them the name would mean a different
        // identifier.
        EXPECT_TRUE(editor->BuildTriggerText().startsWith(QStringLiteral("ALTER TRIGGER \"low trig\" ACTIVE ")));
        QTest::keyClick(editor->SQLText, Qt::Key_F2);
        settle();
        EXPECT_TRUE(editor.isNull()) << qPrintable(script.messages().join(u'\n'));
    }
}

TEST_P(TriggerEditorInProgram, CommentsBeforeAsAreKeptAndTheTriggerStaysEditable)
{
    const QString before = source(QStringLiteral("T_NOTE"));
    // The server stored the comments placed before AS at the start of the source.
    ASSERT_TRUE(before.startsWith(QStringLiteral("/* kept */"))) << before.toStdString();
    QPointer<TEditTrig> editor = open(triggerNode(QStringLiteral("T_NOTE")), MainForm->EditDBObject1);
    ASSERT_NE(editor, nullptr) << qPrintable(script.messages().join(u'\n'));
    EXPECT_FALSE(editor->IsReadOnly());
    EXPECT_EQ(editor->SQLText->Text(), QStringLiteral("  new.ID = coalesce(new.ID, 0);\r\n"));
    // When unchanged, the stored source, comments included, follows the ALTER header exactly.
    EXPECT_EQ(editor->BuildTriggerText(),
              QStringLiteral("ALTER TRIGGER T_NOTE ACTIVE before insert POSITION 5\r\n") + before);
    editor->SQLText->setFocus();
    QTest::keyClick(editor->SQLText, Qt::Key_F2);
    settle();
    EXPECT_TRUE(editor.isNull()) << qPrintable(script.messages().join(u'\n'));
    EXPECT_EQ(source(QStringLiteral("T_NOTE")), before);
}

TEST_P(TriggerEditorInProgram, LocalVariablesAreKeptWithTheirDescriptionsAndPastedWithF4)
{
    QPointer<TEditTrig> editor = open(triggers, MainForm->CreateDBobject1);
    ASSERT_NE(editor, nullptr);
    editor->TriggerName->setText(QStringLiteral("T_LOCALS"));
    // "Add variable" adds nothing after an unnamed row.
    editor->AddbtnClick();
    // RowCount counts one row more than the variables: two variables set give 3 below. So 2 here
    // is the single empty row, to which nothing was added.
    EXPECT_EQ(editor->LocalList->RowCount(), 2);
    editor->LocalParamsGrid->SetRows({{QStringLiteral("x"), QStringLiteral("Integer"), QString()},
                                      {QStringLiteral("X"), QStringLiteral("Varchar(10)"), QString()}});
    // Names differing only in case are one name.
    script.answerMessage(qv::mrOk);
    editor->SQLText->setFocus();
    QTest::keyClick(editor->SQLText, Qt::Key_F2);
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages().at(0), QStringLiteral("Duplicate Identifier !"));
    script.clearShown();
    editor->LocalParamsGrid->SetRows({{QStringLiteral("X"), QStringLiteral("Integer"), QString()},
                                      {QStringLiteral("S"), QString(), QString()}});
    script.answerMessage(qv::mrOk);
    // CheckLocalList shows its message and returns false before any save is tried.
    EXPECT_FALSE(editor->CheckLocalList());
    EXPECT_EQ(script.messages().at(0), QStringLiteral("Empty parameter type is not allowed !"));
    script.clearShown();

    // "Remove variable" asks; No keeps the row.
    editor->LocalList->FocusCell(0, 2);
    script.answerMessage(qv::mrNo);
    editor->RemoveBtnClick();
    EXPECT_EQ(script.messages().at(0), QStringLiteral("Delete variable ?"));
    EXPECT_EQ(editor->LocalList->RowCount(), 3);
    script.answerMessage(qv::mrYes);
    editor->RemoveBtnClick();
    EXPECT_EQ(editor->Locals(), (TParamRows{{QStringLiteral("X"), QStringLiteral("Integer"), QString()}}));
    editor->AddbtnClick();
    // The row added is row 2 again, now filled with the Blob variable B.
    editor->LocalParamsGrid->SetRow(2, {QStringLiteral("B"), QStringLiteral("Blob"), QString()});

    // The description dialog edits the descriptions only.
    script.onModal([](QDialog& dialog) {
        auto& descriptions = static_cast<TParamDescription&>(dialog);
        EXPECT_EQ(descriptions.windowTitle(), QStringLiteral("Local variables descriptions"));
        // Cell (2, 1) is the description of the first variable, X, as the check after the dialog
        // shows.
        descriptions.ParamGrid->SetCells(2, 1, QStringLiteral("a */ counter"));
        descriptions.accept();
    });
    editor->SetDescriptionClick();
    EXPECT_EQ(editor->Locals().at(0).Description, QStringLiteral("a */ counter"));

    // F4 offers the locals and pastes the chosen one at the caret.
    editor->SQLText->SetText(QStringLiteral("X = ;"));
    editor->SQLText->setFocus();
    // Column 5 is just before the semicolon of "X = ;".
    editor->SQLText->SetCaretXY(QPoint(5, 1));
    script.onModal([](QDialog& dialog) {
        auto& list = static_cast<TParamList&>(dialog);
        // The two entries are the two locals, X and B.
        EXPECT_EQ(list.EntryCount(), 2);
        list.SetCurrentEntry(0);
        list.ChooseCurrent();
    });
    QTest::keyClick(editor->SQLText, Qt::Key_F4);
    // The chosen local is pasted with a leading colon, as ":X", and the caret ends after it at
    // column 7.
    EXPECT_EQ(editor->SQLText->Text(), QStringLiteral("X = :X;\r\n"));
    EXPECT_EQ(editor->SQLText->CaretX(), 7);
    editor->SQLText->SetText(QStringLiteral("X = X + 1;\r\nnew.NAME = :B;"));

    // Insert toggles overwrite; the window's Alt keys move the focus.
    QTest::keyClick(editor->SQLText, Qt::Key_Insert);
    EXPECT_EQ(editor->StatusPanel(2), QStringLiteral("Overwrite"));
    QTest::keyClick(editor->SQLText, Qt::Key_Insert);
    EXPECT_EQ(editor->StatusPanel(2), QStringLiteral("Insert"));
    QTest::keyClick(editor->SQLText, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor->Position);
    QTest::keyClick(editor->Position, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor->IsActive);
    EXPECT_TRUE(editor->IsActive->isChecked()) << "Alt+A only moves the focus";
    // Up on the checkbox neither ticks it nor changes the position, which is still 0 until the Up
    // sent to the spin box takes it to 1.
    QTest::keyClick(editor->IsActive, Qt::Key_Up);
    QTest::keyClick(editor->IsActive, Qt::Key_P, Qt::AltModifier);
    QTest::keyClick(editor->Position, Qt::Key_Up);
    EXPECT_EQ(editor->Position->AsInteger(), 1);

    // F9 shows the text that is sent.
    QString shown;
    script.onModal([&](QDialog& dialog) { shown = static_cast<TProcPreview&>(dialog).Memo()->Text(); });
    QTest::keyClick(editor->Position, Qt::Key_F9);
    const QString expected = QStringLiteral(
        "CREATE TRIGGER T_LOCALS FOR ORDERS ACTIVE before insert POSITION 1\r\nAS\r\n"
        "     declare variable X Integer   /*a * / counter */;\r\n     declare variable B Blob;\r\n"
        "begin \r\nX = X + 1;\r\nnew.NAME = :B;\r\n\r\nend ");
    // The preview shows one extra line break after the text that is built.
    EXPECT_EQ(shown, expected + QStringLiteral("\r\n"));
    EXPECT_EQ(editor->BuildTriggerText(), expected);

    QTest::keyClick(editor->Position, Qt::Key_F2);
    settle();
    ASSERT_TRUE(editor.isNull()) << qPrintable(script.messages().join(u'\n'));
    // "1,1,0": before insert, at position 1, active.
    EXPECT_EQ(stored(QStringLiteral("T_LOCALS")), QStringLiteral("1,1,0"));

    // Opened again: the same locals, descriptions and body.
    editor = open(triggerNode(QStringLiteral("T_LOCALS")), MainForm->EditDBObject1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Locals(), (TParamRows{{QStringLiteral("X"), QStringLiteral("Integer"), QStringLiteral("a * / counter")},
                                            {QStringLiteral("B"), QStringLiteral("Blob"), QString()}}));
    EXPECT_EQ(editor->SQLText->Text(), QStringLiteral("X = X + 1;\r\nnew.NAME = :B;\r\n"));
    EXPECT_TRUE(editor->BuildTriggerText().startsWith(QStringLiteral("ALTER TRIGGER T_LOCALS ACTIVE before insert POSITION 1\r\n")));
    editor->close();
    settle();
    EXPECT_TRUE(editor.isNull());
}

// Triggers written as applications write them, in each character set a
// schema comes in: their locals of domains, initialised, of a column's type
// and a cursor show as declared, and an unchanged F2 leaves the catalogue
// and isql-fb's extract as they were, the trigger working.
TEST_P(TriggerEditorInProgram, LocalsOfEveryFormSaveBackAsWritten)
{
    // The skip applies to the whole test, because the character-set schemas exist only in dialect
    // 3.
    if (dialect != 3)
        GTEST_SKIP() << "the schemas of the character sets are dialect-3 databases";
    for (const QString& charset : {QStringLiteral("UTF8"), QStringLiteral("WIN1252"), QStringLiteral("NONE")}) {
        SCOPED_TRACE(charset.toStdString());
        script.clearShown();
        // Each character set gets its own database file, named after it, built from the same
        // declaration schema.
        const QString schemaPath = qvtest::createDialect3Database(target, dir, "trig_" + charset.toLower() + ".fdb",
                                                                  qveditors::DeclarationSchema(charset), charset);
        // Snapshot of the declarations as the catalogue holds them, compared again after the save.
        const QStringList catalogueBefore = qveditors::DeclarationsInCatalogue(target, schemaPath);
        // The embedded engine keeps the file to this process while it is open.
        const QString extractBefore = target.isServer() ? qvtest::IsqlExtract(target, schemaPath) : QString();
        // This database is registered and connected while the program runs, through the same list
        // and tree calls the program uses.
        const int index = DBList->Add(charset);
        DBList->SetPath(index, schemaPath);
        DBList->SetUser(index, target.user);
        DBList->SetPassword(index, target.password);
        MainTree->AddDatabaseNode(index);
        const quint64 id = DBList->GetId(index);
        ASSERT_TRUE(MainTree->ConnectEntry(id)) << qPrintable(script.messages().join(u'\n'));
        QTreeWidgetItem* category = MainTree->CategoryNodeOf(id, catTriggers);
        ASSERT_NE(category, nullptr);
        MainTree->Tree()->expandItem(category);
        QTreeWidgetItem* node = nullptr;
        // The loop does not stop at the first match, so a later node with the same name would win.
        for (int i = 0; i < category->childCount(); ++i)
            if (TMainTree::NodeObjectName(category->child(i)) == u"PEER_BI")
                node = category->child(i);
        ASSERT_NE(node, nullptr);

        QPointer<TEditTrig> editor = open(node, MainForm->EditDBObject1);
        ASSERT_NE(editor, nullptr) << qPrintable(script.messages().join(u'\n'));
        EXPECT_FALSE(editor->IsReadOnly());
        // Domain types, initial values, column types and cursors are shown in the grid exactly as
        // they were declared.
        EXPECT_EQ(editor->Locals(), (TParamRows{{"V_FLAG", "TBOOLEAN = 1", ""},
                                                {"V_N", "int = 1", ""},
                                                {"V_S", "type of column PEER.STATE", ""},
                                                {"C_COUNT", "cursor for (select count(*) as N from PEER)", ""}}));
        editor->SQLText->setFocus();
        editor->SQLText->SetCaretXY(QPoint(1, 1));
        // A space and a backspace leave the text as it was but mark the window modified. The save
        // then does not take the unchanged path, which sends the stored source as it is.
        QTest::keyClick(editor->SQLText, Qt::Key_Space);
        QTest::keyClick(editor->SQLText, Qt::Key_Backspace);
        ASSERT_TRUE(editor->Modified());
        QTest::keyClick(editor->SQLText, Qt::Key_F2);
        settle();
        EXPECT_TRUE(script.messages().isEmpty()) << qPrintable(script.messages().join(u'\n'));
        EXPECT_TRUE(editor.isNull());
        // The catalogue must read the same after the save as before it.
        EXPECT_EQ(qveditors::DeclarationsInCatalogue(target, schemaPath), catalogueBefore);
        if (target.isServer()) {
            EXPECT_EQ(qvtest::IsqlExtract(target, schemaPath), extractBefore);
        }
        // The insert fires the saved trigger, and STATE reads back the value that the schema's
        // trigger sets, showing it still works.
        qvtest::execute(target, schemaPath, {QStringLiteral("insert into PEER (ID) values (1)")});
        EXPECT_EQ(qvtest::column(target, schemaPath, QStringLiteral("select STATE from PEER")), QStringList{"2"});
    }
}

// The generated texts are checked in both dialects on both engines
// elsewhere; the window runs on the embedded engine in both dialects and on
// the server in dialect 3, which keeps the suite short.
std::vector<qvdebug::TargetDialect> windowTargets()
{
    // Keeps every embedded target and only the dialect-3 server target.
    std::vector<qvdebug::TargetDialect> targets;
    for (const qvdebug::TargetDialect& target : qvdebug::allTargetDialects())
        if (!std::get<0>(target).isServer() || std::get<1>(target) == 3)
            targets.push_back(target);
    return targets;
}

// Each run is named after its target and dialect, through targetDialectName.
INSTANTIATE_TEST_SUITE_P(Targets, TriggerEditorInProgram, ::testing::ValuesIn(windowTargets()),
                         qvdebug::targetDialectName);
