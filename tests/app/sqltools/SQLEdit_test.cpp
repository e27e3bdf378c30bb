// The SQL editor against a real database: runs, statistics, plan, history,
// keys, caption, its transaction and closing, and its database going away.

#include "SQLEditTest_support.h"

#include "access/QvDataSet.h"
#include "access/QvQuery.h"
#include "app/sqltools/ResultGrid.h"
#include "app/sqltools/SQLEdit.h"
#include "components/SpeedButton.h"
#include "components/Splitter.h"
#include "editor/qeCustomEdit.h"
#include "editor/qeGeneralSyn.h"
#include "platform/DialogScript.h"
#include "platform/db/DataSetModel.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using qvsql::chartBars;

// Fixture for the editor tests, run once for each target from qvtest::allTargets(). Each test gets
// a fresh database and an editor opened on it, and `script` answers the editor's message boxes.
class SQLEditorTest : public qvsql::SQLEditorFixture
{
protected:
    // Each test builds its own database file, so no test sees rows or uncommitted work left by
    // another.
    void SetUp() override
    {
        // The target is used again by the tests, which pass it to qvsql::scalar and qvsql::execute
        // to reach the same database through a second attachment.
        target = GetParam();
        // Only server targets need a running server; other targets go on without it.
        if (target.isServer() && !qvtest::serverRunning())
            GTEST_SKIP() << "Firebird server is not running on 127.0.0.1:3050; server test skipped";
        // The fixture's own registry is set up before the database is made and the editor opened.
        useOwnRegistry();
        // tableStatements(10) gives the table T that the tests read: count(*) finds 10 rows, ID=3
        // has NAME 'name 3', and lookups by ID use the primary-key index.
        path = qvsql::createDatabase(target, dir, QStringLiteral("sql.fdb"), qvsql::tableStatements(10));
        // Opens the editor on the entry named "Test"; the tests then use editor, id, DBList and
        // databases.
        openEditor(QStringLiteral("Test"));
    }

    // Records each message the editor shows, with its type and buttons, and answers it with a
    // result queued by answerMessage. Tests that expect a box queue the answer before the run.
    qv::DialogScript script;
};

// Before any run there is no transaction, so Commit and Rollback are off, and the history is
// empty, so both history buttons are off. The fixture's entry is the first, so DBNumber is 1, and
// the caption has no statement part.
TEST_P(SQLEditorTest, StartsEmptyWithTheSQLPageAndNothingToCommit)
{
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("SQL Editor"));
    EXPECT_EQ(editor->Pages->currentWidget(), editor->TabSQL);
    EXPECT_FALSE(editor->CommitBtn->isEnabled());
    EXPECT_FALSE(editor->RollbackBtn->isEnabled());
    EXPECT_FALSE(editor->PrevQueryBtn->isEnabled());
    EXPECT_FALSE(editor->NextQueryBtn->isEnabled());
    EXPECT_FALSE(editor->RunT->Active());
    EXPECT_FALSE(editor->SQLFavBtn->isVisible());
    EXPECT_FALSE(editor->AddToFavorites->isVisible());
    EXPECT_EQ(editor->PageReads->text(), QStringLiteral("0"));
    EXPECT_EQ(editor->MemWrites->text(), QStringLiteral("0"));
    EXPECT_EQ(editor->DBNumber(), 1);
    EXPECT_EQ(editor->Pages->tabText(1), QStringLiteral("Result page  (Ctrl - 2)"));
}

// With the ten fixture rows, a count reads each row once without an index. That gives a single bar
// labelled T with value 10 whose `second` flag is false; the indexed test below sets it true.
TEST_P(SQLEditorTest, CountGivesOneSequentialReadBarOfTheTable)
{
    run(QStringLiteral("select count(*) from T"));
    EXPECT_TRUE(script.messages().isEmpty()) << qPrintable(script.messages().join(u'\n'));
    const auto bars = chartBars(editor->SelectChart);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].label, QStringLiteral("T"));
    EXPECT_EQ(bars[0].value, 10);
    EXPECT_FALSE(bars[0].second);
    EXPECT_TRUE(chartBars(editor->InsertChart).empty());
    EXPECT_TRUE(chartBars(editor->UpdateChart).empty());
    EXPECT_TRUE(chartBars(editor->DeleteChart).empty());
    EXPECT_EQ(editor->Pages->currentWidget(), editor->TabResult);
    // The result page shows one record, the single row of the count.
    EXPECT_EQ(editor->Numrec->text(), QStringLiteral("1"));
    EXPECT_EQ(editor->ResultModel->rowCount(), 1);
    EXPECT_EQ(editor->ResultModel->data(editor->ResultModel->index(0, 0)).toString(), QStringLiteral("10"));
    // ExTime reads as "<n> ms.": the test takes the first blank-separated word as the number and
    // requires it to be zero or more.
    EXPECT_TRUE(editor->ExTime->text().endsWith(QStringLiteral(" ms.")));
    EXPECT_GE(editor->ExTime->text().section(u' ', 0, 0).toLongLong(), 0);
    // A select that opens is put in the history once, as typed.
    EXPECT_EQ(editor->History(), QStringList{QStringLiteral("select count(*) from T")});
    // Running starts the editor's own transaction, and Commit and Rollback follow its state.
    EXPECT_TRUE(editor->RunT->Active());
    EXPECT_TRUE(editor->CommitBtn->isEnabled());
    EXPECT_TRUE(editor->RollbackBtn->isEnabled());
    // A read without an index gives a plan that names NATURAL.
    EXPECT_TRUE(editor->PlanView->toPlainText().contains(QStringLiteral("NATURAL")));
}

// A lookup by ID=5 reads one row through the key, so its bar has value 1 with `second` true.
TEST_P(SQLEditorTest, KeyLookupGivesOneIndexedReadAndAPlanNamingThePrimaryKey)
{
    run(QStringLiteral("select * from T where ID=5"));
    const auto bars = chartBars(editor->SelectChart);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].label, QStringLiteral("T"));
    EXPECT_EQ(bars[0].value, 1);
    EXPECT_TRUE(bars[0].second);
    const QString plan = editor->PlanView->toPlainText();
    EXPECT_TRUE(plan.contains(QStringLiteral("INDEX (RDB$PRIMARY"))) << qPrintable(plan);
    // The run switched to the result page, so the plan view and its splitter are hidden even
    // though the plan text was filled.
    EXPECT_FALSE(editor->PlanView->isVisible());
    EXPECT_FALSE(editor->Split1->isVisible());
    // The plan was kept while hidden and shows when the button goes down.
    editor->Pages->setCurrentWidget(editor->TabSQL);
    // setChecked alone does not run the handler, so the test calls ShowPlanBtnClick itself, as a
    // click would.
    editor->ShowPlanBtn->setChecked(true);
    editor->ShowPlanBtnClick();
    EXPECT_TRUE(editor->PlanView->isVisible());
    EXPECT_TRUE(editor->Split1->isVisible());
    EXPECT_GT(editor->PlanView->height(), 0);
    // The plan view must start inside the SQL tab, and the statement text must end above the
    // splitter, so that the two do not overlap.
    EXPECT_LT(editor->PlanView->geometry().top(), editor->TabSQL->height());
    EXPECT_LT(editor->SQLText->geometry().bottom(), editor->Split1->geometry().top());
    editor->ShowPlanBtn->setChecked(false);
    editor->ShowPlanBtnClick();
    EXPECT_FALSE(editor->PlanView->isVisible());
}

// An update opens no result. The editor stays on the SQL page with the statement selected, reports
// success in the status text and leaves no plan text.
TEST_P(SQLEditorTest, UpdateGivesOneUpdateBarAndReportsSuccess)
{
    run(QStringLiteral("update T set NAME='changed' where ID=3"));
    EXPECT_TRUE(script.messages().isEmpty()) << qPrintable(script.messages().join(u'\n'));
    const auto updates = chartBars(editor->UpdateChart);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].label, QStringLiteral("T"));
    EXPECT_EQ(updates[0].value, 1);
    EXPECT_TRUE(chartBars(editor->InsertChart).empty());
    EXPECT_TRUE(chartBars(editor->DeleteChart).empty());
    EXPECT_EQ(editor->StatusText(), QStringLiteral("Query executed successfully !"));
    EXPECT_TRUE(editor->PlanView->toPlainText().isEmpty());
    EXPECT_EQ(editor->SQLText->SelText(), QStringLiteral("update T set NAME='changed' where ID=3"));
    EXPECT_EQ(editor->Pages->currentWidget(), editor->TabSQL);
    EXPECT_FALSE(editor->DS->Active());
    // The update's work is held in the editor's transaction until Commit or Rollback.
    EXPECT_TRUE(editor->CommitBtn->isEnabled());
    // Not committed: another attachment still sees the old value.
    EXPECT_EQ(qvsql::scalar(target, path, QStringLiteral("select NAME from T where ID=3")), QStringLiteral("name 3"));
    // Commit ends the transaction and disables both buttons; only after it does the second
    // attachment read 'changed'.
    editor->CommitBtnClick();
    EXPECT_FALSE(editor->RunT->Active());
    EXPECT_FALSE(editor->CommitBtn->isEnabled());
    EXPECT_FALSE(editor->RollbackBtn->isEnabled());
    EXPECT_EQ(qvsql::scalar(target, path, QStringLiteral("select NAME from T where ID=3")), QStringLiteral("changed"));
}

// Each chart holds the changes of the last run only.
TEST_P(SQLEditorTest, InsertAndDeleteBarsGoToTheirCharts)
{
    run(QStringLiteral("insert into T values (11, 'eleven')"));
    auto inserts = chartBars(editor->InsertChart);
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].label, QStringLiteral("T"));
    EXPECT_EQ(inserts[0].value, 1);
    run(QStringLiteral("delete from T where ID > 8"));
    const auto deletes = chartBars(editor->DeleteChart);
    ASSERT_EQ(deletes.size(), 1u);
    // Ten fixture rows plus ID 11 from the insert: IDs 9, 10 and 11 match "ID > 8", which gives
    // the value 3.
    EXPECT_EQ(deletes[0].value, 3);
    // The insert of the earlier run is no longer a change.
    EXPECT_TRUE(chartBars(editor->InsertChart).empty());
    // Rollback drops both the insert and the delete, so the count is 10 again.
    editor->RollbackBtnClick();
    EXPECT_FALSE(editor->RunT->Active());
    EXPECT_EQ(qvsql::scalar(target, path, QStringLiteral("select count(*) from T")), QStringLiteral("10"));
}

// A statement the server cannot parse shows the server's own text once as an error. It is still
// kept in the history, which enables the Prev button.
TEST_P(SQLEditorTest, SyntaxErrorIsReportedWithTheServersTextAndKeptInTheHistory)
{
    script.answerMessage(qv::mrOk);
    run(QStringLiteral("selec * from T"));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages().first().contains(QStringLiteral("Token unknown"))) << qPrintable(script.messages().first());
    EXPECT_EQ(script.shown().back().type, qv::mtError);
    EXPECT_EQ(editor->StatusText(), QStringLiteral("Error in query !"));
    EXPECT_EQ(editor->History(), QStringList{QStringLiteral("selec * from T")});
    EXPECT_TRUE(editor->PrevQueryBtn->isEnabled());
    // Text() gives the editor's whole content, so the single line comes back with its CRLF.
    EXPECT_EQ(editor->SQLText->Text(), QStringLiteral("selec * from T\r\n"));
}

// An expression's or a literal's text runs past a signed 16-bit length (up
// to 65,535 bytes); the whole value is shown.
TEST_P(SQLEditorTest, ValuesLongerThanASignedLengthAreShownWhole)
{
    // The lengths sit at and above 32767, the largest signed 16-bit value. Each value is length-1
    // 'v's plus a final '.', so a cut value would lose the dot.
    for (const int length : {32767, 32768, 65000}) {
        const QString value = QString(length - 1, QLatin1Char('v')) + QLatin1Char('.');
        run(QStringLiteral("select '%1' as R from rdb$database").arg(value));
        EXPECT_TRUE(script.messages().isEmpty()) << qPrintable(script.messages().join(u'\n'));
        ASSERT_TRUE(editor->DS->Active()) << length;
        // The field is compared whole, not just its length.
        EXPECT_EQ(editor->DS->FieldByName(QStringLiteral("R")).AsString(), value) << length;
        EXPECT_EQ(editor->Pages->currentWidget(), editor->TabResult);
    }
}

// This text prepares fine but fails when the result opens, because NAME holds text such as 'name
// 3'. Unlike a statement that fails to parse, it stays out of the history, and the editor stays on
// the SQL page.
TEST_P(SQLEditorTest, SelectThatFailsToOpenLeavesTheHistoryAlone)
{
    script.answerMessage(qv::mrOk);
    run(QStringLiteral("select cast(NAME as integer) from T"));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(editor->StatusText(), QStringLiteral("Error in query !"));
    EXPECT_TRUE(editor->History().isEmpty());
    EXPECT_EQ(editor->Pages->currentWidget(), editor->TabSQL);
}

// ID 1 already exists, so the insert fails on the key. The run still adds exactly one history
// entry, not one for the attempt and another for the failure.
TEST_P(SQLEditorTest, FailedNonSelectIsKeptOnceInTheHistory)
{
    script.answerMessage(qv::mrOk);
    run(QStringLiteral("insert into T values (1, 'duplicate key')"));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(editor->History().size(), 1);
}

// "sel " has four characters and is ignored without a message: nothing enters the history, no
// transaction starts and the caption stays. "selec" has five and is sent: the server refuses it,
// but the history gains it and the transaction starts.
TEST_P(SQLEditorTest, TooShortTextDoesNothing)
{
    run(QStringLiteral("sel "));
    EXPECT_TRUE(editor->History().isEmpty());
    EXPECT_FALSE(editor->RunT->Active());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("SQL Editor"));
    script.answerMessage(qv::mrOk);
    run(QStringLiteral("selec"));
    EXPECT_EQ(editor->History().size(), 1);
    EXPECT_TRUE(editor->RunT->Active());
}

// The highlighter reads a q'...' literal as the server reads it on the
// editor's connection: on UTF8 a two-byte opener opens none; on SJIS_0208
// the second byte of U+2015 (81 5C) closes q'\...\'.
TEST_P(SQLEditorTest, AlternativeQuotesArePaintedAsTheConnectionReadsThem)
{
    // Six characters: q, quote, é, semicolon, é, quote. With one byte per character, é opens the
    // literal and "é'" closes it, so the first token is a 6-character string.
    const QString text = QStringLiteral("q'\u00e9;\u00e9' x");
    const QString byteCloser = QStringLiteral("q'\\\u2015'\\' x");
    // ResetRange clears the state left by the line scanned before, so each call reports the first
    // token of its own line only.
    const auto firstToken = [](TqeGeneralSyn* syntax, const QString& line) {
        syntax->ResetRange();
        syntax->SetLine(line);
        return std::make_pair(syntax->GetTokenKind(), syntax->GetTokenLen());
    };
    // The fixture's connection has no character set: one byte a character.
    EXPECT_EQ(firstToken(editor->Syntax, text), std::make_pair(int(tkString), 6));
    EXPECT_EQ(firstToken(editor->Syntax, byteCloser), std::make_pair(int(tkString), 7));

    // Attaches to the same file with lc_ctype set to the given character set, registers that
    // attachment as a new entry named after the set, and opens a second editor on it for the
    // check. Afterwards the entry is detached again.
    const auto editorOn = [&](const QString& characterSet, const auto& check) {
        TQvDatabase database;
        database.SetDBName(path);
        database.SetDBParams(qvtest::connectParams(target) << QStringLiteral("isc_dpb_lc_ctype=") + characterSet);
        database.Open();
        const int index = DBList->Add(characterSet);
        DBList->SetPath(index, path);
        DBList->SetDatabase(index, &database);
        {
            // The inner block destroys the editor before the entry is detached and before
            // `database`, a local, goes out of scope.
            const std::unique_ptr<TSQLEditor> other = std::make_unique<TSQLEditor>(DBList->GetId(index));
            other->show();
            check(other->Syntax);
        }
        DBList->SetDatabase(index, nullptr);
    };
    editorOn(QStringLiteral("UTF8"), [&](TqeGeneralSyn* syntax) {
        // On UTF8, é takes two bytes, so "q'é" opens no literal: q is a one-character identifier.
        EXPECT_EQ(firstToken(syntax, text), std::make_pair(int(tkIdentifier), 1));
        EXPECT_EQ(firstToken(syntax, byteCloser), std::make_pair(int(tkString), 7));
    });
    editorOn(QStringLiteral("SJIS_0208"), [&](TqeGeneralSyn* syntax) {
        EXPECT_EQ(firstToken(syntax, byteCloser), std::make_pair(int(tkString), 5));
    });
}

TEST_P(SQLEditorTest, CaptionIsCutAtFortyCharacters)
{
    // 40 characters once the line break is a blank.
    const QString forty = QStringLiteral("select ID\r\nfrom T where ID = 1 or ID = 22");
    // The string is 41 code units with CRLF and 40 once the break becomes one blank.
    ASSERT_EQ(forty.size(), 41);
    run(forty);
    // A text of exactly forty characters already takes "...".
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("SQL Editor - (select ID from T where ID = 1 or ID = 22...)"));
    const QString thirtyNine = QStringLiteral("select ID from T where ID = 1 or ID = 2");
    // At 39 characters the caption shows the statement whole, with no "...".
    ASSERT_EQ(thirtyNine.size(), 39);
    run(thirtyNine);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("SQL Editor - (select ID from T where ID = 1 or ID = 2)"));
    // CaptionFor keeps the first 40 characters, here up to "a very lon", and appends "...".
    EXPECT_EQ(TSQLEditor::CaptionFor(QStringLiteral("select * from T where NAME = 'a very long name indeed'")),
              QStringLiteral("SQL Editor - (select * from T where NAME = 'a very lon...)"));

    // The fortieth code unit is the first half of an emoji: the caption ends
    // before the emoji, never in its middle.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // "select '" is 8 units, plus 31 x's makes 39, so the emoji's first UTF-16 unit would be the
    // fortieth.
    const QString head = QStringLiteral("select '") + QString(31, u'x');
    ASSERT_EQ(head.size(), 39);
    // The caption is set before the statement goes; the test database's
    // character set NONE then refuses the emoji.
    script.answerMessage(qv::mrOk);
    run(head + smile + QStringLiteral("' from rdb$database"));
    // The caption stops at the 39 units of `head` rather than split the surrogate pair.
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("SQL Editor - (") + head + QStringLiteral("...)"));
    // Taken whole where it fits.
    script.answerMessage(qv::mrOk);
    // 8 + 30 = 38 units, so the emoji takes units 39 and 40 and fits inside the forty.
    run(QStringLiteral("select '") + QString(30, u'x') + smile + QStringLiteral("' from rdb$database"));
    EXPECT_EQ(editor->windowTitle(),
              QStringLiteral("SQL Editor - (select '") + QString(30, u'x') + smile + QStringLiteral("...)"));
}

TEST_P(SQLEditorTest, CaptionLeavesOutTheBlanksOfAClickPastTheLineEnd)
{
    TqeCustomEdit* text = editor->SQLText;
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    // Ten columns past the end of the empty first line, then typing.
    const QPoint pastTheEnd(text->TextOrigin() + 10 * text->CharWidth() + text->CharWidth() / 2,
                            text->LineHeight() / 2);
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, pastTheEnd);
    ASSERT_EQ(text->CaretXY(), QPoint(11, 1));
    // Typing there fills the ten columns with blanks ahead of the text.
    QTest::keyClicks(text, QStringLiteral("select ID from T"));
    QTest::keyClick(text, Qt::Key_R, Qt::ControlModifier);
    // The window acts on its keys once they have been delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // The statement keeps what the editor made of it; the caption says the statement.
    EXPECT_EQ(editor->StatementText(), QString(10, u' ') + QStringLiteral("select ID from T"));
    EXPECT_EQ(editor->History().size(), 1);
    // The leading blanks are dropped from the caption.
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("SQL Editor - (select ID from T)"));

    // Blank lines before it are no part of the caption either.
    run(QStringLiteral("\r\n  \r\nselect NAME from T"));
    // Empty and blank-only lines are skipped before the caption takes its characters.
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("SQL Editor - (select NAME from T)"));
}

// Repeating a statement adds another entry, so three runs give three entries. The index points at
// the newest.
TEST_P(SQLEditorTest, HistoryStepsBackAndForth)
{
    run(QStringLiteral("select ID from T"));
    run(QStringLiteral("select NAME from T"));
    run(QStringLiteral("select NAME from T"));
    ASSERT_EQ(editor->History().size(), 3);
    EXPECT_EQ(editor->HistoryIndex(), 2);
    EXPECT_FALSE(editor->NextQueryBtn->isEnabled());
    editor->PrevQueryBtnClick();
    editor->PrevQueryBtnClick();
    EXPECT_EQ(editor->HistoryIndex(), 0);
    EXPECT_EQ(editor->StatementText(), QStringLiteral("select ID from T"));
    // At the oldest entry Prev is disabled, and a further Prev leaves the index at 0.
    EXPECT_FALSE(editor->PrevQueryBtn->isEnabled());
    EXPECT_TRUE(editor->NextQueryBtn->isEnabled());
    editor->PrevQueryBtnClick();
    EXPECT_EQ(editor->HistoryIndex(), 0);
    editor->NextQueryBtnClick();
    editor->NextQueryBtnClick();
    // Next stops at the newest entry, index 2, and then disables itself.
    EXPECT_EQ(editor->HistoryIndex(), 2);
    EXPECT_FALSE(editor->NextQueryBtn->isEnabled());
    EXPECT_TRUE(editor->PrevQueryBtn->isEnabled());
    EXPECT_EQ(editor->StatementText(), QStringLiteral("select NAME from T"));
}

// Ctrl+1, 2 and 3 pick the SQL, result and statistics pages; Ctrl+R runs; Ctrl+P and Ctrl+N step
// back and forth through the history.
TEST_P(SQLEditorTest, ControlKeysSwitchPagesRunAndWalkTheHistory)
{
    // The window acts on its keys once they have been delivered.
    auto keyClick = [](QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(widget, key, modifiers);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    };
    // Key events go to the focused widget, so the window is made active and the focus on SQLText
    // is checked before any key is sent.
    QApplication::setActiveWindow(editor);
    editor->SQLText->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), editor->SQLText);
    keyClick(editor->SQLText, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(editor->Pages->currentWidget(), editor->TabStat);
    // Keys go to whichever control has the focus.
    editor->ResultGrid->setFocus();
    // Sent to the grid, which holds the focus: the editor takes page keys from either control.
    keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(editor->Pages->currentWidget(), editor->TabResult);
    keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(editor->Pages->currentWidget(), editor->TabSQL);

    editor->SQLText->setFocus();
    editor->SQLText->SetText(QStringLiteral("select ID from T"));
    keyClick(editor->SQLText, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(editor->History().size(), 1);
    EXPECT_EQ(editor->Pages->currentWidget(), editor->TabResult);
    editor->SQLText->SetText(QStringLiteral("select NAME from T"));
    // The second run goes through the button, so the history has two entries and the index is 1
    // before Ctrl+P.
    editor->RunBtnClick();
    editor->SQLText->setFocus();
    keyClick(editor->SQLText, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(editor->HistoryIndex(), 0);
    keyClick(editor->SQLText, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(editor->HistoryIndex(), 1);
    // Without Ctrl the keys are typing only.
    keyClick(editor->SQLText, Qt::Key_3);
    // A plain 3 typed into the text leaves the result page current.
    EXPECT_EQ(editor->Pages->currentWidget(), editor->TabResult);
}

TEST_P(SQLEditorTest, CtrlRRunsAFailingStatementOnceThoughItsMessageBoxTakesTheFocus)
{
    // The key must reach SQLText while the editor is the active window, just as a user's key press
    // would.
    QApplication::setActiveWindow(editor);
    editor->SQLText->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), editor->SQLText);
    editor->SQLText->SetText(QStringLiteral("selec * from T"));
    // A real box takes the focus while it is up.
    script.answerMessage(qv::mrOk, [] {
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
    });
    QTest::keyClick(editor->SQLText, Qt::Key_R, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // One message and one history entry: the command ran once despite the focus change.
    EXPECT_EQ(script.messages().size(), 1) << qPrintable(script.messages().join(u'\n'));
    EXPECT_EQ(editor->History().size(), 1);
    // The tool button is the same command.
    script.answerMessage(qv::mrOk);
    // Triggering the button's action runs the same text again, and the history keeps both failed
    // runs.
    editor->RunBtn->trigger();
    EXPECT_EQ(script.messages().size(), 2);
    EXPECT_EQ(editor->History().size(), 2);
}

// Closing with an open transaction asks "Commit Work ?" as a confirmation with Yes, No and Cancel.
// Yes commits, and close() returns true.
TEST_P(SQLEditorTest, ClosingWithActiveTransactionAndYesCommits)
{
    run(QStringLiteral("insert into T values (100, 'kept')"));
    ASSERT_TRUE(editor->RunT->Active());
    script.answerMessage(qv::mrYes);
    EXPECT_TRUE(editor->close());
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages().first(), QStringLiteral("Commit Work ?"));
    EXPECT_EQ(script.shown().back().type, qv::mtConfirmation);
    EXPECT_EQ(script.shown().back().buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No"),
                                                          QStringLiteral("Cancel")}));
    // The window is deleted only when the deferred delete is delivered; after that the pointer is
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(qvsql::scalar(target, path, QStringLiteral("select NAME from T where ID=100")), QStringLiteral("kept"));
}

// Answering No rolls back, so the other attachment finds no row with ID 100.
TEST_P(SQLEditorTest, ClosingAndNoRollsBack)
{
    run(QStringLiteral("insert into T values (100, 'dropped')"));
    script.answerMessage(qv::mrNo);
    EXPECT_TRUE(editor->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(qvsql::scalar(target, path, QStringLiteral("select count(*) from T where ID=100")), QStringLiteral("0"));
}

// Cancel refuses the close: the window, its transaction and the Commit button all stay.
TEST_P(SQLEditorTest, ClosingAndCancelKeepsWindowAndTransaction)
{
    run(QStringLiteral("insert into T values (100, 'pending')"));
    script.answerMessage(qv::mrCancel);
    EXPECT_FALSE(editor->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(editor.isNull());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->RunT->Active());
    EXPECT_TRUE(editor->CommitBtn->isEnabled());
    // Without a transaction there is nothing to ask.
    editor->CommitBtnClick();
    EXPECT_TRUE(editor->close());
    // The second close asked nothing, so only the first message was shown.
    EXPECT_EQ(script.messages().size(), 1);
}

// One subquery reads T without an index and the other reads it by key. The two bars get
// "(non-indexed)" and "(indexed)" appended, so no two bars share a label.
TEST_P(SQLEditorTest, SameTableWithBothReadKindsGetsDistinctLabels)
{
    run(QStringLiteral("select (select count(*) from T), (select NAME from T where ID = 2) from rdb$database"));
    const auto bars = chartBars(editor->SelectChart);
    QStringList labels;
    for (const auto& bar : bars)
        labels << bar.label;
    EXPECT_TRUE(labels.contains(QStringLiteral("T (non-indexed)"))) << qPrintable(labels.join(u','));
    EXPECT_TRUE(labels.contains(QStringLiteral("T (indexed)"))) << qPrintable(labels.join(u','));
    EXPECT_EQ(labels.size(), QSet<QString>(labels.begin(), labels.end()).size());
    for (const auto& bar : bars) {
        if (bar.label == QStringLiteral("T (non-indexed)")) {
            // The count reads all ten rows sequentially; the lookup of ID 2 reads one row by the
            // key.
            EXPECT_EQ(bar.value, 10);
            EXPECT_FALSE(bar.second);
        }
        if (bar.label == QStringLiteral("T (indexed)")) {
            EXPECT_EQ(bar.value, 1);
            EXPECT_TRUE(bar.second);
        }
    }
}

// Bars show the difference since the previous run, so the first run's read of T is not counted
// again.
TEST_P(SQLEditorTest, RunningTwiceWithoutChangesLeavesChartsEmpty)
{
    run(QStringLiteral("select ID from T where ID=1"));
    // A statement that touches no table: every counter stays as it was.
    run(QStringLiteral("select 1 from rdb$database where 1=0"));
    EXPECT_TRUE(chartBars(editor->InsertChart).empty());
    EXPECT_TRUE(chartBars(editor->UpdateChart).empty());
    EXPECT_TRUE(chartBars(editor->DeleteChart).empty());
    // The second run reads no row of T, so no bar may carry its label.
    for (const auto& bar : chartBars(editor->SelectChart))
        EXPECT_NE(bar.label, QStringLiteral("T")) << "T was not read again";
}

// The procedure is created through a separate connection. Executing it opens no result and writes
// no plan, yet still reports success.
TEST_P(SQLEditorTest, ProcedureCallNeverOpensTheResult)
{
    qvsql::execute(target, path,
                   {QStringLiteral("create procedure P (A integer) returns (B integer) as begin B = A + 1; end")});
    run(QStringLiteral("execute procedure P 4"));
    EXPECT_TRUE(script.messages().isEmpty()) << qPrintable(script.messages().join(u'\n'));
    EXPECT_FALSE(editor->DS->Active());
    EXPECT_EQ(editor->Pages->currentWidget(), editor->TabSQL);
    EXPECT_TRUE(editor->PlanView->toPlainText().isEmpty());
    EXPECT_EQ(editor->StatusText(), QStringLiteral("Query executed successfully !"));
}

// A "commit work" typed as a statement ends the editor's transaction too, so the buttons must
// follow even though Commit was never clicked.
TEST_P(SQLEditorTest, CommitTextRunAsStatementLeavesButtonsInStep)
{
    run(QStringLiteral("insert into T values (50, 'x')"));
    run(QStringLiteral("commit work"));
    EXPECT_FALSE(editor->RunT->Active());
    EXPECT_FALSE(editor->CommitBtn->isEnabled());
    EXPECT_EQ(qvsql::scalar(target, path, QStringLiteral("select NAME from T where ID=50")), QStringLiteral("x"));
}

// The editor and its entry are removed and registered again: "Other" first, then "Test". The
// window's entry is therefore second, and DBNumber is 2.
TEST_P(SQLEditorTest, EntryOfAnotherDatabaseRemovedKeepsTheWindowOnItsOwn)
{
    // A second registration before this window's entry shifts its number.
    qvtest::TempDir otherDir;
    const QString otherPath = qvsql::createDatabase(target, otherDir, QStringLiteral("other.fdb"),
                                                    {QStringLiteral("create table OTHER (X integer)")});
    delete editor.data();
    DBList->Delete(DBList->IndexOfId(id));
    const quint64 other = databases->add(QStringLiteral("Other"), target, otherPath);
    id = databases->add(QStringLiteral("Test"), target, path);
    editor = new TSQLEditor(id);
    editor->show();
    EXPECT_EQ(editor->DBNumber(), 2);
    // Removing the earlier entry moves the window's number down to 1.
    DBList->Delete(DBList->IndexOfId(other));
    EXPECT_EQ(editor->DBNumber(), 1);
    // The run still uses the window's own database: the bar is for T, which only the Test database
    // has.
    run(QStringLiteral("select count(*) from T"));
    EXPECT_TRUE(script.messages().isEmpty()) << qPrintable(script.messages().join(u'\n'));
    ASSERT_EQ(chartBars(editor->SelectChart).size(), 1u);
    EXPECT_EQ(chartBars(editor->SelectChart)[0].label, QStringLiteral("T"));
}

// With its own entry removed the window has number 0. A run then shows the error "Database closed
// !" and adds nothing to the history.
TEST_P(SQLEditorTest, OwnEntryUnregisteredGivesDatabaseClosed)
{
    DBList->Delete(DBList->IndexOfId(id));
    EXPECT_EQ(editor->DBNumber(), 0);
    script.answerMessage(qv::mrOk);
    run(QStringLiteral("select count(*) from T"));
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("Database closed !")});
    EXPECT_EQ(script.shown().back().type, qv::mtError);
    EXPECT_TRUE(editor->History().isEmpty());
    // A link word of another database's list is never looked up here.
    editor->SQLTextHyperLinkClick(QStringLiteral("T"));
    // Only the run's error was ever shown, so the hyperlink click showed nothing.
    EXPECT_EQ(script.shown().size(), 1u);
}

// Closing the connection from outside deactivates the result and the transaction and empties the
// grid model. Runs after that, and after the database is freed, only report "Database closed !".
TEST_P(SQLEditorTest, ClosedOrFreedConnectionGivesDatabaseClosedNeverACrash)
{
    run(QStringLiteral("select * from T"));
    ASSERT_TRUE(editor->DS->Active());
    databases->database(id)->Close();
    EXPECT_FALSE(editor->DS->Active());
    EXPECT_FALSE(editor->RunT->Active());
    EXPECT_EQ(editor->ResultModel->rowCount(), 0);
    script.answerMessage(qv::mrOk);
    run(QStringLiteral("select count(*) from T"));
    EXPECT_EQ(script.messages().last(), QStringLiteral("Database closed !"));
    databases->freeDatabase(id);
    EXPECT_EQ(editor->Database(), nullptr);
    script.answerMessage(qv::mrOk);
    run(QStringLiteral("select count(*) from T"));
    EXPECT_EQ(script.messages().last(), QStringLiteral("Database closed !"));
    // With nothing to commit, Commit and close go through without a question.
    editor->CommitBtnClick();
    EXPECT_TRUE(editor->close());
}

TEST_P(SQLEditorTest, FetchingEverythingCannotBeReenteredOrClosedUnderIt)
{
    // Adds IDs 11 to 6000, that is 5990 rows; with the ten fixture rows T holds 6000.
    qvsql::execute(target, path,
                   {QStringLiteral("execute block as declare i integer = 11; begin"
                                   " while (i <= 6000) do begin insert into T values (:i, 'more'); i = i + 1; end end")});
    run(QStringLiteral("select * from T"));
    ASSERT_TRUE(editor->DS->Active());
    // The first open fetches fewer than all 6000 rows, so FetchAllRows below has rows left to
    // fetch.
    ASSERT_LT(editor->ResultModel->rowCount(), 6000);
    bool ranInside = false;
    bool closed = true;
    bool busy = false;
    // The timer fires while FetchAllRows processes events. Inside the fetch, Busy() is true, and
    // the run, the close and the commit are all refused.
    QTimer::singleShot(0, editor, [&] {
        ranInside = true;
        busy = editor->Busy();
        editor->SQLText->SetText(QStringLiteral("select count(*) from T"));
        editor->RunBtnClick();
        closed = editor->close();
        editor->CommitBtnClick();
    });
    editor->FetchAllRows();
    ASSERT_FALSE(editor.isNull());
    EXPECT_TRUE(ranInside);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(closed);
    // The refused run added nothing to the history, and the refused commit left the transaction
    // and the result open.
    EXPECT_EQ(editor->History().size(), 1);
    EXPECT_TRUE(editor->RunT->Active());
    EXPECT_TRUE(editor->DS->Active());
    EXPECT_EQ(editor->ResultModel->rowCount(), 6000);
    EXPECT_EQ(editor->DS->RecordCount(), 6000);
    EXPECT_EQ(editor->Numrec->text(), QStringLiteral("6000"));
    // After fetching everything the grid's current row is the last one, row 5999 counted from
    // zero.
    EXPECT_EQ(editor->ResultGrid->currentIndex().row(), 5999);
    EXPECT_FALSE(editor->Busy());
    editor->FirstRow();
    EXPECT_EQ(editor->ResultGrid->currentIndex().row(), 0);
    editor->RollbackBtnClick();
    EXPECT_TRUE(editor->close());
}

// Grid rows count from 0 and RecNo counts from 1: Ctrl+End gives row 9 with RecNo 10.
TEST_P(SQLEditorTest, GridKeysGoToTheEnds)
{
    run(QStringLiteral("select * from T"));
    editor->ResultGrid->setFocus();
    QTest::keyClick(editor->ResultGrid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(editor->ResultGrid->currentIndex().row(), 9);
    EXPECT_EQ(editor->DS->RecNo(), 10);
    QTest::keyClick(editor->ResultGrid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(editor->DS->RecNo(), 1);
    // Moving the cell moves the dataset.
    editor->ResultGrid->setCurrentIndex(editor->ResultModel->index(4, 0));
    EXPECT_EQ(editor->DS->RecNo(), 5);
}

TEST_P(SQLEditorTest, CutCopyAndPasteActOnTheSelection)
{
    editor->SQLText->SetText(QStringLiteral("select ID from T"));
    // "select " takes 7 columns, so the block from column 8 up to column 10 (1-based, end
    // excluded) covers exactly "ID".
    editor->SQLText->SetBlockBegin(QPoint(8, 1));
    editor->SQLText->SetBlockEnd(QPoint(10, 1));
    editor->CopyBtnClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ID"));
    editor->CutBtnClick();
    // The cut leaves both blanks that surrounded "ID".
    EXPECT_EQ(editor->StatementText(), QStringLiteral("select  from T"));
    editor->SQLText->SetCaretXY(QPoint(8, 1));
    // The paste goes in at the caret, column 8, which restores the statement.
    editor->PasteBtnClick();
    EXPECT_EQ(editor->StatementText(), QStringLiteral("select ID from T"));
}

// Each test runs once for each target, and targetName gives each run its name.
INSTANTIATE_TEST_SUITE_P(Targets, SQLEditorTest, ::testing::ValuesIn(qvtest::allTargets()), qvtest::targetName);

} // namespace
