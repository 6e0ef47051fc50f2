/*
 * Builds the dialog windows for the cheque program's master lists: bank accounts, purposes,
 * payees, users and the own company, plus a read-only payee picker. Most windows open their own
 * Dataset over one table; the user and company windows work on datasets shared through Data.
 * Navigators, grids and the Ctrl+Delete filter send their writes through the window's WriteView.
 * New-record handlers fill in the next key, and before-post handlers refuse a post by returning
 * false. Each window stores itself in a global QPointer, and the picker reads the payee window's
 * dataset through Form_dwadd, so it shows nothing until that window exists.
 */
#include "cheque/masters.h"

#include "cheque/data.h"
#include "cheque/form_main.h"
#include "cheque/numerals.h"
#include "platform/db/db.h"
#include "platform/ui/form_layout.h"

#include <QEvent>
#include <QKeyEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>

namespace cheque {

// Each window stores itself here at the end of its constructor. A QPointer turns null when its
// window is destroyed, so checks such as the picker's test of Form_dwadd treat a deleted window as
// absent.
QPointer<TForm3> Form3;
QPointer<TForm5> Form5;
QPointer<TForm_dwadd> Form_dwadd;
QPointer<TForm6> Form6;
QPointer<TForm_dwxx> Form_dwxx;
QPointer<TForm_dwshow> Form_dwshow;

namespace {

const QString Hint = QStringLiteral("提示");
// One list feeds both the bank window's combo box and its grid delegate for the template column,
// so both editors offer the same choices in the same order.
const QStringList TemplateKinds = {QStringLiteral("工商银行"), QStringLiteral("建设银行"), QStringLiteral("农业银行"),
                                   QStringLiteral("信用联社"), QStringLiteral("其他")};

QTableView *grid(const QString &name, QWidget *parent)
{
    // Builds a grid with 22-pixel rows whose last column fills the width. Editing starts on a
    // double-click, the edit key or any typed key; a window that must not edit replaces these
    // triggers, as the payee picker does.
    auto *g = new QTableView(parent);
    g->setObjectName(name);
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                       | QAbstractItemView::AnyKeyPressed);
    return g;
}

// The one navigator button set used by every window here: moving through rows, inserting, deleting
// and posting.
const int Nav = TDBNavigator::First | TDBNavigator::Prior | TDBNavigator::Next | TDBNavigator::Last
    | TDBNavigator::InsertRow | TDBNavigator::DeleteRow | TDBNavigator::PostRow;

// Ctrl+Delete in a grid deletes the current row after a question.
class GridDelete : public QObject {
public:
    // Parented to the view, so the filter is deleted together with the grid it watches.
    GridDelete(QTableView *view, Dataset *ds, ui::WriteView *writeView)
        : QObject(view), ds_(ds), writeView_(writeView)
    {
        view->installEventFilter(this);
    }
    // Ctrl+Delete is always consumed, even on an empty list or a declined question, so the grid
    // never sees it. The removal goes through writeThrough with the window's WriteView, like the
    // other writes here. Every other event passes on to the default handling.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
                ui::guarded([this] {
                    if (!ds_->isEmpty() && ui::ask(Hint, QStringLiteral("删除当前记录吗？")))
                        writeThrough(writeView_, [this] { ds_->remove(); });
                });
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }
private:
    Dataset *ds_;
    ui::WriteView *writeView_;
};

// A window's own list of one table, opened at once; the key is the table's number column.
Dataset *ownTable(const char *name, const QString &table, const QString &key, QObject *parent)
{
    auto *ds = new Dataset(parent);
    ds->setObjectName(QString::fromLatin1(name));
    // Reads every row and column of the table; the key column given to setTable is the number
    // column that the new-record handlers fill in.
    ds->open(Data->ADO1, QStringLiteral("select * from ") + table);
    ds->setTable(table, {key});
    return ds;
}

// A window over a list of names kept in a table of its own (用途, 收款单位): the grid above the navigator, Ctrl+Delete
// in the grid, and the dataset's new rows and posts through the window's handlers.
void nameListWindow(QWidget *w, ui::WriteView *view, Dataset *ds, grid::FieldProxy *model, QTableView *&grid_,
                    TDBNavigator *&nav, const std::function<void()> &newRecord,
                    const std::function<bool()> &beforePost)
{
    // grid_ and nav are references to the caller's members, so the widgets built here end up in
    // the window's DBGrid1 and DBNavigator1.
    grid_ = grid(QStringLiteral("DBGrid1"), w);
    nav = new TDBNavigator(QStringLiteral("DBNavigator1"), Nav, w);
    auto *lay = new QVBoxLayout(w);
    lay->addWidget(grid_);
    lay->addWidget(nav);
    // The int the dataset passes is ignored. The new-record handler runs inside ui::guarded, and
    // the before-post handler's bool is handed back, so false refuses the post.
    ds->setOnNewRecord([newRecord](int) { ui::guarded(newRecord); });
    ds->setBeforePost([beforePost](int) { return beforePost(); });
    // Navigator, grid and the Ctrl+Delete filter added last all share the window's WriteView.
    nav->setDataset(ds, view);
    bindGrid(grid_, model, view);
    new GridDelete(grid_, ds, view);
}

// The name of the row being posted to a name list: refused (said) when empty or when `names`, read again, has it.
std::optional<QString> newName(Dataset *ds, const QString &field, Dataset *names, const QString &missing,
                               const QString &duplicate)
{
    // Example: posting a purpose name that Data->ZPYT already holds. The name is not empty, the
    // requery reads the table afresh, find returns a row index of 0 or more, the duplicate message
    // is shown, and nullopt makes the caller refuse the post.
    const QString name = ds->value(field).toString();
    if (name.isEmpty()) {
        ui::info(Hint, missing);
        return std::nullopt;
    }
    // names is a different dataset from ds; it is read again here so that rows stored since it was
    // opened take part in the check.
    names->requery();
    if (names->find(field, name) >= 0) {
        ui::info(Hint, duplicate);
        return std::nullopt;
    }
    return name;
}

} // namespace

// ---- TForm3 -------------------------------------------------------------------------------------------------------

TForm3::TForm3(QWidget *parent) : ui::DialogWindow(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("开户银行"));
    // The window's own dataset over table bank, keyed by bank_dh; both tabs below show this one
    // dataset.
    AD_bank = ownTable("AD_bank", QStringLiteral("bank"), QStringLiteral("bank_dh"), this);
    AD_bankModel = new grid::FieldProxy(AD_bank, this);
    // The column order sets the grid indexes: 0 bank_name, 1 bank_zh, 2 bank_mb. That is why the
    // template list delegate goes on column 2.
    AD_bankModel->setFields({QStringLiteral("bank_name"), QStringLiteral("bank_zh"), QStringLiteral("bank_mb")},
                             {QStringLiteral("开户银行"), QStringLiteral("帐号"), QStringLiteral("打印模板")});

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *page1 = new QWidget;
    page1->setObjectName(QStringLiteral("TabSheet1"));
    DBEdit1 = new QLineEdit(page1);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit2 = new QLineEdit(page1);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBComboBox1 = new QComboBox(page1);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox1->addItems(TemplateKinds);
    DBNavigator1 = new TDBNavigator(QStringLiteral("DBNavigator1"), Nav, page1);
    auto *f1 = new QFormLayout;
    f1->addRow(QStringLiteral("开户银行："), DBEdit1);
    f1->addRow(QStringLiteral("银行帐号："), DBEdit2);
    f1->addRow(QStringLiteral("打印模板："), DBComboBox1);
    auto *l1 = new QVBoxLayout(page1);
    l1->addLayout(f1);
    l1->addStretch();
    l1->addWidget(DBNavigator1);
    PageControl1->addTab(page1, QStringLiteral("录入信息"));

    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("TabSheet2"));
    DBGrid1 = grid(QStringLiteral("DBGrid1"), page2);
    DBGrid1->setItemDelegateForColumn(2, new ListDelegate(TemplateKinds, DBGrid1));
    DBNavigator2 = new TDBNavigator(QStringLiteral("DBNavigator2"), Nav, page2);
    auto *l2 = new QVBoxLayout(page2);
    l2->addWidget(DBGrid1);
    l2->addWidget(DBNavigator2);
    PageControl1->addTab(page2, QStringLiteral("查询浏览"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(PageControl1);
    resize(520, 340);

    AD_bank->setOnNewRecord([this](int) { ui::guarded([this] { AD_bankNewRecord(); }); });
    AD_bank->setBeforePost([this](int) { return AD_bankBeforePost(); });
    // The window opens on the last bank, and the mapper bound below shows that row in the first
    // tab's boxes.
    AD_bank->last();
    auto *fields = new grid::FieldMapper(AD_bank, this);
    fields->bind(DBEdit1, QStringLiteral("bank_name"));
    fields->bind(DBEdit2, QStringLiteral("bank_zh"));
    fields->bind(DBComboBox1, QStringLiteral("bank_mb"));
    // Both navigators and the grid share one dataset and one WriteView, so a row moved to or
    // posted on one tab is the current row on the other.
    DBNavigator1->setDataset(AD_bank, &view_);
    DBNavigator2->setDataset(AD_bank, &view_);
    bindGrid(DBGrid1, AD_bankModel, &view_);
    new GridDelete(DBGrid1, AD_bank, &view_);
    // Registered only once every widget and handler exists.
    Form3 = this;
}

void TForm3::AD_bankNewRecord()
{
    // Data->BANCK is read again before the next bank_dh is taken from the table.
    Data->BANCK->requery();
    // The largest number + 1: a number freed by a deletion is never given again.
    AD_bank->setValue(QStringLiteral("bank_dh"), Data->nextKey(QStringLiteral("bank"), QStringLiteral("bank_dh")));
}

bool TForm3::AD_bankBeforePost()
{
    // Only bank_name is checked, so a row with an empty account is still stored.
    if (AD_bank->value(QStringLiteral("bank_name")).toString().isEmpty()) {
        ui::info(Hint, QStringLiteral("请输入银行名称和帐号!"));
        return false;
    }
    return true;
}

// ---- TForm5 -------------------------------------------------------------------------------------------------------

TForm5::TForm5(QWidget *parent) : ui::DialogWindow(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("用途"));
    // Table yt, keyed by ytdh. Unlike the bank and payee windows, no setFields call is made on
    // this model.
    ad_yt = ownTable("ad_yt", QStringLiteral("yt"), QStringLiteral("ytdh"), this);
    ad_ytModel = new grid::FieldProxy(ad_yt, this);
    // Moved to the last row before the navigator and grid are bound.
    ad_yt->last();
    nameListWindow(this, &view_, ad_yt, ad_ytModel, DBGrid1, DBNavigator1, [this] { ad_ytNewRecord(); },
                   [this] { return ad_ytBeforePost(); });
    resize(360, 320);
    Form5 = this;
}

void TForm5::ad_ytNewRecord()
{
    Data->ZPYT->requery();
    // Reads Data->ZPYT again, the same dataset the name check in ad_ytBeforePost uses, before
    // assigning the next ytdh.
    ad_yt->setValue(QStringLiteral("ytdh"), Data->nextKey(QStringLiteral("yt"), QStringLiteral("ytdh")));
}

bool TForm5::ad_ytBeforePost()
{
    // Refuses an empty ytmc or one already in yt; only whether a name came back matters here.
    return newName(ad_yt, QStringLiteral("ytmc"), Data->ZPYT, QStringLiteral("请输入用途名称!"),
                   QStringLiteral("用途名称重复!"))
        .has_value();
}

// ---- TForm_dwadd --------------------------------------------------------------------------------------------------

TForm_dwadd::TForm_dwadd(QWidget *parent) : ui::DialogWindow(parent)
{
    setObjectName(QStringLiteral("Form_dwadd"));
    setWindowTitle(QStringLiteral("收款单位"));
    adskdw = ownTable("adskdw", QStringLiteral("skdw"), QStringLiteral("dw_dh"), this);
    adskdwModel = new grid::FieldProxy(adskdw, this);
    // Only the skdw name column is listed; the short code dwjm is filled in on post, not typed.
    adskdwModel->setFields({QStringLiteral("skdw")}, {QStringLiteral("收款单位")});
    nameListWindow(this, &view_, adskdw, adskdwModel, DBGrid1, DBNavigator1, [this] { adskdwNewRecord(); },
                   [this] { return adskdwBeforePost(); });
    resize(400, 360);
    Form_dwadd = this;
}

void TForm_dwadd::adskdwNewRecord()
{
    // Data->dwh, the dataset the duplicate check reads, is read again and moved to its last row
    // before the key is taken from the table.
    Data->dwh->requery();
    Data->dwh->last();
    // The largest number + 1 (also on an empty list, which starts at 1).
    adskdw->setValue(QStringLiteral("dw_dh"), Data->nextKey(QStringLiteral("skdw"), QStringLiteral("dw_dh")));
}

bool TForm_dwadd::adskdwBeforePost()
{
    // Returns false on an empty or repeated skdw; an accepted name is kept to build the short
    // code.
    const auto name = newName(adskdw, QStringLiteral("skdw"), Data->dwh, QStringLiteral("请输入单位名称!"),
                              QStringLiteral("单位名称重复,请重新输入!"));
    if (!name)
        return false;
    // dwjm is the column the picker's 简码 box searches, so a payee can be found by its code only
    // after this post stores it. For example, a name typed as ABC gets the code ABC.
    adskdw->setValue(QStringLiteral("dwjm"), PayeeShortCode(*name));
    return true;
}

// ---- TForm6 -------------------------------------------------------------------------------------------------------

TForm6::TForm6(QWidget *parent) : ui::DialogWindow(parent)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("用户管理"));
    // Works on the shared Data->users dataset rather than a table of its own. Columns: 0
    // user_name, 1 password.
    usersModel = new grid::FieldProxy(Data->users, this);
    usersModel->setFields({QStringLiteral("user_name"), QStringLiteral("password")},
                           {QStringLiteral("用户名"), QStringLiteral("密码")});
    DBGrid1 = grid(QStringLiteral("DBGrid1"), this);
    // Passwords are never shown: the column is masked and edited in a password box.
    DBGrid1->setItemDelegateForColumn(1, new PasswordDelegate(DBGrid1));
    Button1 = new QPushButton(QStringLiteral("增 加"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("删除"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("退出"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    // With auto-default off, none of these buttons becomes the default when it gets focus, so
    // Enter in the grid stays with the grid.
    for (auto *b : {Button1, Button2, Button3})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(DBGrid1);
    lay->addLayout(buttons);
    resize(360, 300);

    // Every new user row starts with an empty name and password.
    Data->users->setOnNewRecord([](int) {
        Data->users->setValue(QStringLiteral("user_name"), QString());
        Data->users->setValue(QStringLiteral("password"), QString());
    });
    bindGrid(DBGrid1, usersModel, &view_);
    ui::on(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    ui::on(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
    ui::on(Button3, &QPushButton::clicked, this, &TForm6::Button3Click);
    Form6 = this;
}

// Focus moves to the grid only when writeThrough reports success, so the new row can be typed at
// once.
void TForm6::Button1Click()
{
    // The row being typed is stored first.
    if (writeThrough(&view_, [] { Data->users->append(); }))
        DBGrid1->setFocus();
}

void TForm6::Button2Click()
{
    // Below two users the delete is skipped without a message, so a table holding one user keeps
    // it.
    if (Data->users->recordCount() > 1)
        writeThrough(&view_, [] { Data->users->remove(); });
}

void TForm6::Button3Click()
{
    close();
}

void TForm6::done(int r)
{
    // A row still being edited is stored through the WriteView first; the editing test below
    // decides whether closing goes on.
    ui::guarded([&] { writeThrough(&view_, [] { Data->users->checkBrowseMode(); }); });
    if (Data->users->isEditing())
        return; // the store failed: the row stays for correction
    ui::DialogWindow::done(r);
}

// ---- TForm_dwxx ---------------------------------------------------------------------------------------------------

TForm_dwxx::TForm_dwxx(QWidget *parent) : ui::DialogWindow(parent)
{
    setObjectName(QStringLiteral("Form_dwxx"));
    setWindowTitle(QStringLiteral("使用单位信息"));
    // The own company lives in the shared Data->SYDW dataset, not in a table this window opens.
    Dataset *sydw = Data->SYDW;
    // Builds one named line edit per company field, each at least 280 pixels wide.
    auto box = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(280);
        return e;
    };
    DBEdit1 = box("DBEdit1");
    DBEdit2 = box("DBEdit2");
    DBEdit3 = box("DBEdit3");
    DBEdit4 = box("DBEdit4");
    DBEdit5 = box("DBEdit5");
    DBEdit6 = box("DBEdit6");
    DBEdit7 = box("DBEdit7");
    BitBtn1 = new QPushButton(QStringLiteral("保 存"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退  出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    ui::formLayout(this,
                   {{QStringLiteral("单位名称"), DBEdit1},
                    {QStringLiteral("单位法人"), DBEdit2},
                    {QStringLiteral("单位电话"), DBEdit3},
                    {QStringLiteral("单位地址"), DBEdit4},
                    {QStringLiteral("联 系 人"), DBEdit5},
                    {QStringLiteral("单位邮编"), DBEdit6},
                    {QStringLiteral("EMAIL地址"), DBEdit7}},
                   {BitBtn1, BitBtn2});

    // A new company row always gets id 1.
    sydw->setOnNewRecord([sydw](int) { sydw->setValue(QStringLiteral("id"), 1); });
    auto *fields = new grid::FieldMapper(sydw, this);
    fields->bind(DBEdit1, QStringLiteral("uses_dwmc"));
    fields->bind(DBEdit2, QStringLiteral("uses_dwfr"));
    fields->bind(DBEdit3, QStringLiteral("uses_dwdh"));
    fields->bind(DBEdit4, QStringLiteral("uses_addrs"));
    fields->bind(DBEdit5, QStringLiteral("uses_lxr"));
    fields->bind(DBEdit6, QStringLiteral("uses_yb"));
    fields->bind(DBEdit7, QStringLiteral("uses_addrs"));
    ui::on(BitBtn1, &QPushButton::clicked, this, &TForm_dwxx::BitBtn1Click);
    ui::on(BitBtn2, &QPushButton::clicked, this, &TForm_dwxx::BitBtn2Click);
    Form_dwxx = this;
}

void TForm_dwxx::BitBtn1Click()
{
    // edit() before post() gives post() a row in edit mode to store, even when the boxes were not
    // touched.
    writeThrough(&view_, [] {
        Data->SYDW->edit();
        Data->SYDW->post();
    });
}

void TForm_dwxx::BitBtn2Click()
{
    close();
}

// ---- TForm_dwshow -------------------------------------------------------------------------------------------------

TForm_dwshow::TForm_dwshow(QWidget *parent) : ui::DialogWindow(parent)
{
    setObjectName(QStringLiteral("Form_dwshow"));
    setWindowTitle(QStringLiteral("选择单位"));
    // Reuses grid() but turns editing off, so a double-click picks a payee instead of starting an
    // edit.
    dwxz = grid(QStringLiteral("dwxz"), this);
    dwxz->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dwxz->setToolTip(QStringLiteral("双击选择单位"));
    cjm = new QLineEdit(this);
    cjm->setObjectName(QStringLiteral("cjm"));
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("简码"), this));
    bottom->addWidget(cjm);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(dwxz);
    lay->addLayout(bottom);
    resize(460, 380);

    ui::on(BitBtn1, &QPushButton::clicked, this, &TForm_dwshow::BitBtn1Click);
    ui::on(dwxz, &QTableView::doubleClicked, this, &TForm_dwshow::dwxzDblClick);
    ui::on(cjm, &QLineEdit::editingFinished, this, &TForm_dwshow::cjmExit);
    Form_dwshow = this;
}

void TForm_dwshow::shown()
{
    // Without the payee window there is no list to show, and the picker stays empty.
    if (!Form_dwadd)
        return;
    // The picker shows the payee window's own dataset, so its current row is the row that window
    // is on.
    Dataset *payees = Form_dwadd->adskdw;
    // Read again only when closed; an open dataset keeps the rows it already has.
    if (!payees->isOpen())
        payees->requery();
    // The read-only model is made once, on the first showing, and bound without a WriteView
    // because nothing is written here.
    if (!model_) {
        model_ = new grid::FieldProxy(payees, this);
        model_->setReadOnly(true);
        bindGrid(dwxz, model_);
    }
    // The register window expects the payee's name: the picker opens on the name column.
    const int nameColumn = payees->fieldIndex(QStringLiteral("skdw"));
    if (payees->currentRow() >= 0 && nameColumn >= 0)
        dwxz->setCurrentIndex(model_->index(payees->currentRow(), nameColumn));
}

void TForm_dwshow::choose()
{
    // The text of whichever cell is current goes into the register window's cdw box; shown() and
    // cjmExit() place that cell on the name column.
    const QModelIndex cur = dwxz->currentIndex();
    if (cur.isValid() && Form_main)
        Form_main->cdw->setText(cur.data().toString());
    // accept() runs even with no current cell or no register window, so choosing always closes the
    // picker.
    accept();
}

void TForm_dwshow::BitBtn1Click()
{
    choose();
}

void TForm_dwshow::dwxzDblClick()
{
    choose();
}

void TForm_dwshow::cjmExit()
{
    // Does nothing while a lookup is running, while the picker is hidden, when the box is empty or
    // when the payee window is gone.
    if (picking_ || !isVisible() || cjm->text().isEmpty() || !Form_dwadd)
        return;
    // Closing the picker takes the focus from the box again: that is no second lookup.
    QScopedValueRollback<bool> busy(picking_, true);
    Dataset *payees = Form_dwadd->adskdw;
    // Exact match of the typed text against the stored short codes: typing ABC finds the payee
    // whose dwjm is ABC.
    const int r = payees->find(QStringLiteral("dwjm"), cjm->text());
    if (r < 0) {
        ui::info(Hint, QStringLiteral("请增加新单位!"));
        return;
    }
    // Moving the shared dataset also moves the payee window's current row.
    payees->moveTo(r);
    // The message only informs; the picker then goes on to choose this payee.
    ui::info(Hint, QStringLiteral("是该单位吗!"));
    const QModelIndex cur = dwxz->currentIndex();
    // Keeps the column the user was on, or uses the name column when no cell is current.
    const int column = cur.isValid() ? cur.column() : payees->fieldIndex(QStringLiteral("skdw"));
    dwxz->setCurrentIndex(model_->index(r, column));
    choose();
}

} // namespace cheque
