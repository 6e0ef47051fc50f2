/*
 * Builds one goods list window that serves two purposes: TForm_tmprint prints barcode labels, and
 * TForm_SelMaterial picks goods for a bill. The left grid (ADOQ1) shows a search of goods on the
 * main connection. Picked rows are added with the default quantity to a list table on
 * ADOConn_access, and the right grid (ADOQ3) reads that table again after every change. Each
 * showing empties the table first. For labels, PrepareLabels loads the template, splits its
 * barcode objects by kind and binds three in-memory datasets built from the label copies; the
 * picker instead returns its rows through picks() once accepted.
 */
#include "masterdata/goods_pick_list.h"
#include "masterdata/combo_fills.h"
#include "masterdata/label_store.h"
#include "masterdata/logging.h"
#include "masterdata/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/report/template.h"
#include "platform/sys/sys.h"
#include "common/context.h"
#include "platform/ui/money.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

using namespace masterdata;

QPointer<TForm_tmprint> Form_tmprint;
QPointer<TForm_SelMaterial> Form_SelMaterial;

namespace {

// The label template prints its barcodes from the list's rows (frDBDataSet1). Each barcode is printed in the kind
// its code asks for: the barcode objects move into two detail bands under the label, one over the copies whose code
// is a valid EAN-13 (frDBDataSet2, printed as EAN-13) and one over the others (frDBDataSet3, Code 128). They keep
// their place on the label: a detail band of no height prints them back over the label band.
report::Template barcodesByKind(report::Template t)
{
    using namespace report;
    for (int b = 0; b < t.bands.size(); ++b) {
        Band &label = t.bands[b];
        // compare returns 0 only on a match, so every band except the master band over
        // frDBDataSet1 is skipped.
        if (label.type != BandType::MasterData || label.dataset.compare(QLatin1String("frDBDataSet1"), Qt::CaseInsensitive))
            continue;
        QList<Object> codes;
        // The walk goes backwards so takeAt never shifts an index still to be visited, and prepend
        // keeps the barcodes in their original order.
        for (int i = int(label.objects.size()) - 1; i >= 0; --i)
            if (label.objects.at(i).kind == ObjectKind::Barcode)
                codes.prepend(label.objects.takeAt(i));
        if (codes.isEmpty())
            continue;
        const double height = label.height;
        QList<Band> details;
        // Each label copy lands in exactly one of the two sets in PrepareLabels, so its barcode
        // prints once, in one kind.
        for (const auto &[dataset, kind] : {std::pair{QStringLiteral("frDBDataSet2"), BarcodeType::Ean13},
                                            std::pair{QStringLiteral("frDBDataSet3"), BarcodeType::Code128}}) {
            Band d;
            d.type = BandType::DetailData;
            d.height = 0;
            d.dataset = dataset;
            // Both keys are "copy", linking each detail row to the label copy it belongs to.
            d.masterKey = d.detailKey = QStringLiteral("copy");
            for (Object o : codes) {
                // The offset is measured from below the label band: a barcode at y 40 on a band
                // 120 high becomes -80.
                o.y -= height;
                o.barcode = kind;
                // The data expression moves to the detail's own set, so "frDBDataSet1.tmcode"
                // becomes "frDBDataSet2.tmcode" or "frDBDataSet3.tmcode".
                o.data.replace(QLatin1String("frDBDataSet1."), dataset + QLatin1Char('.'), Qt::CaseInsensitive);
                d.objects << o;
            }
            details << d;
        }
        // The two details go directly after the label band, and b skips over them so they are not
        // visited as bands.
        for (int i = 0; i < details.size(); ++i)
            t.bands.insert(b + 1 + i, details.at(i));
        b += int(details.size());
    }
    return t;
}

} // namespace

TGoodsPickList::TGoodsPickList(QWidget *parent, bool enterAsTab) : ui::DialogWindow(parent, enterAsTab) {}

void TGoodsPickList::setUpList(bool labels)
{
    // The flag decides between the label list and the picker and is read again by every check of
    // quantity and price.
    labels_ = labels;
    resize(980, 560);
    ComboBox_dl = parts::combo(this, QStringLiteral("ComboBox_dl"), {}, true);
    ComboBox_dl->setMaxVisibleItems(10);
    Edit_cl_name = parts::edit(this, QStringLiteral("Edit_cl_name"));
    Edit_amount = parts::edit(this, QStringLiteral("Edit_amount"));
    Edit_amount->setText(QStringLiteral("1"));
    UpDown1 = new QSpinBox(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    // The spinner's value is only mirrored into the text box; the value used is whatever text the
    // box holds, checked by parseAmount.
    UpDown1->setRange(-10000, 10000);
    UpDown1->setValue(1);
    UpDown1->setMaximumWidth(20);
    // Typing in the box does not move the spinner, so the box can differ from the spinner's value.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int v) { Edit_amount->setText(QString::number(v)); });
    BitBtn_query = parts::button(this, QStringLiteral("BitBtn_query"), QStringLiteral("查询"));
    BitBtn_insert = parts::button(this, QStringLiteral("BitBtn_insert"), QStringLiteral("选择"));
    BitBtn_del = parts::button(this, QStringLiteral("BitBtn_del"), QStringLiteral("删除本条记录"));
    BitBtn_commit = parts::button(this, QStringLiteral("BitBtn_commit"),
                                  labels ? QStringLiteral("开始打印条码") : QStringLiteral("提交到单据列表"));
    BitBtn_close = parts::button(this, QStringLiteral("BitBtn_close"), QStringLiteral("关闭窗口"));

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    QList<grid::Column> found{grid::column("tmcode", "条形码", 110),
                              grid::column("material_id", "产品编码", 80),
                              grid::column("material_name", "产品名称", 140),
                              grid::column("material_no", "产品型号", 80),
                              grid::column("material_unit", "单位", 50),
                              grid::column("jj", "进价", 60),
                              grid::column("sj", "零售价", 60),
                              grid::column("bzpfj", "批发价", 60),
                              labels ? grid::column("avg_price", "成本价", 60)
                                     : grid::column("current_num", "当前库存", 60)};
    // The footer shows "合计" under the code and the row count under the name.
    found[1].footer = {grid::FooterKind::StaticText, {}, QStringLiteral("合计"), grid::FooterAlign::Left};
    found[2].footer = {grid::FooterKind::Count, {}, {}, grid::FooterAlign::Right};
    DBGridEh1->setColumns(found);
    DBGridEh1->setFooterRowCount(1);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    DBGridEh1->setDataset(ADOQ1);
    // Several found rows can be selected and added together with 选择.
    DBGridEh1->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);

    DBGridEh2 = new grid::DataGrid(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    ADOQ3 = new grid::Dataset(this);
    ADOQ3->setObjectName(QStringLiteral("ADOQ3"));
    QList<grid::Column> list{grid::column("tmcode", "条形码", 110), grid::column("material_id", "商品编码", 80),
                             grid::column("material_name", "商品名称", 140),
                             grid::column("material_no", "商品型号", 80),
                             grid::column("material_unit", "单位", 50), grid::column("class_name", "大类名称", 80)};
    list[1].footer = {grid::FooterKind::Count, {}, {}, grid::FooterAlign::Right};
    // Only the quantity can be edited for labels; the picker also allows the unit price.
    if (labels)
        list << grid::column("amount", "打印数量", 60).editable();
    else
        list << grid::column("jj", "单价", 60).editable() << grid::column("amount", "数量", 60).editable()
             << grid::column("sj", "售价", 60);
    DBGridEh2->setColumns(list);
    DBGridEh2->setFooterRowCount(1);
    DBGridEh2->setDataset(ADOQ3);

    auto *left = new QVBoxLayout;
    auto *filters = new QGridLayout;
    parts::entryRows(filters, {{"商品大类", ComboBox_dl}, {"商品名或编码", Edit_cl_name}}, 1);
    auto *amount = new QHBoxLayout;
    amount->addWidget(new QLabel(QStringLiteral("默认数量"), this));
    amount->addWidget(Edit_amount);
    amount->addWidget(UpDown1);
    amount->addWidget(BitBtn_query);
    amount->addWidget(BitBtn_insert);
    left->addLayout(filters);
    left->addLayout(amount);
    left->addWidget(DBGridEh1, 1);
    auto *right = new QVBoxLayout;
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BitBtn_del, BitBtn_commit, BitBtn_close})
        buttons->addWidget(b);
    right->addLayout(buttons);
    right->addWidget(DBGridEh2, 1);
    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right, 1);

    ui::on(BitBtn_query, &QPushButton::clicked, this, &TGoodsPickList::BitBtn_queryClick);
    ui::on(BitBtn_insert, &QPushButton::clicked, this, &TGoodsPickList::BitBtn_insertClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TGoodsPickList::BitBtn_delClick);
    // Double-clicking a list row removes it, just as 删除本条记录 does.
    ui::on(DBGridEh2, &grid::DataGrid::doubleClicked, this, &TGoodsPickList::BitBtn_delClick);
    connect(DBGridEh1, &grid::DataGrid::doubleClicked, this, [this] {
        ui::guarded([this] {
            // A double-click on no row adds nothing.
            if (ADOQ1->currentRow() >= 0)
                PickRows({ADOQ1->currentRow()});
        });
    });
    // A quantity (and in the picker a price) changed in the list is checked before the dataset writes it.
    ADOQ3->setBeforePost([this](int row) { return checkListRow(row); });
    connect(BitBtn_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TGoodsPickList::shown()
{
    fillCombo(ComboBox_dl, categoryEntries(DM->ADOConnection));
    // An empty category text means the search runs across every category.
    ComboBox_dl->setEditText(QString());
    // Both windows share the list: each showing starts it empty.
    try {
        // A failure to clear the table is logged, and the window still opens with whatever the
        // table holds.
        LabelStore::clear(DM->ADOConn_access);
    } catch (const db::Error &e) {
        logFailure(e);
    }
    reloadList();
}

void TGoodsPickList::reloadList()
{
    // The list is opened as a table keyed on id, the value BitBtn_delClick removes rows by.
    ADOQ3->openTable(DM->ADOConn_access, QStringLiteral("material_select"),
                     {QStringLiteral("id"), QStringLiteral("tmcode"), QStringLiteral("material_id"),
                      QStringLiteral("material_name"), QStringLiteral("material_no"), QStringLiteral("material_unit"),
                      QStringLiteral("class_id"), QStringLiteral("class_name"), QStringLiteral("jj"),
                      QStringLiteral("sj"), QStringLiteral("current_num"), QStringLiteral("amount")},
                     {QStringLiteral("id")}, QString(), {}, QStringLiteral("id"));
}

void TGoodsPickList::BitBtn_queryClick()
{
    const QString category = ComboBox_dl->currentText().trimmed();
    // Only the code before "|" is used: "01|镜片" searches category "01".
    const QString code = category.isEmpty() ? QString() : category.section(QLatin1Char('|'), 0, 0);
    const Select s = LabelStore::search(code, Edit_cl_name->text(), labels_);
    ADOQ1->open(DM->ADOConnection, s.sql, s.params);
}

void TGoodsPickList::BitBtn_insertClick()
{
    // Every selected row is taken, or the current row when nothing is selected.
    QList<int> rows;
    if (auto *sel = DBGridEh1->view()->selectionModel())
        for (const QModelIndex &i : sel->selectedRows())
            rows << i.row();
    if (rows.isEmpty() && ADOQ1->currentRow() >= 0)
        rows << ADOQ1->currentRow();
    PickRows(rows);
}

void TGoodsPickList::PickRows(const QList<int> &rows)
{
    if (!ADOQ1->isOpen() || rows.isEmpty())
        return;
    // The same parse as the list edits applies: labels need a number above 0, and the picker
    // accepts any number.
    const auto amount = LabelStore::parseAmount(Edit_amount->text(), labels_);
    if (!amount) {
        ui::info(ui::kInfo, ui::numberRefusalText(QStringLiteral("默认数量"), Edit_amount->text(),
                                                  labels_ ? QStringLiteral("默认数量必须是大于0的数字，请重新输入！")
                                                          : QStringLiteral("默认数量必须是数字，请重新输入！")));
        Edit_amount->setFocus();
        return;
    }
    QStringList failed;
    // Each found row goes to the store as a map of all its fields; a failed row is logged and
    // skipped, so with three rows picked and one failing, two are added and the failed code is
    // reported.
    for (int row : rows) {
        QVariantMap goods;
        for (int f = 0; f < ADOQ1->fieldCount(); ++f)
            goods.insert(ADOQ1->field(f).name, ADOQ1->value(row, f));
        try {
            LabelStore::add(DM->ADOConn_access, goods, *amount);
        } catch (const db::Error &e) {
        logFailure(e);
            failed << goods.value(QStringLiteral("material_id")).toString();
        }
    }
    // The list is read again once, after every row has been tried.
    reloadList();
    if (!failed.isEmpty())
        ui::info(ui::kInfo,
                 QStringLiteral("以下商品没有加入列表：%1").arg(failed.join(QStringLiteral("，"))));
}

void TGoodsPickList::BitBtn_delClick()
{
    if (!ADOQ3->isOpen() || ADOQ3->currentRow() < 0)
        return;
    // The row is removed by its id and the list is then read again.
    const qint64 id = ADOQ3->value(QStringLiteral("id")).toLongLong();
    view_.write([&] { LabelStore::remove(DM->ADOConn_access, id); }, {}, [this] { reloadList(); });
}

bool TGoodsPickList::checkListRow(int row)
{
    const QString amountText = ADOQ3->value(row, QStringLiteral("amount")).toString();
    // Returning false stops the dataset writing the row.
    const auto amount = LabelStore::parseAmount(amountText, labels_);
    if (!amount) {
        ui::info(ui::kInfo, labels_ ? ui::numberRefusalText(QStringLiteral("打印数量"), amountText,
                                                            QStringLiteral("打印数量必须是大于0的数字！"))
                                    : ui::numberRefusalText(QStringLiteral("数量"), amountText,
                                                            QStringLiteral("数量必须是数字！")));
        return false;
    }
    // The parsed amount replaces the typed text, so the row is stored as the parsed number.
    ADOQ3->setValue(row, QStringLiteral("amount"), amount->toVariant());
    if (!labels_) {
        const QString priceText = ADOQ3->value(row, QStringLiteral("jj")).toString();
        // A unit price may be any number, the same rule as the picker's quantity.
        const auto price = LabelStore::parseAmount(priceText, false);
        if (!price) {
            ui::info(ui::kInfo, ui::numberRefusalText(QStringLiteral("单价"), priceText, QStringLiteral("单价必须是数字！")));
            return false;
        }
        ADOQ3->setValue(row, QStringLiteral("jj"), price->toVariant());
    }
    return true;
}

TForm_tmprint::TForm_tmprint(QWidget *parent) : Window(Form_tmprint, parent), frReport1(new report::Report)
{
    setUpList(true);
    setWindowTitle(QStringLiteral("条码打印列表"));
    ui::on(BitBtn_commit, &QPushButton::clicked, this, &TForm_tmprint::BitBtn_commitClick);
}

TForm_tmprint::~TForm_tmprint() = default;

// When the template file cannot be loaded, nothing is bound and 开始打印条码 shows no preview.
bool TForm_tmprint::PrepareLabels()
{
    if (!frReport1->load(sys::programPath(QStringLiteral("printtable/tmprint.frf"))))
        return false;
    frReport1->setTemplate(barcodesByKind(frReport1->templ()));
    frReport1->setVariable(QStringLiteral("zhibiaoren"), Form_Main->CurrentUserName);
    const QList<LabelStore::LabelRow> rows = LabelStore::labelCopies(DM->ADOConn_access);
    // The fields are "copy" followed by the names in the first row's values, all typed as strings;
    // with no copies only "copy" remains.
    QList<grid::Field> fields{{.name = QStringLiteral("copy"), .kind = grid::FieldKind::LargeInt}};
    if (!rows.isEmpty())
        for (const QString &name : rows.first().values.keys())
            fields << grid::Field{.name = name, .kind = grid::FieldKind::String};
    std::vector<std::vector<QVariant>> all, ean, code128;
    for (const LabelStore::LabelRow &r : rows) {
        // The values are listed in the order of fields, so column f of each row matches field f.
        std::vector<QVariant> values{r.copy};
        for (int f = 1; f < fields.size(); ++f)
            values.push_back(r.values.value(fields.at(f).name));
        (LabelStore::isEan13(r.values.value(QStringLiteral("tmcode")).toString()) ? ean : code128).push_back(values);
        all.push_back(std::move(values));
    }
    // The three sets are built again on every print and kept as members, so they stay alive while
    // the report previews them.
    for (const auto &[set, data] : {std::pair{&copies_, &all}, std::pair{&ean_, &ean}, std::pair{&code128_, &code128}}) {
        *set = std::make_unique<grid::Dataset>();
        (*set)->setRows(fields, std::move(*data));
    }
    frReport1->bindDataset(QStringLiteral("frDBDataSet1"), copies_.get());
    frReport1->bindDataset(QStringLiteral("frDBDataSet2"), ean_.get());
    frReport1->bindDataset(QStringLiteral("frDBDataSet3"), code128_.get());
    // Every copy is a label of its own, so the print itself runs once.
    frReport1->setCopies(1);
    return true;
}

void TForm_tmprint::BitBtn_commitClick()
{
    if (!ADOQ3->isOpen())
        return;
    if (PrepareLabels())
        frReport1->preview(this);
}

TForm_SelMaterial::TForm_SelMaterial(QWidget *parent) : Window(Form_SelMaterial, parent)
{
    setUpList(false);
    setWindowTitle(QStringLiteral("商品选择"));
    // 提交到单据列表 hands the list to the bill that opened the picker (the stocktake's 批量录入).
    connect(BitBtn_commit, &QPushButton::clicked, this, &QDialog::accept);
}

QList<TForm_SelMaterial::Pick> TForm_SelMaterial::picks() const
{
    QList<Pick> out;
    if (!ADOQ3->isOpen())
        return out;
    // One pick for each list row, with its trimmed code and quantity; a list that is not open
    // gives no picks.
    for (int r = 0; r < ADOQ3->recordCount(); ++r)
        out << Pick{ADOQ3->value(r, QStringLiteral("material_id")).toString().trimmed(),
                    db::Decimal::fromVariant(ADOQ3->value(r, QStringLiteral("amount")))};
    return out;
}
