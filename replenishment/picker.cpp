#include "replenishment/picker.h"
#include "database/records/goods_search.h"
#include "bills/bill_store.h"
#include "optical/bill_head.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "replenishment/documents.h"
#include "common/context.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

QPointer<TForm_thcpxz> Form_thcpxz;

namespace replenishment {

namespace {

const QString kGoodsColumns = QStringLiteral(
    "material_id, material_name, material_no, class_id, class_name, material_unit, sehao, pp, pz, gg, ys, p_qjds, "
    "p_zjds, current_num, jj, xjjg, phjg, jylsj, note");

QString codeOf(const QString &item) { return item.section(QLatin1Char('|'), 0, 0).trimmed(); }

} // namespace

QString PickerStore::where(QVariantList &params) const
{
    params << k_.factory << k_.user << k_.window;
    return QStringLiteral("room_id = ? AND userid = ? AND winid = ?");
}

void PickerStore::clear()
{
    for (const char *table : {"material_selectmid", "material_query"}) {
        QVariantList p;
        const QString w = where(p);
        db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(table), w), p);
    }
}

void PickerStore::search(const QString &roomId, const QString &supplierId, const QString &classItem,
                         const QString &varietyItem, const QString &text)
{
    const QString classId = codeOf(classItem);
    bool numeric = false;
    classId.toInt(&numeric);
    if (!classId.isEmpty() && !numeric)
        throw db::Error(QStringLiteral("产品大类\"%1\"不是数字编码,请从列表中选择!").arg(classItem.trimmed()));
    // One row per goods: the stock of every stock row (batch) of the room summed.
    records::GoodsSearch search{.text = text,
                                   .classId = classId,
                                   .supplierId = supplierId,
                                   .varietyId = codeOf(varietyItem),
                                   .stock = records::GoodsSearch::Stock::Held,
                                   .roomId = roomId,
                                   .order = QString()};
    search.columns = QStringList{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")}
        + QStringLiteral("a.material_id a.material_name a.material_no a.class_id").split(QLatin1Char(' '))
        + QStringList{QStringLiteral("(SELECT c.class_name FROM material_class c WHERE c.class_id = a.class_id)")}
        + QStringLiteral("a.material_unit a.sh a.pp a.pz a.gg a.ys a.p_qjds a.p_zjds s.current_num a.jj a.xjjg a.phjg "
                         "a.jylsj a.bz 0")
              .split(QLatin1Char(' '));
    const records::Select select = records::goodsSelect(search);
    db::Transaction t(db_);
    QVariantList p;
    const QString w = where(p);
    db::exec(db_, QStringLiteral("DELETE FROM material_query WHERE %1").arg(w), p);
    db::exec(db_,
             QStringLiteral("INSERT INTO material_query (room_id, userid, winid, %1, selflag) ").arg(kGoodsColumns)
                 + select.sql,
             QVariantList{k_.factory, k_.user, k_.window} + select.params);
    t.commit();
}

void PickerStore::markAll(bool chosen)
{
    QVariantList p{chosen ? 1 : 0};
    const QString w = where(p);
    db::exec(db_, QStringLiteral("UPDATE material_query SET selflag = ? WHERE %1").arg(w), p);
}

void PickerStore::mark(const QString &materialId, bool chosen)
{
    QVariantList p{chosen ? 1 : 0, materialId};
    const QString w = where(p);
    db::exec(db_, QStringLiteral("UPDATE material_query SET selflag = ? WHERE material_id = ? AND %1").arg(w), p);
}

int PickerStore::addChosen(const QString &billNo)
{
    QVariantList p{billNo.trimmed()};
    QVariantList kp;
    const QString w = where(kp);
    p << kp;
    // A goods already chosen is not added twice.
    QString q = w;
    q.replace(QStringLiteral("room_id"), QStringLiteral("q.room_id"))
        .replace(QStringLiteral("userid"), QStringLiteral("q.userid"))
        .replace(QStringLiteral("winid"), QStringLiteral("q.winid"));
    QString m = w;
    m.replace(QStringLiteral("room_id"), QStringLiteral("m.room_id"))
        .replace(QStringLiteral("userid"), QStringLiteral("m.userid"))
        .replace(QStringLiteral("winid"), QStringLiteral("m.winid"));
    p << kp;
    return db::exec(db_,
                    QStringLiteral("INSERT INTO material_selectmid (bill_id, room_id, userid, winid, %1, danjia) "
                                   "SELECT ?, q.room_id, q.userid, q.winid, q.material_id, q.material_name, "
                                   "q.material_no, q.class_id, q.class_name, q.material_unit, q.sehao, q.pp, q.pz, "
                                   "q.gg, q.ys, q.p_qjds, q.p_zjds, q.current_num, q.jj, q.xjjg, q.phjg, q.jylsj, "
                                   "q.note, q.jj FROM material_query q WHERE %2 AND q.selflag = 1 AND NOT EXISTS "
                                   "(SELECT 1 FROM material_selectmid m WHERE m.material_id = q.material_id AND %3)")
                        .arg(kGoodsColumns, q, m),
                    p)
        .numRowsAffected();
}

QStringList PickerStore::withoutQuantity() const
{
    QVariantList p;
    const QString w = where(p);
    QStringList out;
    db::Result r = db::exec(db_,
                            QStringLiteral("SELECT material_id FROM material_selectmid WHERE %1 AND (amount IS NULL OR "
                                           "amount = 0) ORDER BY material_id")
                                .arg(w),
                            p);
    while (r.next())
        out << r.value(0).toString();
    return out;
}

QStringList PickerStore::aboveStock() const
{
    QVariantList p;
    const QString w = where(p);
    QStringList out;
    db::Result r = db::exec(db_,
                            QStringLiteral("SELECT material_id FROM material_selectmid WHERE %1 AND (COALESCE(amount, 0) "
                                           "> COALESCE(current_num, 0) OR COALESCE(current_num, 0) = 0) ORDER BY "
                                           "material_id")
                                .arg(w),
                            p);
    while (r.next())
        out << r.value(0).toString();
    return out;
}

void PickerStore::commitRow(const PickerTarget &t, const QString &goods, const db::Decimal &qty,
                            const db::Decimal &price, const QString &note)
{
    const QString no = t.billNo.trimmed();
    db::Transaction tx(db_);
    if (t.listTable.trimmed().toLower() == QLatin1String("buhuo_bill_list")) {
        DocumentStore s(db_, kReturnList);
        bills::BillHeader h;
        h.billNo = no;
        h.flag = kReturnList;
        h.roomId = t.roomId.trimmed();
        h.partnerId = t.supplierId.trimmed();
        h.handler = t.handler.trimmed();
        h.note = t.note.trimmed();
        h.date = QDate::currentDate();
        s.ensureHeader(h);
        if (const auto old = s.header(no); old && old->batch)
            throw db::Error(QStringLiteral("本单是批量入库单，无法保存"));
        QList<bills::BillLine> lines = s.lines(no);
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const bills::BillLine &l) { return l.materialId == goods; }),
                    lines.end());
        bills::BillLine l;
        l.materialId = goods;
        l.amount = qty;
        l.unitPrice = price;
        l.unit = QStringLiteral("只");
        l.note = note;
        lines << l;
        s.replaceLines(no, lines);
    } else {
        // A return bill of the room to the supplier: movement CT, posted by the stock rules.
        const QString kind = db::scalar(db_, QStringLiteral("SELECT flag || '/' || kclx FROM store_bill WHERE bill_id = ?"),
                                        {no})
                                 .toString();
        if (kind.isEmpty()) {
            try {
                db::exec(db_,
                         QStringLiteral("INSERT INTO store_bill (room_id, flag, kclx, bill_id, handle_man, note, jzflag, "
                                        "jzbfje, wjzbfje, total_money, provide_id, user_id, input_date) VALUES (?, '2', "
                                        "'CT', ?, ?, ?, '0', 0, 0, 0, ?, ?, ?)"),
                         {t.roomId.trimmed(), no, t.handler.trimmed(), t.note.trimmed(), t.supplierId.trimmed(),
                          t.userId, bills::dayText(QDate::currentDate())});
            } catch (const db::Error &e) {
                if (e.kind() == db::ErrorKind::Unique)
                    throw db::Error(kDuplicateNumber);
                throw;
            }
        } else if (kind != QLatin1String("2/CT")) {
            throw db::Error(kDuplicateNumber);
        }
        const db::Decimal stock = bills::roomStock(db_, t.roomId.trimmed(), goods);
        if (qty > stock)
            throw db::Error(QStringLiteral("*") + t.roomName.trimmed() + QStringLiteral("*库房现有产品库存只剩") +
                            stock.toString() + QStringLiteral(",出库数量过大，操作中止！"));
        bills::BillLine v;
        v.materialId = goods;
        v.amount = qty;
        v.unitPrice = price;
        v.unit = QStringLiteral("只");
        v.note = note;
        bills::writeLine(db_, QStringLiteral("store_bill_list"), no, v);
        bills::updateSettlement(db_, {QStringLiteral("2"), QStringLiteral("CT")}, no);
        bills::recountGoods(db_, {goods});
    }
    tx.commit();
}

PickerStore::Outcome PickerStore::commit(const PickerTarget &t)
{
    QVariantList p;
    const QString w = where(p);
    struct Row {
        qint64 id;
        QString goods, note;
        QVariant qty, price;
    };
    QList<Row> rows;
    {
        db::Result r = db::exec(db_,
                                QStringLiteral("SELECT id, material_id, amount, danjia, note FROM material_selectmid "
                                               "WHERE %1 ORDER BY material_id, id")
                                    .arg(w),
                                p);
        while (r.next())
            rows << Row{r.value(0).toLongLong(), r.value(1).toString().trimmed(), r.value(4).toString(), r.value(2),
                        r.value(3)};
    }
    Outcome out;
    for (const Row &row : rows) {
        try {
            const auto qty = db::Decimal::tryFromVariant(row.qty);
            const auto price = db::Decimal::tryFromVariant(row.price);
            if (!qty || !price || row.qty.isNull() || row.price.isNull() || *price < db::Decimal() ||
                *qty <= db::Decimal())
                throw db::Error(QStringLiteral("数量必须是大于0的数字,单价必须是不小于0的数字"));
            commitRow(t, row.goods, *qty, *price, row.note);
            db::exec(db_, QStringLiteral("DELETE FROM material_selectmid WHERE id = ?"), {row.id});
            out.saved << row.goods;
        } catch (const db::Error &e) {
            out.failed << row.goods + QStringLiteral(": ") + e.text();
        }
    }
    return out;
}

} // namespace replenishment

// ---- Window -----------------------------------------------------------------------------------------------------------

namespace {

QList<grid::Column> goodsColumns()
{
    return {grid::column("class_id", "大类编码", 60),
            grid::column("class_name", "大类名称", 80),
            grid::column("pp", "品牌", 70),
            grid::column("pz", "品种", 70),
            grid::column("gg", "规格", 60),
            grid::column("ys", "颜色", 50),
            grid::column("sehao", "色号", 50),
            grid::column("current_num", "当前库存", 60),
            grid::column("p_qjds", "球镜", 50),
            grid::column("p_zjds", "柱镜", 50),
            grid::column("jj", "进价", 60),
            grid::column("xjjg", "出库价格", 60),
            grid::column("phjg", "发货价格", 60),
            grid::column("jylsj", "建议零售价", 70),
            grid::column("note", "备注", 100)};
}

} // namespace

TForm_thcpxz::TForm_thcpxz(QWidget *parent) : Window(Form_thcpxz, parent)
{
    using optical::box;
    using optical::button;
    setWindowTitle(QStringLiteral("产品选择"));
    resize(1100, 720);
    auto *main = new QVBoxLayout(this);
    auto *head = new QGridLayout;
    Edit_billno = box<QLineEdit>(this, "Edit_billno");
    Edit_billno->setMaxLength(15);
    Edit_kfbh = box<QLineEdit>(this, "Edit_kfbh");
    Edit_kfname = box<QLineEdit>(this, "Edit_kfname");
    Edit_jsr = box<QLineEdit>(this, "Edit_jsr");
    Edit_bz = box<QLineEdit>(this, "Edit_bz");
    for (QLineEdit *e : {Edit_billno, Edit_kfbh, Edit_kfname, Edit_jsr, Edit_bz})
        e->setEnabled(false);
    Edit_dwname = box<QLineEdit>(this, "Edit_dwname");
    Edit_dwbh = box<QLineEdit>(this, "Edit_dwbh");
    // The supplier is the caller's document's: the picker does not change it.
    Edit_dwname->setReadOnly(true);
    Edit_dwbh->setReadOnly(true);
    ComboBox_dl = box<QComboBox>(this, "ComboBox_dl");
    ComboBox_dl->setEditable(true);
    ComboBox_cppz = box<QComboBox>(this, "ComboBox_cppz");
    ComboBox_cppz->setEditable(true);
    Edit_cl_name = box<QLineEdit>(this, "Edit_cl_name");
    BitBtn_query = button(this, "BitBtn_query", QStringLiteral("查询"));
    CheckBox1 = box<QCheckBox>(this, "CheckBox1");
    CheckBox1->setText(QStringLiteral("全选"));
    auto label = [this](const QString &t) { return new QLabel(t, this); };
    head->addWidget(label(QStringLiteral("单据编号")), 0, 0);
    head->addWidget(Edit_billno, 0, 1);
    head->addWidget(label(QStringLiteral("库房编号")), 0, 2);
    head->addWidget(Edit_kfbh, 0, 3);
    head->addWidget(label(QStringLiteral("库房名称")), 0, 4);
    head->addWidget(Edit_kfname, 0, 5);
    head->addWidget(label(QStringLiteral("经手人")), 0, 6);
    head->addWidget(Edit_jsr, 0, 7);
    head->addWidget(label(QStringLiteral("供应商")), 1, 0);
    head->addWidget(Edit_dwname, 1, 1);
    head->addWidget(label(QStringLiteral("单位编号")), 1, 2);
    head->addWidget(Edit_dwbh, 1, 3);
    head->addWidget(label(QStringLiteral("备注")), 1, 4);
    head->addWidget(Edit_bz, 1, 5, 1, 3);
    head->addWidget(label(QStringLiteral("选择产品大类")), 2, 0);
    head->addWidget(ComboBox_dl, 2, 1);
    head->addWidget(label(QStringLiteral("选择产品品种")), 2, 2);
    head->addWidget(ComboBox_cppz, 2, 3);
    head->addWidget(label(QStringLiteral("产品名称或编码")), 2, 4);
    head->addWidget(Edit_cl_name, 2, 5);
    head->addWidget(BitBtn_query, 2, 6);
    head->addWidget(CheckBox1, 2, 7);
    main->addLayout(head);

    ADOQ1 = new grid::Dataset(this);
    DBGridEh1 = ui::make<grid::DataGrid>(this, QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataset(ADOQ1);
    DBGridEh1->setColumns(QList<grid::Column>{grid::column("selflag", "请选择", 50),
                                              grid::column("material_id", "产品编码", 170),
                                              grid::column("material_name", "产品名称", 150),
                                              grid::column("material_no", "产品型号", 80),
                                              grid::column("material_unit", "单位", 40)} +
                          goodsColumns());
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    main->addWidget(DBGridEh1, 1);

    auto *mid = new QHBoxLayout;
    BitBtn_insert = button(this, "BitBtn_insert", QStringLiteral("↓ 加入已选"));
    BitBtn_del = button(this, "BitBtn_del", QStringLiteral("↑ 移出"));
    BitBtn_delcurrent = button(this, "BitBtn_delcurrent", QStringLiteral("删除当前记录"));
    BitBtn_commit = button(this, "BitBtn_commit", QStringLiteral("提交到单据列表"));
    BitBtn_close = button(this, "BitBtn_close", QStringLiteral("关闭窗口"));
    for (QPushButton *b : {BitBtn_insert, BitBtn_del, BitBtn_delcurrent, BitBtn_commit})
        mid->addWidget(b);
    mid->addStretch();
    mid->addWidget(BitBtn_close);
    main->addLayout(mid);

    ADOQ3 = new grid::Dataset(this);
    ADOQ3->setTable(QStringLiteral("material_selectmid"), {QStringLiteral("id")});
    DBGridEh2 = ui::make<grid::DataGrid>(this, QStringLiteral("DBGridEh2"));
    DBGridEh2->setDataset(ADOQ3);
    grid::Column first = grid::column("material_id", "产品编码", 170);
    first.footer.kind = grid::FooterKind::Count;
    DBGridEh2->setColumns(QList<grid::Column>{first, grid::column("material_name", "产品名称", 150),
                                              grid::column("material_no", "产品型号", 80),
                                              grid::column("material_unit", "单位", 40),
                                              grid::column("amount", "出库数量", 60).editable(),
                                              grid::column("danjia", "单价", 60).editable()} +
                          goodsColumns());
    DBGridEh2->setFooterRowCount(1);
    main->addWidget(DBGridEh2, 1);

    Panel6 = new optical::MessagePanel(this, QStringLiteral("SpeedButton2"));
    Panel6->setObjectName(QStringLiteral("Panel6"));
    Panel6->hide();
    main->addWidget(Panel6);

    connect(ComboBox_dl, &QComboBox::currentTextChanged, this, [this] { ui::guarded([this] { ComboBox_dlChange(); }); });
    ui::on(BitBtn_query, &QPushButton::clicked, this, &TForm_thcpxz::BitBtn_queryClick);
    ui::on(CheckBox1, &QCheckBox::clicked, this, &TForm_thcpxz::CheckBox1Click);
    ui::on(BitBtn_insert, &QPushButton::clicked, this, &TForm_thcpxz::BitBtn_insertClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_thcpxz::BitBtn_delcurrentClick);
    ui::on(BitBtn_delcurrent, &QPushButton::clicked, this, &TForm_thcpxz::BitBtn_delcurrentClick);
    ui::on(BitBtn_commit, &QPushButton::clicked, this, &TForm_thcpxz::BitBtn_commitClick);
    connect(BitBtn_close, &QPushButton::clicked, this, &QWidget::close);
    connect(Panel6->closeButton, &QPushButton::clicked, Panel6, &QWidget::hide);
    connect(DBGridEh1, &grid::DataGrid::doubleClicked, this, [this] {
        ui::guarded([this] {
            if (ADOQ1->currentRow() < 0)
                return;
            // A double-click marks or unmarks one goods.
            store().mark(ADOQ1->value(QStringLiteral("material_id")).toString(),
                         ADOQ1->value(QStringLiteral("selflag")).toInt() == 0);
            const int row = ADOQ1->currentRow();
            reopenSearch();
            ADOQ1->setCurrentRow(row);
        });
    });
}

replenishment::PickerKey TForm_thcpxz::key() const
{
    return {optical::ctx(&TLoginContext::FactoryId), optical::ctx(&TLoginContext::CurrentUserId),
            optical::windowKey(this, "TForm_thcpxz")};
}

replenishment::PickerStore TForm_thcpxz::store() const { return replenishment::PickerStore(optical::conn(), key()); }

void TForm_thcpxz::shown()
{
    optical::fillClasses(ComboBox_dl, optical::conn(), false);
    ComboBox_dl->setCurrentIndex(-1);
    ComboBox_dl->setEditText(QString());
    store().clear();
    reopenSearch();
    reopenChosen();
}

void TForm_thcpxz::reopenSearch()
{
    QVariantList p;
    const QString w = store().where(p);
    ADOQ1->open(optical::conn(),
                QStringLiteral("SELECT * FROM material_query WHERE %1 ORDER BY material_id").arg(w), p);
}

void TForm_thcpxz::reopenChosen()
{
    QVariantList p;
    const QString w = store().where(p);
    ADOQ3->open(optical::conn(),
                QStringLiteral("SELECT * FROM material_selectmid WHERE %1 ORDER BY material_id").arg(w), p);
}

void TForm_thcpxz::ComboBox_dlChange()
{
    const QString text = ComboBox_dl->currentText().trimmed();
    ComboBox_cppz->clear();
    if (text.isEmpty())
        return;
    const QString code = text.section(QLatin1Char('|'), 0, 0).trimmed();
    bool ok = false;
    code.toInt(&ok);
    if (!ok) {
        plain(QStringLiteral("产品大类\"%1\"不是数字编码,请从列表中选择!").arg(text), ComboBox_dl);
        return;
    }
    optical::fillVarieties(ComboBox_cppz, optical::conn(), code, Edit_dwbh->text().trimmed());
    ComboBox_cppz->setCurrentIndex(-1);
    // The search list shows the columns that mean something for the class (classes 1 to 9).
    const int cls = code.toInt();
    if (cls < 1 || cls > 9)
        return;
    const QMap<QString, bool> shown{
        {QStringLiteral("material_no"), cls != 1 && cls != 3},
        {QStringLiteral("ys"), cls == 5 || cls == 6 || cls == 8 || cls == 9},
        {QStringLiteral("sehao"), cls == 5 || cls == 6},
        {QStringLiteral("p_qjds"), cls <= 4},
        {QStringLiteral("p_zjds"), cls <= 3},
        {QStringLiteral("class_id"), false},
        {QStringLiteral("class_name"), false},
        {QStringLiteral("pp"), false},
        {QStringLiteral("pz"), false},
        {QStringLiteral("gg"), false}};
    const QList<grid::Column> cols = DBGridEh1->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (shown.contains(cols[i].fieldName))
            DBGridEh1->setColumnVisible(i, shown.value(cols[i].fieldName));
}

bool TForm_thcpxz::callerChecks(bool search)
{
    if (Edit_billno->text().trimmed().isEmpty()) {
        plain(search ? QStringLiteral("\"单据编号\"参数\"不存在,不知道往哪个定单上保存,操作失败!")
                     : QStringLiteral("单据编号不存在,不知道往哪个定单上保存,操作失败!"));
        return false;
    }
    if (Edit_kfbh->text().trimmed().isEmpty()) {
        plain(QStringLiteral("库房编号不存在,不知道往哪个库房保存,操作失败!"));
        return false;
    }
    if (Edit_jsr->text().trimmed().isEmpty()) {
        plain(QStringLiteral("经手人不存在,操作失败!"));
        return false;
    }
    if (TargetListTable.trimmed().isEmpty()) {
        plain(QStringLiteral("提供的\"参数\"表名不存在,请在调用本页面时将参数填写完整,操作失败!"));
        return false;
    }
    return true;
}

void TForm_thcpxz::BitBtn_queryClick()
{
    if (!callerChecks(true))
        return;
    try {
        store().search(Edit_kfbh->text(), Edit_dwbh->text(), ComboBox_dl->currentText(), ComboBox_cppz->currentText(),
                       Edit_cl_name->text());
    } catch (const db::Error &e) {
        plain(e.text(), ComboBox_dl);
        return;
    }
    CheckBox1->setChecked(false);
    reopenSearch();
}

void TForm_thcpxz::CheckBox1Click()
{
    store().markAll(CheckBox1->isChecked());
    reopenSearch();
}

void TForm_thcpxz::BitBtn_insertClick()
{
    if (Edit_billno->text().trimmed().isEmpty()) {
        plain(QStringLiteral("单据编号不存在,不知道往哪个定单上保存,操作失败!"));
        return;
    }
    store().addChosen(Edit_billno->text());
    reopenChosen();
}

void TForm_thcpxz::BitBtn_delcurrentClick()
{
    if (!ADOQ3->isOpen() || ADOQ3->currentRow() < 0)
        return;
    ADOQ3->remove();
}

void TForm_thcpxz::BitBtn_commitClick()
{
    if (!callerChecks(false))
        return;
    if (ADOQ3->isEditing() && !ADOQ3->post())
        return;
    replenishment::PickerStore s = store();
    Panel6->clear();
    if (const QStringList none = s.withoutQuantity(); !none.isEmpty()) {
        Panel6->add(none);
        Panel6->add(QStringLiteral("以上这些产品的产品数量不能为空,或为0,入库失败!,请检查!"));
        Panel6->show();
        return;
    }
    if (const QStringList above = s.aboveStock(); !above.isEmpty()) {
        Panel6->add(above);
        Panel6->add(QStringLiteral("以上这些产品的出库数量大于库存数量,入库失败!,请检查!"));
        Panel6->show();
        return;
    }
    replenishment::PickerTarget t;
    t.listTable = TargetListTable;
    t.billNo = Edit_billno->text();
    t.roomId = Edit_kfbh->text();
    t.roomName = Edit_kfname->text();
    t.supplierId = Edit_dwbh->text();
    t.handler = Edit_jsr->text();
    t.note = Edit_bz->text();
    t.userId = optical::ctx(&TLoginContext::CurrentUserId);
    const auto out = s.commit(t);
    reopenChosen();
    if (!out.failed.isEmpty()) {
        Panel6->add(out.failed);
        Panel6->add(QStringLiteral("以上这些产品保存失败,仍留在已选列表中,请检查!"));
        Panel6->show();
        return;
    }
    plain(QStringLiteral("提交完成!"));
}
