/*
 * Three windows work over the product store. TForm_yxcpmxb edits the product catalogue from a
 * class tree. TForm_cpjg_cx queries a customer's product and goods price histories and keeps
 * agreed prices. TForm_kcls_cx2 lists a product's bill lines and production in a room and totals
 * its stock at a day. Every handler calls masterdata::products functions on DM->ADOConnection;
 * writes go through the window's view_, and each picker is a hidden panel that queries on
 * searchRequested and copies the chosen row's name and code into two boxes.
 */
#include "masterdata/products.h"

#include "masterdata/combo_fills.h"
#include "masterdata/logging.h"
#include "masterdata/lens_store.h"
#include "masterdata/master_editor.h"
#include "masterdata/product_store.h"
#include "masterdata/query_parts.h"
#include "masterdata/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "common/context.h"
#include "common/routines.h"
#include "platform/ui/money.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace masterdata;

// Each window's constructor passes its pointer to the Window base.
QPointer<TForm_yxcpmxb> Form_yxcpmxb;
QPointer<TForm_cpjg_cx> Form_cpjg_cx;
QPointer<TForm_kcls_cx2> Form_kcls_cx2;

namespace {
using ui::kInfo;

QDateEdit *dateBox(QWidget *parent, const QString &name)
{
    // Every date box in these windows gets the same setup: a popup calendar and the ISO display
    // form the queries bind.
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

ui::PickerPanel *picker(QWidget *owner, const ui::PickerPanel::Names &names, grid::Dataset *ds,
                        const QList<grid::Column> &cols)
{
    // The panel gets a grid over ds with the given columns and starts hidden until a button opens
    // it.
    auto *p = new ui::PickerPanel(names, owner);
    auto *g = parts::pickerGrid(names.list, ds, cols);
    p->setList(g, g->view());
    p->hide();
    return p;
}

grid::Dataset *dataset(QObject *owner, const QString &name)
{
    // Datasets are created with the window as owner and named like the designer-made widgets.
    auto *d = new grid::Dataset(owner);
    d->setObjectName(name);
    return d;
}
} // namespace

// ---- TForm_yxcpmxb ---------------------------------------------------------------------------------------------

TForm_yxcpmxb::TForm_yxcpmxb(QWidget *parent) : Window(Form_yxcpmxb, parent)
{
    // setupUi builds the form's widgets, so every box and button used below exists only after this
    // call.
    setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The code and unit boxes are tied to the product_id and product_unit columns.
    SetColumnLimits(QStringLiteral("product"),
                    {{Edit_cpid, QStringLiteral("product_id")}, {Edit_dw, QStringLiteral("product_unit")}});

    // itemClicked passes the item, so the handler is called from a lambda wrapped in ui::guarded
    // rather than through ui::on.
    connect(TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { ui::guarded([&] { TreeView1Click(item); }); });
    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_yxcpmxb::BitBtn_addClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_yxcpmxb::BitBtn_saveClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_yxcpmxb::BitBtn_delClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_yxcpmxb::shown()
{
    // The tree and the class combo are rebuilt from scratch on each call, which is how they pick
    // up products added, changed or deleted by the handlers below.
    TreeView1->clear();
    QStringList classes;
    for (const products::ProductClass &c : products::classTree(DM->ADOConnection)) {
        // Class and product texts are "code|name", and the click handler and entryCode take the
        // part before the '|'.
        const QString text = c.id + QLatin1Char('|') + c.name;
        classes << text;
        auto *node = new QTreeWidgetItem(TreeView1, {text});
        for (const TreeItem &p : c.products)
            new QTreeWidgetItem(node, {p.code + QLatin1Char('|') + p.name});
    }
    fillCombo(ComboBox_sslx, classes);
    // The combo keeps the classes as items but starts with no class shown.
    ComboBox_sslx->setEditText(QString());
    if (TreeView1->topLevelItemCount() > 0)
        TreeView1->expandItem(TreeView1->topLevelItem(0));
    Edit_cpid->setFocus();
    // The window opens in add mode: only add is enabled until a product is clicked.
    BitBtn_add->setEnabled(true);
    BitBtn_save->setEnabled(false);
    BitBtn_del->setEnabled(false);
}

void TForm_yxcpmxb::clearDetails()
{
    for (QLineEdit *e : {Edit_cpid, Edit_cpmc, Edit_cpxh, Edit_dw, Edit_tc, Edit_nckc, Edit_bnpd})
        e->clear();
    // Index -1 plus empty edit text leaves the editable combo showing no class.
    ComboBox_sslx->setCurrentIndex(-1);
    ComboBox_sslx->setEditText(QString());
}

void TForm_yxcpmxb::TreeView1Click(QTreeWidgetItem *item)
{
    // An empty tree means there are no classes, so there is nothing to pick.
    if (TreeView1->topLevelItemCount() == 0)
        return plain(QStringLiteral("请先选择分类信息"));
    // Top-level items are classes and carry no product record, so only a child item loads
    // anything.
    if (!item || !item->parent())
        return;
    // The code is the text before the first '|' of the item, for example "C01" from "C01|Frame".
    const auto p = products::load(DM->ADOConnection, item->text(0).section(QLatin1Char('|'), 0, 0));
    if (p) {
        Edit_cpid->setText(p->code);
        Edit_cpmc->setText(p->name);
        parts::setBoxText(ComboBox_sslx, p->classId + QLatin1Char('|') + p->className);
        Edit_cpxh->setText(p->model);
        Edit_dw->setText(p->unit);
        Edit_tc->setText(p->scale);
        Edit_nckc->setText(p->nckc);
        Edit_bnpd->setText(p->bnpd);
    }
    // The window switches to edit mode whether or not the product loaded. The code box locks
    // because the code is the key update writes by, and add is disabled.
    Edit_cpid->setEnabled(false);
    BitBtn_add->setEnabled(false);
    BitBtn_save->setEnabled(true);
    BitBtn_del->setEnabled(true);
}

void TForm_yxcpmxb::BitBtn_addClick()
{
    // Nothing happens when readIfDue reports false.
    if (!view_.readIfDue())
        return;
    if (!parts::filled(kInfo, {{Edit_cpid, QStringLiteral("产品编码不能为空，请重新选择输入！")},
                               {Edit_cpmc, QStringLiteral("产品名称不能为空，请重新选择输入！")},
                               {ComboBox_sslx, QStringLiteral("所属类型不能为空，请重新选择输入！")}}))
        return;
    const QString code = Edit_cpid->text().trimmed();
    // An empty commission is written back into the box as 0 before the number check, so the saved
    // value and the box agree.
    if (Edit_tc->text().trimmed().isEmpty())
        Edit_tc->setText(QStringLiteral("0"));
    if (!lens::isNumber(Edit_tc->text()))
        return plain(ui::numberRefusalText(QStringLiteral("提成"), Edit_tc->text(), QStringLiteral("事务执行失败！")),
                     Edit_tc);
    // The class code is the part of the combo text that entryCode returns. The class name and the
    // stock fields stay empty because insert doesn't write them.
    const products::Product p{code, Edit_cpmc->text().trimmed(), entryCode(ComboBox_sslx->currentText().trimmed()),
                              QString(), Edit_cpxh->text().trimmed(), Edit_dw->text().trimmed(),
                              Edit_tc->text().trimmed(), QString(), QString()};
    // On success the boxes are cleared and shown() rebuilds the tree and returns the buttons to
    // add mode.
    view_.write([&] { products::insert(DM->ADOConnection, p); },
                {.failed = QStringLiteral("事务执行失败！"), .saved = QStringLiteral("插入成功！")}, [this] {
                    Edit_cpid->setFocus();
                    clearDetails();
                    shown();
                });
}

void TForm_yxcpmxb::BitBtn_saveClick()
{
    if (!view_.readIfDue())
        return;
    if (!parts::filled(kInfo, {{Edit_cpmc, QStringLiteral("产品名称不能为空，请重新选择输入！")},
                               {ComboBox_sslx, QStringLiteral("所属类型不能为空，请重新选择输入！")}}))
        return;
    if (Edit_tc->text().trimmed().isEmpty())
        Edit_tc->setText(QStringLiteral("0"));
    if (!lens::isNumber(Edit_tc->text()))
        return plain(ui::numberRefusalText(QStringLiteral("提成"), Edit_tc->text(), QStringLiteral("执行失败!")), Edit_tc);
    // The code comes from the locked code box that the tree click filled, so it names the product
    // being edited, and no empty-code check is made.
    const products::Product p{Edit_cpid->text().trimmed(), Edit_cpmc->text().trimmed(),
                              entryCode(ComboBox_sslx->currentText().trimmed()), QString(),
                              Edit_cpxh->text().trimmed(), Edit_dw->text().trimmed(), Edit_tc->text().trimmed(),
                              QString(), QString()};
    view_.write([&] { products::update(DM->ADOConnection, p); },
                {.failed = QStringLiteral("执行失败!"), .saved = QStringLiteral("保存成功！")}, [this] {
                    // Unlocking the code box and rebuilding through shown() brings the window back
                    // to add mode.
                    Edit_cpid->setEnabled(true);
                    clearDetails();
                    shown();
                });
}

void TForm_yxcpmxb::BitBtn_delClick()
{
    // The user confirms before any database work starts.
    if (!view_.readIfDue() || !ui::ask(kInfo, QStringLiteral("确认要删除当前数据吗？"), ui::Icon::Information))
        return;
    const QString code = Edit_cpid->text().trimmed();
    // runDelete turns the store's outcome into d.written and d.failed, using the failure texts
    // given here.
    const DeleteOutcome d =
        runDelete([&] { products::remove(DM->ADOConnection, code); },
                  {QStringLiteral("执行不成功！"), QStringLiteral("事物执行不成功！"), QStringLiteral("事物执行失败!")});
    // A refusal from the store, such as a product with production or sales records, is shown in a
    // warning box.
    view_.show(d.written,
               {.failed = d.failed, .saved = QStringLiteral("数据删除成功！"), .caption = kInfo,
                .refusalBox = ui::RefusalBox::Warning},
               [this] {
                   // After a delete the details are cleared and the code box unlocked before the
                   // tree is rebuilt.
                   clearDetails();
                   Edit_cpid->setEnabled(true);
                   shown();
               });
}

// ---- TForm_cpjg_cx ---------------------------------------------------------------------------------------------

TForm_cpjg_cx::TForm_cpjg_cx(QWidget *parent) : Window(Form_cpjg_cx, parent)
{
    setWindowTitle(QStringLiteral("产品价格查询"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(1000, 700);

    // The condition box holds the customer combo and two name/code pairs, one for a product and
    // one for goods, each name with a select button.
    auto *cond = new QGroupBox(QStringLiteral("产品查询条件"), this);
    ComboBox_provide = parts::combo(cond, QStringLiteral("ComboBox_provide"));
    Edit_cpname = parts::edit(cond, QStringLiteral("Edit_cpname"));
    Button1 = parts::button(cond, QStringLiteral("Button1"), QStringLiteral("选择"));
    Edit_cpid = parts::edit(cond, QStringLiteral("Edit_cpid"));
    Edit_yclmc = parts::edit(cond, QStringLiteral("Edit_yclmc"));
    Button2 = parts::button(cond, QStringLiteral("Button2"), QStringLiteral("选择"));
    Edit_yclbh = parts::edit(cond, QStringLiteral("Edit_yclbh"));
    BitBtn1 = parts::button(cond, QStringLiteral("BitBtn1"), QStringLiteral("查询"));
    BitBtn2 = parts::button(cond, QStringLiteral("BitBtn2"), QStringLiteral("关闭"));
    auto *cg = new QGridLayout(cond);
    parts::entryRows(cg,
                     {{"销售客户", ComboBox_provide}, {"产品名称", parts::withButton(cond, Edit_cpname, Button1)},
                      {"产品编号", Edit_cpid}, {"原材料名称", parts::withButton(cond, Edit_yclmc, Button2)},
                      {"原材料编号", Edit_yclbh}},
                     5);
    // The query and close buttons sit in row 0 at columns 10 and 11, to the right of the entry
    // pairs.
    cg->addWidget(BitBtn1, 0, 10);
    cg->addWidget(BitBtn2, 0, 11);

    ADOQ1 = dataset(this, QStringLiteral("ADOQ1"));
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Both history grids are read-only views of the user's work tables. The product grid adds a
    // footer row with a total label and a row count under the date.
    DBGridEh1->setColumns({grid::column("bill_no", "单据号", 100).footerText("合计"),
                           grid::column("date1", "录入日期", 80).footerCount(),
                           grid::column("product_id", "产品编号", 70), grid::column("product_name", "产品名称", 100),
                           grid::column("provider_id", "客户编号", 70), grid::column("provider_name", "销售客户", 100),
                           grid::column("flagtmp", "标志", 40), grid::column("handle_man", "经手人", 70),
                           grid::column("unit_price", "单价", 70), grid::column("discount", "折扣", 70)});
    DBGridEh1->setFooterRowCount(1);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setDataset(ADOQ1);
    ADOQuery1 = dataset(this, QStringLiteral("ADOQuery1"));
    DBGridEh3 = new grid::DataGrid(this);
    DBGridEh3->setObjectName(QStringLiteral("DBGridEh3"));
    DBGridEh3->setColumns({grid::column("bill_id", "单据号", 100), grid::column("input_date", "录入日期", 120),
                           grid::column("material_id", "材料编号", 100), grid::column("material_name", "材料名称", 100),
                           grid::column("provide_id", "客户编号", 70), grid::column("provider_name", "销售客户", 100),
                           grid::column("flagtmp", "标志", 40), grid::column("handle_man", "经手人", 70),
                           grid::column("unit_price", "单价", 70)});
    DBGridEh3->setReadOnly(true);
    DBGridEh3->setDataset(ADOQuery1);
    auto *g1 = new QGroupBox(QStringLiteral("产品价格查询结果"), this);
    (new QVBoxLayout(g1))->addWidget(DBGridEh1);
    auto *g3 = new QGroupBox(QStringLiteral("原材料价格查询结果"), this);
    (new QVBoxLayout(g3))->addWidget(DBGridEh3);

    // The agreed-price box has its own grid and an entry row for adding a new agreed price.
    auto *agreed = new QGroupBox(QStringLiteral("自定义价格"), this);
    ADOQuery2 = dataset(this, QStringLiteral("ADOQuery2"));
    DBGridEh4 = new grid::DataGrid(agreed);
    DBGridEh4->setObjectName(QStringLiteral("DBGridEh4"));
    DBGridEh4->setColumns({grid::column("id", "编号", 50), grid::column("product_id", "产品编号", 90),
                           grid::column("product_name", "产品名称", 100), grid::column("provider_name", "报价人员", 90),
                           grid::column("unit_price", "单价", 70), grid::column("note", "说明", 100),
                           grid::column("date1", "时间", 80), grid::column("clfltmp", "材料分类", 70)});
    DBGridEh4->setReadOnly(true);
    DBGridEh4->setRowSelect(true);
    DBGridEh4->setDataset(ADOQuery2);
    // Each category item starts with its clfl digit, which the add handler keeps with left(1) and
    // the change handler tests.
    ComboBox1_clfl = parts::combo(agreed, QStringLiteral("ComboBox1_clfl"),
                                  {QStringLiteral("0原材料"), QStringLiteral("1产品")});
    Edit_mc1 = parts::edit(agreed, QStringLiteral("Edit_mc1"));
    Button8 = parts::button(agreed, QStringLiteral("Button8"), QStringLiteral("原材料选择"));
    Button7 = parts::button(agreed, QStringLiteral("Button7"), QStringLiteral("产品选择"));
    Edit_id1 = parts::edit(agreed, QStringLiteral("Edit_id1"));
    DateTimePicker3 = dateBox(agreed, QStringLiteral("DateTimePicker3"));
    Edit_dj = parts::edit(agreed, QStringLiteral("Edit_dj"));
    Edit_sm = parts::edit(agreed, QStringLiteral("Edit_sm"));
    ComboBox_bjry = parts::combo(agreed, QStringLiteral("ComboBox_bjry"));
    Button9 = parts::button(agreed, QStringLiteral("Button9"), QStringLiteral("增加"));
    Button11 = parts::button(agreed, QStringLiteral("Button11"), QStringLiteral("删除"));
    auto *ag = new QGridLayout;
    // The name box and both select buttons share one cell, since a product or goods can fill the
    // same name and code boxes.
    auto *names = new QWidget(agreed);
    auto *nl = new QHBoxLayout(names);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->addWidget(Edit_mc1, 1);
    nl->addWidget(Button8);
    nl->addWidget(Button7);
    parts::entryRows(ag, {{"材料分类", ComboBox1_clfl}, {"材料名称", names}, {"材料编号", Edit_id1},
                          {"时间", DateTimePicker3}, {"单价", Edit_dj}, {"说明", Edit_sm}, {"客户名称", ComboBox_bjry}},
                     4);
    ag->addWidget(Button9, 1, 6);
    ag->addWidget(Button11, 1, 7);
    ag->addWidget(new QLabel(QStringLiteral("材料分类：0为原材料，1为产品"), agreed), 2, 0, 1, 4);
    auto *al = new QVBoxLayout(agreed);
    al->addWidget(DBGridEh4, 1);
    al->addLayout(ag);

    ADOQ3 = dataset(this, QStringLiteral("ADOQ3"));
    ADOQuery3 = dataset(this, QStringLiteral("ADOQuery3"));
    ADOQuery4 = dataset(this, QStringLiteral("ADOQuery4"));
    ADOQuery5 = dataset(this, QStringLiteral("ADOQuery5"));
    // Panel1 and Panel3 fill the query's product and goods boxes; Panel4 and Panel5 fill the
    // agreed-price name and code.
    Panel1 = picker(this, {QStringLiteral("Panel1"), QStringLiteral("DBGridEh2"), QStringLiteral("Button3"),
                           QStringLiteral("Button4")},
                    ADOQ3, {grid::column("product_id", "成品编号", 90), grid::column("product_name", "产品名称", 140)});
    Panel3 = picker(this, {QStringLiteral("Panel3"), QStringLiteral("DBGridEh5"), QStringLiteral("Button5"),
                           QStringLiteral("Button6")},
                    ADOQuery3, {grid::column("material_id", "材料编号", 90),
                                grid::column("material_name", "材料名称", 140)});
    Panel4 = picker(this, {QStringLiteral("Panel4"), QStringLiteral("DBGridEh6"), QStringLiteral("Button12"),
                           QStringLiteral("Button13")},
                    ADOQuery4, {grid::column("product_id", "产品编号", 90),
                                grid::column("product_name", "产品名称", 140)});
    Panel5 = picker(this, {QStringLiteral("Panel5"), QStringLiteral("DBGridEh7"), QStringLiteral("Button14"),
                           QStringLiteral("Button15")},
                    ADOQuery5, {grid::column("material_id", "原材料号", 90),
                                grid::column("material_name", "原材料名称", 140)});

    auto *main = new QVBoxLayout(this);
    main->addWidget(cond);
    for (QWidget *p : {static_cast<QWidget *>(Panel1), static_cast<QWidget *>(Panel3),
                       static_cast<QWidget *>(Panel4), static_cast<QWidget *>(Panel5)})
        main->addWidget(p);
    main->addWidget(g1, 1);
    main->addWidget(g3, 1);
    main->addWidget(agreed, 1);

    // wire connects one picker. Its button opens the panel with the current name as search text,
    // searches go to the product or goods picker query, and a chosen row copies its name and code
    // into the two boxes.
    auto wire = [this](ui::PickerPanel *panel, QPushButton *button, QLineEdit *nameBox, QLineEdit *codeBox,
                       grid::Dataset *ds, bool product) {
        connect(button, &QPushButton::clicked, this, [panel, nameBox] { panel->open(nameBox->text().trimmed()); });
        connect(panel, &ui::PickerPanel::searchRequested, this, [ds, product](const QString &t) {
            // Product searches in this window match names only, since byCodeToo is false.
            if (product)
                products::openProductPicker(ds, DM->ADOConnection, t, false);
            else
                products::openGoodsPicker(ds, DM->ADOConnection, t);
        });
        connect(panel, &ui::PickerPanel::chosen, this, [ds, nameBox, codeBox, product](int row) {
            nameBox->setText(ds->value(row, product ? QStringLiteral("product_name") : QStringLiteral("material_name"))
                                 .toString());
            codeBox->setText(
                ds->value(row, product ? QStringLiteral("product_id") : QStringLiteral("material_id")).toString());
        });
    };
    wire(Panel1, Button1, Edit_cpname, Edit_cpid, ADOQ3, true);
    wire(Panel3, Button2, Edit_yclmc, Edit_yclbh, ADOQuery3, false);
    // Panel4 and Panel5 both write into Edit_mc1 and Edit_id1, so the last pick wins. The category
    // combo enables only the button that fits it.
    wire(Panel4, Button7, Edit_mc1, Edit_id1, ADOQuery4, true);
    wire(Panel5, Button8, Edit_mc1, Edit_id1, ADOQuery5, false);
    ui::on(BitBtn1, &QPushButton::clicked, this, &TForm_cpjg_cx::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    ui::on(ComboBox1_clfl, &QComboBox::currentTextChanged, this, &TForm_cpjg_cx::ComboBox1_clflChange);
    ui::on(Button9, &QPushButton::clicked, this, &TForm_cpjg_cx::Button9Click);
    ui::on(Button11, &QPushButton::clicked, this, &TForm_cpjg_cx::Button11Click);
}

void TForm_cpjg_cx::shown()
{
    // Both combos get the same customer list: one filters the query, the other names who quoted a
    // new agreed price.
    DateTimePicker3->setDate(QDate::currentDate());
    const QStringList customers = products::customerEntries(DM->ADOConnection);
    fillCombo(ComboBox_provide, customers);
    fillCombo(ComboBox_bjry, customers);
}

void TForm_cpjg_cx::BitBtn1Click()
{
    // The query has its own view, queryView_, separate from the view_ that the agreed-price writes
    // use.
    if (!queryView_.readIfDue())
        return;
    const QString c = QStringLiteral("提示:");
    if (ComboBox_provide->currentText().trimmed().isEmpty())
        return info(c, QStringLiteral("请选择客户!"), ComboBox_provide);
    const QString product = Edit_cpid->text().trimmed(), goods = Edit_yclbh->text().trimmed();
    // At least one of the two codes is needed; the other may stay empty.
    if (product.isEmpty() && goods.isEmpty())
        return info(c, QStringLiteral("请选择产品或原材料!"), Button1);
    // entryCode takes the customer code from the "id|name" combo text.
    const QString customer = entryCode(ComboBox_provide->currentText());
    const QString user = Form_Main->CurrentUserId;
    try {
        // An empty product code still runs the fill, which empties the user's old product history
        // first.
        products::fillProductPrices(DM->ADOConnection, user, product, customer);
    } catch (const products::StepError &e) {
        // Step 0 means emptying the work table failed; any other step means the inserts failed.
        return info(c, e.step == 0 ? QStringLiteral("删除临时表中的内容失败,请重新操作!")
                                   : QStringLiteral("插入临时表中的内容失败,请重新操作!"));
    } catch (const db::Error &e) {
        return queryView_.unknown(e); // the COMMIT's answer was lost
    }
    // When showSaved reports false, the goods history and the agreed prices are left as they were.
    if (!queryView_.showSaved([&] { products::openProductPrices(ADOQ1, DM->ADOConnection, user); }))
        return;
    try {
        products::fillGoodsPrices(DM->ADOConnection, user, goods, customer);
    } catch (const products::StepError &e) {
        return info(c, e.step == 0 ? QStringLiteral("删除临时材料报价表中的内容失败,请重新操作!")
                                   : QStringLiteral("插入临时源材料表中的内容失败,请重新操作!"));
    } catch (const db::Error &e) {
        return queryView_.unknown(e);
    }
    if (!queryView_.showSaved([&] { products::openGoodsPrices(ADOQuery1, DM->ADOConnection, user); }))
        return;
    // The customer and codes of this query are kept in members before the agreed prices are opened
    // with them.
    agreedCustomer_ = customer;
    agreedProduct_ = product;
    agreedGoods_ = goods;
    products::openAgreedPrices(ADOQuery2, DM->ADOConnection, customer, product, goods);
}

void TForm_cpjg_cx::ComboBox1_clflChange()
{
    // An item starting with '0' is goods and enables only the goods picker button. Anything else,
    // including no selection, enables only the product button.
    const bool goods = ComboBox1_clfl->currentText().startsWith(QLatin1Char('0'));
    Button7->setEnabled(!goods);
    Button8->setEnabled(goods);
}

void TForm_cpjg_cx::readAgreedPrices()
{
    // Before the first query ADOQuery2 is not open, and this does nothing.
    if (ADOQuery2->isOpen())
        ADOQuery2->requery();
}

void TForm_cpjg_cx::closeHistories()
{
    // Only the two history datasets close; the agreed-price list stays open.
    ADOQ1->close();
    ADOQuery1->close();
}

void TForm_cpjg_cx::clearAgreedPrice()
{
    // Index -1 leaves no category chosen, while the date and customer keep their values for the
    // next entry.
    ComboBox1_clfl->setCurrentIndex(-1);
    for (QLineEdit *e : {Edit_mc1, Edit_id1, Edit_dj, Edit_sm})
        e->clear();
}

void TForm_cpjg_cx::Button9Click()
{
    if (!view_.readIfDue())
        return;
    const QString c = ui::kInfo;
    if (ComboBox1_clfl->currentText().isEmpty())
        return info(c, QStringLiteral("请选择材料分类！"), ComboBox1_clfl);
    if (Edit_mc1->text().isEmpty())
        return info(c, QStringLiteral("请选择材料名称！"), Edit_mc1);
    if (ComboBox_bjry->currentText().isEmpty())
        return info(c, QStringLiteral("报价人员不能空！"), ComboBox_bjry);
    if (Edit_dj->text().isEmpty())
        return info(c, QStringLiteral("单价不能空！"), Edit_dj);
    if (!lens::isNumber(Edit_dj->text()))
        return plain(ui::numberRefusalText(QStringLiteral("单价"), Edit_dj->text(), QStringLiteral("信息插入失败！")),
                     Edit_dj);
    // clfl is the first character of the category text, '0' or '1'. The code box is not checked
    // and is stored as it stands.
    const products::AgreedPrice p{Edit_id1->text(), Edit_mc1->text(), entryCode(ComboBox_bjry->currentText()),
                                  Edit_sm->text(), ComboBox1_clfl->currentText().left(1), Edit_dj->text(),
                                  DateTimePicker3->date()};
    view_.write([&] { products::addAgreedPrice(DM->ADOConnection, p); },
                {.failed = QStringLiteral("信息插入失败！"), .saved = QStringLiteral("信息插入成功！")},
                [this] { clearAgreedPrice(); });
}

void TForm_cpjg_cx::Button11Click()
{
    // Nothing happens without an open agreed-price list and a current row, because the id is read
    // from that row.
    if (!view_.readIfDue() || !ADOQuery2->isOpen() || ADOQuery2->currentRow() < 0)
        return;
    // The id is read before the confirmation, so the prompt names the row that will be deleted.
    const qlonglong id = ADOQuery2->value(QStringLiteral("id")).toLongLong();
    if (!ask(ui::kInfo, QStringLiteral("确认要删除编号为%1的记录吗？").arg(id))) {
        // Cancelling rereads the list as well.
        ADOQuery2->requery();
        return;
    }
    view_.write([&] { products::removeAgreedPrice(DM->ADOConnection, id); },
                {.failed = QStringLiteral("删除失败！"), .saved = QStringLiteral("删除成功！")},
                [this] { ADOQuery2->requery(); });
}

// ---- TForm_kcls_cx2 --------------------------------------------------------------------------------------------

TForm_kcls_cx2::TForm_kcls_cx2(QWidget *parent) : Window(Form_kcls_cx2, parent)
{
    setWindowTitle(QStringLiteral("产品库存流水查询"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(900, 640);
    auto *cond = new QGroupBox(QStringLiteral("产品查询条件"), this);
    Edit_cpname = parts::edit(cond, QStringLiteral("Edit_cpname"));
    Button1 = parts::button(cond, QStringLiteral("Button1"), QStringLiteral("选择"));
    Edit_cpid = parts::edit(cond, QStringLiteral("Edit_cpid"));
    Edit_kfname = parts::edit(cond, QStringLiteral("Edit_kfname"));
    Button6 = parts::button(cond, QStringLiteral("Button6"), QStringLiteral("选择"));
    Edit_kfbh = parts::edit(cond, QStringLiteral("Edit_kfbh"));
    DateTimePicker1 = dateBox(cond, QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = dateBox(cond, QStringLiteral("DateTimePicker2"));
    Button3 = parts::button(cond, QStringLiteral("Button3"), QStringLiteral("查询"));
    Button2 = parts::button(cond, QStringLiteral("Button2"), QStringLiteral("当前库存"));
    auto *cg = new QGridLayout(cond);
    parts::entryRows(cg,
                     {{"产品名称", parts::withButton(cond, Edit_cpname, Button1)}, {"产品编号", Edit_cpid},
                      {"库房", parts::withButton(cond, Edit_kfname, Button6)}, {"库房编号", Edit_kfbh},
                      {"起始日期", DateTimePicker1}, {"终止日期", DateTimePicker2}},
                     4);
    cg->addWidget(Button3, 1, 4);
    cg->addWidget(Button2, 1, 5);

    auto *result = new QGroupBox(QStringLiteral("产品流水查询结果"), this);
    ADOQ1 = dataset(this, QStringLiteral("ADOQ1"));
    DBGridEh1 = new grid::DataGrid(result);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({grid::column("bill_no", "票据号", 100), grid::column("date1", "时间", 80).footerText("合计"),
                           grid::column("product_id", "材料名称", 100), grid::column("unit_price", "单价", 70),
                           grid::column("flagtmp", "标志", 50).footerCount(), grid::column("amount", "数量", 70),
                           grid::column("discount", "折扣", 70), grid::column("provider_name", "销售客户", 120)});
    DBGridEh1->setFooterRowCount(1);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setDataset(ADOQ1);
    ADOQuery5 = dataset(this, QStringLiteral("ADOQuery5"));
    DBGridEh4 = new grid::DataGrid(result);
    DBGridEh4->setObjectName(QStringLiteral("DBGridEh4"));
    // The production grid sums amount in its footer. room_id and kfname are loaded but hidden.
    DBGridEh4->setColumns({grid::column("bill_no", "票据号", 100),
                           grid::column("produce_date", "时间", 80).footerText("合计"),
                           grid::column("product_id", "产品编号", 100).footerCount(),
                           grid::column("room_id", "库房编号", 70).hidden(),
                           grid::column("amount", "数量", 70).footerSum(), grid::column("cpname", "产品名称", 120),
                           grid::column("kfname", "库房", 80).hidden()});
    DBGridEh4->setFooterRowCount(1);
    DBGridEh4->setReadOnly(true);
    DBGridEh4->setDataset(ADOQuery5);
    auto *rl = new QVBoxLayout(result);
    rl->addWidget(DBGridEh1, 1);
    rl->addWidget(new QLabel(QStringLiteral("入库数量"), result));
    rl->addWidget(DBGridEh4, 1);
    // Seven result labels are created and named in one loop, and Button2Click fills them.
    for (auto [label, name] : {std::pair{&Label13, "Label13"}, {&Label2, "Label2"}, {&Label15, "Label15"},
                               {&Label16, "Label16"}, {&Label17, "Label17"}, {&Label1, "Label1"},
                               {&Label18, "Label18"}}) {
        *label = new QLabel(result);
        (*label)->setObjectName(QString::fromLatin1(name));
        rl->addWidget(*label);
    }

    ADOQuery2 = dataset(this, QStringLiteral("ADOQuery2"));
    ADOQuery1 = dataset(this, QStringLiteral("ADOQuery1"));
    Panel1 = picker(this, {QStringLiteral("Panel1"), QStringLiteral("DBGridEh2"), QStringLiteral("Button4"),
                           QStringLiteral("Button5")},
                    ADOQuery2, {grid::column("product_id", "成品编号", 90),
                                grid::column("product_name", "成品名称", 140)});
    Panel3 = picker(this, {QStringLiteral("Panel3"), QStringLiteral("DBGridEh3"), QStringLiteral("Button7"),
                           QStringLiteral("Button8")},
                    ADOQuery1, {grid::column("room_id", "库房编号", 90), grid::column("room_name", "库房名称", 120),
                                grid::column("lxmc", "库房类型", 70)});
    auto *main = new QVBoxLayout(this);
    main->addWidget(cond);
    main->addWidget(Panel1);
    main->addWidget(Panel3);
    main->addWidget(result, 1);

    connect(Button1, &QPushButton::clicked, this, [this] { Panel1->open(Edit_cpname->text().trimmed()); });
    connect(Button6, &QPushButton::clicked, this, [this] { Panel3->open(Edit_kfname->text().trimmed()); });
    // Product searches here match name or code (byCodeToo is true), unlike in the price window.
    connect(Panel1, &ui::PickerPanel::searchRequested, this,
            [this](const QString &t) { products::openProductPicker(ADOQuery2, DM->ADOConnection, t, true); });
    connect(Panel3, &ui::PickerPanel::searchRequested, this,
            [this](const QString &t) { lens::openRoomPicker(ADOQuery1, DM->ADOConnection, t); });
    connect(Panel1, &ui::PickerPanel::chosen, this, [this](int row) {
        Edit_cpname->setText(ADOQuery2->value(row, QStringLiteral("product_name")).toString());
        Edit_cpid->setText(ADOQuery2->value(row, QStringLiteral("product_id")).toString());
    });
    connect(Panel3, &ui::PickerPanel::chosen, this, [this](int row) {
        Edit_kfname->setText(ADOQuery1->value(row, QStringLiteral("room_name")).toString());
        Edit_kfbh->setText(ADOQuery1->value(row, QStringLiteral("room_id")).toString());
        // Focus returns to the room name once a room is picked.
        Edit_kfname->setFocus();
    });
    ui::on(Button3, &QPushButton::clicked, this, &TForm_kcls_cx2::Button3Click);
    ui::on(Button2, &QPushButton::clicked, this, &TForm_kcls_cx2::Button2Click);
}

void TForm_kcls_cx2::shown()
{
    // Both days start at today, so a first query covers a single day.
    DateTimePicker1->setDate(QDate::currentDate());
    DateTimePicker2->setDate(QDate::currentDate());
}

void TForm_kcls_cx2::Button3Click()
{
    const QString c = QStringLiteral("提示:");
    // The code boxes are required, not the name boxes, because the queries use codes.
    if (Edit_cpid->text().trimmed().isEmpty())
        return info(c, QStringLiteral("请选择产品!"), Button1);
    if (Edit_kfbh->text().trimmed().isEmpty())
        return info(c, QStringLiteral("请选择库房!"), Button6);
    const QString product = Edit_cpid->text().trimmed(), room = Edit_kfbh->text().trimmed();
    // Both grids use the same product, room and inclusive date range.
    products::openLedgerLines(ADOQ1, DM->ADOConnection, product, room, DateTimePicker1->date(),
                              DateTimePicker2->date());
    products::openProduction(ADOQuery5, DM->ADOConnection, product, room, DateTimePicker1->date(),
                             DateTimePicker2->date());
}

void TForm_kcls_cx2::Button2Click()
{
    if (Edit_cpname->text().isEmpty())
        return plain(QStringLiteral("产品名称不能空，请选择添加"), Edit_cpname);
    if (Edit_kfbh->text().isEmpty())
        return plain(QStringLiteral("出产库房名称不能空，请选择添加"), Edit_kfbh);
    // The stock is that of the code chosen (the name box only names it).
    if (Edit_cpid->text().trimmed().isEmpty())
        return plain(QStringLiteral("产品名称不能空，请选择添加"), Edit_cpname);
    // The stock is as of the end date; the start date plays no part here.
    const QDate day = DateTimePicker2->date();
    const QString d = day.toString(QStringLiteral("yyyy-MM-dd"));
    const products::StockAsOf s =
        products::stockAsOf(DM->ADOConnection, Edit_cpid->text().trimmed(), Edit_kfbh->text().trimmed(), day);
    // p is the "as of day, room, product" prefix that most labels use.
    const QString p = QStringLiteral("截至到") + d + QStringLiteral("    ") + Edit_kfname->text() + Edit_cpname->text();
    Label13->setText(QStringLiteral("年初库存为:") + s.nckc.toString());
    Label2->setText(QStringLiteral("本年盘点为:") + s.bnpd.toString());
    // A movement with no rows shows a bare zero text without the prefix. Returns and production
    // keep the prefix even at zero.
    Label15->setText(s.in ? p + QStringLiteral("     采购入库为:") + s.in->toString() : QStringLiteral("采购入库为:0"));
    Label16->setText(s.sold ? p + QStringLiteral("     销售为:") + s.sold->toString() : QStringLiteral("本年销售为:0"));
    Label17->setText(s.returned ? p + QStringLiteral("     退货为:") + s.returned->toString()
                                : p + QStringLiteral("     本年退货为:0"));
    Label1->setText(p + QStringLiteral("     生产入库:") + (s.produced ? s.produced->toString() : QStringLiteral("0")));
    // The total is s.stock(), which counts missing movements as zero, so a room with no rows at
    // all still shows nckc plus bnpd.
    Label18->setText(QStringLiteral("截止到") + d + QStringLiteral("    ") + Edit_kfname->text() + Edit_cpname->text()
                     + QStringLiteral("     库存为: ") + s.stock().toString());
}
