#include "kxwinutl/container.h"
#include "kxwinutl/qt/container_widget.h"
#include "pm/container_model.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using kxwinutl::ContainerWidget;

namespace {

struct Person {
    MINIRECORDCORE core;
    char* pszName;
    char* pszNumber;
    CDATE date;
    char nameSlot[33];
    char numberSlot[33];
};

int16_t byName(PMINIRECORDCORE a, PMINIRECORDCORE b, void*)
{
    return static_cast<int16_t>(
        std::strcmp(reinterpret_cast<Person*>(a)->pszName, reinterpret_cast<Person*>(b)->pszName));
}

int32_t namesStartingWithA(PMINIRECORDCORE r, void*) { return reinterpret_cast<Person*>(r)->pszName[0] == 'A'; }

class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cnr.resize(400, 300);
        titles[0] = const_cast<char*>("Name");
        titles[1] = const_cast<char*>("Number");
        columns[0] = {offsetof(Person, pszName), CFA_STRING | CFA_LEFT, 0, CFA_CENTER, 0, titles[0]};
        columns[1] = {offsetof(Person, pszNumber), CFA_STRING | CFA_LEFT | CFA_FIREADONLY, 0, CFA_CENTER, 0, titles[1]};
    }

    Person* add(const char* name, const char* number)
    {
        auto* p = reinterpret_cast<Person*>(cnr.allocRecords(sizeof(Person) - sizeof(MINIRECORDCORE), 1));
        std::strncpy(p->nameSlot, name, 32);
        std::strncpy(p->numberSlot, number, 32);
        p->pszName = p->nameSlot;
        p->pszNumber = p->numberSlot;
        cnr.insertRecords(&p->core, 1);
        return p;
    }

    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < cnr.visibleCount(); ++i)
            out.push_back(reinterpret_cast<Person*>(cnr.visibleRecordAt(i))->pszName);
        return out;
    }

    ContainerWidget cnr;
    char* titles[2];
    ColumnSpec columns[2];
};

TEST_F(ContainerTest, DetailsViewShowsColumnsAndSortsNewRecordsWithoutSplitBar)
{
    EXPECT_EQ(CnCreateDetailsView2(&cnr, 2, columns, -1, 50, 0, byName), 0u);
    EXPECT_EQ(CnSetView(&cnr, nullptr, CV_DETAIL, 0, 0), 1u);
    add("Carol", "3");
    add("Alice", "1");
    add("Bob", "2");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
    EXPECT_EQ(cnr.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "Number");
    EXPECT_EQ(cnr.model()->data(cnr.model()->index(2, 1), Qt::DisplayRole).toString().toStdString(), "3");
    EXPECT_TRUE(cnr.windowAttributes() & CA_DETAILSVIEWTITLES);
}

TEST_F(ContainerTest, FilterHidesRecordsButKeepsThemInContainerOrder)
{
    CnCreateDetailsView2(&cnr, 2, columns, -1, 0, 0, nullptr);
    add("Zed", "9");
    add("Anna", "1");
    add("Abe", "2");
    cnr.filter(namesStartingWithA);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Anna", "Abe"}));
    EXPECT_EQ(cnr.recordCount(), 3u);
    cnr.filter(nullptr);
    EXPECT_EQ(shownNames().size(), 3u);
}

TEST_F(ContainerTest, CollectSelectedPutsTheGivenRecordFirstOnlyWhenItIsSelected)
{
    cnr.view()->setSelectionMode(QAbstractItemView::MultiSelection);
    CnCreateDetailsView2(&cnr, 2, columns, -1, 0, 0, nullptr);
    Person* a = add("A", "1");
    Person* b = add("B", "2");
    Person* c = add("C", "3");
    cnr.setSelected(&a->core, true);
    cnr.setSelected(&c->core, true);

    PMINIRECORDCORE* array = nullptr;
    EXPECT_EQ(CnCollectSelectedItems(&cnr, &c->core, &array), 2u);
    EXPECT_EQ(array[0], &c->core);
    EXPECT_EQ(array[1], &a->core);
    std::free(array);

    EXPECT_EQ(CnCollectSelectedItems(&cnr, &b->core, &array), 1u);
    EXPECT_EQ(array[0], &b->core);
    std::free(array);
}

TEST_F(ContainerTest, DeleteRemovesSelectedElseCursoredElseFirst)
{
    CnCreateDetailsView2(&cnr, 2, columns, -1, 0, 0, nullptr);
    EXPECT_EQ(CnDelete(&cnr), 0u) << "an empty container has nothing to delete";
    add("A", "1");
    Person* b = add("B", "2");
    add("C", "3");
    cnr.setSelected(&b->core, true);
    EXPECT_EQ(CnDelete(&cnr), 1u);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"A", "C"}));
    cnr.view()->selectionModel()->clearSelection();
    for (PMINIRECORDCORE r : cnr.records())
        r->flRecordAttr &= ~(CRA_SELECTED | CRA_CURSORED);
    EXPECT_EQ(CnDelete(&cnr), 1u);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"C"}));
}

TEST_F(ContainerTest, MoveRecordPlacesAndSelectsIt)
{
    CnCreateDetailsView2(&cnr, 2, columns, -1, 0, 0, nullptr);
    Person* a = add("A", "1");
    add("B", "2");
    Person* c = add("C", "3");
    CnMoveRecord(&cnr, &c->core, nullptr);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"C", "A", "B"}));
    CnMoveRecord(&cnr, &c->core, &a->core);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(cnr.selectedRecord(), &c->core);
}

TEST_F(ContainerTest, SetViewWithNothingToSetReportsNoChangeAndTitleAddsAttributes)
{
    EXPECT_EQ(CnSetView(&cnr, nullptr, 0, 0, 0), 0u);
    EXPECT_EQ(CnSetView(&cnr, "Calls", CV_ICON, 0, 0), 1u);
    EXPECT_TRUE(cnr.windowAttributes() & CA_CONTAINERTITLE);
    EXPECT_EQ(cnr.containerTitle().toStdString(), "Calls");
}

TEST_F(ContainerTest, DestroyLeavesTextTitlesAloneAndEmptiesTheContainer)
{
    CnCreateDetailsView2(&cnr, 2, columns, -1, 0, 0, nullptr);
    add("A", "1");
    EXPECT_EQ(CnDestroyDetailsView(&cnr, 2, columns), 0u);
    EXPECT_EQ(columns[0].pszTitle, titles[0]);
    EXPECT_EQ(cnr.recordCount(), 0u);
    EXPECT_EQ(cnr.columnCount(), 0);
}

// Lets the view close its editor: the editor is deleted later and the end-of-edit notice is
// queued, so both need the event loop.
void flushEvents()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct RecordingEditor : kxwinutl::ContainerEditHandler {
    std::vector<std::string> events;
    bool accept = true;
    int beginEdit(PMINIRECORDCORE, int column) override
    {
        events.push_back("begin " + std::to_string(column));
        return 31;
    }
    bool reallocPsz(PMINIRECORDCORE, int, const QString& text) override
    {
        events.push_back("realloc " + text.toStdString());
        return accept;
    }
    void endEdit(PMINIRECORDCORE, int column) override { events.push_back("end " + std::to_string(column)); }
};

TEST_F(ContainerTest, InPlaceEditNotifiesBeginReallocEndAndCopiesAcceptedText)
{
    RecordingEditor editor;
    cnr.setEditHandler(&editor);
    CnCreateDetailsView2(&cnr, 2, columns, -1, 0, 0, nullptr);
    Person* a = add("Alice", "1");
    cnr.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cnr));

    cnr.openEditor(&a->core, 0);
    auto* line = cnr.view()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->maxLength(), 31);
    line->setText("Alicia");
    QTest::keyClick(line, Qt::Key_Return);
    flushEvents();
    EXPECT_STREQ(a->pszName, "Alicia");
    EXPECT_EQ(editor.events, (std::vector<std::string>{"begin 0", "realloc Alicia", "end 0"}));

    editor.events.clear();
    editor.accept = false;
    cnr.openEditor(&a->core, 0);
    line = cnr.view()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->setText("Refused");
    QTest::keyClick(line, Qt::Key_Return);
    flushEvents();
    EXPECT_STREQ(a->pszName, "Alicia");

    cnr.openEditor(&a->core, 1);
    EXPECT_EQ(cnr.view()->viewport()->findChild<QLineEdit*>(), nullptr) << "read-only column";
}

// Regression: the editor passes the Return that ends an edit on to the view, which took it
// for Enter on the record.
TEST_F(ContainerTest, ReturnThatEndsAnEditDoesNotEnterTheRecord)
{
    RecordingEditor editor;
    cnr.setEditHandler(&editor);
    CnCreateDetailsView2(&cnr, 2, columns, -1, 0, 0, nullptr);
    Person* a = add("Alice", "1");
    int entered = 0;
    QObject::connect(&cnr, &ContainerWidget::recordEntered, [&entered] { ++entered; });
    cnr.show();
    cnr.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&cnr));

    cnr.openEditor(&a->core, 0);
    auto* line = cnr.view()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->hasFocus());
    line->setText("Alicia");
    QTest::keyClick(line, Qt::Key_Return);
    flushEvents();
    EXPECT_STREQ(a->pszName, "Alicia");
    EXPECT_EQ(entered, 0);

    QTest::keyClick(cnr.view(), Qt::Key_Return);
    EXPECT_EQ(entered, 1) << "Return on the record still enters it";
}

TEST_F(ContainerTest, SetOrderTakesAPermutationKeepsTheSortAndRejectsAnythingElse)
{
    CnCreateDetailsView2(&cnr, 2, columns, -1, 0, 0, nullptr);
    add("Carol", "3");
    add("Alice", "1");
    add("Bob", "2");
    cnr.filter(namesStartingWithA);
    // Not permutations of three positions: each leaves the order and the sort as they were.
    for (const std::vector<uint32_t>& bad :
         {std::vector<uint32_t>{}, std::vector<uint32_t>{1, 2}, std::vector<uint32_t>{1, 1, 2},
          std::vector<uint32_t>{0, 1, 3}, std::vector<uint32_t>{2, 1, 0, 3}}) {
        EXPECT_FALSE(cnr.setOrder(bad, byName));
        EXPECT_EQ(cnr.sortFunction(), nullptr);
        EXPECT_EQ(reinterpret_cast<Person*>(cnr.recordAt(0))->pszName, std::string("Carol"));
    }
    EXPECT_TRUE(cnr.setOrder({1, 2, 0}, byName));
    EXPECT_EQ(cnr.sortFunction(), byName);
    EXPECT_EQ(reinterpret_cast<Person*>(cnr.recordAt(1))->pszName, std::string("Bob"));
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Alice"})) << "the rows in view follow the new order";
    cnr.filter(nullptr);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
    add("Ben", "4");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Alice", "Ben", "Bob", "Carol"})) << "later inserts sort";
}

TEST_F(ContainerTest, ManyRecordsInsertedInOrderOrNotEndSortedWithTiesInArrivalOrder)
{
    CnCreateDetailsView2(&cnr, 2, columns, -1, 0, 0, byName);
    // Already in order (the check alone), then out of order (the sort); equal names keep the
    // order they arrived in, told apart by their numbers.
    for (const bool inOrder : {true, false}) {
        cnr.removeAllRecords(true);
        constexpr uint32_t kCount = 200;
        PMINIRECORDCORE first = cnr.allocRecords(sizeof(Person) - sizeof(MINIRECORDCORE), kCount);
        uint32_t i = 0;
        for (PMINIRECORDCORE r = first; r; r = r->preccNextRecord, ++i) {
            auto* p = reinterpret_cast<Person*>(r);
            const uint32_t group = inOrder ? i / 10 : (kCount - 1 - i) / 10;
            std::snprintf(p->nameSlot, sizeof p->nameSlot, "N%03u", group);
            std::snprintf(p->numberSlot, sizeof p->numberSlot, "%03u", i);
            p->pszName = p->nameSlot;
            p->pszNumber = p->numberSlot;
        }
        cnr.insertRecords(first, kCount);
        ASSERT_EQ(cnr.recordCount(), kCount);
        for (size_t k = 1; k < kCount; ++k) {
            const auto* a = reinterpret_cast<Person*>(cnr.recordAt(k - 1));
            const auto* b = reinterpret_cast<Person*>(cnr.recordAt(k));
            const int names = std::strcmp(a->pszName, b->pszName);
            ASSERT_TRUE(names < 0 || (names == 0 && std::strcmp(a->pszNumber, b->pszNumber) < 0))
                << inOrder << ": " << a->pszName << a->pszNumber << " before " << b->pszName << b->pszNumber;
        }
    }
}

TEST_F(ContainerTest, AMillionRecordsLoadFilterAndSort)
{
    CnCreateDetailsView2(&cnr, 2, columns, -1, 0, 0, nullptr);
    constexpr uint32_t kCount = 1'000'000;
    PMINIRECORDCORE first = cnr.allocRecords(sizeof(Person) - sizeof(MINIRECORDCORE), kCount);
    uint32_t i = 0;
    for (PMINIRECORDCORE r = first; r; r = r->preccNextRecord, ++i) {
        auto* p = reinterpret_cast<Person*>(r);
        std::snprintf(p->nameSlot, sizeof p->nameSlot, "%c%07u", (i % 2) ? 'A' : 'B', kCount - i);
        p->pszName = p->nameSlot;
        p->pszNumber = p->numberSlot;
    }
    cnr.insertRecords(first, kCount);
    cnr.filter(namesStartingWithA);
    EXPECT_EQ(cnr.visibleCount(), kCount / 2);
    cnr.sortWith(byName);
    EXPECT_STREQ(reinterpret_cast<Person*>(cnr.visibleRecordAt(0))->pszName, "A0000001");
    cnr.show();
    cnr.view()->scrollToBottom();
    QApplication::processEvents();
}

} // namespace
