/*
 * Supplies the pieces the grid and list windows build on. These are the data module's connection
 * and login-context fields, a per-workstation key for each window instance, and a hidden read-only
 * message panel. Combo boxes are filled with "code|name" items from material_class, provider_jppz
 * and storeroom, and stored bills are looked up for their batch class and supplier. A supplier
 * picker joins a ui::PickerPanel, a read-only data grid and a Dataset: searches and choices arrive
 * as panel signals, and a chosen row is written into the name and code boxes before picked() is
 * emitted.
 */
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/ui/picker.h"
#include "platform/ui/ui.h"
#include "common/context.h"
#include "common/forms.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSysInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace optical {

QSqlDatabase conn() { return DM->ADOConnection; }

// f points to a QString member of TLoginContext, read through Form_Main; a null Form_Main gives an
// empty string.
QString ctx(QString TLoginContext::*f) { return Form_Main ? Form_Main->*f : QString(); }

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QString windowKey(const QWidget *window, const char *className)
{
    // The workstation is the trimmed MacAddress, or the host name when that is empty or there is
    // no Form_Main.
    QString station = Form_Main ? Form_Main->MacAddress.trimmed() : QString();
    if (station.isEmpty())
        station = QSysInfo::machineHostName();
    // Only other visible instances of the class count, so a hidden instance frees its ordinal:
    // with visible instances holding 1 and 3, this window gets 2.
    QSet<int> taken;
    for (QWidget *w : forms::instances(QLatin1String(className)))
        if (w != window && w->isVisible())
            taken.insert(w->property("vexWindowOrdinal").toInt());
    int n = 1;
    while (taken.contains(n))
        ++n;
    // The ordinal is stored on the window as a property, so later calls from other instances see
    // it as taken.
    const_cast<QWidget *>(window)->setProperty("vexWindowOrdinal", n);
    return station + QLatin1Char('/') + QLatin1String(className) + QLatin1Char('/') + QString::number(n);
}

MessagePanel::MessagePanel(QWidget *parent, const QString &closeName) : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel4"));
    setFrameShape(QFrame::StyledPanel);
    auto *lay = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(closeName);
    closeButton->setAutoDefault(false);
    lay->addWidget(Memo1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(closeButton);
    lay->addLayout(row);
    // The panel starts hidden; the owning window shows it.
    hide();
}

void MessagePanel::add(const QString &line) { Memo1->appendPlainText(line); }

void MessagePanel::add(const QStringList &lines)
{
    for (const QString &l : lines)
        add(l);
}

void MessagePanel::clear() { Memo1->clear(); }

QStringList MessagePanel::lines() const
{
    const QString t = Memo1->toPlainText();
    // An empty memo gives no lines rather than one empty line.
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

void fillClasses(QComboBox *box, const QSqlDatabase &db, bool lenses, const QString &onlyClass)
{
    box->clear();
    db::Result r = db::exec(db, QStringLiteral("SELECT class_id, class_name FROM material_class ORDER BY class_id"));
    while (r.next()) {
        const QString id = r.value(0).toString();
        // Classes "01" and "03" are the lens classes; lenses keeps only those, otherwise only the
        // rest are kept.
        const bool lens = id == QLatin1String("01") || id == QLatin1String("03");
        if (lens != lenses || (!onlyClass.isEmpty() && id != onlyClass))
            continue;
        box->addItem(id + QLatin1Char('|') + r.value(1).toString());
    }
    // With onlyClass, the one matching item is chosen. If it is not among the items, count() - 1
    // is -1 and nothing is chosen, as happens without onlyClass.
    box->setCurrentIndex(onlyClass.isEmpty() ? -1 : box->count() - 1);
}

void fillVarieties(QComboBox *box, const QSqlDatabase &db, const QString &classCode, const QString &supplierId,
                   const QString &onlyVariety)
{
    box->clear();
    // Only the class's varieties listed for this supplier, with the supplier code trimmed;
    // onlyVariety is chosen by the same rule as onlyClass in fillClasses.
    db::Result r = db::exec(db,
                            QStringLiteral("SELECT jppz_id, jppz_name FROM provider_jppz WHERE class_id = ? AND "
                                           "provider_id = ? ORDER BY jppz_id"),
                            {classCode, supplierId.trimmed()});
    while (r.next()) {
        const QString id = r.value(0).toString();
        if (!onlyVariety.isEmpty() && id != onlyVariety)
            continue;
        box->addItem(id + QLatin1Char('|') + r.value(1).toString());
    }
    box->setCurrentIndex(onlyVariety.isEmpty() ? -1 : box->count() - 1);
}

void fillAllClasses(QComboBox *box, const QSqlDatabase &db)
{
    box->clear();
    db::Result r = db::exec(db, QStringLiteral("SELECT class_id, class_name FROM material_class ORDER BY class_id"));
    while (r.next())
        box->addItem(r.value(0).toString() + QLatin1Char('|') + r.value(1).toString());
    box->setCurrentIndex(-1);
}

void fillRooms(QComboBox *box, const QSqlDatabase &db)
{
    box->clear();
    db::Result r = db::exec(db, QStringLiteral("SELECT room_id, room_name FROM storeroom ORDER BY room_id"));
    while (r.next())
        box->addItem(r.value(0).toString() + QLatin1Char('|') + r.value(1).toString());
    box->setCurrentIndex(-1);
}

QString roomItem(const QSqlDatabase &db, const QString &roomId)
{
    db::Result r = db::exec(db, QStringLiteral("SELECT room_id, room_name FROM storeroom WHERE room_id = ?"), {roomId});
    return r.next() ? r.value(0).toString() + QLatin1Char('|') + r.value(1).toString() : QString();
}

QString internalReturnRoom(const QSqlDatabase &db, const QString &billNo)
{
    // Only a store bill flagged thrkbz '1' has an internal-return room; its thkfbh goes through
    // roomItem, so an unknown room also gives an empty string.
    db::Result r = db::exec(db, QStringLiteral("SELECT thkfbh FROM store_bill WHERE bill_id = ? AND thrkbz = '1'"),
                            {billNo});
    return r.next() ? roomItem(db, r.value(0).toString()) : QString();
}

namespace {

// The batch classes of a lens grid or of a goods list.
QString batchClasses(bool lenses)
{
    // A SQL condition inserted as text into the batch queries below.
    return lenses ? QStringLiteral("plclass_id IN ('01', '03')")
                  : QStringLiteral("plclass_id <> '01' AND plclass_id <> '03'");
}

} // namespace

std::optional<StoredBatch> storedBatch(const QSqlDatabase &db, const QString &headerTable, const QString &billNo,
                                       bool lenses)
{
    // headerTable is inserted into the SQL as text, while the bill number is a bound parameter;
    // only the first matching header row with plbz '1' is used.
    db::Result r = db::exec(db,
                            QStringLiteral("SELECT plclass_id, plpzflag, pljsysflag FROM %1 WHERE bill_id = ? AND "
                                           "plbz = '1' AND %2")
                                .arg(headerTable, batchClasses(lenses)),
                            {billNo});
    if (!r.next())
        return std::nullopt;
    // QString::toInt gives 0 for an empty or non-numeric pljsysflag.
    return StoredBatch{r.value(0).toString(), r.value(1).toString(), r.value(2).toString().toInt()};
}

bool storedBatchListExists(const QSqlDatabase &db, const QString &listNo, const QString &flag,
                           const QString &classCode, bool lenses)
{
    // Counts the matching buhuo_bill rows; any count above zero means the list exists.
    return db::scalar(db,
                      QStringLiteral("SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = ? AND flag = ? AND plbz = '1' "
                                     "AND %1 AND plclass_id = ?")
                          .arg(batchClasses(lenses)),
                      {listNo, flag, classCode})
               .toInt() > 0;
}

bool showStoredSupplier(const QSqlDatabase &db, const QString &headerTable, const QString &billNo, QLineEdit *name,
                        QLineEdit *code)
{
    // A blank bill number returns false without a query, leaving the boxes unchanged.
    if (billNo.trimmed().isEmpty())
        return false;
    // The join keeps only a provide_id that names a provider row with flag '1'.
    db::Result r = db::exec(db,
                            QStringLiteral("SELECT p.provider_name, a.provide_id FROM %1 a JOIN provider p ON "
                                           "p.provider_id = a.provide_id WHERE p.flag = '1' AND a.bill_id = ?")
                                .arg(headerTable),
                            {billNo.trimmed()});
    if (!r.next())
        return false;
    name->setText(r.value(0).toString());
    code->setText(r.value(1).toString());
    return true;
}

ui::PickerPanel *gridPicker(QWidget *window, const ui::PickerPanel::Names &names, grid::Dataset *data,
                            const QList<grid::Column> &columns)
{
    // The grid is a child of the panel and takes names.list as its object name; the panel is
    // returned hidden.
    auto *p = new ui::PickerPanel(names, window);
    auto *g = new grid::DataGrid(p);
    g->setObjectName(names.list);
    g->setDataset(data);
    g->setColumns(columns);
    g->setReadOnly(true);
    g->setRowSelect(true);
    p->setList(g, g->view());
    p->hide();
    return p;
}

SupplierPicker::SupplierPicker(QWidget *window, QLineEdit *name, QLineEdit *code, SupplierSearch search,
                               const char *buttonName, const char *datasetName)
    : QObject(window), name_(name), code_(code), search_(search)
{
    button = optical::button(window, buttonName, QStringLiteral("选择"));
    name->setEnabled(true); // the supplier's name is the search text
    dataset = new grid::Dataset(window);
    dataset->setObjectName(QLatin1String(datasetName));
    panel = gridPicker(window,
                       {.panel = QStringLiteral("Panel6"), .list = QStringLiteral("DBGridEh5"),
                        .ok = QStringLiteral("BitBtn1"), .cancel = QStringLiteral("BitBtn11")},
                       dataset,
                       {grid::column("provider_id", "单位编号", 200), grid::column("provider_name", "单位名称", 200)});

    connect(panel, &ui::PickerPanel::searchRequested, this, [this](const QString &text) {
        // OneText matches the code against the same typed text; NameOrCode matches it against the
        // code box's text instead.
        const QString codeText = search_ == SupplierSearch::OneText ? text : code_->text().trimmed();
        // A provider matches when its name or its code contains the pattern, compared
        // case-insensitively through the dialect's LIKE.
        dataset->openNamed(conn(),
                           QStringLiteral("SELECT provider_id, provider_name FROM provider WHERE (%1 OR %2) AND flag = "
                                          "'1' ORDER BY provider_id")
                               .arg(db::dialect::likeCI(QStringLiteral("provider_name"), QStringLiteral(":n")),
                                    db::dialect::likeCI(QStringLiteral("provider_id"), QStringLiteral(":c"))),
                           {{QStringLiteral(":n"), db::dialect::containsPattern(text)},
                            {QStringLiteral(":c"), db::dialect::containsPattern(codeText)}});
    });
    // r is the row index in the dataset; both boxes are written before picked() is emitted.
    connect(panel, &ui::PickerPanel::chosen, this, [this](int r) {
        name_->setText(dataset->value(r, QStringLiteral("provider_name")).toString());
        code_->setText(dataset->value(r, QStringLiteral("provider_id")).toString());
        emit picked();
    });
    connect(button, &QPushButton::clicked, this, [this] { ui::guarded([this] { open(); }); });
}

void SupplierPicker::place(QGridLayout *header, QVBoxLayout *main, int index)
{
    // When the name box sits in the header grid, its cell and spans go to a row holding the box
    // (stretch 1) and the 选择 button. Otherwise the button is not placed in the grid.
    int r = 0, c = 0, rs = 1, cs = 1;
    const int at = header->indexOf(name_);
    if (at >= 0) {
        header->getItemPosition(at, &r, &c, &rs, &cs);
        header->removeWidget(name_);
        auto *pair = new QHBoxLayout;
        pair->addWidget(name_, 1);
        pair->addWidget(button);
        header->addLayout(pair, r, c, rs, cs);
    }
    // The panel goes into the main layout at index in either case, with stretch 1.
    main->insertWidget(index, panel, 1);
}

// The panel opens with the trimmed text of the name box.
void SupplierPicker::open() { panel->open(name_->text().trimmed()); }

} // namespace optical
