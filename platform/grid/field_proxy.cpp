// Chosen fields of a dataset under titles, for a plain view (see dataset.h).
#include "platform/grid/dataset.h"

namespace grid {

FieldProxy::FieldProxy(Dataset *dataset, QObject *parent) : QAbstractProxyModel(parent)
{
    setDataset(dataset);
}

// The whole switch sits inside one reset, so views drop every index into the old dataset. The old
// dataset's connections to this proxy are cut first, so none of its signals reach the proxy after
// the switch.
void FieldProxy::setDataset(Dataset *dataset)
{
    beginResetModel();
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = dataset;
    setSourceModel(dataset);
    if (dataset) {
        // Resets, inserts and removes are passed on with the same row numbers, because the proxy's
        // rows are the dataset's rows one to one.
        connect(dataset, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(dataset, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
        // Records read later (a view scrolling to them) come in at the end.
        connect(dataset, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
        connect(dataset, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
        // Records found gone since they were counted go out.
        connect(dataset, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
        connect(dataset, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
        // Each shown column whose field lies within the changed source columns gets its own
        // signal. A field shown in two columns is reported in both.
        connect(dataset, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &tl, const QModelIndex &br, const QList<int> &roles) {
                    for (int c = 0; c < shownCount(); ++c) {
                        const int f = dataset_->fieldIndex(fieldOf(c));
                        if (f >= tl.column() && f <= br.column())
                            emit dataChanged(index(tl.row(), c), index(br.row(), c), roles);
                    }
                });
        connect(dataset, &QObject::destroyed, this, [this] { resetShown(); });
    }
    endResetModel();
}

void FieldProxy::setFields(const QStringList &fields, const QStringList &titles)
{
    beginResetModel();
    fields_ = fields;
    titles_ = titles;
    endResetModel();
}

// With no field list, every dataset field is shown in the dataset's order: a dataset of 5 fields
// gives 5 columns.
int FieldProxy::shownCount() const
{
    if (!fields_.isEmpty())
        return int(fields_.size());
    return dataset_ ? dataset_->fieldCount() : 0;
}

QString FieldProxy::fieldOf(int column) const
{
    // A column past the list gives an empty name.
    if (!fields_.isEmpty())
        return fields_.value(column);
    return dataset_ && column >= 0 && column < dataset_->fieldCount() ? dataset_->field(column).name : QString();
}

QString FieldProxy::titleOf(int column) const
{
    // A missing or empty title falls back to the field name. With fields {"qty","price"} and
    // titles {"Quantity"}, column 1 is titled "price".
    const QString t = titles_.value(column);
    return t.isEmpty() ? fieldOf(column) : t;
}

int FieldProxy::rowCount(const QModelIndex &parent) const
{
    // A dataset that is not open shows no rows, whatever it holds.
    return parent.isValid() || !dataset_ || !dataset_->isOpen() ? 0 : dataset_->rowCount();
}

bool FieldProxy::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && dataset_ && dataset_->canFetchMore();
}

void FieldProxy::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && dataset_)
        dataset_->fetchMore();
}

int FieldProxy::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shownCount();
}

QModelIndex FieldProxy::index(int row, int column, const QModelIndex &parent) const
{
    // The bounds come from rowCount and columnCount, so a closed dataset yields no valid index.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex FieldProxy::mapToSource(const QModelIndex &proxy) const
{
    if (!proxy.isValid() || !dataset_)
        return {};
    return dataset_->index(proxy.row(), dataset_->fieldIndex(fieldOf(proxy.column())));
}

QModelIndex FieldProxy::mapFromSource(const QModelIndex &source) const
{
    if (!source.isValid() || !dataset_)
        return {};
    // This is a linear scan, and only the first column showing the field is returned.
    for (int c = 0; c < shownCount(); ++c)
        if (dataset_->fieldIndex(fieldOf(c)) == source.column())
            return index(source.row(), c);
    return {};
}

QVariant FieldProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Rows are numbered from 1 in the vertical header.
    if (orientation == Qt::Vertical)
        return section + 1;
    return titleOf(section);
}

Qt::ItemFlags FieldProxy::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractProxyModel::flags(index);
    // A read-only proxy strips the editable flag from whatever the base class reports, while
    // leaving the other flags unchanged.
    if (readOnly_)
        f &= ~Qt::ItemIsEditable;
    return f;
}

} // namespace grid
