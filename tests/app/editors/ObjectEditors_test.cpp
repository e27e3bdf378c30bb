// The domain, view, generator and exception editors inside the running
// program: opened from the tree, saving to a real database in dialect 1 and
// 3, and what reached the database read back on a connection of its own.

#include "DebugTest_support.h"

#include "access/QvQuery.h"
#include "access/QvTransactionScope.h"
#include "app/editors/DomainForm.h"
#include "app/editors/EditException.h"
#include "app/editors/FieldParam.h"
#include "app/editors/GeneratorForm.h"
#include "app/editors/ObjectLinks.h"
#include "app/editors/ObjectEditors.h"
#include "app/editors/TableEditor.h"
#include "app/editors/ViewForm.h"
#include "app/shell/DBListObject.h"
#include "app/shell/Main.h"
#include "app/shell/MainTreeF.h"
#include "app/shell/ObjectOpeners.h"
#include "app/shell/ProcPreview.h"
#include "app/shell/TreeCommands.h"
#include "components/CurrEdit.h"
#include "components/LocaleSettings.h"
#include "components/SpinEdit.h"
#include "components/TgGrid.h"
#include "editor/qeCustomEdit.h"
#include "platform/DialogScript.h"
#include "support/DatabaseSupport.h"
#include "support/ProgramSupport.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using qvdebug::TargetDialect;

// A key as the user presses it in the window: to its focused control, or to
// the window when the focus is elsewhere.
void pressKey(QWidget* window, Qt::Key key)
{
    // The focus may be missing or in another window; in that case the key goes to the window
    // itself.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, key);
}

// Lets a saved window's deferred close and deletion happen.
void settle()
{
    // Posted events such as a queued close run first. Qt runs deferred deletions only when that
    // event type is asked for explicitly, so after this a QPointer to the closed form reads null.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Parameterised by a target server and a dialect. Each test gets a fresh database, a fresh program
// and its own fake dialogs.
class ObjectEditors : public ::testing::TestWithParam<TargetDialect>
{
protected:
    void SetUp() override
    {
        // The parameter holds the target first and the dialect second.
        target = std::get<0>(GetParam());
        dialect = std::get<1>(GetParam());
        // Skips the test before any file or folder is made when the target's server cannot be
        // reached.
        QV_SKIP_UNLESS_REACHABLE(target);
        // The user folders are set up inside the test's temporary directory and live until
        // TearDown resets them.
        m_folders.emplace(dir);
        QStringList statements = {
            QStringLiteral("create table T (A integer)"),
            QStringLiteral("insert into T values (1)"),
            QStringLiteral("create view V (A) as select A from T"),
        };
        // Only dialect 3 can hold quoted mixed-case names, so these objects exist only there.
        if (dialect == 3)
            statements << QStringLiteral("create view \"Low v\" (A) as select A from T")
                       << QStringLiteral("create exception \"Low e\" 'x'")
                       << QStringLiteral("create sequence \"Low g\"")
                       << QStringLiteral("create domain \"Low d\" as integer")
                       // Two tables a careless upper-casing would take for one another.
                       << QStringLiteral("create table \"MyTab\" (\"Low\" integer)")
                       << QStringLiteral("create table MYTAB (UP integer)");
        // Dialect 1 and dialect 3 databases are made by different helpers. Both run the same
        // statement list after creation.
        path = dialect == 1 ? qvtest::createDatabase(target, dir, QStringLiteral("objects.fdb"), statements)
                            : qvtest::createDialect3Database(target, dir, QStringLiteral("objects.fdb"), statements);
        // The database is registered under "Test" before the program starts, so the program finds
        // it in its list.
        ASSERT_TRUE(qvtest::registerDatabase(QStringLiteral("Test"), path, target.user, target.password));
        // The openers for the object editors and the table editor are installed as the program
        // starts. TearDown clears them again.
        m_program.emplace([] {
            InstallObjectEditors();
            InstallTableEditor();
        });
        // The entry's position in the list gives its id, which the tree calls use from here on.
        id = DBList->GetId(DBList->IndexOf(QStringLiteral("Test")));
        // Connecting is needed before any category node can list its objects.
        ASSERT_TRUE(MainTree->ConnectEntry(id));
    }

    void TearDown() override
    {
        // The program goes first, then the openers are cleared so the next test installs into an
        // empty registry, then the folders.
        m_program.reset();
        TObjectOpeners::Instance().Clear();
        m_folders.reset();
    }

    // The category node, listed.
    QTreeWidgetItem* category(int kind) const
    {
        // A category without node data has not been listed yet. Expanding it makes the tree list
        // its objects; a listed one is left as it is.
        QTreeWidgetItem* node = MainTree->CategoryNodeOf(id, kind);
        if (node && !TMainTree::NodeData(node))
            node->setExpanded(true);
        return node;
    }

    QTreeWidgetItem* objectNode(int kind, const QString& name) const
    {
        QTreeWidgetItem* node = category(kind);
        // The children are searched by exact object name. It returns null when the category is
        // missing or holds no such name, so dialect 3 names must be given with their case.
        for (int i = 0; node && i < node->childCount(); ++i)
            if (TMainTree::NodeObjectName(node->child(i)) == name)
                return node->child(i);
        return nullptr;
    }

    // "New..." on the category, as the tree's menu runs it.
    template <typename Form>
    Form* createNew(int kind)
    {
        // The category must be current so the create command makes an object of that kind.
        MainTree->Tree()->setCurrentItem(category(kind));
        MainTree->Commands()->Createtable2Click();
        // The window that the command opened is the newest child of that form type.
        return lastEditor<Form>();
    }

    // "Edit ..." on the object's node.
    template <typename Form>
    Form* edit(int kind, const QString& name)
    {
        QTreeWidgetItem* node = objectNode(kind, name);
        // When the node is missing, no command runs and null is returned, so the caller's
        // ASSERT_TRUE fails plainly.
        if (!node)
            return nullptr;
        MainTree->Tree()->setCurrentItem(node);
        MainTree->Commands()->Edittable1Click();
        return lastEditor<Form>();
    }

    template <typename Form>
    Form* lastEditor() const
    {
        Form* found = nullptr;
        // Every child is checked and the last match is kept, which is the newest window. When an
        // edit only brings an open window forward, that same window is found.
        for (QWidget* child : MainForm->Children())
            if (auto* form = qobject_cast<Form*>(child))
                found = form;
        return found;
    }

    // Reads one column of the query's rows through the helper's own connection, not through the
    // program's.
    QStringList read(const QString& sql) const { return qvdebug::column(target, path, sql); }

    // A generator's value, all 64 bits of it (dialect 1's gen_id answers 32).
    QString generatorValue(const QString& name) const
    {
        // Opens a connection of its own, with the query in dialect 3, so gen_id answers with its
        // full 64-bit value even for a dialect 1 database.
        TQvDatabase database;
        database.SetDBName(path);
        database.SetDBParams(qvtest::connectParams(target));
        database.Open();
        TQvTransaction transaction;
        transaction.AddDatabase(&database);
        TQvQuery query;
        query.SetDatabase(&database);
        query.SetTransaction(&transaction);
        query.SetSQLDialect(3);
        TQvTransactionScope scope(transaction);
        // The name is pasted into the SQL as given, so a caller passes a mixed-case name already
        // quoted.
        query.SetSQLText(QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(name));
        query.ExecQuery();
        // The value is read as a string, so large values come back without going through a
        // floating-point type.
        const QString value = query.Fields(0).AsString();
        query.Close();
        // The read-only transaction is committed explicitly after the query is closed.
        scope.Commit();
        return value;
    }

    qvtest::Target target;
    int dialect = 1;
    qvtest::TempDir dir;
    QString path;
    quint64 id = 0;
    // Answers the modal dialogs and message boxes the program shows, and records each message. An
    // answer is queued with answerMessage before the action that shows the box.
    qv::DialogScript script;

private:
    std::optional<qvtest::UserFoldersIn> m_folders;
    std::optional<qvtest::RunningProgram> m_program;
};

TEST_P(ObjectEditors, DomainIsCreatedThenItsDefaultAndCheckAltered)
{
    // After start-up, every one of the four kinds can be created and edited from the tree.
    for (const int kind : {catDomains, catViews, catGenerators, catExceptions})
        EXPECT_TRUE(TObjectOpeners::Instance().HasNew(kind) && TObjectOpeners::Instance().HasEdit(kind));
    QPointer<TDomainForm> form = createNew<TDomainForm>(catDomains);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Create Domain"));
    EXPECT_FALSE(form->Modified());
    // Typing a lower-case d gives D, so the name box upper-cases as it is typed.
    QTest::keyClicks(form->DName, QStringLiteral("d"));
    EXPECT_EQ(form->DName->text(), QStringLiteral("D"));
    // OK is enabled once a name has been typed.
    EXPECT_TRUE(form->OkBtn->isEnabled());
    form->DType->setCurrentIndex(dtNumeric);
    // Numeric switches the size pages to precision and scale.
    EXPECT_EQ(form->SizePages->currentWidget()->objectName(), QStringLiteral("Precision"));
    form->fPrecision->setValue(9);
    form->FScale->setValue(2);
    // The default of a number type takes digits and the decimal separator
    // only: typed into the box, which holds the focus, as into its line edit.
    QTest::keyClicks(form->DDefault, QStringLiteral("x5") + LocaleSettings().decimalSeparator + QStringLiteral("5x"));
    EXPECT_EQ(form->DDefault->currentText(), QStringLiteral("5") + LocaleSettings().decimalSeparator + u'5');
    // Cleared, then typed into the line edit directly: the same filter applies there.
    form->DDefault->setEditText(QString());
    QTest::keyClicks(form->DDefault->lineEdit(), QStringLiteral("x0"));
    EXPECT_EQ(form->DDefault->currentText(), QStringLiteral("0"));
    form->DNotNull->setChecked(true);
    // The check text stays disabled until Check is ticked.
    EXPECT_FALSE(form->DCheckText->isEnabled());
    form->DCheck->setChecked(true);
    EXPECT_TRUE(form->DCheckText->isEnabled());
    form->DCheckText->setPlainText(QStringLiteral("VALUE > 0"));
    // SaveStatement shows the statement that would be sent without sending it. It matches
    // CreateDomainStatement's text.
    EXPECT_EQ(form->SaveStatement(),
              QStringLiteral("CREATE DOMAIN D AS Numeric(9,2) DEFAULT 0  NOT NULL  CHECK (VALUE > 0)"));
    // On failure, the messages the program showed are printed.
    ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
    settle();
    // A successful save closes the window and deletes it.
    EXPECT_FALSE(form);
    // The server stores the check with its CHECK keyword and parentheses.
    EXPECT_EQ(read(QStringLiteral("select cast(rdb$validation_source as varchar(200)) from rdb$fields where rdb$field_name = 'D'")),
              QStringList{QStringLiteral("CHECK (VALUE > 0)")});
    // NOT NULL shows as a null flag of 1.
    EXPECT_EQ(read(QStringLiteral("select rdb$null_flag from rdb$fields where rdb$field_name = 'D'")),
              QStringList{QStringLiteral("1")});

    // Opened for editing, the name is read-only and the type is fixed; only default, NOT NULL and
    // check can change.
    form = edit<TDomainForm>(catDomains, QStringLiteral("D"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit Domain: D"));
    EXPECT_FALSE(form->Modified());
    EXPECT_TRUE(form->DName->isReadOnly());
    EXPECT_FALSE(form->DType->isEnabled());
    // The type box shows the bare type name, and precision and scale sit in their own boxes.
    EXPECT_EQ(form->DType->currentText(), QStringLiteral("Numeric"));
    EXPECT_EQ(form->fPrecision->AsInteger(), 9);
    EXPECT_EQ(form->FScale->AsInteger(), 2);
    EXPECT_EQ(form->DDefault->currentText(), QStringLiteral("0"));
    EXPECT_TRUE(form->DNotNull->isChecked());
    EXPECT_TRUE(form->DCheck->isChecked());
    // OldCheck holds the stored check without CHECK and its parentheses, which is the form
    // AlterDomainStatement compares against.
    EXPECT_EQ(form->OldCheck, QStringLiteral("VALUE > 0"));
    // The same object again brings this window forward.
    EXPECT_EQ(edit<TDomainForm>(catDomains, QStringLiteral("D")), form.data());
    form->DDefault->setEditText(QString());
    form->DCheckText->setPlainText(QStringLiteral("VALUE > 1"));
    // The same statement the DDL test expects for a cleared default and a changed check.
    EXPECT_EQ(form->SaveStatement(), QStringLiteral("ALTER DOMAIN D DROP DEFAULT DROP CONSTRAINT ADD CHECK (VALUE > 1)"));
    ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
    settle();
    EXPECT_EQ(read(QStringLiteral("select cast(rdb$validation_source as varchar(200)) from rdb$fields where rdb$field_name = 'D'")),
              QStringList{QStringLiteral("CHECK (VALUE > 1)")});
    // coalesce turns a null default source into "-", so a dropped default is seen as null and not
    // as an empty text.
    EXPECT_EQ(read(QStringLiteral("select coalesce(cast(rdb$default_source as varchar(200)), '-') from rdb$fields where rdb$field_name = 'D'")),
              QStringList{QStringLiteral("-")});

    // Changed and changed back: nothing is sent, and the window closes.
    form = edit<TDomainForm>(catDomains, QStringLiteral("D"));
    ASSERT_TRUE(form);
    // Changed and then restored: Modified stays true, but the built statement is empty. The save
    // still succeeds and closes the window with no message.
    form->DCheckText->setPlainText(QStringLiteral("VALUE > 2"));
    form->DCheckText->setPlainText(QStringLiteral("VALUE > 1"));
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->SaveStatement(), QString());
    ASSERT_TRUE(form->SaveChanges());
    settle();
    EXPECT_FALSE(form);
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(u'\n').toStdString();
}

// The server keeps a "--" comment that ends a default or a check with it;
// the editor shows the values, and a check typed with such a comment saves.
TEST_P(ObjectEditors, ADomainsCommentedDefaultAndCheckReadAsTheirValues)
{
    // The server keeps each "--" comment in the stored default and check sources.
    qvtest::execute(target, path,
                    {QStringLiteral("create domain DC as integer default 5 -- five\n check (value > 0) -- positive\n")});
    QPointer<TDomainForm> form = edit<TDomainForm>(catDomains, QStringLiteral("DC"));
    ASSERT_TRUE(form);
    // The default box shows the value without the comment.
    EXPECT_EQ(form->DDefault->currentText(), QStringLiteral("5"));
    EXPECT_TRUE(form->DCheck->isChecked());
    // The check box shows the condition without CHECK, the parentheses or the comment after them.
    EXPECT_EQ(form->DCheckText->toPlainText(), QStringLiteral("value > 0"));
    // A check ending in a "--" comment is typed and must save without an error message.
    form->DCheckText->setPlainText(QStringLiteral("value > 1 -- more than one"));
    ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
    settle();
    EXPECT_FALSE(form);
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(u'\n').toStdString();
    // Only the check changed: the default is left as the server keeps it.
    const QStringList defaultSource = read(QStringLiteral("select cast(rdb$default_source as varchar(200)) "
                                                          "from rdb$fields where rdb$field_name = 'DC'"));
    ASSERT_EQ(defaultSource.size(), 1);
    // Only the start is compared, because the server's stored source goes on past the comment.
    EXPECT_TRUE(defaultSource[0].startsWith(QStringLiteral("default 5 -- five"))) << defaultSource[0].toStdString();
    const QStringList check = read(QStringLiteral("select cast(rdb$validation_source as varchar(200)) from rdb$fields "
                                                  "where rdb$field_name = 'DC'"));
    ASSERT_EQ(check.size(), 1);
    EXPECT_TRUE(check[0].contains(QStringLiteral("value > 1 -- more than one"))) << check[0].toStdString();

    form = edit<TDomainForm>(catDomains, QStringLiteral("DC"));
    ASSERT_TRUE(form);
    // A comment typed inside the check text is shown back as part of the check.
    EXPECT_EQ(form->DCheckText->toPlainText(), QStringLiteral("value > 1 -- more than one"));
}

TEST_P(ObjectEditors, DomainDefaultsUserAndNullAreKeywordsAndBadNamesAreRefused)
{
    QPointer<TDomainForm> form = createNew<TDomainForm>(catDomains);
    ASSERT_TRUE(form);
    // Typed lower case, the name becomes WHO.
    QTest::keyClicks(form->DName, QStringLiteral("who"));
    form->DType->setCurrentIndex(dtVarchar);
    // Varchar shows the size page.
    EXPECT_EQ(form->SizePages->currentWidget()->objectName(), QStringLiteral("Size"));
    form->FSize->setValue(31);
    // USER typed as the default must be saved as the keyword, not as text.
    form->DDefault->setEditText(QStringLiteral("USER"));
    ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
    settle();
    // A new node under the listed category.
    EXPECT_NE(objectNode(catDomains, QStringLiteral("WHO")), nullptr);
    // Inserted without a value, the column gets the user's name, not the text "USER".
    qvtest::execute(target, path,
                    {QStringLiteral("create table U (N WHO, K integer)"), QStringLiteral("insert into U (K) values (1)")});
    // The column of type WHO receives the connection's user name in upper case, which proves the
    // keyword reached the server.
    EXPECT_EQ(read(QStringLiteral("select N from U")), QStringList{target.user.toUpper()});

    form = createNew<TDomainForm>(catDomains);
    ASSERT_TRUE(form);
    QTest::keyClicks(form->DName, QStringLiteral("maybe"));
    form->DType->setCurrentIndex(dtChar);
    form->FSize->setValue(4);
    // null in lower case becomes the NULL keyword, so an inserted row holds NULL.
    form->DDefault->setEditText(QStringLiteral("null"));
    ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
    settle();
    qvtest::execute(target, path,
                    {QStringLiteral("create table M (N MAYBE, K integer)"), QStringLiteral("insert into M (K) values (1)")});
    EXPECT_EQ(read(QStringLiteral("select coalesce(N, '<null>') from M")), QStringList{QStringLiteral("<null>")});

    // The type box offers Integer when entered with nothing chosen, and the
    // size pages follow the type.
    form = createNew<TDomainForm>(catDomains);
    ASSERT_TRUE(form);
    // A new form starts with no type chosen.
    EXPECT_EQ(form->DType->currentIndex(), -1);
    // A focus-in event sent directly is enough for the box to choose Integer; no real focus change
    // is needed.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(form->DType, &focusIn);
    EXPECT_EQ(form->DType->currentText(), QStringLiteral("Integer"));
    // Indexed directly by the type value from dtSmallint to dtDate, these are the object names of
    // the size page each type should show.
    const char* const pages[] = {"None", "None", "Precision", "None", "Size", "Size", "None"};
    for (int type = dtSmallint; type <= dtDate; ++type) {
        form->DType->setCurrentIndex(type);
        EXPECT_EQ(form->SizePages->currentWidget()->objectName(), QLatin1String(pages[type])) << type;
    }
    // Leaving a date default checks it.
    form->DDefault->setEditText(QStringLiteral("2021-02-31"));
    // The box's message needs an answer, queued before the event that shows it.
    script.answerMessage(qv::mrOk);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    // Leaving the default's line edit checks a date default; here the check shows a message.
    QApplication::sendEvent(form->DDefault->lineEdit(), &focusOut);
    ASSERT_FALSE(script.messages().isEmpty());
    EXPECT_TRUE(script.messages().last().endsWith(QStringLiteral("is not a valid date")))
        << script.messages().last().toStdString();
    // "now" is accepted as a date default, so leaving the box adds no message.
    form->DDefault->setEditText(QStringLiteral("now"));
    const int shown = script.messages().size();
    QApplication::sendEvent(form->DDefault->lineEdit(), &focusOut);
    EXPECT_EQ(script.messages().size(), shown);
    form->DDefault->setEditText(QString());
    // A name starting with a digit is refused. A type is chosen so the name is the only thing
    // wrong.
    form->DName->setText(QStringLiteral("1D"));
    form->DType->setCurrentIndex(dtInteger);
    script.answerMessage(qv::mrOk);
    EXPECT_FALSE(form->SaveChanges());
    EXPECT_EQ(script.messages().last(), QStringLiteral("\"1D\" is not valid domain name !"));
    // A reserved word: dialect 3 writes it quoted, dialect 1 cannot write it.
    form->DName->setText(QStringLiteral("VALUE"));
    // A refused save leaves the form unmodified, as the generator and exception tests check, so it
    // is marked again before the next try.
    form->MarkModified();
    if (dialect == 1) {
        script.answerMessage(qv::mrOk);
        EXPECT_FALSE(form->SaveChanges());
        EXPECT_EQ(script.messages().last(),
                  QStringLiteral("The name VALUE cannot be written in an SQL dialect 1 statement: it is a reserved word."));
        EXPECT_TRUE(form);
        // Closing the still-modified window asks a question. The queued No lets it close without
        // another save.
        script.answerMessage(qv::mrNo);
        form->close();
    } else {
        ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
        // Dialect 3 creates the domain under the exact name VALUE.
        EXPECT_EQ(read(QStringLiteral("select count(*) from rdb$fields where rdb$field_name = 'VALUE'")),
                  QStringList{QStringLiteral("1")});
    }
    settle();
}

// Domains whose defaults the form shows in a way that a rewrite from the
// shown text would change: keywords, strings that read as keywords,
// character set introducers and binary literals.
struct DefaultKind
{
    // The domain's name, which every domain here starts with D_.
    const char* Domain;
    // The type and default as written in the create statement, pasted after "as".
    const char* Declaration;
    QString Value; // what a row inserted without a value holds
};

// The user is passed in because the current_user default yields the connection's user name.
std::vector<DefaultKind> defaultKinds(const QString& user)
{
    return {{"D_TS", "timestamp default current_timestamp", QStringLiteral("now")},
            {"D_CU", "varchar(31) default current_user", user},
            {"D_CR", "varchar(31) default current_role", QStringLiteral("NONE")},
            {"D_SU", "varchar(10) default 'USER'", QStringLiteral("USER")},
            {"D_SN", "varchar(10) default 'NULL'", QStringLiteral("NULL")},
            {"D_IN", "varchar(10) character set utf8 default _UTF8 'abc'", QStringLiteral("abc")},
            {"D_X", "varchar(10) character set octets default x'4142'", QStringLiteral("AB")}};
}

// Every domain gets a check, so the only change made is to that check.
TEST_P(ObjectEditors, ChangingOnlyADomainsCheckLeavesEveryKindOfDefaultAsItWas)
{
    const std::vector<DefaultKind> kinds = defaultKinds(target.user.toUpper());
    QStringList statements;
    QString columns = QStringLiteral("ID integer");
    for (const DefaultKind& kind : kinds) {
        statements << QStringLiteral("create domain %1 as %2 check (value is not null)")
                          .arg(QLatin1String(kind.Domain), QLatin1String(kind.Declaration));
        // One column per domain, named C plus the domain's name, so one inserted row shows every
        // default at once.
        columns += QStringLiteral(", C%1 %1").arg(QLatin1String(kind.Domain));
    }
    statements << QStringLiteral("create table R (%1)").arg(columns);
    qvtest::execute(target, path, statements);
    const QString sources = QStringLiteral("select cast(rdb$default_source as varchar(200)) from rdb$fields "
                                           "where rdb$field_name starting with 'D_' order by rdb$field_name");
    const QStringList before = read(sources);
    // One stored default source per domain, in name order.
    ASSERT_EQ(before.size(), qsizetype(kinds.size()));

    for (const DefaultKind& kind : kinds) {
        QPointer<TDomainForm> form = edit<TDomainForm>(catDomains, QLatin1String(kind.Domain));
        ASSERT_TRUE(form) << kind.Domain;
        // Only the check text is changed; the default box is left as the form filled it.
        form->DCheckText->setPlainText(QStringLiteral("value is not null and 1 = 1"));
        ASSERT_TRUE(form->SaveChanges()) << kind.Domain << ": " << script.messages().join(u'\n').toStdString();
        settle();
    }
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(u'\n').toStdString();
    // Every stored default source is unchanged from what the server held before.
    EXPECT_EQ(read(sources), before);
    // Every domain's check now contains the new condition.
    EXPECT_EQ(read(QStringLiteral("select count(*) from rdb$fields where rdb$field_name starting with 'D_' "
                                  "and cast(rdb$validation_source as varchar(200)) containing '1 = 1'")),
              QStringList{QString::number(kinds.size())});

    // Only ID is given, so each other column takes its domain's default.
    qvtest::execute(target, path, {QStringLiteral("insert into R (ID) values (1)")});
    for (const DefaultKind& kind : kinds) {
        const QString column = QStringLiteral("C") + QLatin1String(kind.Domain);
        // A timestamp cannot be compared exactly, so it counts as "now" when it falls within the
        // last day. Every other value is cast to varchar(31).
        const QString value = kind.Value == QLatin1String("now")
            ? QStringLiteral("case when %1 > current_timestamp - 1 then 'now' end").arg(column)
            : QStringLiteral("cast(%1 as varchar(31))").arg(column);
        // coalesce makes a null show as "<null>".
        EXPECT_EQ(read(QStringLiteral("select coalesce(%1, '<null>') from R").arg(value)), QStringList{kind.Value})
            << kind.Domain;
    }
}

TEST_P(ObjectEditors, AChangedDomainDefaultMeansWhatWasTyped)
{
    // The same domains are made without checks; each then has its default replaced through the
    // form.
    const std::vector<DefaultKind> kinds = defaultKinds(target.user.toUpper());
    QStringList statements;
    for (const DefaultKind& kind : kinds)
        statements << QStringLiteral("create domain %1 as %2").arg(QLatin1String(kind.Domain), QLatin1String(kind.Declaration));
    // Each domain takes another kind's default, typed as a user would.
    const QList<std::pair<const char*, QString>> typed{
        {"D_TS", QStringLiteral("current_timestamp")},      {"D_CU", QStringLiteral("'USER'")},
        {"D_CR", QStringLiteral("CURRENT_USER")},      {"D_SU", QStringLiteral("current_role")},
        {"D_SN", QStringLiteral("NULL")},              {"D_IN", QStringLiteral("_UTF8 'xyz'")},
        {"D_X", QStringLiteral("X'4344'")}};
    // Each domain is given a default of another kind, typed the way a user would. The columns
    // follow the typed list's order.
    QString columns = QStringLiteral("ID integer");
    for (const auto& [domain, text] : typed)
        columns += QStringLiteral(", C%1 %1").arg(QLatin1String(domain));
    statements << QStringLiteral("create table R (%1)").arg(columns);
    qvtest::execute(target, path, statements);
    for (const auto& [domain, text] : typed) {
        QPointer<TDomainForm> form = edit<TDomainForm>(catDomains, QLatin1String(domain));
        ASSERT_TRUE(form) << domain;
        // The box is cleared and the new default is typed key by key into its line edit, so the
        // box's input filter applies.
        form->DDefault->setEditText(QString());
        QTest::keyClicks(form->DDefault->lineEdit(), text);
        ASSERT_TRUE(form->SaveChanges()) << domain << ": " << script.messages().join(u'\n').toStdString();
        settle();
        // The server keeps what was sent (an introduced literal in its own spelling).
        const QStringList source = read(QStringLiteral("select cast(rdb$default_source as varchar(200)) from rdb$fields "
                                                       "where rdb$field_name = '%1'").arg(QLatin1String(domain)));
        ASSERT_EQ(source.size(), 1) << domain;
        // A literal with a character set introducer is stored in the server's own spelling, so its
        // source is not compared.
        if (text.front() != u'_') {
            // Every other source must read DEFAULT followed by the typed text, in any letter case.
            EXPECT_EQ(source[0].compare(QStringLiteral("DEFAULT ") + text, Qt::CaseInsensitive), 0)
                << domain << ": " << source[0].toStdString();
        }
    }
    qvtest::execute(target, path, {QStringLiteral("insert into R (ID) values (1)")});
    // D_TS is the first typed entry and holds a time, so it is checked on its own and the loop
    // below starts at 1.
    EXPECT_EQ(read(QStringLiteral("select case when CD_TS > current_timestamp - 1 then 'now' end from R")),
              QStringList{QStringLiteral("now")});
    // values[i - 1] belongs to typed[i]. The quoted 'USER' gives the text USER, CURRENT_USER gives
    // the user's name, current_role gives NONE, and NULL gives a null.
    const QStringList values{QStringLiteral("USER"), target.user.toUpper(), QStringLiteral("NONE"),
                             QStringLiteral("<null>"), QStringLiteral("xyz"), QStringLiteral("CD")};
    for (qsizetype i = 1; i < typed.size(); ++i)
        EXPECT_EQ(read(QStringLiteral("select coalesce(cast(C%1 as varchar(31)), '<null>') from R")
                           .arg(QLatin1String(typed[i].first))),
                  QStringList{values[i - 1]})
            << typed[i].first;
}

TEST_P(ObjectEditors, GeneratorIsCreatedSetAndAFailedValueRetriedWithoutCreatingAgain)
{
    QPointer<TGeneratorForm> form = createNew<TGeneratorForm>(catGenerators);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Create Generator"));
    // Typed lower case, the name becomes G.
    QTest::keyClicks(form->GenName, QStringLiteral("g"));
    form->GenValue->SetValue(10);
    ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
    settle();
    EXPECT_FALSE(form);
    // The value is read back over a dialect 3 connection of its own.
    EXPECT_EQ(generatorValue(QStringLiteral("G")), QStringLiteral("10"));
    EXPECT_NE(objectNode(catGenerators, QStringLiteral("G")), nullptr);

    // The edit opener shows the current value; the name stays.
    form = edit<TGeneratorForm>(catGenerators, QStringLiteral("G"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit Generator: G"));
    EXPECT_TRUE(form->GenName->isReadOnly());
    // The edit form is opened showing the value currently stored.
    EXPECT_EQ(form->GenValue->Value(), 10.0);
    EXPECT_FALSE(form->Modified());
    // The value is above 32 bits, so reading it back shows the full 64-bit value was set. SetText
    // alone is not taken as an edit here, so the form is marked modified.
    form->GenValue->SetText(QStringLiteral("4200000000123"));
    form->MarkModified();
    ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
    settle();
    EXPECT_EQ(generatorValue(QStringLiteral("G")), QStringLiteral("4200000000123"));
    form = edit<TGeneratorForm>(catGenerators, QStringLiteral("G"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->GenValue->Value(), 4200000000123.0);
    form->close();
    settle();

    // The value statement fails after the create: the window stays, and the
    // next save only sets the value.
    form = createNew<TGeneratorForm>(catGenerators);
    ASSERT_TRUE(form);
    QTest::keyClicks(form->GenName, QStringLiteral("h"));
    // 1e20 is beyond a 64-bit generator's range, so the set statement fails after the create
    // statement has run.
    form->GenValue->SetValue(1e20);
    script.answerMessage(qv::mrOk);
    EXPECT_FALSE(form->SaveChanges());
    settle();
    ASSERT_TRUE(form);
    // Exactly one message, the failure of the set statement.
    EXPECT_EQ(script.messages().size(), 1);
    // The window now treats the generator as existing, and its title says so.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit Generator: H"));
    // The create went through even though the value failed.
    EXPECT_EQ(read(QStringLiteral("select count(*) from rdb$generators where rdb$generator_name = 'H'")),
              QStringList{QStringLiteral("1")});
    // The retry sends only the set statement; creating H again is not attempted.
    form->GenValue->SetValue(7);
    ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
    settle();
    EXPECT_FALSE(form);
    EXPECT_EQ(generatorValue(QStringLiteral("H")), QStringLiteral("7"));

    // A negative value creates the generator without setting it.
    form = createNew<TGeneratorForm>(catGenerators);
    ASSERT_TRUE(form);
    QTest::keyClicks(form->GenName, QStringLiteral("n"));
    // A negative value is not set at all, so the generator is created and stays at 0.
    form->GenValue->SetValue(-5);
    ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
    settle();
    EXPECT_EQ(generatorValue(QStringLiteral("N")), QStringLiteral("0"));

    // A bad name is refused before anything is sent.
    form = createNew<TGeneratorForm>(catGenerators);
    ASSERT_TRUE(form);
    // A hyphen makes the name invalid; it is refused before any statement is sent.
    form->GenName->setText(QStringLiteral("A-B"));
    script.answerMessage(qv::mrOk);
    EXPECT_FALSE(form->SaveChanges());
    EXPECT_EQ(script.messages().last(), QStringLiteral("\"A-B\" is not valid generator name"));
    // A refused save leaves the form unmodified.
    EXPECT_FALSE(form->Modified());
    form->close();
    settle();

    // The tree drops a generator with DROP GENERATOR.
    MainTree->Tree()->setCurrentItem(objectNode(catGenerators, QStringLiteral("G")));
    script.answerMessage(qv::mrYes);
    EXPECT_TRUE(MainTree->Commands()->Drop1Click()) << script.messages().join(u'\n').toStdString();
    EXPECT_EQ(read(QStringLiteral("select count(*) from rdb$generators where rdb$generator_name = 'G'")),
              QStringList{QStringLiteral("0")});
}

TEST_P(ObjectEditors, ExceptionMessageWithQuestionMarkIsStoredAsTypedAndAltered)
{
    QPointer<TEditException> form = createNew<TEditException>(catExceptions);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Create Exception"));
    QTest::keyClicks(form->ExName, QStringLiteral("e"));
    QTest::keyClicks(form->ExText, QStringLiteral("Bad?"));
    // F2 saves the window through its key, as a user would press it.
    pressKey(form, Qt::Key_F2);
    settle();
    EXPECT_FALSE(form);
    EXPECT_EQ(read(QStringLiteral("select rdb$message from rdb$exceptions where rdb$exception_name = 'E'")),
              QStringList{QStringLiteral("Bad?")});
    EXPECT_NE(objectNode(catExceptions, QStringLiteral("E")), nullptr);

    form = edit<TEditException>(catExceptions, QStringLiteral("E"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit Exception: E"));
    EXPECT_EQ(form->ExText->toPlainText(), QStringLiteral("Bad?"));
    EXPECT_TRUE(form->ExName->isReadOnly());
    EXPECT_FALSE(form->Modified());
    // The box takes as much as the server keeps.
    form->ExText->setPlainText(QStringLiteral("It's \"worse\": :x ?") + QString(1100, u'!'));
    EXPECT_EQ(form->ExText->toPlainText().size(), 1021);
    ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
    settle();
    EXPECT_EQ(read(QStringLiteral("select rdb$message from rdb$exceptions where rdb$exception_name = 'E'")),
              QStringList{QStringLiteral("It's \"worse\": :x ?") + QString(1003, u'!')});

    form = createNew<TEditException>(catExceptions);
    ASSERT_TRUE(form);
    // A name starting with a digit is refused, and the form is left unmodified.
    form->ExName->setText(QStringLiteral("2E"));
    script.answerMessage(qv::mrOk);
    EXPECT_FALSE(form->SaveChanges());
    EXPECT_EQ(script.messages().last(), QStringLiteral("\"2E\" is not valid exception name"));
    EXPECT_FALSE(form->Modified());
    form->close();
    settle();
    EXPECT_FALSE(form);
}

// A link word opens the object it names: a mixed-case name its own table,
// the same word unquoted the upper-case one.
TEST_P(ObjectEditors, LinkWordsOpenTheObjectTheyName)
{
    // Dialect 1 has no quoted names, so the two tables cannot both exist there.
    if (dialect == 1)
        GTEST_SKIP() << "only dialect 3 has quoted names";
    // The handler reads the previewed text from the modal window and then closes it.
    const auto shownFor = [this](const QString& word) {
        QString shown;
        script.onModal([&shown](QDialog& dialog) {
            if (auto* preview = qobject_cast<TProcPreview*>(&dialog))
                shown = preview->Memo()->Text();
            dialog.accept();
        });
        ShowLinkedObject(id, word);
        return shown;
    };
    // Written with its exact case, the word opens the quoted table "MyTab".
    const QString mixed = shownFor(QStringLiteral("MyTab"));
    EXPECT_TRUE(mixed.contains(QStringLiteral("CREATE TABLE \"MyTab\" (\r\n       \"Low\" "))) << mixed.toStdString();
    // Written in lower case, the word is upper-cased and opens MYTAB.
    const QString upper = shownFor(QStringLiteral("mytab"));
    EXPECT_TRUE(upper.contains(QStringLiteral("CREATE TABLE MYTAB (\r\n       UP "))) << upper.toStdString();
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(u'\n').toStdString();
}

TEST_P(ObjectEditors, ViewEditReplacesTheViewOnlyWhenTheServerTakesTheNewText)
{
    QPointer<TViewForm> form = edit<TViewForm>(catViews, QStringLiteral("V"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit View: V"));
    // The edit form shows the view rebuilt as CREATE VIEW with CR LF line ends.
    EXPECT_TRUE(form->SQLText->Text().startsWith(QStringLiteral("CREATE VIEW V(A)\r\nAS\r\n")))
        << form->SQLText->Text().toStdString();
    EXPECT_FALSE(form->Modified());
    // The database's tables are links: a click shows the table's text.
    QString shown;
    script.onModal([&shown](QDialog& dialog) {
        if (auto* preview = qobject_cast<TProcPreview*>(&dialog))
            shown = preview->Memo()->Text();
        dialog.accept();
    });
    // The editor's link handler must be set for table names to work as links.
    ASSERT_TRUE(form->SQLText->OnHyperLinkClick);
    // A click on the lower-case word "t" opens table T.
    form->SQLText->OnHyperLinkClick(form->SQLText, QStringLiteral("t"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("CREATE TABLE T"))) << shown.toStdString();

    // A plain select is refused, and the view stays.
    form->SQLText->SetText(QStringLiteral("select A from T"));
    script.answerMessage(qv::mrOk);
    EXPECT_FALSE(form->SaveChanges());
    EXPECT_EQ(script.messages().last(), QStringLiteral("Error in statement !"));
    // The view still answers with its old row.
    EXPECT_EQ(read(QStringLiteral("select A from V")), QStringList{QStringLiteral("1")});

    // A text that fails only when it runs: the view stays, and the message says so.
    form->SQLText->SetText(QStringLiteral("CREATE VIEW V(A) AS select NO_SUCH_COLUMN from T"));
    script.answerMessage(qv::mrOk);
    EXPECT_FALSE(form->SaveChanges());
    EXPECT_EQ(MainForm->StatusPanel(0), QStringLiteral("Error in query !"));
    EXPECT_TRUE(script.messages().last().contains(QStringLiteral("NO_SUCH_COLUMN")))
        << script.messages().last().toStdString();
    EXPECT_TRUE(script.messages().last().startsWith(
        QStringLiteral("The server refused the new text; the view V is unchanged.")));

    // A text for another view never replaces that one.
    form->SQLText->SetText(QStringLiteral("CREATE VIEW W(A) AS select A from T"));
    script.answerMessage(qv::mrOk);
    EXPECT_FALSE(form->SaveChanges());
    EXPECT_EQ(script.messages().last(),
              QStringLiteral("The text names the view W: the view V keeps its name when it is edited."));
    EXPECT_EQ(read(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'W'")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(read(QStringLiteral("select A from V")), QStringList{QStringLiteral("1")});
    EXPECT_FALSE(form->RunT->Active());

    // Syntax the server does not take at all.
    form->SQLText->SetText(QStringLiteral("CREATE VIEW V(A) AS selec A from T"));
    script.answerMessage(qv::mrOk);
    EXPECT_FALSE(form->SaveChanges());
    EXPECT_EQ(read(QStringLiteral("select A from V")), QStringList{QStringLiteral("1")});

    // A good text replaces the view.
    form->SQLText->SetText(QStringLiteral("CREATE VIEW V(A, B) AS select A, A + 1 from T"));
    ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
    settle();
    EXPECT_FALSE(form);
    EXPECT_EQ(read(QStringLiteral("select B from V")), QStringList{QStringLiteral("2")});

    // Dialect 3 names that need quotes are quoted when the view is replaced.
    if (dialect == 3) {
        // The dialect 3 view is found under its exact name and shown quoted.
        form = edit<TViewForm>(catViews, QStringLiteral("Low v"));
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->SQLText->Text().startsWith(QStringLiteral("CREATE VIEW \"Low v\"(A)")))
            << form->SQLText->Text().toStdString();
        form->SQLText->SetText(QStringLiteral("CREATE VIEW \"Low v\"(A, C) AS select A, A + 2 from T"));
        ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
        settle();
        EXPECT_EQ(read(QStringLiteral("select C from \"Low v\"")), QStringList{QStringLiteral("3")});
    }

    // A new view appears in the tree.
    form = createNew<TViewForm>(catViews);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Create View"));
    form->SQLText->SetText(QStringLiteral("CREATE VIEW W(A) AS select A from T"));
    form->MarkModified();
    ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
    settle();
    EXPECT_EQ(read(QStringLiteral("select A from W")), QStringList{QStringLiteral("1")});
    EXPECT_NE(objectNode(catViews, QStringLiteral("W")), nullptr);
}

TEST_P(ObjectEditors, AnEditedViewKeepsItsGrantsAndItsDependants)
{
    // Each privilege row is joined into one line of user, privilege, grant option, column and user
    // type, in sorted order, so two reads can be compared as lists.
    const QString privileges = QStringLiteral(
        "select trim(rdb$user) || ' ' || rdb$privilege || ' ' || rdb$grant_option || ' ' "
        "|| coalesce(trim(rdb$field_name), '-') || ' ' || rdb$user_type from rdb$user_privileges "
        "where rdb$relation_name = 'V' order by 1");
    // Grants to PUBLIC with grant option and a column update grant to SOMEONE, plus view DV, which
    // depends on V's column A.
    qvtest::execute(target, path,
                    {QStringLiteral("grant select on V to public with grant option"),
                     QStringLiteral("grant select, update (A) on V to SOMEONE"),
                     QStringLiteral("create view DV (A) as select A from V")});
    const QStringList before = read(privileges);
    // At least three privilege rows must exist before the edit.
    ASSERT_GE(before.size(), 3) << before.join(u'\n').toStdString();

    QPointer<TViewForm> form = edit<TViewForm>(catViews, QStringLiteral("V"));
    ASSERT_TRUE(form);
    // A text that would take a column from the dependent view is refused:
    // the window stays with the text, the view as it was.
    const QString refused = QStringLiteral("CREATE VIEW V(B) AS select A from T");
    form->SQLText->SetText(refused);
    script.answerMessage(qv::mrOk);
    EXPECT_FALSE(form->SaveChanges());
    EXPECT_TRUE(script.messages().last().startsWith(
        QStringLiteral("The server refused the new text; the view V is unchanged.")))
        << script.messages().last().toStdString();
    settle();
    ASSERT_TRUE(form);
    // After the refusal the window stays open with the refused text.
    EXPECT_EQ(form->SQLText->Text().trimmed(), refused);
    EXPECT_EQ(read(QStringLiteral("select A from DV")), QStringList{QStringLiteral("1")});

    // A valid text keeps column A, so DV still works and now sees the new values.
    form->SQLText->SetText(QStringLiteral("CREATE VIEW V(A) AS\r\nselect A * 10 from T"));
    ASSERT_TRUE(form->SaveChanges()) << script.messages().join(u'\n').toStdString();
    settle();
    EXPECT_FALSE(form);
    // The grants are exactly as they were before the edit.
    EXPECT_EQ(read(privileges), before);
    EXPECT_EQ(read(QStringLiteral("select A from DV")), QStringList{QStringLiteral("10")});
    const QStringList source =
        read(QStringLiteral("select cast(rdb$view_source as varchar(200)) from rdb$relations where rdb$relation_name = 'V'"));
    ASSERT_EQ(source.size(), 1);
    // The stored view source holds the new expression.
    EXPECT_TRUE(source.first().contains(QStringLiteral("A * 10"))) << source.first().toStdString();
}

TEST_P(ObjectEditors, ObjectsWithQuotedNamesAreEditedUnderTheirExactNames)
{
    if (dialect != 3)
        GTEST_SKIP() << "only dialect 3 has quoted names";
    // Each object with a quoted name is opened and saved under its exact name.
    QPointer<TEditException> exception = edit<TEditException>(catExceptions, QStringLiteral("Low e"));
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->ExText->toPlainText(), QStringLiteral("x"));
    exception->ExText->setPlainText(QStringLiteral("y"));
    ASSERT_TRUE(exception->SaveChanges()) << script.messages().join(u'\n').toStdString();
    EXPECT_EQ(read(QStringLiteral("select rdb$message from rdb$exceptions where rdb$exception_name = 'Low e'")),
              QStringList{QStringLiteral("y")});

    QPointer<TGeneratorForm> generator = edit<TGeneratorForm>(catGenerators, QStringLiteral("Low g"));
    ASSERT_TRUE(generator);
    generator->GenValue->SetValue(5);
    generator->MarkModified();
    ASSERT_TRUE(generator->SaveChanges()) << script.messages().join(u'\n').toStdString();
    // The name goes into the SQL as given, so it is passed already quoted.
    EXPECT_EQ(generatorValue(QStringLiteral("\"Low g\"")), QStringLiteral("5"));

    QPointer<TDomainForm> domain = edit<TDomainForm>(catDomains, QStringLiteral("Low d"));
    ASSERT_TRUE(domain);
    EXPECT_EQ(domain->DType->currentText(), QStringLiteral("Integer"));
    domain->DDefault->setEditText(QStringLiteral("3"));
    ASSERT_TRUE(domain->SaveChanges()) << script.messages().join(u'\n').toStdString();
    // The default is stored as DEFAULT 3 for the domain with the exact name.
    EXPECT_EQ(read(QStringLiteral("select cast(rdb$default_source as varchar(200)) from rdb$fields "
                                  "where rdb$field_name = 'Low d'")),
              QStringList{QStringLiteral("DEFAULT 3")});
    // The saved windows are deleted only here, after which all three pointers are null.
    settle();
    EXPECT_FALSE(exception || generator || domain);
}

// A schema as an application's script makes it in its own character set
// (UTF8, WIN1252, NONE), run by isql-fb: views written with LF, CR LF and
// lone CR line ends, an exception's long message, negative and Boolean
// defaults, columns whose default is a context value.
// Each object opened from the tree and saved as it is (a domain's default
// deleted, then typed back as the window shows it) leaves the database as
// isql-fb extracts it, byte for byte.
TEST_P(ObjectEditors, AnApplicationsObjectsSavedAsTheyAreStayByteForByte)
{
    if (!qvtest::IsqlAvailable())
        GTEST_SKIP() << "isql-fb is not installed: nothing reads the database back independently";
    // The message is longer than 78 characters and includes a non-ASCII character.
    const QString message = QStringLiteral(
        "The test was cancelled before it finished: every step after the cancellation was skipped, "
        "and nothing it wrote was kept (état inchangé).");
    ASSERT_GT(message.size(), 78);
    // Each character set gets a database of its own, made by isql-fb from a script file.
    for (const QString& charset : {QStringLiteral("UTF8"), QStringLiteral("WIN1252"), QStringLiteral("NONE")}) {
        SCOPED_TRACE(charset.toStdString());
        const QString appPath = target.databasePath(dir, QStringLiteral("app_%1.fdb").arg(charset));
        const QString scriptPath = dir.filePath(QStringLiteral("app_%1.sql").arg(charset));
        {
            QFile file(scriptPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The arguments fill %1 to %6 in order: dialect, path, user, password, message and
            // character set.
            const QString text = QStringLiteral(
                "SET SQL DIALECT %1;\n"
                "CREATE DATABASE '%2' USER '%3' PASSWORD '%4' DEFAULT CHARACTER SET %6;\n"
                "CREATE DOMAIN DM_NEG AS INTEGER DEFAULT -1;\n"
                "CREATE DOMAIN DM_SIGN AS BOOLEAN DEFAULT FALSE;\n"
                "CREATE DOMAIN DM_BIT AS BOOLEAN DEFAULT 0;\n"
                "CREATE DOMAIN DM_WORD AS BOOLEAN DEFAULT 'TRUE';\n"
                "CREATE TABLE ORDERS (\n"
                "    ID INTEGER NOT NULL,\n"
                "    TX INTEGER DEFAULT CURRENT_TRANSACTION,\n"
                "    CN INTEGER DEFAULT current_connection,\n"
                "    QTY INTEGER DEFAULT -1,\n"
                "    CONSTRAINT PK_ORDERS PRIMARY KEY (ID));\n"
                "CREATE VIEW V_LF (ID, QTY) AS\n"
                "SELECT ID, QTY\n"
                "FROM ORDERS\n"
                "WHERE QTY > 0;\n"
                "CREATE VIEW V_MIXED (ID) AS\n"
                "SELECT ID\n"
                "FROM ORDERS\r"
                "WHERE QTY < 0\n"
                "  AND ID > 1;\n"
                "CREATE EXCEPTION EX_TEST_CANCELLATION '%5';\n")
                .arg(QString::number(dialect), appPath, target.user, target.password, message, charset);
            // Written in the application's own character set.
            ASSERT_TRUE(file.write(charset == u"UTF8" ? text.toUtf8() : text.toLatin1()) > 0);
        }
        // An empty result means isql-fb ran the whole script without errors.
        const QString failures = qvtest::RunIsql(target, scriptPath, charset);
        ASSERT_TRUE(failures.isEmpty()) << failures.toStdString();
        // isql-fb reads the script's CR LF as LF: a program sends its own.
        qvtest::execute(target, appPath, {QStringLiteral("CREATE VIEW V_CRLF (ID) AS\r\nSELECT ID\r\nFROM ORDERS")});
        // CR and LF are replaced by markers, so line ends can be compared as plain text.
        const QString sources = QStringLiteral(
            "select replace(replace(cast(rdb$view_source as varchar(400)), ascii_char(13), '<CR>'), ascii_char(10), '<LF>') "
            "from rdb$relations where rdb$view_source is not null order by rdb$relation_name");
        const QStringList viewSources = qvdebug::column(target, appPath, sources);
        // The three views in name order are V_CRLF, V_LF and V_MIXED. The first keeps CR LF and
        // the last keeps its lone CR.
        ASSERT_EQ(viewSources.size(), 3);
        ASSERT_EQ(viewSources[0], QStringLiteral("SELECT ID<CR><LF>FROM ORDERS"));
        ASSERT_TRUE(viewSources[2].contains(QLatin1String("ORDERS<CR>WHERE"))) << viewSources[2].toStdString();
        // The extraction before any editing is the reference for the byte-for-byte comparison at
        // the end.
        const QString before = qvtest::IsqlExtract(target, appPath);
        ASSERT_TRUE(before.contains(QLatin1String("EX_TEST_CANCELLATION")));

        // The database is added to the program's list with its character set, given a tree node
        // and connected. id now refers to it for the helpers.
        const int index = DBList->Add(QStringLiteral("App ") + charset);
        DBList->SetPath(index, appPath);
        DBList->SetUser(index, target.user);
        DBList->SetPassword(index, target.password);
        DBList->SetCharset(index, charset);
        MainTree->AddDatabaseNode(index);
        id = DBList->GetId(index);
        ASSERT_TRUE(MainTree->ConnectEntry(id));

        // Views and the exception: opened, F2.
        for (const QString& name : {QStringLiteral("V_CRLF"), QStringLiteral("V_LF"), QStringLiteral("V_MIXED")}) {
            QPointer<TViewForm> form = edit<TViewForm>(catViews, name);
            ASSERT_TRUE(form) << name.toStdString();
            // F2 on an unchanged view must save and close the window without any message.
            pressKey(form, Qt::Key_F2);
            settle();
            EXPECT_FALSE(form) << name.toStdString() << ": " << script.messages().join(u'\n').toStdString();
        }
        QPointer<TEditException> exception = edit<TEditException>(catExceptions, QStringLiteral("EX_TEST_CANCELLATION"));
        ASSERT_TRUE(exception);
        // The long message is shown in full in the exception window.
        EXPECT_EQ(exception->ExText->toPlainText().toStdString(), message.toStdString());
        pressKey(exception, Qt::Key_F2);
        settle();
        EXPECT_FALSE(exception);

        // Domains: the default deleted and saved, then typed back as it was shown.
        for (const QString& name : {QStringLiteral("DM_NEG"), QStringLiteral("DM_SIGN"), QStringLiteral("DM_BIT"),
                                    QStringLiteral("DM_WORD")}) {
            SCOPED_TRACE(name.toStdString());
            QPointer<TDomainForm> form = edit<TDomainForm>(catDomains, name);
            ASSERT_TRUE(form);
            // The shown default is what gets typed back later.
            const QString shown = form->DDefault->currentText();
            EXPECT_FALSE(shown.isEmpty());
            form->DDefault->setFocus();
            form->DDefault->lineEdit()->selectAll();
            // Select-all and Delete clear the default through the keyboard, so the save drops the
            // default.
            QTest::keyClick(form->DDefault->lineEdit(), Qt::Key_Delete);
            pressKey(form, Qt::Key_F2);
            settle();
            ASSERT_FALSE(form) << script.messages().join(u'\n').toStdString();
            form = edit<TDomainForm>(catDomains, name);
            ASSERT_TRUE(form);
            // Reopened after the save, the domain shows no default.
            EXPECT_TRUE(form->DDefault->currentText().isEmpty());
            form->DDefault->setFocus();
            // The shown text is typed back key by key. It must pass the box's filter unchanged,
            // including a minus sign and the letters of a Boolean keyword.
            QTest::keyClicks(form->DDefault->lineEdit(), shown);
            EXPECT_EQ(form->DDefault->currentText(), shown);
            pressKey(form, Qt::Key_F2);
            settle();
            EXPECT_FALSE(form) << script.messages().join(u'\n').toStdString();
        }

        // The table: each column with a default opened in its dialog and OK'd
        // with nothing changed; the letters of a context value and a sign go in
        // as typed. Then F2.
        QStringList typed;
        // The table editor opens as a modal dialog and is driven inside this handler. Rows 2 to 4
        // of its field grid hold TX, CN and QTY, in the expected list's order.
        script.onModal([&](QDialog& dialog) {
            auto& table = dynamic_cast<TNewTable&>(dialog);
            for (int row = 2; row <= 4; ++row) {
                const QString column = table.FieldList->Cells(TNewTable::fcName, row);
                bool accepted = false;
                // Return on a row opens that column's field dialog, which this inner handler
                // answers.
                script.onModal([&](QDialog& fieldDialog) {
                    auto& param = dynamic_cast<TFieldParam&>(fieldDialog);
                    const QString shown = param.FDefault->text();
                    param.FDefault->setFocus();
                    param.FDefault->clear();
                    // The default is retyped key by key exactly as the dialog showed it, then
                    // recorded as the column name and the text the box ended with.
                    QTest::keyClicks(param.FDefault, shown);
                    typed << column + u'=' + param.FDefault->text();
                    QTest::mouseClick(param.OkBtn, Qt::LeftButton);
                    accepted = param.result() == QDialog::Accepted;
                    // A dialog that did not accept OK is rejected so the table editor can go on.
                    if (!accepted)
                        param.reject();
                });
                table.FieldList->setFocus();
                table.FieldList->SetRow(row);
                QTest::keyClick(table.FieldList, Qt::Key_Return);
                EXPECT_TRUE(accepted) << column.toStdString() << ": " << script.messages().join(u'\n').toStdString();
            }
            // The dialog is shown and activated so that F2 reaches its focused control.
            table.show();
            table.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&table));
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : static_cast<QWidget*>(&table), Qt::Key_F2);
            // After F2 the table editor has nothing left unsaved.
            EXPECT_FALSE(table.Modified());
            table.accept();
        });
        MainTree->Tree()->setCurrentItem(objectNode(catTables, QStringLiteral("ORDERS")));
        MainTree->Commands()->Edittable1Click();
        // The letters of the context values and the minus sign went in exactly as typed, case
        // included.
        EXPECT_EQ(typed, (QStringList{QStringLiteral("TX=CURRENT_TRANSACTION"), QStringLiteral("CN=current_connection"),
                                      QStringLiteral("QTY=-1")}));
        EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(u'\n').toStdString();

        // The view sources read back are the same as before the edits.
        EXPECT_EQ(qvdebug::column(target, appPath, sources), viewSources);
        // The embedded engine lets isql-fb in only while no other process has the file open.
        MainTree->CloseEntryConnection(id, false);
        // The whole extracted schema must equal the one taken before any object was opened.
        EXPECT_EQ(qvtest::IsqlExtract(target, appPath).toStdString(), before.toStdString());
    }
}

// One instance per target and dialect pair, named by targetDialectName.
INSTANTIATE_TEST_SUITE_P(Targets, ObjectEditors, ::testing::ValuesIn(qvdebug::allTargetDialects()),
                         qvdebug::targetDialectName);

} // namespace
