/*
 * Two dialogs over admin's operator store. TForm_clzhgl adds, edits and deletes operators and
 * resets passwords on one page, and edits menu rights in a check tree on the other. TForm_xgmm
 * lets the logged-in user change his own password. Each action calls view_.readIfDue(), checks the
 * boxes, then passes a store call to view_.write (or db::Write::outcome with view_.show) along
 * with a follow-up that reopens the grid and clears boxes. Double-clicking the grid loads a row
 * into the boxes, records its stored room in editedRoom_ and switches setEditing on; 保存 then
 * updates that row.
 */
#include "shell/admin/operators.h"
#include "platform/ui/window.h"
#include "shell/admin/adminutil.h"
#include "shell/admin/operator_store.h"
#include "common/context.h"
#include "common/menumodel.h"
#include "common/routines.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/sys/sys.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

QPointer<TForm_clzhgl> Form_clzhgl;
QPointer<TForm_xgmm> Form_xgmm;

namespace {
using ui::kInfo;

// The password every reset gives (the ResetPassword setting).
QString resetPassword() { return sys::resetPassword(); }

} // namespace

// ---- Rights tree -------------------------------------------------------------------------------------------------

CheckTreeView::CheckTreeView(QWidget *parent)
    : QTreeWidget(parent)
{
    // One unnamed column holds the menu captions, so the header is hidden.
    setColumnCount(1);
    header()->hide();
}

// A null parent makes a top-level item. With ItemIsAutoTristate, a menu's check state is derived
// from its items, and ticking a menu ticks every item under it.
QTreeWidgetItem *CheckTreeView::addNode(QTreeWidgetItem *parent, const QString &name, const QString &caption)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    node->setText(0, caption);
    node->setData(0, NameRole, name);
    node->setData(0, CaptionRole, caption);
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    node->setCheckState(0, Qt::Unchecked);
    return node;
}

QList<QTreeWidgetItem *> CheckTreeView::nodes() const
{
    QList<QTreeWidgetItem *> out;
    // Depth-first walk: each node comes before its children, and top-level items keep their order.
    // std::function lets the lambda call itself.
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *n) {
        out << n;
        for (int i = 0; i < n->childCount(); ++i)
            walk(n->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
    return out;
}

QTreeWidgetItem *CheckTreeView::findNode(const QString &name) const
{
    // Linear search over every node, returning the first whose stored name matches, or null when
    // none does.
    for (QTreeWidgetItem *n : nodes())
        if (n->data(0, NameRole).toString() == name)
            return n;
    return nullptr;
}

// Partially checked counts as granted. A menu with one of three items ticked is saved along with
// that item, and kManagerCondition needs the menu N1 as well as N40.
bool CheckTreeView::isGranted(const QTreeWidgetItem *node) { return node->checkState(0) != Qt::Unchecked; }

// ---- TForm_clzhgl ------------------------------------------------------------------------------------------------

TForm_clzhgl::TForm_clzhgl(QWidget *parent) : Window(Form_clzhgl, parent)
{
    admin::frameDialog(this, QStringLiteral("Form_clzhgl"), QStringLiteral("操作员设置"), {401, 548});
    PageControl1 = admin::makeTwoPages(this, QStringLiteral("增加操作员"), QStringLiteral("设置操作员权限"), &TabSheet1,
                                       &TabSheet2);

    // Operators page.
    Label5 = ui::make<QLabel>(TabSheet1, QStringLiteral("Label5"), QStringLiteral("操作员编号"));
    Edit_id = admin::makeEdit(TabSheet1, QStringLiteral("Edit_id"), 8);
    Label1 = ui::make<QLabel>(TabSheet1, QStringLiteral("Label1"), QStringLiteral("操作员名称"));
    Edit_name = admin::makeEdit(TabSheet1, QStringLiteral("Edit_name"), 10);
    Label2 = ui::make<QLabel>(TabSheet1, QStringLiteral("Label2"), QStringLiteral("登录密码"));
    // The password boxes take a password of any length, as the login and vexdb do.
    Edit_psd = admin::makeEdit(TabSheet1, QStringLiteral("Edit_psd"), 0, true);
    Label3 = ui::make<QLabel>(TabSheet1, QStringLiteral("Label3"), QStringLiteral("确认密码"));
    Edit_psd1 = admin::makeEdit(TabSheet1, QStringLiteral("Edit_psd1"), 0, true);
    Label11 = ui::make<QLabel>(TabSheet1, QStringLiteral("Label11"), QStringLiteral("所属仓库"));
    ComboBox_kf = new QComboBox(TabSheet1);
    ComboBox_kf->setObjectName(QStringLiteral("ComboBox_kf"));
    BitBtn5 = ui::make<QPushButton>(TabSheet1, QStringLiteral("BitBtn5"), QStringLiteral("增加"));
    BitBtn4 = ui::make<QPushButton>(TabSheet1, QStringLiteral("BitBtn4"), QStringLiteral("保存"));
    // 保存 starts disabled; only setEditing(true) turns it on.
    BitBtn4->setEnabled(false);
    BitBtn2 = ui::make<QPushButton>(TabSheet1, QStringLiteral("BitBtn2"), QStringLiteral("删除"));
    BitBtn6 = ui::make<QPushButton>(TabSheet1, QStringLiteral("BitBtn6"), QStringLiteral("初始化密码"));
    BitBtn3 = ui::make<QPushButton>(TabSheet1, QStringLiteral("BitBtn3"), QStringLiteral("关闭"));
    DBGridEh1 = new grid::DataGrid(TabSheet1);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    // user_unit is loaded with the list but kept out of sight.
    DBGridEh1->setColumns({
        {.fieldName = QStringLiteral("user_id"), .title = QStringLiteral("操作员编号"), .width = 80},
        {.fieldName = QStringLiteral("user_name"), .title = QStringLiteral("操作员名称"), .width = 100},
        {.fieldName = QStringLiteral("factory_id"), .title = QStringLiteral("所属仓库"), .width = 80},
        {.fieldName = QStringLiteral("user_unit"), .title = QStringLiteral("user_unit"), .visible = false},
    });
    DBGridEh1->setDataset(ADOQ1);

    auto *fields = new QGridLayout;
    fields->addWidget(Label5, 0, 0);
    fields->addWidget(Edit_id, 0, 1);
    fields->addWidget(Label1, 1, 0);
    fields->addWidget(Edit_name, 1, 1);
    fields->addWidget(Label2, 2, 0);
    fields->addWidget(Edit_psd, 2, 1);
    fields->addWidget(Label3, 3, 0);
    fields->addWidget(Edit_psd1, 3, 1);
    fields->addWidget(Label11, 4, 0);
    fields->addWidget(ComboBox_kf, 4, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BitBtn5, BitBtn4, BitBtn2, BitBtn6, BitBtn3})
        buttons->addWidget(b);
    auto *page1 = new QVBoxLayout(TabSheet1);
    page1->addLayout(fields);
    page1->addLayout(buttons);
    page1->addWidget(DBGridEh1, 1);

    // Rights page.
    Label6 = ui::make<QLabel>(TabSheet2, QStringLiteral("Label6"), QStringLiteral("选择用户"));
    ComboBox1 = new QComboBox(TabSheet2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    CheckTreeView1 = new CheckTreeView(TabSheet2);
    CheckTreeView1->setObjectName(QStringLiteral("CheckTreeView1"));
    Button_savetree = ui::make<QPushButton>(TabSheet2, QStringLiteral("Button_savetree"), QStringLiteral("保存权限"));
    BitBtn1 = ui::make<QPushButton>(TabSheet2, QStringLiteral("BitBtn1"), QStringLiteral("关闭"));
    auto *user = new QHBoxLayout;
    user->addWidget(Label6);
    user->addWidget(ComboBox1, 1);
    auto *buttons2 = new QHBoxLayout;
    buttons2->addStretch();
    buttons2->addWidget(Button_savetree);
    buttons2->addWidget(BitBtn1);
    auto *page2 = new QVBoxLayout(TabSheet2);
    page2->addLayout(user);
    page2->addWidget(CheckTreeView1, 1);
    page2->addLayout(buttons2);

    auto *top = new QVBoxLayout(this);
    top->addWidget(PageControl1);

    ui::on(BitBtn5, &QPushButton::clicked, this, &TForm_clzhgl::BitBtn5Click);
    ui::on(BitBtn4, &QPushButton::clicked, this, &TForm_clzhgl::BitBtn4Click);
    ui::on(BitBtn2, &QPushButton::clicked, this, &TForm_clzhgl::BitBtn2Click);
    ui::on(BitBtn6, &QPushButton::clicked, this, &TForm_clzhgl::BitBtn6Click);
    ui::on(DBGridEh1, &grid::DataGrid::doubleClicked, this, &TForm_clzhgl::DBGridEh1DblClick);
    ui::on(PageControl1, &QTabWidget::currentChanged, this, &TForm_clzhgl::PageControl1Change);
    ui::on(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm_clzhgl::ComboBox1Change);
    ui::on(Button_savetree, &QPushButton::clicked, this, &TForm_clzhgl::Button_savetreeClick);
    // Both 关闭 buttons close the dialog through reject.
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_clzhgl::fillUserCombo()
{
    // The blocker keeps clear() and addItem() from firing ComboBox1Change, so the tree is not
    // loaded while the list is rebuilt. Each entry reads "id--name--room" and carries the trimmed
    // id. An operator with rows in two rooms appears twice, and both entries show the same rights
    // because rights are keyed by id only.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    for (const admin::OperatorRow &o : admin::operators(DM->ADOConnection)) {
        const QString id = o.id.trimmed();
        ComboBox1->addItem(id + QStringLiteral("--") + o.name.trimmed() + QStringLiteral("--") + o.room.trimmed(), id);
    }
    ComboBox1->setCurrentIndex(-1);
    CheckTreeView1->clear();
}

void TForm_clzhgl::reopenOperators()
{
    // The digests stay in the database: the list never loads them.
    ADOQ1->open(DM->ADOConnection, admin::operatorListQuery());
}

void TForm_clzhgl::shown()
{
    fillUserCombo();
    ComboBox_kf->clear();
    for (const auto &[roomId, roomName] : admin::rooms(DM->ADOConnection))
        ComboBox_kf->addItem(roomId + '|' + roomName, roomId);
    ComboBox_kf->addItem(QStringLiteral("admin|超级管理员"), QStringLiteral("admin"));
    ComboBox_kf->setCurrentIndex(-1);
    reopenOperators();
    ui::applyInputMethod(Edit_name, Form_Main->ImeIndex);
}

void TForm_clzhgl::ClearOperatorEdits()
{
    Edit_name->clear();
    Edit_psd->clear();
    Edit_psd1->clear();
    Edit_id->clear();
    ComboBox_kf->setCurrentIndex(-1);
}

QString TForm_clzhgl::selectedRoom() const
{
    // With no room chosen this gives an empty string, which 增加 and 保存 refuse.
    return ComboBox_kf->currentIndex() < 0 ? QString() : ComboBox_kf->currentData().toString();
}

void TForm_clzhgl::setEditing(bool editing)
{
    // The id box is locked while editing, so 保存 always acts on the double-clicked operator's id.
    Edit_id->setEnabled(!editing);
    // 保存 keeps an edited operator's password: the boxes take a password only for a new operator; while an
    // operator is edited they are empty and say how his password is reset.
    for (QLineEdit *e : {Edit_psd, Edit_psd1}) {
        if (editing)
            e->clear();
        e->setEnabled(!editing);
        e->setToolTip(editing ? QStringLiteral("已有操作员的密码不在这里修改：按“初始化密码”恢复为初始密码")
                              : QString());
    }
    BitBtn4->setEnabled(editing);
    BitBtn2->setEnabled(!editing);
    BitBtn5->setEnabled(!editing);
}

void TForm_clzhgl::BitBtn5Click()
{
    if (!view_.readIfDue())
        return;
    // The checks run in order: id, name, matching passwords, password rules, room. Each failure
    // puts focus on the box at fault and stops.
    const QString id = Edit_id->text().trimmed();
    const QString name = Edit_name->text().trimmed();
    if (id.isEmpty()) {
        ui::info(kInfo, QStringLiteral("操作员编号不能为空，请检查"));
        Edit_id->setFocus();
        return;
    }
    if (name.isEmpty()) {
        ui::info(kInfo, QStringLiteral("操作员名称不能为空，请检查"));
        Edit_name->setFocus();
        return;
    }
    // The login compares the digest of the trimmed password, of any length: the same text is digested here.
    const QString password = Edit_psd->text().trimmed();
    if (password != Edit_psd1->text().trimmed()) {
        ui::info(kInfo, QStringLiteral("两次输入密码不一致，请重新输入!"));
        Edit_psd->setFocus();
        return;
    }
    if (const sys::PasswordFault fault = sys::passwordFault(password); fault != sys::PasswordFault::None) {
        // An empty password gets its own message; any other fault gets the store's message about
        // usable characters.
        ui::info(kInfo, fault == sys::PasswordFault::Empty ? QStringLiteral("密码不能为空！")
                                                           : sys::passwordCharsMessage());
        Edit_psd->setFocus();
        return;
    }
    const QString room = selectedRoom();
    if (room.isEmpty()) {
        ui::info(kInfo, QStringLiteral("所属库房不能为空，请检查"));
        ComboBox_kf->setFocus();
        return;
    }
    // An operator is one row per room: an id the room has already is refused inside the write.
    view_.write([&] { admin::addOperator(DM->ADOConnection, id, name, sys::passwordDigest(password), room); },
                {.saved = QStringLiteral("插入信息成功！")}, [this] {
                    reopenOperators();
                    ClearOperatorEdits();
                    Edit_id->setFocus();
                });
}

void TForm_clzhgl::DBGridEh1DblClick()
{
    if (!ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    Edit_id->setText(ADOQ1->value(QStringLiteral("user_id")).toString().trimmed());
    Edit_name->setText(ADOQ1->value(QStringLiteral("user_name")).toString().trimmed());
    // editedRoom_ keeps factory_id untrimmed, as the UPDATE's WHERE compares it exactly. Only the
    // combo lookup uses the trimmed value; if no entry matches, the combo keeps its earlier
    // choice.
    editedRoom_ = ADOQ1->value(QStringLiteral("factory_id")).toString();
    const int i = ComboBox_kf->findData(editedRoom_.trimmed());
    if (i >= 0)
        ComboBox_kf->setCurrentIndex(i);
    setEditing(true);
}

void TForm_clzhgl::BitBtn4Click()
{
    if (!view_.readIfDue())
        return;
    // Edit_id is locked during editing, so it still holds the double-clicked id. The row is found
    // by that id together with editedRoom_.
    const QString id = Edit_id->text().trimmed();
    const QString name = Edit_name->text().trimmed();
    if (name.isEmpty()) {
        ui::info(kInfo, QStringLiteral("用户名称不能为空！"));
        Edit_name->setFocus();
        return;
    }
    const QString room = selectedRoom();
    if (room.isEmpty()) {
        ui::info(kInfo, QStringLiteral("所属库房不能为空，请检查"));
        ComboBox_kf->setFocus();
        return;
    }
    // An operator is one row per room: moving the edited row into a room where the id already exists is refused.
    view_.write([&] { admin::updateOperator(DM->ADOConnection, id, editedRoom_, name, room); },
                {.saved = QStringLiteral("保存信息成功！")}, [this] {
                    reopenOperators();
                    ClearOperatorEdits();
                    setEditing(false);
                    Edit_id->setFocus();
                });
}

void TForm_clzhgl::BitBtn2Click()
{
    if (!view_.readIfDue())
        return;
    // Delete acts on the grid's current row, not on what the boxes show. Its id and room are taken
    // untrimmed.
    if (!ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    if (!ui::ask(ui::kInfo, QStringLiteral("确认要删除当前数据吗？"), ui::Icon::Information))
        return;
    const QString id = ADOQ1->value(QStringLiteral("user_id")).toString();
    const QString room = ADOQ1->value(QStringLiteral("factory_id")).toString();
    // Whoever is logged in keeps his own row.
    if (Form_Main && id == Form_Main->CurrentUserId && (room == QLatin1String("admin") || room.isEmpty())) {
        ui::info(kInfo, QStringLiteral("不能删除当前登录的操作员！"));
        return;
    }
    view_.write([&] { admin::deleteOperator(DM->ADOConnection, id, room); }, {}, [this] {
        reopenOperators();
        ClearOperatorEdits();
    });
}

void TForm_clzhgl::BitBtn6Click()
{
    if (!view_.readIfDue())
        return;
    // The reset covers every row of the typed id in all rooms, since setOperatorPassword updates
    // by id alone.
    const QString id = Edit_id->text().trimmed();
    if (id.isEmpty()) {
        ui::info(kInfo, QStringLiteral("用户编码不能为空！"));
        Edit_id->setFocus();
        return;
    }
    if (Edit_name->text().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("用户名不能为空！"));
        Edit_name->setFocus();
        return;
    }
    // The administrator is told the password given, to pass it on to the operator. A setting the login would not
    // take (empty, or with characters GBK cannot hold) gives no password at all.
    const QString given = resetPassword().trimmed();
    if (const sys::PasswordFault fault = sys::passwordFault(given); fault != sys::PasswordFault::None) {
        ui::info(kInfo, QStringLiteral("初始化密码没有执行：程序目录的 DATAEXP.ini 的 [SETTINGS] 中 ResetPassword %1，"
                                       "登录不能使用这样的密码。请修改 ResetPassword 后再试。")
                            .arg(fault == sys::PasswordFault::Empty
                                     ? QStringLiteral("是空的")
                                     : QStringLiteral("含有不能使用的字符（如表情符号或生僻字）")));
        return;
    }
    // The reset acts on the typed 用户编码, whatever operator the name box still shows: the message names the
    // operator as stored for that number, so a slip onto a colleague's number is seen at once.
    QStringList names;
    // db::Write::outcome runs the write here so that the names it returns can go into the message;
    // view_.show then reports the outcome.
    const db::WriteOutcome written = db::Write::outcome(
        [&] { names = admin::setOperatorPassword(DM->ADOConnection, id, sys::passwordDigest(given)); });
    // For example, names {"张三","李四"} give "（张三、李四）". No names give an empty string, and the
    // message shows only the id.
    const QString whose = names.isEmpty() ? QString() : QStringLiteral("（%1）").arg(names.join(QStringLiteral("、")));
    const QString told = QStringLiteral("密码初始化成功!用户编码“%1”%2的密码已初始化为：%3").arg(id, whose, given);
    view_.show(written, {.saved = told}, [this] { reopenOperators(); });
}

void TForm_clzhgl::PageControl1Change()
{
    // Entering the rights page rebuilds the operator list, so operators added on the first page
    // appear. The tree stays empty until one is picked.
    if (PageControl1->currentWidget() == TabSheet2)
        fillUserCombo();
}

void TForm_clzhgl::ComboBox1Change() { LoadRightsTree(); }

void TForm_clzhgl::AddMenuItemsToTree(QTreeWidgetItem *node, const QString &menuName)
{
    // Recursion over the menu model: each item's own name is used to fetch its children. The
    // top-level call passes an empty name.
    for (const menus::Item *item : menus::children(menuName)) {
        QTreeWidgetItem *child = CheckTreeView1->addNode(node, item->name, item->caption);
        AddMenuItemsToTree(child, item->name);
    }
}

void TForm_clzhgl::LoadRightsTree()
{
    CheckTreeView1->clear();
    if (ComboBox1->currentIndex() < 0)
        return;
    const QString userId = ComboBox1->currentData().toString();
    // The root node's name and caption are both menus::rootName(). The top-level menus hang under
    // it.
    QTreeWidgetItem *root = CheckTreeView1->addNode(nullptr, menus::rootName(), menus::rootName());
    AddMenuItemsToTree(root, QString());

    const QSet<QString> granted = admin::grantedMenuItems(DM->ADOConnection, userId);
    // Items tick themselves; a menu shows the state of its items (all, some or none ticked).
    for (QTreeWidgetItem *n : CheckTreeView1->nodes())
        if (n->childCount() == 0 && granted.contains(n->data(0, CheckTreeView::NameRole).toString()))
            n->setCheckState(0, Qt::Checked);
    CheckTreeView1->expandAll();
}

void TForm_clzhgl::Button_savetreeClick()
{
    if (!view_.readIfDue())
        return;
    // An empty tree means no operator's rights are loaded, even if the combo shows a choice.
    if (ComboBox1->currentIndex() < 0 || CheckTreeView1->topLevelItemCount() == 0) {
        ui::info(kInfo, QStringLiteral("请选择操作员!"));
        return;
    }
    const QString userId = ComboBox1->currentData().toString();
    // All or nothing: the rights are replaced in one transaction.
    QList<std::pair<QString, QString>> items;
    // Every checked or partly checked node is saved, menus included. The root counts as well,
    // under the root name, once any item is ticked.
    for (QTreeWidgetItem *n : CheckTreeView1->nodes())
        if (CheckTreeView::isGranted(n))
            items.append({n->data(0, CheckTreeView::NameRole).toString(),
                          n->data(0, CheckTreeView::CaptionRole).toString()});
    view_.write([&] { admin::saveRights(DM->ADOConnection, userId, items); },
                {.saved = QStringLiteral("保存用户权限成功！"), .caption = QStringLiteral("提示信息")});
}

void TForm_clzhgl::FormKeyDown(QKeyEvent *event)
{
    // Esc never closes the dialog. When not editing it reaches 删除, which still asks first. When
    // editing, 删除 is disabled and 保存 is clicked. On the rights page Esc does nothing.
    if (event->key() == Qt::Key_Escape) {
        // 删除, 保存 and 初始化密码 are the cancel buttons: Esc clicks the first enabled one of the operators page.
        if (PageControl1->currentWidget() == TabSheet1)
            for (QPushButton *b : {BitBtn2, BitBtn4, BitBtn6})
                if (b->isEnabled()) {
                    b->click();
                    break;
                }
        event->accept();
        return;
    }
    // Every key other than Esc goes to the dialog base class.
    ui::DialogWindow::keyPressEvent(event);
}

void TForm_clzhgl::keyPressEvent(QKeyEvent *event) { FormKeyDown(event); }

// ---- TForm_xgmm --------------------------------------------------------------------------------------------------

TForm_xgmm::TForm_xgmm(QWidget *parent) : Window(Form_xgmm, parent)
{
    admin::frameDialog(this, QStringLiteral("Form_xgmm"), QStringLiteral("修改密码"), {297, 176});
    Label5 = ui::make<QLabel>(this, QStringLiteral("Label5"), QStringLiteral("操作员编号"));
    Edit_id = admin::makeEdit(this, QStringLiteral("Edit_id"));
    // The id and name are shown but cannot be changed; shown() fills them from the logged-in user.
    Edit_id->setEnabled(false);
    Label1 = ui::make<QLabel>(this, QStringLiteral("Label1"), QStringLiteral("操作员名称"));
    Edit_name = admin::makeEdit(this, QStringLiteral("Edit_name"));
    Edit_name->setEnabled(false);
    Label6 = ui::make<QLabel>(this, QStringLiteral("Label6"), QStringLiteral("原 密 码"));
    // Passwords of any length, as the login and vexdb take them.
    Edit_ysmm = admin::makeEdit(this, QStringLiteral("Edit_ysmm"), 0, true);
    Label2 = ui::make<QLabel>(this, QStringLiteral("Label2"), QStringLiteral("新 密 码"));
    Edit_psd = admin::makeEdit(this, QStringLiteral("Edit_psd"), 0, true);
    Label3 = ui::make<QLabel>(this, QStringLiteral("Label3"), QStringLiteral("确认密码"));
    Edit_psd1 = admin::makeEdit(this, QStringLiteral("Edit_psd1"), 0, true);
    Button1 = ui::make<QPushButton>(this, QStringLiteral("Button1"), QStringLiteral("修改"));
    BitBtn3 = ui::make<QPushButton>(this, QStringLiteral("BitBtn3"), QStringLiteral("关闭"));

    auto *grid = new QGridLayout(this);
    int row = 0;
    // Each label and box pair takes the next grid row. The buttons then span both columns of the
    // row after the last pair.
    for (auto [l, e] : {std::pair{Label5, Edit_id}, std::pair{Label1, Edit_name}, std::pair{Label6, Edit_ysmm},
                        std::pair{Label2, Edit_psd}, std::pair{Label3, Edit_psd1}}) {
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row++, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(BitBtn3);
    grid->addLayout(buttons, row, 0, 1, 2);

    ui::on(Button1, &QPushButton::clicked, this, &TForm_xgmm::Button1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_xgmm::shown()
{
    // The boxes are refilled each time the window is shown.
    Edit_id->setText(Form_Main->CurrentUserId);
    Edit_name->setText(Form_Main->CurrentUserName);
}

void TForm_xgmm::Button1Click()
{
    if (!view_.readIfDue())
        return;
    // Digests of the trimmed texts, as the login computes them.
    const QString fresh = typedNewPassword(Edit_psd, Edit_psd1);
    // An empty result means typedNewPassword refused the new password, and nothing is written.
    if (fresh.isEmpty())
        return;
    // An administrator's row is looked up in room "admin"; anyone else's in his own factory's
    // room.
    const QString room = Form_Main->IsAdmin == QLatin1String("1") ? QStringLiteral("admin") : Form_Main->FactoryId;
    const QString id = Edit_id->text().trimmed();
    const QString oldDigest = sys::passwordDigest(Edit_ysmm->text());
    const QString newDigest = sys::passwordDigest(fresh);
    // A wrong old password is refused inside the write, the old password's box to correct.
    if (!view_.write([&] { admin::changeOwnPassword(DM->ADOConnection, room, id, oldDigest, newDigest); },
                     {.failed = QStringLiteral("密码修改失败！"),
                      .saved = QStringLiteral("密码修改成功，修改后的密码在下次登录时生效！")})) {
        // Focus goes back to the old-password box only when view_.due() is false.
        if (!view_.due())
            Edit_ysmm->setFocus();
        return;
    }
    // The user stays named in the window, so a second change works as the first.
    clearPasswords();
}

void TForm_xgmm::clearPasswords()
{
    // Only the password boxes are cleared; the id and name remain.
    Edit_ysmm->clear();
    Edit_psd->clear();
    Edit_psd1->clear();
}
