// The Cn calls: a details view built from a ColumnSpec table, view switching, selection and
// record moves, each a short fixed sequence on the container.
#include "kxwinutl/container.h"
#include "kxwinutl/qt/container_widget.h"

#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <cstdlib>

using kxwinutl::containerFromHandle;
using kxwinutl::ContainerWidget;
using kxwinutl::FieldInfo;

namespace {

std::vector<FieldInfo> fieldsFrom(const ColumnSpec* columns, uint16_t count)
{
    std::vector<FieldInfo> fields;
    fields.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        FieldInfo f;
        f.offStruct = columns[i].offField;
        f.flData = columns[i].flData;
        f.flTitle = columns[i].flTitle;
        f.title = columns[i].pszTitle ? QString::fromUtf8(columns[i].pszTitle) : QString();
        f.cxWidth = columns[i].cxWidth;
        fields.push_back(f);
    }
    return fields;
}

// The split bar of a details view has no counterpart in the table: the left part's last
// column is kept visible while scrolling sideways by freezing nothing and only sizing it.
void placeSplitBar(ContainerWidget* cnr, int16_t splitColumn, uint32_t percent)
{
    if (splitColumn < 0 || splitColumn >= cnr->columnCount())
        return;
    const int width = static_cast<int>(static_cast<int64_t>(percent) * cnr->width() / 100);
    int left = 0;
    for (int c = 0; c < splitColumn; ++c)
        left += cnr->view()->columnWidth(c);
    if (width > left)
        cnr->view()->setColumnWidth(splitColumn, width - left);
}

uint32_t buildColumns(ContainerWidget* cnr, uint16_t count, ColumnSpec* columns, int16_t splitColumn, uint32_t percent,
                      PFNCNRSORT sort)
{
    if (!cnr || (count && !columns))
        return 0;
    cnr->insertDetailFieldInfo(fieldsFrom(columns, count));
    if (sort)
        cnr->setSortFunction(sort);
    placeSplitBar(cnr, splitColumn, percent);
    return 0;
}

} // namespace

extern "C" {

KXWINUTL_API uint32_t CnCreateDetailsView(HWND hwndCnr, uint16_t usCount, ColumnSpec* pColumns, int16_t sSplitColumn,
                                          uint32_t ulSplitPercent, HMODULE_KX)
{
    // There are no string resources to load titles from: a column with an id and no text
    // keeps an empty title.
    return buildColumns(containerFromHandle(hwndCnr), usCount, pColumns, sSplitColumn, ulSplitPercent, nullptr);
}

KXWINUTL_API uint32_t CnCreateDetailsView2(HWND hwndCnr, uint16_t usCount, ColumnSpec* pColumns, int16_t sSplitColumn,
                                           uint32_t ulSplitPercent, uint32_t, PFNCNRSORT pfnSort)
{
    return buildColumns(containerFromHandle(hwndCnr), usCount, pColumns, sSplitColumn, ulSplitPercent, pfnSort);
}

KXWINUTL_API uint32_t CnDestroyDetailsView(HWND hwndCnr, uint16_t, ColumnSpec*)
{
    // Titles given as text belong to the caller; none were loaded, so none are released.
    if (ContainerWidget* cnr = containerFromHandle(hwndCnr)) {
        cnr->removeAllDetailFieldInfo();
        cnr->removeAllRecords(true);
    }
    return 0;
}

KXWINUTL_API uint32_t CnSetView(HWND hwndCnr, const char* pszTitle, uint32_t flView, uint32_t flExtraAttr, uint32_t)
{
    ContainerWidget* cnr = containerFromHandle(hwndCnr);
    if (!cnr)
        return 0;
    uint32_t attr = flView;
    if (pszTitle) {
        cnr->setContainerTitle(QString::fromUtf8(pszTitle));
        attr |= CA_CONTAINERTITLE | CA_TITLESEPARATOR | CA_TITLEREADONLY;
    }
    if (flView & CV_DETAIL)
        attr |= CA_DETAILSVIEWTITLES | CA_ORDEREDTARGETEMPH;
    else if (flView & (CV_NAME | CV_TEXT))
        attr |= CA_ORDEREDTARGETEMPH;
    attr |= flExtraAttr;
    if (!attr)
        return 0;
    cnr->setViewAttributes(flView, attr);
    return 1;
}

KXWINUTL_API uint32_t CnArrange(HWND hwndCnr)
{
    ContainerWidget* cnr = containerFromHandle(hwndCnr);
    if (!cnr)
        return 0;
    cnr->view()->resizeColumnsToContents();
    return 1;
}

KXWINUTL_API uint32_t CnSelectAll(HWND hwndCnr, uint16_t fSelect)
{
    if (ContainerWidget* cnr = containerFromHandle(hwndCnr))
        cnr->selectAll(fSelect != 0);
    return 0;
}

KXWINUTL_API uint32_t CnCollectSelectedItems(HWND hwndCnr, PMINIRECORDCORE pRecord, PMINIRECORDCORE** ppArray)
{
    ContainerWidget* cnr = containerFromHandle(hwndCnr);
    if (!ppArray)
        return 0;
    std::vector<PMINIRECORDCORE> items;
    if (cnr && pRecord && (pRecord->flRecordAttr & CRA_SELECTED)) {
        items.push_back(pRecord);
        for (PMINIRECORDCORE r : cnr->selectedRecords())
            if (r != pRecord)
                items.push_back(r);
    } else {
        items.push_back(pRecord);
    }
    auto* array = static_cast<PMINIRECORDCORE*>(std::malloc(items.size() * sizeof(PMINIRECORDCORE)));
    if (!array) {
        *ppArray = nullptr;
        return 0;
    }
    std::copy(items.begin(), items.end(), array);
    *ppArray = array;
    return static_cast<uint32_t>(items.size());
}

KXWINUTL_API uint32_t CnDelete(HWND hwndCnr)
{
    ContainerWidget* cnr = containerFromHandle(hwndCnr);
    if (!cnr || cnr->recordCount() == 0)
        return 0;
    std::vector<PMINIRECORDCORE> doomed = cnr->selectedRecords();
    if (doomed.empty()) {
        PMINIRECORDCORE r = cnr->cursoredRecord();
        doomed.push_back(r ? r : cnr->recordAt(0));
    }
    cnr->removeRecords(doomed, true);
    return 1;
}

KXWINUTL_API uint32_t CnMoveRecord(HWND hwndCnr, PMINIRECORDCORE pRecord, PMINIRECORDCORE pAfter)
{
    ContainerWidget* cnr = containerFromHandle(hwndCnr);
    if (!cnr || !pRecord || pRecord == pAfter)
        return 0;
    cnr->removeRecords({pRecord}, false);
    pRecord->preccNextRecord = nullptr;
    // A move places the record where asked, whatever the sort function would say.
    const PFNCNRSORT sort = cnr->sortFunction();
    cnr->setSortFunction(nullptr);
    if (pAfter)
        cnr->insertRecords(pRecord, 1, pAfter);
    else
        cnr->insertRecordsAtFront(pRecord, 1);
    cnr->setSortFunction(sort);
    cnr->setSelected(pRecord, true);
    cnr->invalidateRecord(nullptr);
    return 1;
}
}
