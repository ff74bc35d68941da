// The Macro List and Add Macro dialogs driven as a user would: keys, buttons, the in-place
// editor; the delete question and the Add Macro dialog answered by the test. What the dialog
// leaves in the name book is checked, and written to a real macro file where the order matters.
#include "dialer_test_support.h"

#include "ui/add_macro_dialog.h"
#include "ui/macro_list_dialog.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace telyx;
using namespace telyx::ui;
using namespace dialer_test;

namespace {

std::vector<MacroEntry> threeMacros()
{
    return {
        {QStringLiteral("office"), QStringLiteral("555-1234")},
        {QStringLiteral("Bank"), QStringLiteral("555-2000")},
        {QStringLiteral("aunt"), QStringLiteral("555-3000")},
    };
}

class MacroListTest : public ModemFixture {
protected:
    void SetUp() override
    {
        ModemFixture::SetUp();
        programMacroList().entries = threeMacros();
    }

    std::unique_ptr<MacroListDialog> open(QString* chosen = nullptr)
    {
        auto dialog = std::make_unique<MacroListDialog>(programMacroList(), chosen, nullptr);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    // The rows as shown, "name number", top to bottom.
    static std::vector<std::string> shown(const MacroListDialog& dialog)
    {
        const QAbstractItemModel* model = dialog.container()->view()->model();
        std::vector<std::string> rows;
        for (int row = 0; row < model->rowCount(); ++row)
            rows.push_back(
                (model->index(row, 0).data().toString() + u' ' + model->index(row, 1).data().toString()).toStdString());
        return rows;
    }

    static std::string selectedName(const MacroListDialog& dialog)
    {
        const QModelIndexList rows = dialog.container()->view()->selectionModel()->selectedRows(0);
        return rows.size() == 1 ? rows[0].data().toString().toStdString() : std::string("(none)");
    }

    static void select(MacroListDialog& dialog, int row)
    {
        dialog.container()->setSelected(dialog.container()->recordAt(static_cast<size_t>(row)), true);
    }

    static std::vector<std::string> entries(const MacroList& list)
    {
        std::vector<std::string> out;
        for (const MacroEntry& e : list.entries)
            out.push_back((e.szName + u' ' + e.szNumber).toStdString());
        return out;
    }

    // Edits a cell in place as the user does: open, type, Return.
    static void editCell(MacroListDialog& dialog, int row, int column, const QString& text)
    {
        kxwinutl::ContainerWidget* cnr = dialog.container();
        cnr->openEditor(cnr->recordAt(static_cast<size_t>(row)), column);
        auto* editor = cnr->view()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->maxLength(), MacroListDialog::kEditLimit);
        EXPECT_TRUE(editor->hasFocus());
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor is deleted later and the end of the edit is queued.
        EXPECT_TRUE(waitFor([cnr] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return cnr->view()->viewport()->findChild<QLineEdit*>() == nullptr;
        }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.isVisible()) << "the Return that ends an edit does not end the dialog";
    }

    static std::string fileText(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }
};

TEST_F(MacroListTest, ShowsTheMacrosByNameWithoutRegardToCaseFirstOneSelected)
{
    QString chosen = QStringLiteral("stale");
    auto dialog = open(&chosen);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Macro List");
    const QAbstractItemModel* model = dialog->container()->view()->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString().toStdString(), "Macro");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString().toStdString(), "Number");
    EXPECT_TRUE(dialog->container()->view()->horizontalHeader()->isVisible());
    EXPECT_EQ(shown(*dialog), (std::vector<std::string>{"aunt 555-3000", "Bank 555-2000", "office 555-1234"}));
    EXPECT_EQ(selectedName(*dialog), "aunt");
    EXPECT_EQ(dialog->workingCount(), 3u);
}

TEST_F(MacroListTest, ALongNameLeavesTheNumberColumnInView)
{
    // 31 wide letters: the longest name the list keeps.
    programMacroList().entries.push_back({QString(31, u'W'), QStringLiteral("1-800-555-0199")});
    auto dialog = open();
    QTableView* view = dialog->container()->view();
    QHeaderView* header = view->horizontalHeader();
    const int available = view->viewport()->width();
    const int numberNeeds = QFontMetrics(view->font()).horizontalAdvance(QStringLiteral("1-800-555-0199"));
    EXPECT_GT(header->sectionSize(0), 0);
    EXPECT_GE(header->sectionSize(1), numberNeeds) << "the numbers show whole";
    EXPECT_LE(header->sectionViewportPosition(1) + header->sectionSize(1), available) << "Number is in view";
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "no sideways scrolling";
}

TEST_F(MacroListTest, OkHandsBackTheSelectedNumberAndLeavesAnUnchangedListAlone)
{
    QString chosen;
    auto dialog = open(&chosen);
    select(*dialog, 1);
    QTest::mouseClick(dialog->button(TemplateDialog::kIdOk), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(chosen.toStdString(), "555-2000");
    EXPECT_EQ(entries(programMacroList()), entries(MacroList{threeMacros()}));
    EXPECT_FALSE(programMacroList().fSaveNeeded);
}

TEST_F(MacroListTest, EnterAndDoubleClickActAsOk)
{
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double-click" : "Enter");
        QString chosen;
        auto dialog = open(&chosen);
        QTableView* view = dialog->container()->view();
        select(*dialog, 2);
        if (doubleClick) {
            // What a mouse sends for a double-click: a click, then the double-click.
            const QPoint cell = view->visualRect(view->model()->index(2, 1)).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
        } else {
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Return);
        }
        EXPECT_EQ(dialog->result(), 1);
        EXPECT_EQ(chosen.toStdString(), "555-1234");
    }
}

TEST_F(MacroListTest, DeleteThenCancelKeepsTheDeletionAndTheFileIsRewrittenInNameOrder)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("krdx.Mac"));
    QString chosen;
    auto dialog = open(&chosen);
    select(*dialog, 1);
    dialog->container()->view()->setFocus();
    QTest::keyClick(dialog->container()->view(), Qt::Key_Delete);

    ASSERT_EQ(question.asked.size(), 1u);
    EXPECT_EQ(question.asked[0].first, "Delete macro?");
    EXPECT_EQ(question.asked[0].second, "OK to delete this macro?\n   Bank\n   555-2000");
    EXPECT_EQ(shown(*dialog), (std::vector<std::string>{"aunt 555-3000", "office 555-1234"}));
    EXPECT_EQ(dialog->workingCount(), 2u);
    EXPECT_NE(selectedName(*dialog), "(none)") << "a record stays selected";

    QTest::mouseClick(dialog->button(TemplateDialog::kIdCancel), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(entries(programMacroList()), (std::vector<std::string>{"aunt 555-3000", "office 555-1234"}));
    EXPECT_TRUE(programMacroList().fSaveNeeded);
    EXPECT_FALSE(programMacroList().fListChanged);

    ASSERT_TRUE(SaveMacros(programMacroList(), file));
    EXPECT_EQ(fileText(file), "aunt 555-3000\r\noffice 555-1234\r\n");
}

TEST_F(MacroListTest, AnsweringCancelToTheQuestionDeletesNothing)
{
    question.answerOk = false;
    auto dialog = open();
    QTest::mouseClick(dialog->button(MacroListDialog::kIdDelete), Qt::LeftButton);
    EXPECT_EQ(question.asked.size(), 1u);
    EXPECT_EQ(shown(*dialog).size(), 3u);
    QTest::mouseClick(dialog->button(TemplateDialog::kIdCancel), Qt::LeftButton);
    EXPECT_FALSE(programMacroList().fSaveNeeded);
    EXPECT_EQ(entries(programMacroList()), entries(MacroList{threeMacros()}));
}

TEST_F(MacroListTest, OkAndDelWithAnEmptyListDoNothing)
{
    programMacroList().entries.clear();
    QString chosen;
    auto dialog = open(&chosen);
    QTest::mouseClick(dialog->button(MacroListDialog::kIdDelete), Qt::LeftButton);
    QTest::keyClick(dialog->container()->view(), Qt::Key_Delete);
    QTest::mouseClick(dialog->button(TemplateDialog::kIdOk), Qt::LeftButton);
    EXPECT_TRUE(question.asked.empty());
    EXPECT_TRUE(dialog->isVisible()) << "OK with nothing to pick keeps the dialog open";
    QTest::mouseClick(dialog->button(TemplateDialog::kIdCancel), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_FALSE(programMacroList().fSaveNeeded);
}

TEST_F(MacroListTest, InsertAddsAMacroInNameOrderSelectedAndCancelKeepsIt)
{
    QString chosen;
    auto dialog = open(&chosen);
    whenModalOpens<AddMacroDialog>([](AddMacroDialog* add) {
        QTest::keyClicks(add->controlAs<QLineEdit>(AddMacroDialog::kIdName), "Dentist");
        QTest::keyClicks(add->controlAs<QLineEdit>(AddMacroDialog::kIdNumber), "555-4000");
        QTest::mouseClick(add->button(TemplateDialog::kIdOk), Qt::LeftButton);
    });
    dialog->container()->view()->setFocus();
    QTest::keyClick(dialog->container()->view(), Qt::Key_Insert);

    EXPECT_EQ(shown(*dialog),
              (std::vector<std::string>{"aunt 555-3000", "Bank 555-2000", "Dentist 555-4000", "office 555-1234"}));
    EXPECT_EQ(selectedName(*dialog), "Dentist");
    EXPECT_EQ(dialog->workingCount(), 4u);
    EXPECT_TRUE(programMacroList().fListChanged);

    // An Add Macro dialog that is cancelled adds nothing.
    whenModalOpens<AddMacroDialog>([](AddMacroDialog* add) {
        QTest::keyClicks(add->controlAs<QLineEdit>(AddMacroDialog::kIdName), "Nobody");
        QTest::mouseClick(add->button(TemplateDialog::kIdCancel), Qt::LeftButton);
    });
    QTest::mouseClick(dialog->button(MacroListDialog::kIdAdd), Qt::LeftButton);
    EXPECT_EQ(dialog->workingCount(), 4u);

    QTest::mouseClick(dialog->button(TemplateDialog::kIdCancel), Qt::LeftButton);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(entries(programMacroList()),
              (std::vector<std::string>{"aunt 555-3000", "Bank 555-2000", "Dentist 555-4000", "office 555-1234"}));
    EXPECT_TRUE(programMacroList().fSaveNeeded);
}

TEST_F(MacroListTest, AddedThenDeletedInOneRunLeavesTheOthers)
{
    auto dialog = open();
    whenModalOpens<AddMacroDialog>([](AddMacroDialog* add) {
        QTest::keyClicks(add->controlAs<QLineEdit>(AddMacroDialog::kIdName), "zeta");
        QTest::keyClicks(add->controlAs<QLineEdit>(AddMacroDialog::kIdNumber), "1");
        QTest::mouseClick(add->button(TemplateDialog::kIdOk), Qt::LeftButton);
    });
    QTest::mouseClick(dialog->button(MacroListDialog::kIdAdd), Qt::LeftButton);
    ASSERT_EQ(selectedName(*dialog), "zeta");
    QTest::mouseClick(dialog->button(MacroListDialog::kIdDelete), Qt::LeftButton);
    EXPECT_EQ(selectedName(*dialog), "office") << "the record before the removed last one";
    QTest::mouseClick(dialog->button(TemplateDialog::kIdOk), Qt::LeftButton);
    EXPECT_EQ(entries(programMacroList()),
              (std::vector<std::string>{"aunt 555-3000", "Bank 555-2000", "office 555-1234"}));
}

TEST_F(MacroListTest, OkHandsBackTheSelectedNumberAfterAnEditReSortedTheList)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("krdx.Mac"));
    QString chosen;
    auto dialog = open(&chosen);
    // "aunt" (first) becomes "Zoe" and moves to the end, still selected.
    editCell(*dialog, 0, MacroListDialog::kColumnName, QStringLiteral("Zoe"));
    EXPECT_EQ(shown(*dialog), (std::vector<std::string>{"Bank 555-2000", "office 555-1234", "Zoe 555-3000"}));
    EXPECT_EQ(selectedName(*dialog), "Zoe");
    EXPECT_TRUE(programMacroList().fSaveNeeded);

    QTest::mouseClick(dialog->button(TemplateDialog::kIdOk), Qt::LeftButton);
    EXPECT_EQ(chosen.toStdString(), "555-3000");
    EXPECT_EQ(entries(programMacroList()),
              (std::vector<std::string>{"Bank 555-2000", "office 555-1234", "Zoe 555-3000"}));
    ASSERT_TRUE(SaveMacros(programMacroList(), file));
    EXPECT_EQ(fileText(file), "Bank 555-2000\r\noffice 555-1234\r\nZoe 555-3000\r\n");
}

TEST_F(MacroListTest, EditsOfNumbersAndOfAddedMacrosAreKeptAndOverlongTextsRefused)
{
    auto dialog = open();
    whenModalOpens<AddMacroDialog>([](AddMacroDialog* add) {
        QTest::keyClicks(add->controlAs<QLineEdit>(AddMacroDialog::kIdName), "cousin");
        QTest::keyClicks(add->controlAs<QLineEdit>(AddMacroDialog::kIdNumber), "555-5000");
        QTest::mouseClick(add->button(TemplateDialog::kIdOk), Qt::LeftButton);
    });
    QTest::mouseClick(dialog->button(MacroListDialog::kIdAdd), Qt::LeftButton);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    // aunt, Bank, cousin, office
    editCell(*dialog, 2, MacroListDialog::kColumnNumber, QStringLiteral("555-5001"));
    editCell(*dialog, 3, MacroListDialog::kColumnNumber, QStringLiteral("555-1235"));
    editCell(*dialog, 1, MacroListDialog::kColumnName, QString(32, QLatin1Char('x')));
    editCell(*dialog, 1, MacroListDialog::kColumnName, QStringLiteral("Bank")); // unchanged text
    EXPECT_EQ(shown(*dialog),
              (std::vector<std::string>{"aunt 555-3000", "Bank 555-2000", "cousin 555-5001", "office 555-1235"}));

    QTest::mouseClick(dialog->button(TemplateDialog::kIdCancel), Qt::LeftButton);
    EXPECT_EQ(entries(programMacroList()),
              (std::vector<std::string>{"aunt 555-3000", "Bank 555-2000", "cousin 555-5001", "office 555-1235"}));
    EXPECT_TRUE(programMacroList().fSaveNeeded);
}

TEST_F(MacroListTest, ANameWithABlankIsDialableInThisRun)
{
    auto dialog = open();
    whenModalOpens<AddMacroDialog>([](AddMacroDialog* add) {
        QTest::keyClicks(add->controlAs<QLineEdit>(AddMacroDialog::kIdName), "Big Shop");
        QTest::keyClicks(add->controlAs<QLineEdit>(AddMacroDialog::kIdNumber), "555-6000");
        QTest::mouseClick(add->button(TemplateDialog::kIdOk), Qt::LeftButton);
    });
    QTest::mouseClick(dialog->button(MacroListDialog::kIdAdd), Qt::LeftButton);
    QTest::mouseClick(dialog->button(TemplateDialog::kIdOk), Qt::LeftButton);

    ASSERT_TRUE(DialNumber(nullptr, QStringLiteral("big shop")));
    EXPECT_EQ(receivedThrough("ATH0\r"), "ATE0X1\rATDT555-6000\rATH0\r");
}

// The Add Macro dialog -------------------------------------------------------------------------

TEST(AddMacroDialogTest, OkIsEnabledExactlyWhileBothFieldsHoldText)
{
    AddMacroDialog dialog(nullptr);
    auto* name = dialog.controlAs<QLineEdit>(AddMacroDialog::kIdName);
    auto* number = dialog.controlAs<QLineEdit>(AddMacroDialog::kIdNumber);
    QPushButton* ok = dialog.button(TemplateDialog::kIdOk);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Add Macro");
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(name, "home");
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(number, "5");
    EXPECT_TRUE(ok->isEnabled());
    name->clear();
    EXPECT_FALSE(ok->isEnabled());
    dialog.show();
    dialog.issueCommand(TemplateDialog::kIdOk);
    EXPECT_TRUE(dialog.isVisible()) << "a disabled OK does not end the dialog";
}

TEST(AddMacroDialogTest, HandsBackAtMost31CharactersOfEachText)
{
    QString name = QStringLiteral("old");
    QString number = QStringLiteral("old");
    whenModalOpens<AddMacroDialog>([](AddMacroDialog* add) {
        QTest::keyClicks(add->controlAs<QLineEdit>(AddMacroDialog::kIdName), QString(40, QLatin1Char('n')));
        QTest::keyClicks(add->controlAs<QLineEdit>(AddMacroDialog::kIdNumber), QString(40, QLatin1Char('5')));
        QTest::keyClick(add->controlAs<QLineEdit>(AddMacroDialog::kIdNumber), Qt::Key_Return);
    });
    EXPECT_EQ(RunAddMacro(nullptr, name, number), 1);
    EXPECT_EQ(name, QString(31, QLatin1Char('n')));
    EXPECT_EQ(number, QString(31, QLatin1Char('5')));

    whenModalOpens<AddMacroDialog>([](AddMacroDialog* add) {
        QTest::keyClicks(add->controlAs<QLineEdit>(AddMacroDialog::kIdName), "x");
        QTest::keyClick(add, Qt::Key_Escape);
    });
    EXPECT_EQ(RunAddMacro(nullptr, name, number), 0);
    EXPECT_EQ(name, QString(31, QLatin1Char('n')));
}

} // namespace
