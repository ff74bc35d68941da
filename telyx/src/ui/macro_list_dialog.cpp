#include "ui/macro_list_dialog.h"

#include "ui/add_macro_dialog.h"
#include "ui/container_control.h"
#include "ui/dialog_templates.h"
#include "ui/question_box.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace telyx::ui {

// Room for a name or number of kMacroTextMax characters of any script, in UTF-8, with its zero.
struct MacroListDialog::Texts {
    static constexpr size_t kBytes = kMacroTextMax * 4 + 1;
    char szName[kBytes] = {};
    char szNumber[kBytes] = {};
};

// One container record: the container's header, then what the columns show.
struct MacroListDialog::Record {
    MINIRECORDCORE core;
    char* pszName;
    char* pszNumber;
    uint32_t ulIndex; // the entry's index in the list; the working count when added here
    Texts* pAdded;    // texts of an entry added in this dialog; null for the list's entries
};

namespace {

constexpr ControlTemplate kControls[] = {
    {TemplateDialog::kIdOk, ControlKind::PushButton, "~OK", 6, 4, 40, 14, style::kDefault},
    {MacroListDialog::kIdAdd, ControlKind::PushButton, "~Add...", 49, 4, 40, 14},
    {MacroListDialog::kIdDelete, ControlKind::PushButton, "~Del...", 92, 4, 40, 14},
    {TemplateDialog::kIdCancel, ControlKind::PushButton, "~Cancel", 135, 4, 40, 14},
    {MacroListDialog::kIdContainer, ControlKind::Container, "", 5, 23, 184, 71},
};

constexpr DialogTemplate kTemplate{
    MacroListDialog::kTemplateId, "Macro List", FrameBorder::Dialog, 12, 6, 195, 97, kControls};

char kMacroTitle[] = "Macro";
char kNumberTitle[] = "Number";

void storeText(char* slot, size_t slotBytes, const QString& text)
{
    const QByteArray utf8 = leftCharacters(text, kMacroTextMax).toUtf8();
    const size_t length = std::min(static_cast<size_t>(utf8.size()), slotBytes - 1);
    std::memcpy(slot, utf8.constData(), length);
    slot[length] = '\0';
}

} // namespace

const DialogTemplate& MacroListTemplate() { return kTemplate; }

namespace {

int16_t compareNames(PMINIRECORDCORE a, PMINIRECORDCORE b, void*)
{
    // The record's first field after the header is the name pointer.
    const auto nameOf = [](PMINIRECORDCORE r) {
        char* const* name = reinterpret_cast<char* const*>(reinterpret_cast<const char*>(r) + sizeof(MINIRECORDCORE));
        return QString::fromUtf8(*name);
    };
    const int order = QString::compare(nameOf(a), nameOf(b), Qt::CaseInsensitive);
    return static_cast<int16_t>(order < 0 ? -1 : order > 0 ? 1 : 0);
}

} // namespace

MacroListDialog::MacroListDialog(MacroList& list, QString* chosenNumber, QWidget* owner)
    : TemplateDialog(WithContainerWidgets(kTemplate), owner), list_(list), chosenNumber_(chosenNumber)
{
    if (chosenNumber_)
        chosenNumber_->clear();
    workingCount_ = static_cast<uint32_t>(list_.entries.size());

    static_assert(offsetof(Record, pszName) == sizeof(MINIRECORDCORE));
    ColumnSpec columns[] = {
        {offsetof(Record, pszName), CFA_STRING | CFA_LEFT, 0, CFA_FITITLEREADONLY | CFA_LEFT, 0, kMacroTitle},
        {offsetof(Record, pszNumber), CFA_STRING | CFA_LEFT, 0, CFA_FITITLEREADONLY | CFA_LEFT, 0, kNumberTitle},
    };
    HWND cnr = static_cast<QWidget*>(container());
    CnCreateDetailsView2(cnr, 2, columns, -1, 0, 0, compareNames);
    container()->setEditHandler(this);
    fillContainer();
    CnSetView(cnr, nullptr, CV_DETAIL, 0, 0);

    connect(container(), &kxwinutl::ContainerWidget::recordEntered, this,
            [this](PMINIRECORDCORE) { issueCommand(kIdOk); });
    container()->view()->installEventFilter(this);
    container()->view()->viewport()->installEventFilter(this);
    container()->view()->setFocus();
    fitColumns();
}

MacroListDialog::~MacroListDialog()
{
    // A dialog destroyed without being ended still keeps what the user changed.
    release();
}

kxwinutl::ContainerWidget* MacroListDialog::container() const
{
    return static_cast<kxwinutl::ContainerWidget*>(control(kIdContainer));
}

void MacroListDialog::fillContainer()
{
    listTexts_.resize(list_.entries.size());
    if (list_.entries.empty())
        return;
    kxwinutl::ContainerWidget* cnr = container();
    const auto count = static_cast<uint32_t>(list_.entries.size());
    PMINIRECORDCORE first = cnr->allocRecords(sizeof(Record) - sizeof(MINIRECORDCORE), count);
    if (!first)
        return;
    PMINIRECORDCORE r = first;
    for (uint32_t i = 0; i < count; ++i, r = r->preccNextRecord) {
        Texts& texts = listTexts_[i];
        storeText(texts.szName, Texts::kBytes, list_.entries[i].szName);
        storeText(texts.szNumber, Texts::kBytes, list_.entries[i].szNumber);
        auto* record = reinterpret_cast<Record*>(r);
        record->pszName = texts.szName;
        record->pszNumber = texts.szNumber;
        record->ulIndex = i;
        record->pAdded = nullptr;
    }
    cnr->insertRecords(first, count);
    // A single-selection container always shows one record selected.
    cnr->setSelected(cnr->recordAt(0), true);
}

MacroListDialog::Record* MacroListDialog::selectedRecord() const
{
    return reinterpret_cast<Record*>(container()->selectedRecord());
}

void MacroListDialog::onCommand(int id)
{
    switch (id) {
    case kIdOk:
        if (!selectedRecord())
            return;
        if (chosenNumber_)
            *chosenNumber_ = QString::fromUtf8(selectedRecord()->pszNumber);
        finish(kAccepted);
        break;
    case kIdAdd: addMacro(); break;
    case kIdDelete: deleteMacro(); break;
    case kIdCancel: finish(kCancelled); break;
    default: break;
    }
}

bool MacroListDialog::handleAddDeleteKey(const QKeyEvent* event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (event->key() == Qt::Key_Insert)
        issueCommand(kIdAdd);
    else if (event->key() == Qt::Key_Delete)
        issueCommand(kIdDelete);
    else
        return false;
    return true;
}

void MacroListDialog::keyPressEvent(QKeyEvent* event)
{
    if (!handleAddDeleteKey(event))
        TemplateDialog::keyPressEvent(event);
}

bool MacroListDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The table would take Delete for its type-ahead search; Insert and Delete are ours. An
    // open in-place editor has its own keys and never passes through here.
    if (watched == container()->view() && event->type() == QEvent::KeyPress &&
        handleAddDeleteKey(static_cast<QKeyEvent*>(event)))
        return true;
    // The viewport narrows when the vertical scroll bar comes.
    if (watched == container()->view()->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return TemplateDialog::eventFilter(watched, event);
}

void MacroListDialog::fitColumns()
{
    // The Macro column takes what its longest name needs, but never the Number column's
    // room: numbers keep their width up to half the view, and the Number column (the last,
    // stretched) fills the rest, so both stay in view without sideways scrolling.
    QTableView* table = container()->view();
    const QAbstractItemView* view = table;
    QHeaderView* header = table->horizontalHeader();
    const auto needed = [view, header](int column) {
        return std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
    };
    const int available = view->viewport()->width();
    const int numberWidth = std::min(needed(kColumnNumber), available / 2);
    header->resizeSection(kColumnName, std::max(0, std::min(needed(kColumnName), available - numberWidth)));
}

void MacroListDialog::addMacro()
{
    QString name;
    QString number;
    if (RunAddMacro(this, name, number) != kAccepted)
        return;
    kxwinutl::ContainerWidget* cnr = container();
    auto* record = reinterpret_cast<Record*>(cnr->allocRecords(sizeof(Record) - sizeof(MINIRECORDCORE), 1));
    if (!record)
        return;
    auto texts = std::make_unique<Texts>();
    storeText(texts->szName, Texts::kBytes, name);
    storeText(texts->szNumber, Texts::kBytes, number);
    record->pszName = texts->szName;
    record->pszNumber = texts->szNumber;
    record->ulIndex = workingCount_;
    record->pAdded = texts.release();
    cnr->insertRecords(&record->core, 1);
    cnr->setSelected(&record->core, true);
    cnr->invalidateRecord(nullptr);
    cnr->scrollToRecord(&record->core);
    fitColumns();
    ++workingCount_;
    list_.fListChanged = true;
}

void MacroListDialog::deleteMacro()
{
    Record* record = selectedRecord();
    if (!record)
        return;
    const QString question = QStringLiteral("OK to delete this macro?\n   %1\n   %2")
                                 .arg(QString::fromUtf8(record->pszName), QString::fromUtf8(record->pszNumber));
    if (!questionBox().askOkCancel(this, QStringLiteral("Delete macro?"), question))
        return;
    kxwinutl::ContainerWidget* cnr = container();
    const std::vector<PMINIRECORDCORE>& all = cnr->records();
    const size_t position = static_cast<size_t>(std::find(all.begin(), all.end(), &record->core) - all.begin());
    Texts* added = record->pAdded;
    cnr->removeRecords({&record->core}, true);
    delete added;
    --workingCount_;
    list_.fListChanged = true;
    selectAfterRemoval(position);
}

void MacroListDialog::selectAfterRemoval(size_t removedPosition)
{
    kxwinutl::ContainerWidget* cnr = container();
    if (cnr->recordCount() == 0)
        return;
    const size_t position = std::min(removedPosition, cnr->recordCount() - 1);
    cnr->setSelected(cnr->recordAt(position), true);
    cnr->scrollToRecord(cnr->recordAt(position));
}

void MacroListDialog::finish(int result)
{
    release();
    done(result);
}

void MacroListDialog::release()
{
    if (finished_)
        return;
    finished_ = true;
    copyListBack();
    std::vector<std::unique_ptr<Texts>> added;
    for (PMINIRECORDCORE r : container()->records())
        added.emplace_back(reinterpret_cast<Record*>(r)->pAdded);
    container()->setEditHandler(nullptr);
    CnDestroyDetailsView(static_cast<QWidget*>(container()), 2, nullptr);
}

void MacroListDialog::copyListBack()
{
    if (!list_.fListChanged)
        return;
    std::vector<MacroEntry> entries;
    entries.reserve(workingCount_);
    for (PMINIRECORDCORE r : container()->records()) {
        const auto* record = reinterpret_cast<const Record*>(r);
        entries.push_back({QString::fromUtf8(record->pszName), QString::fromUtf8(record->pszNumber)});
    }
    list_.entries = std::move(entries);
    list_.fSaveNeeded = true;
    list_.fListChanged = false;
}

int MacroListDialog::beginEdit(PMINIRECORDCORE record, int column)
{
    const auto* r = reinterpret_cast<const Record*>(record);
    textBeforeEdit_ = QString::fromUtf8(column == kColumnName ? r->pszName : r->pszNumber);
    return kEditLimit;
}

bool MacroListDialog::reallocPsz(PMINIRECORDCORE, int column, const QString& newText)
{
    if (column != kColumnName && column != kColumnNumber)
        return false;
    return newText.size() < kEditLimit && static_cast<size_t>(newText.toUtf8().size()) < Texts::kBytes;
}

void MacroListDialog::endEdit(PMINIRECORDCORE record, int column)
{
    if (finished_)
        return;
    auto* r = reinterpret_cast<Record*>(record);
    const QString now = QString::fromUtf8(column == kColumnName ? r->pszName : r->pszNumber);
    if (now == textBeforeEdit_)
        return;
    list_.fSaveNeeded = true;
    if (!r->pAdded && r->ulIndex < list_.entries.size())
        list_.entries[r->ulIndex] = {QString::fromUtf8(r->pszName), QString::fromUtf8(r->pszNumber)};
    // The list is copied back in the container's order, so the file keeps name order.
    list_.fListChanged = true;
    kxwinutl::ContainerWidget* cnr = container();
    cnr->sort();
    cnr->scrollToRecord(record);
    cnr->setSelected(record, true);
    fitColumns();
}

int RunMacroList(QWidget* owner, QString* chosenNumber)
{
    MacroListDialog dialog(programMacroList(), chosenNumber, owner);
    return dialog.exec();
}

} // namespace telyx::ui
