// The table model behind the container: the records in container order, the rows in view,
// and how a record's field is shown. Internal to the library.
#ifndef KXWINUTL_PM_CONTAINER_MODEL_H
#define KXWINUTL_PM_CONTAINER_MODEL_H

#include "kxwinutl/qt/container_widget.h"

#include <QAbstractTableModel>
#include <functional>
#include <vector>

namespace kxwinutl {

class ContainerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ContainerModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setFields(std::vector<FieldInfo> fields);
    const std::vector<FieldInfo>& fields() const { return fields_; }

    const std::vector<PMINIRECORDCORE>& records() const { return order_; }
    void insertAt(size_t position, const std::vector<PMINIRECORDCORE>& records);
    void insertSorted(const std::vector<PMINIRECORDCORE>& records);
    void remove(const std::vector<PMINIRECORDCORE>& records);
    void clear();

    void setSort(PFNCNRSORT sort, void* storage);
    PFNCNRSORT sortFunction() const { return sort_; }
    void sortWith(PFNCNRSORT sort, void* storage);
    bool setOrder(const std::vector<uint32_t>& order, PFNCNRSORT sort, void* storage);
    void filter(PFNCNRFILTER keep, void* storage);

    PMINIRECORDCORE recordAtRow(int row) const;
    int rowOf(PMINIRECORDCORE record) const;         // -1 when not in view
    size_t positionOf(PMINIRECORDCORE record) const; // records().size() when absent
    void invalidate(PMINIRECORDCORE record);

    QString text(PMINIRECORDCORE record, int column) const;
    bool editable(int column) const;
    void setEditHandler(ContainerEditHandler* handler) { editHandler_ = handler; }
    ContainerEditHandler* editHandler() const { return editHandler_; }
    // Offers a committed edit to the handler and, when it accepts, copies the text into the
    // record's text buffer.
    bool commitEdit(PMINIRECORDCORE record, int column, const QString& text);

    std::function<QString(const CDATE&)> formatDate;
    std::function<QString(const CTIME&)> formatTime;

private:
    void rebuildRows();
    bool lessThan(PMINIRECORDCORE a, PMINIRECORDCORE b) const;

    std::vector<FieldInfo> fields_;
    std::vector<PMINIRECORDCORE> order_;
    std::vector<PMINIRECORDCORE> rows_; // records in view, in container order
    PFNCNRSORT sort_ = nullptr;
    void* sortStorage_ = nullptr;
    ContainerEditHandler* editHandler_ = nullptr;
};

} // namespace kxwinutl

#endif
