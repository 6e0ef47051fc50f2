#include "masterdata/goods_catalogue.h"
#include "common/forms.h"
#include "masterdata/categories.h"
#include "masterdata/combo_fills.h"
#include "masterdata/goods_store.h"
#include "masterdata/logging.h"
#include "masterdata/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "common/context.h"
#include "common/routines.h"
#include "platform/ui/ui.h"
#include "platform/ui/money.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTreeWidget>

using namespace masterdata;

QPointer<TForm_xlpjmxb> Form_xlpjmxb;

namespace {
using ui::kInfo;
}

TForm_xlpjmxb::TForm_xlpjmxb(QWidget *parent) : Window(Form_xlpjmxb, parent)
{
    setupUi(this);
    ComboBox_spsx->addItems({"0.库存商品", "1.服务、劳务", "2.其它收入", "3.其它支出", "4.折扣"});
    ComboBox_spsx->setCurrentIndex(-1);
    ComboBox_cbhsfs->addItems({"0.移动平均", "1.先进先出", "2.全月一次"});
    ComboBox_cbhsfs->setCurrentIndex(-1);
    ComboBox_jxfs->addItems({"普通销售", "代销"});
    ComboBox_jxfs->setProperty("initialEntry", QStringLiteral("普通销售"));
    ComboBox_dl->setMaxVisibleItems(10);
    ADOQ3 = new grid::Dataset(this);
    ADOQ3->setObjectName(QStringLiteral("ADOQ3"));
    ADOQ3->setPageKey(QStringLiteral("material_id")); // the browse lists the goods by their code
    QList<grid::Column> cols{grid::column("material_id", "商品编码", 80).footerText("合计："),
                             grid::column("material_name", "商品名称", 140), grid::column("class_id", "大类编码", 60),
                             grid::column("class_name", "大类名称", 80),
                             grid::column("tmcode", "条码", 110).footerCount(),
                             grid::column("material_no", "商品型号", 80), grid::column("material_unit", "单位", 50),
                             grid::column("gg", "规格", 80), grid::column("pp", "品牌", 80),
                             grid::column("warn_num_top", "库存上限", 80), grid::column("warn_num", "库存下限", 80),
                             grid::column("jj", "进价", 80), grid::column("sj", "售价", 80),
                             grid::column("bzpfj", "批发价", 80), grid::column("avg_price", "成本均价", 80),
                             grid::column("zzs", "制造商", 80), grid::column("cd", "产地", 80),
                             grid::column("jxfs", "经销方式", 80), grid::column("date1", "操作日期", 80),
                             grid::column("bz", "备注", 80)};
    cols[4].footer.alignment = grid::FooterAlign::Right;
    DBGridEh1->setColumns(cols);
    DBGridEh1->setFrozenCols(4);
    DBGridEh1->setFooterRowCount(1);
    // The browse list is read-only: a goods is changed only through 保存 and its checks.
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setDataset(ADOQ3);
    SetColumnLimits(QStringLiteral("material_list"), {{Edit_yclbm, QStringLiteral("material_id")},
                                                      {Edit_tmcode, QStringLiteral("tmcode")},
                                                      {Edit_dw, QStringLiteral("material_unit")}});
    editor_ = new MasterEditor(this, TreeView1, BitBtn_add, BitBtn_save, BitBtn_del);
    editor_->addBoxes({Edit_yclbm, Edit_yclmc, ComboBox_sslx, Edit_tmcode, ComboBox_spsx, ComboBox_cbhsfs, Edit_gg,
                       Edit_pp, Edit_ys, Edit_xh, Edit_zzs, Edit_clpz, Edit_dw, Edit_cd, Edit_kcsx, Edit_yjkc,
                       Edit_dqkc, ComboBox_jxfs, Edit_jj, Edit_sj, Edit_bzpfj, Edit_dqpjj, Edit_czrq, Edit_bz});
    editor_->setItemSource(
        [](const QString &classId) { return GoodsStore::categoryGoods(DM->ADOConnection, classId); });
    connect(editor_, &MasterEditor::itemChosen, this, &TForm_xlpjmxb::GoodsChosen);
    connect(editor_, &MasterEditor::groupChosen, this, &TForm_xlpjmxb::CategoryChosen);
    connect(editor_, &MasterEditor::emptyTreeClicked, this, [] { ui::plain(QStringLiteral("请先选择分类信息")); });
    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_xlpjmxb::BitBtn_addClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_xlpjmxb::BitBtn_saveClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_xlpjmxb::BitBtn_delClick);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_xlpjmxb::Button1Click);
    ui::on(BitBtn_query, &QPushButton::clicked, this, &TForm_xlpjmxb::BitBtn_queryClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    ComboBox_sslx->installEventFilter(this);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 0 && BitBtn_add->isEnabled())
            BitBtn_add->setFocus();
    });
}

void TForm_xlpjmxb::shown()
{
    for (QWidget *w : QList<QWidget *>{Edit_yclmc, Edit_gg, Edit_pp, Edit_ys, Edit_xh, Edit_zzs, Edit_dw, Edit_cd,
                                        Edit_clpz, Edit_bz, Edit_cl_name})
        ui::applyInputMethod(w, Form_Main->ImeIndex);
    LoadCategoryTree();
    editor_->setButtons(MasterEditor::On, MasterEditor::Off, MasterEditor::Off);
    Edit_yclbm->setEnabled(false);
}

void TForm_xlpjmxb::LoadCategoryTree()
{
    // A category's goods are read when it is opened: a catalogue of many goods opens at once.
    QList<TreeGroup> groups;
    QStringList entries;
    for (const CategoryNode &c : GoodsStore::categories(DM->ADOConnection)) {
        const QString text = c.classId + QLatin1Char('|') + c.className;
        entries << text;
        groups << TreeGroup{c.classId, text, {}, c.hasGoods};
    }
    editor_->setTree(groups);
    fillCombo(ComboBox_sslx, entries);
    fillCombo(ComboBox_dl, entries);
}

void TForm_xlpjmxb::setIdle()
{
    editor_->setNew(false);
    editor_->setButtons(MasterEditor::On, MasterEditor::Off, MasterEditor::Off);
    ComboBox_cbhsfs->setEnabled(true);
    editor_->clearBoxes();
}

void TForm_xlpjmxb::BitBtn_addClick()
{
    // A new goods takes the next code of the counter; the clerk does not type one.
    Edit_yclbm->setText(GoodsStore::nextCode(DM->ADOConnection));
    Edit_yclbm->setEnabled(false);
    Edit_yclmc->setFocus();
    editor_->setNew(true);
    editor_->setButtons(MasterEditor::Off, MasterEditor::On, MasterEditor::Unchanged);
    ComboBox_spsx->setCurrentIndex(0);
    ComboBox_cbhsfs->setCurrentIndex(0);
    ComboBox_cbhsfs->setEnabled(true);
}

void TForm_xlpjmxb::BitBtn_saveClick()
{
    const auto correct = [](QWidget *box, const QString &text) {
        ui::info(kInfo, text);
        if (box->isEnabled())
            box->setFocus();
    };
    if (Edit_yclbm->text().trimmed().isEmpty())
        return correct(Edit_yclbm, QStringLiteral("商品编码不能为空，请重新选择输入！"));
    if (Edit_yclmc->text().trimmed().isEmpty())
        return correct(Edit_yclmc, QStringLiteral("商品名称不能为空，请重新选择输入！"));
    if (ComboBox_sslx->currentText().trimmed().isEmpty())
        return correct(ComboBox_sslx, QStringLiteral("商品所属类型不能为空，请重新选择输入！"));
    if (ComboBox_spsx->currentIndex() < 0)
        return correct(ComboBox_spsx, QStringLiteral("商品属性不能为空，请重新选择输入！"));
    if (Edit_dw->text().trimmed().isEmpty())
        return correct(Edit_dw, QStringLiteral("商品单位不能为空，请重新选择输入！"));
    for (QLineEdit *box : {Edit_yjkc, Edit_kcsx, Edit_dqpjj, Edit_jj, Edit_tmcode, Edit_bzpfj, Edit_sj})
        if (box->text().trimmed().isEmpty())
            box->setText(QStringLiteral("0"));
    if (Edit_czrq->text().trimmed().isEmpty())
        Edit_czrq->setText(todayText());

    Goods g;
    // Numbers are taken exactly as typed; a box that holds no number is refused before anything is written.
    const struct {
        QLineEdit *box;
        db::Decimal *to;
        const char *label;
    } numbers[] = {{Edit_yjkc, &g.warnNum, "库存下限"}, {Edit_kcsx, &g.warnNumTop, "库存上限"},
                   {Edit_jj, &g.jj, "进价"},          {Edit_sj, &g.sj, "售价"},
                   {Edit_bzpfj, &g.bzpfj, "标准批发价"}};
    for (const auto &n : numbers) {
        const auto d = ui::boxNumber(n.box);
        if (!d)
            return correct(n.box, QStringLiteral("%1必须是数字，请重新输入！").arg(QString::fromUtf8(n.label)));
        *n.to = *d;
    }
    g.code = Edit_yclbm->text().trimmed().toUpper();
    g.name = Edit_yclmc->text().trimmed();
    g.model = Edit_xh->text().trimmed();
    g.classId = entryCode(ComboBox_sslx->currentText());
    g.className = entryName(ComboBox_sslx->currentText()).trimmed();
    g.unit = Edit_dw->text().trimmed();
    g.date1 = todayText();
    g.pp = Edit_pp->text().trimmed();
    g.pz = Edit_clpz->text().trimmed();
    g.gg = Edit_gg->text().trimmed();
    g.ys = Edit_ys->text().trimmed();
    g.cd = Edit_cd->text().trimmed();
    g.zzs = Edit_zzs->text().trimmed();
    g.jxfs = ComboBox_jxfs->currentText().trimmed();
    g.tmcode = Edit_tmcode->text().trimmed();
    g.spsx = QString::number(ComboBox_spsx->currentIndex());
    g.cbhsfs = QString::number(ComboBox_cbhsfs->currentIndex());
    g.bz = Edit_bz->text().trimmed();
    g.stamp = editor_->stamp();

    SaveResult r;
    try {
        r = GoodsStore::save(DM->ADOConnection, g, editor_->isNew());
    } catch (const db::Refusal &e) {
        return refuse(e);
    } catch (const db::Error &e) {
        logFailure(e);
        ui::plain(QStringLiteral("执行失败!"));
        return;
    }
    if (r.outcome == SaveOutcome::NoRow) {
        editor_->reportSave(r, ui::kInfo, QString());
        return;
    }
    LoadCategoryTree();
    editor_->reportSave(r, ui::kInfo, QStringLiteral("保存成功！"));
    setIdle();
    BitBtn_add->setFocus();
    emit recordsChanged();
}

void TForm_xlpjmxb::BitBtn_delClick()
{
    if (!ui::ask(kInfo, QStringLiteral("确认要删除当前数据吗？")))
        return;
    bool deleted = false;
    try {
        deleted = GoodsStore::remove(DM->ADOConnection, Edit_yclbm->text());
    } catch (const db::Refusal &e) {
        return refuse(e);
    } catch (const db::Error &e) {
        logFailure(e);
        ui::plain(QStringLiteral("执行不成功！"));
        return;
    }
    if (!editor_->reportDelete(deleted, kInfo, QStringLiteral("删除成功！")))
        return;
    shown();
    setIdle();
    Edit_yclbm->setEnabled(true);
    Edit_yclbm->setFocus();
    emit recordsChanged();
}

void TForm_xlpjmxb::GoodsChosen(const QString &code)
{
    const auto g = GoodsStore::load(DM->ADOConnection, code);
    if (!g)
        return;
    Edit_yclbm->setText(g->code);
    Edit_yclmc->setText(g->name);
    Edit_xh->setText(g->model);
    Edit_yjkc->setText(g->warnNum.toString());
    Edit_tmcode->setText(g->tmcode);
    Edit_kcsx->setText(g->warnNumTop.toString());
    Edit_dqpjj->setText(g->avgPrice.toString());
    Edit_dw->setText(g->unit);
    Edit_czrq->setText(g->date1);
    Edit_pp->setText(g->pp);
    Edit_clpz->setText(g->pz);
    Edit_gg->setText(g->gg);
    Edit_ys->setText(g->ys);
    Edit_cd->setText(g->cd);
    Edit_zzs->setText(g->zzs);
    Edit_jj->setText(g->jj.toString());
    Edit_sj->setText(g->sj.toString());
    Edit_bzpfj->setText(g->bzpfj.toString());
    Edit_bz->setText(g->bz);
    Edit_cl_name->setText(g->name);
    Edit_tmcode1->setText(g->tmcode);
    chooseEntry(ComboBox_sslx, g->classId + QLatin1Char('|') + g->className);
    chooseEntry(ComboBox_jxfs, g->jxfs);
    const auto position = [](const QString &digit) {
        bool ok = false;
        const int n = digit.trimmed().toInt(&ok);
        return ok ? n : -1;
    };
    ComboBox_spsx->setCurrentIndex(position(g->spsx));
    ComboBox_cbhsfs->setCurrentIndex(position(g->cbhsfs));
    // The cost method of a goods that has moved is fixed.
    ComboBox_cbhsfs->setEnabled(!GoodsStore::costMethodLocked(DM->ADOConnection, g->code));
    Edit_yclbm->setEnabled(false);
    editor_->setNew(false);
    editor_->setStamp(g->stamp);
    editor_->setButtons(MasterEditor::Off, MasterEditor::On, MasterEditor::On);
}

void TForm_xlpjmxb::CategoryChosen(const QString &code)
{
    editor_->clearBoxes();
    Edit_cl_name->clear();
    Edit_tmcode1->clear();
    for (QComboBox *c : {ComboBox_sslx, ComboBox_dl})
        for (int i = 0; i < c->count(); ++i)
            if (entryCode(c->itemText(i)) == code)
                c->setCurrentIndex(i);
    editor_->setNew(false);
    editor_->setButtons(MasterEditor::On, MasterEditor::Off, MasterEditor::Unchanged);
}

void TForm_xlpjmxb::Button1Click()
{
    forms::open<TForm_clztb>(this, forms::ShowMode::Modal, [this](TForm_clztb *categories) {
        connect(categories, &TForm_clztb::recordsChanged, this, &TForm_xlpjmxb::LoadCategoryTree);
    });
    LoadCategoryTree(); // the lists as the category window left them
}

bool TForm_xlpjmxb::eventFilter(QObject *watched, QEvent *event)
{
    // The focus moving on inside the window (not the window losing it, nor the list dropping down).
    if (watched == ComboBox_sslx && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, [this] { ui::guarded([this] { ComboBox_sslxExit(); }); },
                                      Qt::QueuedConnection);
    }
    return Window::eventFilter(watched, event);
}

void TForm_xlpjmxb::ComboBox_sslxExit()
{
    // Closing the window, or opening the category window by its own button, is no reason to stay.
    QWidget *now = QApplication::focusWidget();
    if (!isVisible() || now == ComboBox_sslx || now == Button1 || now == BitBtn3)
        return;
    if (ComboBox_sslx->count() == 0)
        Button1Click();
    if (ComboBox_sslx->currentIndex() < 0)
        ComboBox_sslx->setFocus();
}

void TForm_xlpjmxb::BitBtn_queryClick()
{
    const Select s = GoodsStore::browse(Edit_cl_name->text(), Edit_tmcode1->text(),
                                        ComboBox_dl->currentIndex() < 0 ? QString()
                                                                        : entryCode(ComboBox_dl->currentText()));
    ADOQ3->open(DM->ADOConnection, s.sql, s.params);
}
