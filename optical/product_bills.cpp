/*
 * Builds the product bill windows and the line query windows for exchange and damage bills, and
 * registers them. Each TForm_ constructor passes its global QPointer to Window and sets itself up
 * from one bill kind, and the two query windows share BillLineQuery. setupQuery lays out filter
 * boxes, picker panels that fill the goods and partner boxes, and a read-only result grid over
 * ADOQ1. BitBtn1Click turns the boxes into a bills::LineQuery that fills ADOQ1. A double-click or
 * 查看明细 opens the current row's bill for editing or in the kind's viewer. shown resets the dates
 * and reloads the room list.
 */
#include "optical/product_bills.h"
#include "bills/lookup_store.h"
#include "bills/kind_registry.h"
#include "database/records/goods_search.h"
#include "bills/bill_store.h"
#include "bills/shown_bill.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/ui/picker.h"
#include "common/forms.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// One pointer per window class, handed to Window by each constructor below.
QPointer<TForm_store> Form_store;
QPointer<TForm_cjzf2> Form_cjzf2;
QPointer<TForm_cjzf> Form_cjzf;
QPointer<TForm_outstore> Form_outstore;
QPointer<TForm_thh> Form_thh;
QPointer<TForm_sunhuai> Form_sunhuai;
QPointer<TForm_thh_cx> Form_thh_cx;
QPointer<TForm_sunhuai_cx> Form_sunhuai_cx;

TForm_store::TForm_store(QWidget *parent) : Window(Form_store, parent) { setupHead(optical::productReceipt()); }
TForm_cjzf2::TForm_cjzf2(QWidget *parent) : Window(Form_cjzf2, parent) { setupHead(optical::shipmentReceipt()); }
TForm_cjzf::TForm_cjzf(QWidget *parent) : Window(Form_cjzf, parent) { setupHead(optical::directOrder()); }
TForm_outstore::TForm_outstore(QWidget *parent) : Window(Form_outstore, parent) { setupHead(optical::productReturn()); }
TForm_thh::TForm_thh(QWidget *parent) : Window(Form_thh, parent) { setupHead(optical::exchangeBill()); }
TForm_sunhuai::TForm_sunhuai(QWidget *parent) : Window(Form_sunhuai, parent) { setupHead(optical::damageBill()); }

// The two query windows differ only in kind and caption.
TForm_thh_cx::TForm_thh_cx(QWidget *parent) : Window(Form_thh_cx, parent)
{
    setupQuery(optical::exchangeBill(), QStringLiteral("调换货查询"));
}

TForm_sunhuai_cx::TForm_sunhuai_cx(QWidget *parent) : Window(Form_sunhuai_cx, parent)
{
    setupQuery(optical::damageBill(), QStringLiteral("损坏查询"));
}

namespace optical {

namespace {

// Runs fn through ui::guarded on each click; fn is moved into the connection, which Qt drops when
// context is destroyed.
void click(QAbstractButton *b, QObject *context, std::function<void()> fn)
{
    QObject::connect(b, &QAbstractButton::clicked, context, [fn = std::move(fn)] { ui::guarded(fn); });
}

} // namespace

BillLineQuery::BillLineQuery(QWidget *parent, bool enterAsTab) : ui::DialogWindow(parent, enterAsTab) {}

void BillLineQuery::setupQuery(const bills::BillKind &k, const QString &caption)
{
    // Only the address of k is kept, so the kind must outlive the window; exchange() and
    // BitBtn1Click read it later.
    kind_ = &k;
    setWindowTitle(caption);
    resize(1000, 640);
    auto *main = new QVBoxLayout(this);
    auto *f = new QGridLayout;
    Edit_cl_name = box<QLineEdit>(this, "Edit_cl_name");
    Button4 = button(this, "Button4", QStringLiteral("选择"));
    Edit_cl_bh = box<QLineEdit>(this, "Edit_cl_bh");
    Edit_billno = box<QLineEdit>(this, "Edit_billno");
    Edit_jsr = box<QLineEdit>(this, "Edit_jsr");
    ComboBox_room = box<QComboBox>(this, "ComboBox_room");
    // Editable so a room can be typed, though BitBtn1Click accepts only the list's "code|name"
    // form.
    ComboBox_room->setEditable(true);
    DateTimePicker1 = box<QDateTimeEdit>(this, "DateTimePicker1");
    DateTimePicker2 = box<QDateTimeEdit>(this, "DateTimePicker2");
    for (QDateTimeEdit *d : {DateTimePicker1, DateTimePicker2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setDate(QDate::currentDate());
    }
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("查询"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("关闭"));
    auto label = [this](const QString &t) { return new QLabel(t, this); };
    f->addWidget(label(QStringLiteral("产品名称")), 0, 0);
    f->addWidget(Edit_cl_name, 0, 1);
    f->addWidget(Button4, 0, 2);
    f->addWidget(label(QStringLiteral("产品编号")), 0, 3);
    f->addWidget(Edit_cl_bh, 0, 4);
    f->addWidget(label(QStringLiteral("单据编号")), 0, 5);
    f->addWidget(Edit_billno, 0, 6);
    f->addWidget(label(QStringLiteral("经手人")), 1, 0);
    f->addWidget(Edit_jsr, 1, 1);
    f->addWidget(label(QStringLiteral("库房名")), 1, 3);
    f->addWidget(ComboBox_room, 1, 4);
    f->addWidget(label(QStringLiteral("起始日期")), 2, 0);
    f->addWidget(DateTimePicker1, 2, 1);
    f->addWidget(label(QStringLiteral("终止日期")), 2, 3);
    f->addWidget(DateTimePicker2, 2, 4);
    // The partner boxes, partner picker and state box exist only for kinds with a partner;
    // otherwise they stay unset, and BitBtn1Click and the wiring below test them before use.
    if (k.head.partner) {
        Edit_provider_id = box<QLineEdit>(this, "Edit_provider_id");
        Edit_provider_name = box<QLineEdit>(this, "Edit_provider_name");
        Edit_provider_name->setReadOnly(true);
        Button1 = button(this, "Button1", QStringLiteral("选择"));
        ComboBox_flag = box<QComboBox>(this, "ComboBox_flag");
        ComboBox_flag->addItems({QStringLiteral("调换中"), QStringLiteral("调换完成")});
        // No state is chosen at first, so no state filter is sent until the user picks one.
        ComboBox_flag->setCurrentIndex(-1);
        f->addWidget(label(QStringLiteral("客户编号")), 3, 0);
        f->addWidget(Edit_provider_id, 3, 1);
        f->addWidget(Button1, 3, 2);
        f->addWidget(label(QStringLiteral("客户名称")), 3, 3);
        f->addWidget(Edit_provider_name, 3, 4);
        f->addWidget(label(QStringLiteral("调换状态")), 1, 5);
        f->addWidget(ComboBox_flag, 1, 6);
    }
    f->addWidget(BitBtn1, 2, 5);
    f->addWidget(BitBtn2, 2, 6);
    // 查看明细: the row's bill in the kind's read-only viewer, with its printed form, beside the query.
    auto *view = button(this, "BitBtn_view", QStringLiteral("查看明细"));
    f->addWidget(view, 3, 6);
    click(view, this, [this] { BitBtn_viewClick(); });
    main->addLayout(f);

    ADOQ1 = new grid::Dataset(this);
    ADOQ2 = new grid::Dataset(this);
    ADOQ3 = new grid::Dataset(this);
    // Each picker is appended to the main layout in call order, above the results box; main is
    // captured by reference and used only within setupQuery.
    auto picker = [&](const ui::PickerPanel::Names &names, grid::Dataset *data, const QList<grid::Column> &cols) {
        auto *p = gridPicker(this, names, data, cols);
        main->addWidget(p);
        return p;
    };
    Panel3 = picker({.panel = QStringLiteral("Panel3"), .list = QStringLiteral("DBGridEh3"), .ok = QStringLiteral("BitBtn7"),
                     .cancel = QStringLiteral("BitBtn8")},
                    ADOQ3,
                    {grid::column("material_id", "产品编号", 170),
                     grid::column("material_name", "产品名称", 160),
                     grid::column("material_no", "产品型号", 100)});
    if (k.head.partner)
        Panel2 = picker({.panel = QStringLiteral("Panel2"), .list = QStringLiteral("DBGridEh2"),
                         .ok = QStringLiteral("Button2"), .cancel = QStringLiteral("Button3")},
                        ADOQ2,
                        {grid::column("provider_id", "客户编号", 100),
                         grid::column("provider_name", "客户名称", 200),
                         grid::column("flag", "客户类型", 80)});

    auto *results = new QGroupBox(QStringLiteral("查询结果"), this);
    auto *rl = new QVBoxLayout(results);
    DBGridEh1 = ui::make<grid::DataGrid>(results, QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataset(ADOQ1);
    // The bill column's footer shows "合计" and the date column's footer shows the row count.
    QList<grid::Column> cols{grid::column("bill_id", "单据号", 130).footerText("合计"),
                             grid::column("material_name", "产品名称", 150),
                             grid::column("input_date", "录入日期", 90).footerCount(),
                             grid::column("provider_name", "供应商", 120).hidden(!k.head.partner),
                             grid::column("room_name", "库房", 90),
                             grid::column("handle_man", "经手人", 70)};
    // Kinds with an exchange state show that state and omit the money column; other kinds show
    // money and no state.
    if (k.head.exchangeState)
        cols << grid::column("jzflagtmp", "调换状态", 70);
    cols << grid::column("amount", "数量", 60) << grid::column("unit_price", "单价", 70)
         << grid::column("unit", "单位", 45);
    if (!k.head.exchangeState)
        cols << grid::column("fact_money", "金额", 80);
    DBGridEh1->setColumns(cols);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    DBGridEh1->setFooterRowCount(1);
    rl->addWidget(DBGridEh1);
    main->addWidget(results, 1);

    // The goods picker opens searching for the name already typed.
    click(Button4, this, [this] { Panel3->open(Edit_cl_name->text().trimmed()); });
    connect(Panel3, &ui::PickerPanel::searchRequested, this, [this](const QString &t) {
        records::openGoodsSearch(ADOQ3, conn(),
                                 {.text = t, .columns = {QStringLiteral("a.material_id, a.material_name, "
                                                                        "a.material_no")}});
    });
    connect(Panel3, &ui::PickerPanel::chosen, this, [this](int row) {
        Edit_cl_name->setText(ADOQ3->value(row, QStringLiteral("material_name")).toString());
        Edit_cl_bh->setText(ADOQ3->value(row, QStringLiteral("material_id")).toString());
        Edit_billno->setFocus();
    });
    if (Panel2) {
        click(Button1, this, [this] { Panel2->open(Edit_provider_id->text().trimmed()); });
        connect(Panel2, &ui::PickerPanel::searchRequested, this, [this](const QString &t) {
            bills::LookupStore(conn()).partners(ADOQ2, QStringLiteral("1"), t);
        });
        connect(Panel2, &ui::PickerPanel::chosen, this, [this](int row) {
            Edit_provider_name->setText(ADOQ2->value(row, QStringLiteral("provider_name")).toString());
            Edit_provider_id->setText(ADOQ2->value(row, QStringLiteral("provider_id")).toString());
            Edit_billno->setFocus();
        });
    }
    ui::on(BitBtn1, &QPushButton::clicked, this, &BillLineQuery::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    // The double-click runs inside ui::guarded, like the click handlers.
    connect(DBGridEh1, &grid::DataGrid::doubleClicked, this, [this] { ui::guarded([this] { DBGridEh1DblClick(); }); });
}

void BillLineQuery::info(const QString &caption, const QString &text, QWidget *focus)
{
    ui::info(caption, text);
    if (focus)
        focus->setFocus();
}

void BillLineQuery::shown()
{
    // Both dates go back to today on every showing, discarding the range used before.
    DateTimePicker1->setDate(QDate::currentDate());
    DateTimePicker2->setDate(QDate::currentDate());
    // The rooms are listed once, whatever the number of showings; a typed text stays.
    const QString typed = ComboBox_room->currentText();
    // Clearing before filling stops repeated showings from adding the rooms twice; each item reads
    // "room_id|room_name".
    ComboBox_room->clear();
    grid::Dataset rooms;
    bills::LookupStore(conn()).rooms(&rooms, QString());
    for (int row = 0; row < rooms.recordCount(); ++row)
        ComboBox_room->addItem(rooms.value(row, QStringLiteral("room_id")).toString() + QLatin1Char('|') +
                               rooms.value(row, QStringLiteral("room_name")).toString());
    // No item is selected, and the text typed before is put back.
    ComboBox_room->setCurrentIndex(-1);
    ComboBox_room->setEditText(typed);
}

void BillLineQuery::BitBtn1Click()
{
    bills::LineQuery q;
    q.materialId = Edit_cl_bh->text().trimmed();
    q.billNo = Edit_billno->text().trimmed();
    q.handler = Edit_jsr->text().trimmed();
    if (const QString t = ComboBox_room->currentText().trimmed(); !t.isEmpty()) {
        // A room is chosen from the list ("code|name"); a typed name alone would match nothing.
        if (!t.contains(QLatin1Char('|'))) {
            info(kInfo, QStringLiteral("库房请从列表中选择(库房编号|库房名称)!"), ComboBox_room);
            return;
        }
        // Only the code before "|" is sent: "02|主库" gives "02".
        q.roomId = t.section(QLatin1Char('|'), 0, 0).trimmed();
    }
    if (Edit_provider_id)
        q.partnerId = Edit_provider_id->text().trimmed();
    if (ComboBox_flag && ComboBox_flag->currentIndex() >= 0)
        q.state = QString::number(ComboBox_flag->currentIndex());
    q.from = DateTimePicker1->date();
    q.to = DateTimePicker2->date();
    bills::BillStore(conn(), *kind_).queryLines(ADOQ1, q);
}

void BillLineQuery::DBGridEh1DblClick()
{
    // Nothing happens without an open result set and a current row.
    if (!ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    const QString billNo = ADOQ1->value(QStringLiteral("bill_id")).toString();
    // Kind flag "7" picks the exchange window; any other kind picks the damage window.
    const QString window = exchange() ? QStringLiteral("TForm_thh") : QStringLiteral("TForm_sunhuai");
    // The bill opens for editing only for a user who may open its window from the menu; anyone else reads it in the
    // kind's viewer.
    if (!forms::allowed(window)) {
        BitBtn_viewClick();
        return;
    }
    forms::open(window, this, forms::ShowMode::Modal, [&billNo](QWidget *opened) {
        auto *w = dynamic_cast<BillHeadWindow *>(opened);
        // A window of another type, or a bill that fails to load, throws forms::Dropped from the
        // setup callback; LoadedFlag is set only after a successful load.
        if (!w || !w->LoadBill(billNo))
            throw forms::Dropped{};
        w->LoadedFlag = QStringLiteral("1");
    });
}

void BillLineQuery::BitBtn_viewClick()
{
    if (!ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    const QString billNo = ADOQ1->value(QStringLiteral("bill_id")).toString();
    const QString billDate = ADOQ1->value(QStringLiteral("input_date")).toString();
    // The viewer opens modeless, so the query stays usable beside it, and gets the row's number
    // and date when it is a bills::ShownBill.
    const QString viewer = exchange() ? QStringLiteral("TForm_store_thh") : QStringLiteral("TForm_store_sunhuaicx");
    forms::open(viewer, this, forms::ShowMode::Modeless, [&](QWidget *w) {
        if (auto *v = dynamic_cast<bills::ShownBill *>(w))
            v->SetViewedBill(billNo, billDate);
    });
}

bool BillLineQuery::exchange() const { return kind_->flag == QLatin1String("7"); }

void registerProductBills()
{
    using forms::ShowMode;
    bills::registerKindWindow<TForm_store>(productReceipt(), true, ShowMode::Modal, QStringLiteral("TForm_storexs"));
    // The product receipt opens the bills of its identity.
    bills::registerKindWindow<TForm_cjzf2>(shipmentReceipt(), true, ShowMode::Modal, QString(), false);
    bills::registerKindWindow<TForm_cjzf>(directOrder(), true, ShowMode::Modal);
    bills::registerKindWindow<TForm_outstore>(productReturn(), true, ShowMode::Modal);
    bills::registerKindWindow<TForm_thh>(exchangeBill(), true, ShowMode::Modal, QStringLiteral("TForm_store_thh"));
    bills::registerKindWindow<TForm_sunhuai>(damageBill(), false, ShowMode::Modal,
                                             QStringLiteral("TForm_store_sunhuaicx"));
    // The two query windows are registered as plain forms, not kind windows, and shown modally.
    forms::registerForm<TForm_thh_cx>(true, ShowMode::Modal);
    forms::registerForm<TForm_sunhuai_cx>(true, ShowMode::Modal);
}

} // namespace optical
