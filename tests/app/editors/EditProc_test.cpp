// The procedure editor inside the running program, on real databases: made
// through the tree's New command, typed into, saved with F2, read back
// through a second connection, opened again with Edit and altered; a
// failing save keeps the window and its text; a procedure written by hand
// saves back unchanged; and the body editor's keys.

#include "access/QvDatabase.h"
#include "access/QvQuery.h"
#include "app/editors/EditProc.h"
#include "app/editors/ParamDescription.h"
#include "app/editors/ParamGrid.h"
#include "app/editors/ParamList.h"
#include "app/shell/CatalogQuery.h"
#include "app/shell/DBListObject.h"
#include "app/shell/Main.h"
#include "app/shell/MainTreeF.h"
#include "app/shell/ProcPreview.h"
#include "app/shell/TreeCommands.h"
#include "components/TgGrid.h"
#include "editor/qeCustomEdit.h"
#include "platform/DialogScript.h"
#include "platform/Registry.h"
#include "support/DatabaseSupport.h"
#include "support/ProgramSupport.h"
#include "WindowTest_support.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>

// Lets gtest print a QStringList in failure messages: the strings are joined with `", "` inside
// braces, so {"x", "y"} prints as {x", "y}.
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{' << list.join(QStringLiteral("\", \"")).toStdString() << '}';
}

// Prints a parameter row as {Name|Type|Description}, for example {A|Integer|first}, so a failing
// row comparison shows each field.
inline void PrintTo(const TParamRow& row, std::ostream* os)
{
    *os << '{' << row.Name.toStdString() << '|' << row.Type.toStdString() << '|' << row.Description.toStdString()
        << '}';
}

namespace {

// The exact text GenerateProcText must produce for the procedure built in the first test. Lines
// end in CRLF, the input names are padded to the longest (A to the width of BB), and "AS ", "begin
// " and "end " keep their trailing blank. The reload check derives its expectation from this
// string.
const QString ExampleText = QStringLiteral(
    "CREATE PROCEDURE P (A  Integer /*first*/,\r\n     BB Varchar(10))\r\nreturns (R Integer)\r\nAS \r\n"
    "     declare variable X Integer   /*tmp */;\r\nbegin \r\nR = A;\r\n\r\nend ");

// Rows of a select, read in a transaction of its own on the test's own
// connection, columns joined by "|".
QStringList Rows(TQvDatabase& database, const QString& sql)
{
    QStringList rows;
    TQvTransaction transaction;
    transaction.AddDatabase(&database);
    TQvQuery query;
    query.SetDatabase(&database);
    query.SetTransaction(&transaction);
    // The transaction starts only after the query is bound to both the database and the
    // transaction.
    transaction.StartTransaction();
    {
        // Reads text blobs (sources, descriptions) as text.
        TCatalogQuery select(query, &database, sql);
        // Each row is read one column at a time, up to the column count of the current record.
        for (; !select.Eof(); select.Next()) {
            QStringList columns;
            for (int i = 0; i < query.Current().Count(); ++i)
                columns << select.Text(i).trimmed();
            rows << columns.join(u'|');
        }
    }
    // The inner braces end the select before the commit, so no open cursor outlives its
    // transaction.
    transaction.Commit();
    return rows;
}

// F2 where the user presses it: in the focused control.
void PressF2(QWidget* control)
{
    control->setFocus();
    QTest::keyClick(control, Qt::Key_F2);
}

void Flush()
{
    // Posted events are handled first, then deferred deletes are delivered, so a window closed
    // through deleteLater is really destroyed and a QPointer to it reads null.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString Normalised(QString text)
{
    // The server stores source with whatever line ends it was given; comparing with LF only turns
    // "a\r\nb" into "a\nb".
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

class ProcEditorTest : public ::testing::TestWithParam<qvtest::Target>
{
protected:
    void SetUp() override
    {
        target = GetParam();
        // Skips the test when the target cannot be reached, before any folder, registry key or
        // program is set up.
        QV_SKIP_UNLESS_REACHABLE(target);
        // The user folders are redirected into the temporary directory before the registry write
        // and the program start, so both use them.
        m_folders.emplace(dir);
        {
            // A registered database, never opened: no sample database is made at start-up.
            QvRegistry registry;
            // Opens the key, creating it when it is missing (second argument true), and fails the
            // set-up if it cannot.
            ASSERT_TRUE(registry.openKey(QStringLiteral("\\Software\\Qyl\\Qorvane\\Databases\\Other"), true));
            registry.writeString(QStringLiteral("DBPath"), dir.filePath(QStringLiteral("other.fdb")));
        }
        m_program.emplace(InstallProcEditor);
        // The main window is activated so that the key clicks and shortcuts sent later reach it.
        MainForm->activateWindow();
        QApplication::setActiveWindow(MainForm);
    }

    void TearDown() override
    {
        // Teardown runs in the reverse order of set-up: the check connection closes first, then
        // the program, then the openers the program registered, and the folders last.
        if (m_check.Connected())
            m_check.Close();
        m_program.reset();
        TObjectOpeners::Instance().Clear();
        m_folders.reset();
    }

    // Registers and connects a fresh database made by the statements.
    quint64 AddDatabase(int dialect, const QStringList& statements = {}, const QString& charset = QString())
    {
        // Dialect 1 builds d1.fdb; any other value builds d3.fdb with the given character set. The
        // path is kept in the member, and RegisterDatabase reads it from there.
        path = dialect == 1
                   ? qvtest::createDatabase(target, dir, QStringLiteral("d1.fdb"), statements)
                   : qvtest::createDialect3Database(target, dir, QStringLiteral("d3.fdb"), statements, charset);
        return RegisterDatabase();
    }

    // Registers and connects the database at path.
    quint64 RegisterDatabase(const QString& name = QStringLiteral("Test"))
    {
        const int index = DBList->Add(name);
        DBList->SetPath(index, path);
        DBList->SetUser(index, target.user);
        DBList->SetPassword(index, target.password);
        MainTree->AddDatabaseNode(index);
        const quint64 id = DBList->GetId(index);
        // EXPECT rather than ASSERT, so the id is returned even when the connection fails.
        EXPECT_TRUE(MainTree->ConnectEntry(id));
        return id;
    }

    QTreeWidgetItem* FilledCategory(quint64 id)
    {
        QTreeWidgetItem* category = MainTree->CategoryNodeOf(id, catProcedures);
        // A category with no node data has not been filled yet, so it is filled once here. A
        // missing category comes back as null.
        if (category && !TMainTree::NodeData(category))
            MainTree->FillCategory(category);
        return category;
    }

    QTreeWidgetItem* ObjectNode(QTreeWidgetItem* category, const QString& name)
    {
        // Linear search over the category's children by object name; null when no child matches.
        for (int i = 0; i < category->childCount(); ++i)
            if (TMainTree::NodeObjectName(category->child(i)) == name)
                return category->child(i);
        return nullptr;
    }

    QList<TEditProc*> Editors() const
    {
        QList<TEditProc*> editors;
        // Only direct children of the main form that are procedure editors are counted. The tests
        // use this to check that Edit does not open a second window.
        for (QWidget* child : MainForm->Children())
            if (auto* editor = qobject_cast<TEditProc*>(child))
                editors << editor;
        return editors;
    }

    TEditProc* OpenEditor(quint64 id, const QString& name)
    {
        TObjectRef ref;
        ref.DBId = id;
        ref.Category = catProcedures;
        ref.Name = name;
        // An empty name asks for a new procedure (second argument true); otherwise the named
        // procedure is opened for editing.
        return OpenProcEditor(ref, name.isEmpty());
    }

    // Types into the grid's current cell and leaves it with Enter.
    static void TypeCell(TTypedGrid* grid, const QString& text)
    {
        // The grid is focused first so the keys reach whatever widget then holds focus, which is
        // the cell editor. Enter commits the cell and moves on, so successive calls fill name,
        // type, name and so on.
        grid->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    static void TypeBody(TEditProc* editor, const QString& text)
    {
        // Keys are sent at the current caret, so callers place the caret or select text first.
        editor->SQLText->setFocus();
        QTest::keyClicks(editor->SQLText, text);
    }

    // What reached the database, seen through a connection of the test's own.
    QStringList Rows(const QString& sql)
    {
        // The check connection is opened lazily, once, on the database at path, and is reused by
        // later calls.
        if (!m_check.Connected()) {
            m_check.SetDBName(path);
            m_check.SetDBParams(qvtest::connectParams(target));
            m_check.Open();
        }
        return ::Rows(m_check, sql);
    }

    QString Source(const QString& name)
    {
        // The name is placed inside a quoted literal, so it must be the stored (upper-case) name.
        const QStringList rows =
            Rows("select rdb$procedure_source from rdb$procedures where rdb$procedure_name = '" + name + "'");
        // Returns an empty string when the procedure does not exist.
        return rows.isEmpty() ? QString() : Normalised(rows.first());
    }

    // The target is set from the test parameter in SetUp.
    qvtest::Target target;
    qvtest::TempDir dir;
    QString path;
    // Records every message box shown and answers message boxes and modal dialogs from queued
    // answers and handlers.
    qv::DialogScript script;

private:
    // A connection separate from the program's, so the checks see only committed data.
    TQvDatabase m_check;
    // Held in optionals so SetUp and TearDown decide the order of construction and destruction.
    std::optional<qvtest::UserFoldersIn> m_folders;
    std::optional<qvtest::RunningProgram> m_program;
};

TEST_P(ProcEditorTest, ExampleProcedureIsCreatedReloadedAndAltered)
{
    const quint64 id = AddDatabase(1);
    QTreeWidgetItem* category = FilledCategory(id);
    ASSERT_NE(category, nullptr);
    // The New command works only when an opener for procedures has been registered.
    ASSERT_TRUE(TObjectOpeners::Instance().HasNew(catProcedures));
    MainTree->Tree()->setCurrentItem(category);
    // With the procedures category current, this command opens an editor for a new procedure.
    MainTree->Commands()->Createtable2Click();
    ASSERT_EQ(Editors().size(), 1);
    QPointer<TEditProc> editor = Editors().first();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Create procedure"));
    EXPECT_FALSE(editor->Modified());
    // Status panel 1 shows the caret as line:column.
    EXPECT_EQ(editor->StatusPanel(1), QStringLiteral("1:1"));
    EXPECT_FALSE(editor->DebugProcBtn->isEnabled());

    QTest::keyClicks(editor->ProcName, "p");
    // The name field stores what is typed in upper case.
    EXPECT_EQ(editor->ProcName->text(), QStringLiteral("P"));
    // Row 1 is the first parameter row. Four typed cells fill name and type of two inputs, and the
    // last Enter appends an empty row, giving four rows counting row 0.
    editor->InputList->FocusCell(ParamNameCol, 1);
    TypeCell(editor->InputList, "A");
    TypeCell(editor->InputList, "Integer");
    TypeCell(editor->InputList, "BB");
    TypeCell(editor->InputList, "Varchar(10)");
    EXPECT_EQ(editor->InputList->RowCount(), 4);
    // Runs when the descriptions dialog opens: it puts "first" into column 2 of row 1, which is
    // A's description, and accepts.
    script.onModal([](QDialog& dialog) {
        auto& descriptions = static_cast<TParamDescription&>(dialog);
        EXPECT_EQ(descriptions.windowTitle(), QStringLiteral("Parameters Descriptions"));
        descriptions.ParamGrid->SetCells(2, 1, "first");
        dialog.accept();
    });
    editor->ParamDescr1->trigger();
    // Outputs and locals are set directly rather than typed.
    editor->Outputs->SetRows({{"R", "Integer", ""}});
    editor->Locals->SetRows({{"X", "Integer", "tmp"}});
    TypeBody(editor, "R = A;");
    EXPECT_TRUE(editor->Modified());
    EXPECT_EQ(editor->StatusPanel(0), QStringLiteral("Modified"));
    // Up on the empty row the Enter key left takes it away again.
    editor->InputList->setFocus();
    editor->InputList->FocusCell(ParamNameCol, 3);
    QTest::keyClick(editor->InputList, Qt::Key_Up);
    EXPECT_EQ(editor->InputList->RowCount(), 3);
    EXPECT_EQ(editor->GenerateProcText(), ExampleText);

    // F2 saves and closes the window, and Flush destroys it.
    PressF2(editor->SQLText);
    Flush();
    EXPECT_TRUE(editor.isNull()) << script.messages().join('\n').toStdString();
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
    // The stored source is the part after AS, without its leading blanks.
    EXPECT_EQ(Source("P").trimmed(),
              QStringLiteral("declare variable X Integer   /*tmp */;\nbegin \nR = A;\n\nend"));
    // Ordered by parameter type and then number: the inputs A and BB first, then the output R.
    // Only A has a description.
    EXPECT_EQ(Rows(
                   "select rdb$parameter_name, rdb$description from rdb$procedure_parameters"
                   " where rdb$procedure_name = 'P' order by rdb$parameter_type, rdb$parameter_number"),
              (QStringList{"A|first", "BB|", "R|"}));
    QTreeWidgetItem* node = ObjectNode(category, "P");
    ASSERT_NE(node, nullptr);

    // Edit from the tree: everything comes back, and a second Edit brings it forward.
    category->setExpanded(true);
    MainTree->Tree()->setCurrentItem(node);
    ASSERT_EQ(MainTree->Tree()->currentItem(), node);
    MainTree->Commands()->Edittable1Click();

    // A second Edit on the same node brings the open editor forward, so there is still exactly one
    // editor.
    MainTree->Commands()->Edittable1Click();
    ASSERT_EQ(Editors().size(), 1);
    editor = Editors().first();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit procedure: P"));
    EXPECT_TRUE(editor->ProcName->isReadOnly());
    EXPECT_FALSE(editor->Modified());
    EXPECT_EQ(editor->Inputs->Rows(), (TParamRows{{"A", "Integer", "first"}, {"BB", "Varchar(10)", ""}}));
    EXPECT_EQ(editor->Outputs->Rows(), (TParamRows{{"R", "Integer", ""}}));
    EXPECT_EQ(editor->Locals->Rows(), (TParamRows{{"X", "Integer", "tmp"}}));
    EXPECT_EQ(editor->BodyLines(), QStringList{"R = A;"});
    // The stored source (the server drops the blanks around it) is what goes back.
    EXPECT_EQ(editor->GenerateProcText(),
              QString(ExampleText).replace(QStringLiteral("AS \r\n     declare"), QStringLiteral("AS \r\ndeclare")).chopped(1));

    // Saving without changes does nothing and keeps the window.
    PressF2(editor->SQLText);
    EXPECT_FALSE(editor.isNull());

    // A description with both quote characters, on a dialect-1 database.
    editor->Inputs->SetRow(2, {"BB", "Varchar(10)", "say \"hi\", it's"});
    editor->SQLText->SetCaretXY(QPoint(7, 1));
    TypeBody(editor, " -- changed");
    // Compile saves but keeps the window open and clears Modified.
    editor->CompileBtn->trigger();
    ASSERT_FALSE(editor.isNull());
    EXPECT_FALSE(editor->Modified());
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
    EXPECT_TRUE(Source("P").contains(QStringLiteral("R = A; -- changed\n")));
    EXPECT_EQ(Rows(
                   "select rdb$description from rdb$procedure_parameters"
                   " where rdb$procedure_name = 'P' and rdb$parameter_name = 'BB'"),
              QStringList{"say \"hi\", it's"});
    editor->close();
}

TEST_P(ProcEditorTest, FailedSavesKeepTheWindowAndItsText)
{
    const quint64 id = AddDatabase(
        3, {"create procedure P (A integer) returns (R integer) as begin R = A; end"});
    QPointer<TEditProc> editor = OpenEditor(id, "P");
    ASSERT_FALSE(editor.isNull());
    // Selecting everything first makes the typed text replace the whole body.
    editor->SQLText->SelectAll();
    TypeBody(editor, "R = A +;");

    // A queued OK answers the error box of the failing save.
    script.answerMessage(qv::mrOk);
    PressF2(editor->SQLText);
    ASSERT_FALSE(editor.isNull());
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages().first().contains(QStringLiteral("Token unknown")));
    EXPECT_TRUE(editor->Modified());
    EXPECT_EQ(editor->SQLText->CaretY(), 1);
    EXPECT_EQ(editor->BodyLines(), QStringList{"R = A +;"});
    // The stored body is still the one from the database's creation.
    EXPECT_EQ(Source("P").trimmed(), QStringLiteral("begin R = A; end"));

    // "Save changes ?" Yes with a save that fails again keeps the window; No drops it.
    script.clearShown();
    script.answerMessage(qv::mrYes);
    script.answerMessage(qv::mrOk);
    editor->close();
    Flush();
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(script.messages().first(), QStringLiteral("Save changes ?"));
    // No closes the window without saving.
    script.answerMessage(qv::mrNo);
    editor->close();
    Flush();
    EXPECT_TRUE(editor.isNull());

    // Names refused before anything is sent.
    editor = OpenEditor(id, QString());
    // The name is shown as "1A". A name that starts with a digit is refused before any statement
    // reaches the server.
    QTest::keyClicks(editor->ProcName, "1a");
    script.clearShown();
    script.answerMessage(qv::mrOk);
    PressF2(editor->ProcName);
    EXPECT_EQ(script.messages(), QStringList{"\"1A\" is not valid procedure name"});
    editor->ProcName->clear();
    QTest::keyClicks(editor->ProcName, "q");
    editor->InputList->FocusCell(ParamNameCol, 1);
    TypeCell(editor->InputList, "B");
    TypeCell(editor->InputList, "Bigint");
    // Up from the empty row appended after "Bigint" removes it, leaving the header and one input.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    ASSERT_EQ(editor->InputList->RowCount(), 2);
    // A name still being typed is checked too.
    editor->InputList->setFocus();
    editor->InputList->FocusCell(ParamNameCol, 1);
    // The cell editor is opened explicitly so "9" is added to B's name while it is still being
    // edited.
    editor->InputList->ShowEditor();
    QTest::keyClicks(QApplication::focusWidget(), "9");
    const QString typed = editor->InputList->Cells(ParamNameCol, 1);
    ASSERT_TRUE(typed.contains(u'9'));
    script.clearShown();
    script.answerMessage(qv::mrOk);
    // F2 in the open cell editor.
    QWidget* cellEditor = QApplication::focusWidget();
    ASSERT_TRUE(editor->InputList->isAncestorOf(cellEditor));
    // F2 pressed inside the open cell editor still saves, and the name being typed is checked.
    PressF2(cellEditor);
    EXPECT_EQ(script.messages(), QStringList{"\"" + typed + "\" is not valid Identifier !"});
    // Neither refused name reached the database.
    EXPECT_TRUE(Rows("select 1 from rdb$procedures where rdb$procedure_name in ('1A', 'Q')").isEmpty());
    // No answers the close question, since the editor is still modified.
    script.answerMessage(qv::mrNo);
    editor->close();
}

TEST_P(ProcEditorTest, HandWrittenProcedureSavesBackUnchanged)
{
    const QString create = QStringLiteral(
        "create procedure ALLTYPES (S smallint, I integer, G bigint, F float, D double precision,\n"
        " N2 numeric(9,2), N4 numeric(18,4), N1 numeric(4,1), DT date, TM time, TS timestamp, B boolean,\n"
        " C char(5), V varchar(20), BT blob sub_type 1, BB blob)\n"
        "returns (OUT_V varchar(40) character set OCTETS, OUT_N numeric(18,3))\n"
        "as\n"
        "     declare variable X integer   /*counter; starts at 0 */;\n"
        "     declare variable NAME varchar(30);\n"
        "begin \n"
        "  /* a block comment\n     over two lines */\n"
        "  -- a line comment; with a semicolon\n"
        "  X = 0;\n"
        "\n"
        "  OUT_V = :V || 'end'; -- not the end\n"
        "  OUT_N = N4;\n"
        "  suspend;\n"
        "\n"
        "end ");
    // The doubled quote in the comment is stored as a single quote, so the description reads "an
    // 'integer'".
    const quint64 id = AddDatabase(3, {create, "comment on parameter ALLTYPES.I is 'an ''integer'''"},
                                   QStringLiteral("UTF8"));
    // Joins each parameter to its field so type, length, scale, sub-type and character set can be
    // compared before and after the save.
    const QString typesSql = QStringLiteral(
        "select a.rdb$parameter_name, a.rdb$parameter_type, f.rdb$field_type, f.rdb$field_length,"
        " f.rdb$field_scale, f.rdb$field_sub_type, f.rdb$character_set_id"
        " from rdb$procedure_parameters a join rdb$fields f on f.rdb$field_name = a.rdb$field_source"
        " where a.rdb$procedure_name = 'ALLTYPES' order by a.rdb$parameter_type, a.rdb$parameter_number");
    const QStringList typesBefore = Rows(typesSql);
    const QString sourceBefore = Source("ALLTYPES");
    // Sixteen inputs and two outputs.
    ASSERT_EQ(typesBefore.size(), 18);

    QPointer<TEditProc> editor = OpenEditor(id, "ALLTYPES");
    QStringList inputTypes;
    for (const TParamRow& row : editor->Inputs->Rows())
        inputTypes << row.Type;
    // Parameter types come back rebuilt from the catalogue in capitalised form, while locals keep
    // the case they were written in.
    EXPECT_EQ(inputTypes, (QStringList{"Smallint", "Integer", "Bigint", "Float", "Double precision",
                                       "Numeric(9,2)", "Numeric(18,4)", "Numeric(4,1)", "Date", "Time",
                                       "Timestamp", "Boolean", "Char(5)", "Varchar(20)", "Blob sub_type 1",
                                       "Blob"}));
    // Rows are numbered from 1, so row 2 is I.
    EXPECT_EQ(editor->Inputs->Row(2).Description, QStringLiteral("an 'integer'"));
    EXPECT_EQ(editor->Outputs->Rows(), (TParamRows{{"OUT_V", "Varchar(40) CHARACTER SET OCTETS", ""},
                                                   {"OUT_N", "Numeric(18,3)", ""}}));
    EXPECT_EQ(editor->Locals->Rows(),
              (TParamRows{{"X", "integer", "counter; starts at 0"}, {"NAME", "varchar(30)", ""}}));

    // Forces a save even though nothing was edited.
    editor->SetModified();
    editor->CompileBtn->trigger();
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
    EXPECT_FALSE(editor->Modified());
    // The source and every parameter's type are the same after the save.
    EXPECT_EQ(Source("ALLTYPES"), sourceBefore);
    EXPECT_EQ(Rows(typesSql), typesBefore);
    EXPECT_EQ(Rows(
                   "select rdb$description from rdb$procedure_parameters"
                   " where rdb$procedure_name = 'ALLTYPES' and rdb$parameter_name = 'I'"),
              QStringList{"an 'integer'"});
    editor->close();
}

// Locals named like keywords are quoted in the source and must read back as
// the names they are; a description may hold any character, including the
// ones a reader might take for its own marks.
TEST_P(ProcEditorTest, KeywordLocalsAndOddDescriptionsSaveBackUnchanged)
{
    const QString create = QStringLiteral(
        "create procedure KEYWORDS (A integer)\n"
        "returns (R integer)\n"
        "as\n"
        "     declare variable \"VARIABLE\" integer   /*one \x03 two \x04 three */;\n"
        "     declare variable \"BEGIN\" varchar(10)   /*uses ; and -- and ' */;\n"
        "     declare variable \"SELECT\" integer;\n"
        "begin \n"
        "  \"VARIABLE\" = A; \"BEGIN\" = 'x;'; \"SELECT\" = 2;\n"
        "  R = \"VARIABLE\" + \"SELECT\";\n"
        "  suspend;\n"
        "\n"
        "end ");
    const quint64 id = AddDatabase(3, {create}, QStringLiteral("UTF8"));
    const QString sourceBefore = Source("KEYWORDS");
    // The names read back without their quotes, and each description is the text of the comment,
    // trimmed.
    const TParamRows locals{{"VARIABLE", "integer", "one \x03 two \x04 three"},
                            {"BEGIN", "varchar(10)", "uses ; and -- and '"},
                            {"SELECT", "integer", ""}};
    // Two rounds. The second opens what the first one saved, so any change a save introduced would
    // show up.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        QPointer<TEditProc> editor = OpenEditor(id, "KEYWORDS");
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->Locals->Rows(), locals);
        editor->SetModified();
        editor->CompileBtn->trigger();
        EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
        EXPECT_FALSE(editor->Modified());
        EXPECT_EQ(Source("KEYWORDS"), sourceBefore);
        editor->close();
        Flush();
    }
    // With A = 5: "VARIABLE" = 5 and "SELECT" = 2, so R = 7. This shows the quoted locals still
    // compile as variables.
    EXPECT_EQ(Rows("select R from KEYWORDS(5)"), QStringList{"7"});
}

// Routines written as applications write them, in each character set a
// schema comes in: opened from the tree and saved unchanged, they leave the
// catalogue and isql-fb's extract as they were and their callers running; a
// parameter and a variable typed with a domain or a column's type are saved
// so; a compile error puts the caret where the server places it.
TEST_P(ProcEditorTest, DeclarationsOfEveryFormSaveBackAsWritten)
{
    for (const QString& charset : {QStringLiteral("UTF8"), QStringLiteral("WIN1252"), QStringLiteral("NONE")}) {
        SCOPED_TRACE(charset.toStdString());
        script.clearShown();
        // Each character set gets its own file, for example decl_win1252.fdb.
        path = qvtest::createDialect3Database(target, dir, "decl_" + charset.toLower() + ".fdb",
                                              qveditors::DeclarationSchema(charset), charset);
        const QStringList catalogueBefore = qveditors::DeclarationsInCatalogue(target, path);
        // The embedded engine keeps the file to this process while it is open.
        const QString extractBefore = target.isServer() ? qvtest::IsqlExtract(target, path) : QString();
        // Registered under the character set's name, so each round adds a separate database entry.
        const quint64 id = RegisterDatabase(charset);
        QTreeWidgetItem* category = FilledCategory(id);
        ASSERT_NE(category, nullptr);
        // Selects SP_ADD in the tree and runs Edit. The active child is returned, or null when it
        // is not a procedure editor.
        const auto edit = [&] {
            category->setExpanded(true);
            MainTree->Tree()->setCurrentItem(ObjectNode(category, "SP_ADD"));
            MainTree->Commands()->Edittable1Click();
            return QPointer<TEditProc>(qobject_cast<TEditProc*>(MainForm->ActiveChild()));
        };
        QPointer<TEditProc> editor = edit();
        ASSERT_TRUE(editor);
        // The collation expected on A_NAME depends on the database character set; NONE has none.
        const QString collate = charset == u"UTF8"      ? QStringLiteral(" COLLATE UNICODE_CI")
                                : charset == u"WIN1252" ? QStringLiteral(" COLLATE PXW_INTL")
                                                        : QString();
        // A_TXT is declared with a character set other than the database's: WIN1252 for a UTF8
        // database, UTF8 otherwise.
        const QString other = charset == u"UTF8" ? QStringLiteral("WIN1252 NOT NULL COLLATE PXW_INTL")
                                                 : QStringLiteral("UTF8 NOT NULL COLLATE UNICODE_CI");
        EXPECT_EQ(editor->Inputs->Rows(), (TParamRows{{"A_ID", "TYPE OF COLUMN PEER.ID NOT NULL", ""},
                                                      {"A_UNIT", "TYPE OF DM_UNIT", ""},
                                                      {"A_NAME", "DM_NAME NOT NULL" + collate, ""},
                                                      {"A_EXC", "RDB$EXCEPTION_NAME", ""},
                                                      {"A_TXT", "Varchar(10) CHARACTER SET " + other, ""},
                                                      {"A_NUM", "Integer = 5", ""},
                                                      {"A_IGNORE", "DM_SIGN default 0", ""}}));
        EXPECT_EQ(editor->Outputs->Rows(), (TParamRows{{"R_STATE", "TYPE OF COLUMN PEER.STATE", ""},
                                                       {"R_FLAG", "DM_SIGN", ""},
                                                       {"R_TXT", "DM_NAME", ""}}));
        EXPECT_EQ(editor->Locals->Rows(),
                  (TParamRows{{"V_FLAG", "TBOOLEAN", ""},
                              {"V_INIT", "int = 1", ""},
                              {"V_DEF", "integer default 2", ""},
                              {"V_STATE", "type of column PEER.STATE", ""},
                              {"V_UNIT", "type of DM_UNIT not null = 'kg'", ""},
                              {"C_PEER", "cursor for (select STATE from PEER where ID = :A_ID)", ""}}));
        EXPECT_EQ(editor->BodyLines().first(), QStringLiteral("  open C_PEER;"));
        // The debugger declares its variables with the types they stand for.
        const TProcDebugData debug = editor->DebugData();
        // Seven inputs, three outputs and six locals make 16. Index 0 is A_ID, 6 is A_IGNORE
        // (DM_SIGN as Smallint) and 11 is V_INIT, which keeps "int" as written.
        ASSERT_EQ(debug.Vars.size(), 16);
        EXPECT_EQ(debug.Vars.at(0).Type, QStringLiteral("Integer"));
        EXPECT_EQ(debug.Vars.at(6).Type, QStringLiteral("Smallint"));
        EXPECT_EQ(debug.Vars.at(11).Type, QStringLiteral("int"));

        // A blank typed and taken back: nothing changed, and F2 saves it.
        editor->SQLText->setFocus();
        // A space typed and erased leaves the text as it was but sets Modified, so the F2 that
        // follows really saves.
        editor->SQLText->SetCaretXY(QPoint(1, 1));
        QTest::keyClick(editor->SQLText, Qt::Key_Space);
        QTest::keyClick(editor->SQLText, Qt::Key_Backspace);
        ASSERT_TRUE(editor->Modified());
        PressF2(editor->SQLText);
        Flush();
        EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
        EXPECT_TRUE(editor.isNull());
        // The catalogue, and for a server the isql extract, must be identical after the save.
        EXPECT_EQ(qveditors::DeclarationsInCatalogue(target, path), catalogueBefore);
        if (target.isServer()) {
            EXPECT_EQ(qvtest::IsqlExtract(target, path), extractBefore);
        }
        // Callers that leave the defaulted arguments out still run.
        EXPECT_EQ(qvtest::column(target, path, "select R from SP_CALLER"), QStringList{"9"});
        // SP_ADD is called with five arguments, leaving out A_NUM and A_IGNORE, which have
        // defaults.
        EXPECT_EQ(qvtest::column(target, path, "select R_STATE from SP_ADD(1, 'u', 'n', 'E', 'x')"),
                  QStringList{"9"});

        // A new output of a domain and a new variable of a column's type.
        editor = edit();
        ASSERT_TRUE(editor);
        // Adds a row to the outputs; the name is typed first, then the type.
        editor->AddVarBtn2->trigger();
        TypeCell(editor->OutputList, "R_NEW");
        // A domain the database does not have is refused where it is typed.
        script.answerMessage(qv::mrOk);
        TypeCell(editor->OutputList, "DM_SIGNX");
        EXPECT_EQ(script.messages(), QStringList{"\"DM_SIGNX\"  is not valid Type"});
        // After the refusal the cursor stays on row 4, the new output's row, so the type can be
        // typed again.
        EXPECT_EQ(editor->OutputList->Row(), 4);
        script.clearShown();
        TypeCell(editor->OutputList, "DM_SIGN");
        EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
        // Up removes the empty row that Enter appended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        editor->AddVarBtn3->trigger();
        TypeCell(editor->LocalList, "V_NEW");
        TypeCell(editor->LocalList, "type of column PEER.NAME");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        // A compile error: the caret goes to the server's line and column.
        const QStringList body = editor->BodyLines();
        // That line has 20 characters, so column 20 is just before ';'. Typing " +" there gives
        // "A_IGNORE +;" with ';' at column 22, where the server reports the unknown token.
        ASSERT_EQ(body.at(4), QStringLiteral("  R_FLAG = A_IGNORE;"));
        editor->SQLText->setFocus();
        editor->SQLText->SetCaretXY(QPoint(20, 5));
        QTest::keyClicks(editor->SQLText, " +");
        // Moving the caret away first proves the error puts it at (22, 5), not merely leaves it
        // there.
        editor->SQLText->SetCaretXY(QPoint(1, 1));
        script.answerMessage(qv::mrOk);
        PressF2(editor->SQLText);
        Flush();
        ASSERT_FALSE(editor.isNull());
        ASSERT_EQ(script.messages().size(), 1);
        EXPECT_TRUE(script.messages().first().contains(QStringLiteral("Token unknown")))
            << script.messages().first().toStdString();
        EXPECT_EQ(QPoint(editor->SQLText->CaretX(), editor->SQLText->CaretY()), QPoint(22, 5));
        // Two Backspaces at column 22 remove "+" and the space, restoring the body.
        QTest::keyClick(editor->SQLText, Qt::Key_Backspace);
        QTest::keyClick(editor->SQLText, Qt::Key_Backspace);
        EXPECT_EQ(editor->BodyLines(), body);
        script.clearShown();
        PressF2(editor->SQLText);
        Flush();
        EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
        EXPECT_TRUE(editor.isNull());
        const QStringList catalogue = qveditors::DeclarationsInCatalogue(target, path);
        // Exactly one catalogue line must describe R_NEW of SP_ADD with domain DM_SIGN.
        EXPECT_TRUE(catalogue.filter(QRegularExpression("^SP_ADD *\\|R_NEW *\\|1\\|DM_SIGN *\\|0\\|")).size() == 1)
            << catalogue.join('\n').toStdString();
        // The saved source keeps the new variable's column type, the cursor declaration and the
        // sub-function F_TWICE.
        const QString source = catalogue.filter(QRegularExpression("^SP_ADD *:")).value(0);
        EXPECT_TRUE(source.contains("declare variable V_NEW type of column PEER.NAME;")) << source.toStdString();
        EXPECT_TRUE(source.contains("declare C_PEER cursor for (select STATE from PEER where ID = :A_ID);"))
            << source.toStdString();
        EXPECT_TRUE(source.contains("declare function F_TWICE")) << source.toStdString();
        EXPECT_EQ(qvtest::column(target, path, "select R from SP_CALLER"), QStringList{"9"});
    }
}

// One instance of every test per target in allTargets, each named by targetName.
INSTANTIATE_TEST_SUITE_P(Targets, ProcEditorTest, ::testing::ValuesIn(qvtest::allTargets()), qvtest::targetName);

// The window's own keys and commands, without a database.
class ProcEditorWindowTest : public ::testing::Test
{
protected:
    // An editor with no database, shown and activated so key clicks and mnemonics reach it. It has
    // three inputs and one output.
    ProcEditorWindowTest()
        : editor(new TEditProc(0))
    {
        editor->resize(700, 600);
        editor->show();
        editor->activateWindow();
        QApplication::setActiveWindow(editor);
        editor->Inputs->SetRows({{"A", "Integer", "first"}, {"B", "Date", "second"}, {"C", "Float", "third"}});
        editor->Outputs->SetRows({{"R", "Integer", ""}});
    }
    // If the editor is still open and modified, No is queued for the save question so closing does
    // not wait on a dialog.
    ~ProcEditorWindowTest() override
    {
        if (editor) {
            if (editor->Modified())
                script.answerMessage(qv::mrNo);
            editor->close();
        }
    }

    qv::DialogScript script;
    QPointer<TEditProc> editor;
};

TEST_F(ProcEditorWindowTest, BodyKeysPickListAndStatus)
{
    editor->SQLText->setFocus();
    QTest::keyClicks(editor->SQLText, "x = ;");
    QApplication::processEvents();
    EXPECT_EQ(editor->StatusPanel(1), QStringLiteral("1:6"));
    QTest::keyClick(editor->SQLText, Qt::Key_Left);
    QApplication::processEvents();
    EXPECT_EQ(editor->StatusPanel(1), QStringLiteral("1:5"));

    script.onModal([](QDialog& dialog) {
        auto& list = static_cast<TParamList&>(dialog);
        // Entries are A, B, C, a separator and R, so entry 3 is the separator and entry 1 is B.
        EXPECT_EQ(list.EntryCount(), 5); // three inputs, a separator, one output
        list.SetCurrentEntry(3);
        list.ChooseCurrent(); // a separator cannot be chosen
        EXPECT_NE(list.result(), QDialog::Accepted);
        list.SetCurrentEntry(1);
        list.ChooseCurrent();
    });
    QTest::keyClick(editor->SQLText, Qt::Key_F4);
    // ":B" is inserted at column 5 and the caret ends after it, at column 7.
    EXPECT_EQ(editor->BodyLines(), QStringList{"x = :B;"});
    EXPECT_EQ(editor->SQLText->CaretX(), 7);
    EXPECT_TRUE(editor->Modified());

    // Beyond the end of a line the name is padded to the caret's column.
    editor->SQLText->SetScrollPastEOL(true);
    editor->SQLText->SetCaretXY(QPoint(12, 1));
    script.onModal([](QDialog& dialog) { static_cast<TParamList&>(dialog).ChooseCurrent(); });
    QTest::keyClick(editor->SQLText, Qt::Key_F4);
    EXPECT_EQ(editor->BodyLines(), QStringList{"x = :B;    :A"});

    // Insert switches the editor to overwrite mode, and status panel 2 shows it.
    QTest::keyClick(editor->SQLText, Qt::Key_Insert);
    EXPECT_EQ(editor->StatusPanel(2), QStringLiteral("Overwrite"));
    EXPECT_FALSE(editor->SQLText->InsertMode());

    // Nothing to pick: no list.
    editor->Inputs->SetRows({});
    editor->Outputs->SetRows({});
    // With no parameters no list opens, so this handler is never used and stays pending.
    script.onModal([](QDialog& dialog) { dialog.reject(); });
    QTest::keyClick(editor->SQLText, Qt::Key_F4);
    EXPECT_EQ(script.pendingAnswers(), 1);
}

TEST_F(ProcEditorWindowTest, RowsDescriptionsPreviewAndDebugData)
{
    // The buttons above each grid, clicked; the captions' mnemonics reach the grids.
    const auto click = [this](QAction* action) {
        QToolButton* button = nullptr;
        // The visible tool button whose default action is the given one. ASSERT_NE here ends only
        // the lambda.
        for (QToolButton* candidate : editor->findChildren<QToolButton*>())
            if (candidate->defaultAction() == action && candidate->isVisible())
                button = candidate;
        ASSERT_NE(button, nullptr) << action->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    };
    // Alt+O and Alt+I, the caption mnemonics, move focus to the output and input grids.
    QTest::keyClick(editor, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(editor->OutputList->hasFocus());
    QTest::keyClick(editor, Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(editor->InputList->hasFocus());
    // Yes confirms deleting B, the input in row 2. The No queued next keeps the only output.
    script.answerMessage(qv::mrYes);
    editor->InputList->FocusCell(ParamNameCol, 2);
    click(editor->RemoveVarBtn1);
    EXPECT_EQ(script.messages(), QStringList{"Do you want to delete INPUT variable \"B\" ?"});
    EXPECT_EQ(editor->Inputs->Rows(), (TParamRows{{"A", "Integer", "first"}, {"C", "Float", "third"}}));
    script.answerMessage(qv::mrNo);
    click(editor->RemoveVarBtn2);
    EXPECT_EQ(editor->Outputs->Rows().size(), 1);

    editor->ProcName->setText("P");
    // The empty second local row is not counted in the debug data.
    editor->Locals->SetRows({{"X", "Integer", "tmp"}, {"", "", ""}});
    editor->SQLText->setFocus();
    QTest::keyClicks(editor->SQLText, "R = A;");
    script.onModal([this](QDialog& dialog) {
        auto& preview = static_cast<TProcPreview&>(dialog);
        // The preview shows the generated text followed by one CRLF.
        EXPECT_EQ(preview.Memo()->Text(), editor->GenerateProcText() + "\r\n");
        dialog.accept();
    });
    QTest::keyClick(editor->SQLText, Qt::Key_F9);
    // No pending answers means the preview did open and the handler ran.
    EXPECT_EQ(script.pendingAnswers(), 0);

    const TProcDebugData data = editor->DebugData();
    EXPECT_EQ(data.ObjectName, QStringLiteral("P"));
    // A, C, R and X: the inputs, then the output (Kind 1), then the local (Kind 2), with the empty
    // local left out.
    ASSERT_EQ(data.Vars.size(), 4);
    EXPECT_EQ(data.Vars.at(1).Name, QStringLiteral("C"));
    EXPECT_EQ(data.Vars.at(2).Kind, 1);
    EXPECT_EQ(data.Vars.at(3).Kind, 2);
    EXPECT_EQ(data.HintVars, (QStringList{"A", "C", "R", "X"}));
    EXPECT_EQ(data.Lines, QStringList{"R = A;"});
}

} // namespace
