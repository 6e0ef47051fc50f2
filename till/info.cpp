/*
 * Builds and runs the till's workstation settings dialog, which has two tabs: connection and room
 * details, and display flags. shown() fills the boxes from the local settings file through DM's
 * access connection. When the stored connection is blank, it shows a proposed one instead. Each
 * save button checks the boxes, writes through view_, and then pushes the stored values into the
 * global Till context and TillFrame. OpenAndSave shows the dialog modally with a reason and
 * reports whether the last save left complete settings.
 */
#include "till/info.h"
#include "common/context.h"
#include "common/forms.h"
#include "till/context.h"
#include "platform/ui/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace till {

QPointer<TForm_info> Form_info;

namespace {

using ui::kInfo;

// Each read and write asks for the connection anew. It throws db::Error when DM is absent or its
// access connection is invalid or closed, so view_ sees a failure instead of a query on a dead
// handle.
QSqlDatabase local()
{
    if (!DM || !DM->ADOConn_access.isValid() || !DM->ADOConn_access.isOpen())
        throw db::Error(QStringLiteral("本机设置文件没有打开"));
    return DM->ADOConn_access;
}

} // namespace

// view_ is given shown() as the callback that fills the boxes.
TForm_info::TForm_info(QWidget *parent) : Window(Form_info, parent), view_(this, [this] { shown(); })
{
    setWindowTitle(QStringLiteral("POS端基本信息"));
    PageControl1 = child<QTabWidget>(QStringLiteral("PageControl1"));

    auto *basic = new QWidget(PageControl1);
    basic->setObjectName(QStringLiteral("TabSheet1"));
    auto line = [basic](const char *name, bool enabled = true) {
        auto *e = ui::make<QLineEdit>(basic, QString::fromLatin1(name));
        e->setEnabled(enabled);
        return e;
    };
    Label_reason = ui::make<QLabel>(basic, QStringLiteral("Label_reason"));
    Label_reason->setWordWrap(true);
    Label_reason->hide();
    ComboBox_driver = ui::make<QComboBox>(basic, QStringLiteral("ComboBox_driver"));
    // The item data holds the Qt driver name that a save stores through currentData().
    ComboBox_driver->addItem(QStringLiteral("本机帐套 (SQLite)"), QStringLiteral("QSQLITE"));
    ComboBox_driver->addItem(QStringLiteral("连锁服务器 (PostgreSQL)"), QStringLiteral("QPSQL"));
    Edit_server_ip = line("Edit_server_ip");
    Edit_db_port = line("Edit_db_port");
    Edit_db_user = line("Edit_db_user");
    Edit_zhangtao_db = line("Edit_zhangtao_db");
    Edit_zhangtao_name = line("Edit_zhangtao_name");
    Edit_room_id = line("Edit_room_id");
    Edit_room_name = line("Edit_room_name");
    Edit_pos_id = line("Edit_pos_id");
    // The modification time, QQ and MAC boxes are read-only; a save writes the time, and the MAC
    // comes from the Till context.
    Edit_moditime = line("Edit_moditime", false);
    Edit_tel = line("Edit_tel");
    Edit_lxr = line("Edit_lxr");
    Edit_qq = line("Edit_qq", false);
    Edit_pos_mac = line("Edit_pos_mac", false);
    BitBtn_save = ui::make<QPushButton>(basic, QStringLiteral("BitBtn_save"), QStringLiteral("保存"));
    BitBtn1 = ui::make<QPushButton>(basic, QStringLiteral("BitBtn1"), QStringLiteral("重置"));
    BitBtn3 = ui::make<QPushButton>(basic, QStringLiteral("BitBtn3"), QStringLiteral("关闭"));
    {
        auto *f = new QFormLayout;
        f->addRow(QStringLiteral("数据库类型"), ComboBox_driver);
        f->addRow(QStringLiteral("服务器地址"), Edit_server_ip);
        f->addRow(QStringLiteral("服务器端口"), Edit_db_port);
        f->addRow(QStringLiteral("登录用户"), Edit_db_user);
        f->addRow(QStringLiteral("帐套数据库"), Edit_zhangtao_db);
        f->addRow(QStringLiteral("帐套名称"), Edit_zhangtao_name);
        f->addRow(QStringLiteral("销售库房编号"), Edit_room_id);
        f->addRow(QStringLiteral("销售库房名称"), Edit_room_name);
        f->addRow(QStringLiteral("POS编号"), Edit_pos_id);
        f->addRow(QStringLiteral("POS网卡"), Edit_pos_mac);
        f->addRow(QStringLiteral("修改时间"), Edit_moditime);
        f->addRow(QStringLiteral("技术支持电话"), Edit_tel);
        f->addRow(QStringLiteral("技术支持联系人"), Edit_lxr);
        f->addRow(QStringLiteral("技术QQ"), Edit_qq);
        auto *b = new QHBoxLayout;
        b->addStretch();
        b->addWidget(BitBtn_save);
        b->addWidget(BitBtn1);
        b->addWidget(BitBtn3);
        auto *v = new QVBoxLayout(basic);
        v->addWidget(Label_reason);
        v->addLayout(f);
        v->addLayout(b);
    }
    PageControl1->addTab(basic, QStringLiteral("POS基本信息"));

    auto *other = new QWidget(PageControl1);
    other->setObjectName(QStringLiteral("TabSheet2"));
    ComboBox_pysrf = ui::make<QComboBox>(other, QStringLiteral("ComboBox_pysrf"));
    // The desktop chooses the input method; the list holds the one entry this workstation offers.
    ComboBox_pysrf->addItem(QStringLiteral("系统默认输入法"));
    CheckBox_menu = ui::make<QCheckBox>(other, QStringLiteral("CheckBox_menu"), QStringLiteral("显示系统菜单"));
    CheckBox_showbutton =
        ui::make<QCheckBox>(other, QStringLiteral("CheckBox_showbutton"), QStringLiteral("显示系统按钮"));
    BitBtn_sysinfosave = ui::make<QPushButton>(other, QStringLiteral("BitBtn_sysinfosave"), QStringLiteral("保存"));
    BitBtn2 = ui::make<QPushButton>(other, QStringLiteral("BitBtn2"), QStringLiteral("关闭"));
    {
        auto *f = new QFormLayout;
        f->addRow(QStringLiteral("拼音输入法设置"), ComboBox_pysrf);
        f->addRow(QString(), CheckBox_menu);
        f->addRow(QString(), CheckBox_showbutton);
        auto *b = new QHBoxLayout;
        b->addStretch();
        b->addWidget(BitBtn_sysinfosave);
        b->addWidget(BitBtn2);
        auto *v = new QVBoxLayout(other);
        v->addLayout(f);
        v->addStretch();
        v->addLayout(b);
    }
    PageControl1->addTab(other, QStringLiteral("POS其它信息"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(PageControl1);

    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_info::BitBtn_saveClick);
    // The reset button simply refills the boxes from the stored row, discarding edits.
    ui::on(BitBtn1, &QPushButton::clicked, this, &TForm_info::shown);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    ui::on(BitBtn_sysinfosave, &QPushButton::clicked, this, &TForm_info::BitBtn_sysinfosaveClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_info::shown()
{
    const auto s = readSettings(local());
    const Settings v = s ? *s : Settings{};
    // Only a stored driver that trims and upper-cases to QPSQL selects PostgreSQL; any other
    // value, including empty, shows SQLite.
    ComboBox_driver->setCurrentIndex(v.dbDriver.trimmed().toUpper() == QLatin1String("QPSQL") ? 1 : 0);
    Edit_server_ip->setText(v.serverIp);
    Edit_db_port->setText(v.dbPort);
    Edit_db_user->setText(v.dbUser);
    Edit_pos_id->setText(v.posId);
    Edit_zhangtao_db->setText(v.zhangtaoDb);
    Edit_zhangtao_name->setText(v.zhangtaoName);
    Edit_room_id->setText(v.roomId);
    Edit_room_name->setText(v.roomName);
    Edit_moditime->setText(v.moditime);
    Edit_qq->setText(v.qq);
    Edit_lxr->setText(v.lxr);
    Edit_tel->setText(v.tel);
    Edit_pos_mac->setText(Till ? Till->MacAddress : QString());
    bool ok = false;
    const int ime = v.pysrf.toInt(&ok);
    // The stored index must parse and fall within the list. With one entry, "0" selects it, while
    // "2" or "x" leaves no selection (-1).
    ComboBox_pysrf->setCurrentIndex(ok && ime >= 0 && ime < ComboBox_pysrf->count() ? ime : -1);
    // A flag is checked only when it is exactly "1".
    CheckBox_menu->setChecked(v.showmenu == QLatin1String("1"));
    CheckBox_showbutton->setChecked(v.showbutton == QLatin1String("1"));
    // The proposal fills only the connection boxes. It applies only when both the stored server
    // address and the set database are blank, so a configured workstation is never overwritten.
    if (proposal_ && v.serverIp.trimmed().isEmpty() && v.zhangtaoDb.trimmed().isEmpty()) {
        ComboBox_driver->setCurrentIndex(proposal_->dbDriver.trimmed().toUpper() == QLatin1String("QPSQL") ? 1 : 0);
        Edit_server_ip->setText(proposal_->serverIp);
        Edit_db_port->setText(proposal_->dbPort);
        Edit_db_user->setText(proposal_->dbUser);
        Edit_zhangtao_db->setText(proposal_->zhangtaoDb);
        Edit_zhangtao_name->setText(proposal_->zhangtaoName);
    }
}

void TForm_info::ShowReason(const QString &why)
{
    Label_reason->setText(why);
    // An empty reason hides the label again.
    Label_reason->setVisible(!why.isEmpty());
}

void TForm_info::ProposeConnection(const Settings &s) { proposal_ = s; }

void TForm_info::BitBtn_saveClick()
{
    if (!view_.readIfDue())
        return;
    // The boxes are checked in this order. The first blank or whitespace-only box shows its
    // message and takes the focus, and nothing is written.
    const std::pair<QLineEdit *, const char *> required[] = {
        {Edit_server_ip, "请将服务器信息填写完整！"},    {Edit_zhangtao_db, "请帐套库填写完整！"},
        {Edit_room_id, "请将库房编号信息填写完整！"},    {Edit_room_name, "请将库房名称信息填写完整！"},
        {Edit_pos_id, "请将POS编号填写完整！"},
    };
    for (const auto &[box, text] : required)
        if (box->text().trimmed().isEmpty()) {
            ui::info(kInfo, QString::fromUtf8(text));
            box->setFocus();
            return;
        }
    // An empty optional box is set to one space, on screen and in the saved row. A box holding
    // only spaces is kept as it is.
    for (QLineEdit *e : {Edit_zhangtao_name, Edit_tel, Edit_lxr, Edit_qq})
        if (e->text().isEmpty())
            e->setText(QStringLiteral(" "));
    Settings s;
    s.serverIp = Edit_server_ip->text();
    s.zhangtaoName = Edit_zhangtao_name->text();
    s.zhangtaoDb = Edit_zhangtao_db->text();
    s.roomId = Edit_room_id->text();
    s.roomName = Edit_room_name->text();
    s.posId = Edit_pos_id->text();
    s.tel = Edit_tel->text();
    s.lxr = Edit_lxr->text();
    s.qq = Edit_qq->text();
    s.dbDriver = ComboBox_driver->currentData().toString();
    s.dbPort = Edit_db_port->text();
    s.dbUser = Edit_db_user->text();
    // The modification time uses Form_Main's date format when it exists and is set; otherwise it
    // uses the standard format.
    const TFormatSettings fs = Form_Main ? Form_Main->DateFormatSettings : TFormatSettings::standard();
    const QString now = DateTimeToStr(QDateTime::currentDateTime(), fs.isSet() ? fs : TFormatSettings::standard());
    int changed = 0;
    std::optional<Settings> back;
    // After the write, the row is read back, and that stored row, not s, feeds the context and the
    // completeness check.
    if (!view_.write([&] { changed = saveBasic(local(), s, now); },
                     {.failed = QStringLiteral("数据保存失败！"), .saved = QString()},
                     [&] { back = readSettings(local()); }))
        return;
    // Exactly one changed row counts as saved. Zero means the file has no row, and a write failure
    // has already returned above.
    if (changed != 1) {
        // The workstation file holds no settings row to save into.
        ui::info(kInfo, QStringLiteral("数据保存失败！"));
        return;
    }
    if (back && Till) {
        // The flags of the second page keep the values the main window applies.
        Settings keep = *back;
        Till->takeSettings(keep);
    }
    Edit_moditime->setText(now);
    // This flag is what OpenAndSave reports when the dialog finishes.
    savedComplete_ = back && isComplete(*back);
    if (!savedComplete_) {
        ui::info(kInfo, QStringLiteral("请将信息补充完整！"));
        return;
    }
    // Before the login the next connection uses them; a logged-in till keeps its connection until it starts again.
    const bool loggedIn = Form_Main && !Form_Main->CurrentUserId.isEmpty();
    QString told = loggedIn ? QStringLiteral("修改完成,重新启动程序才能生效！") : QStringLiteral("修改完成,登录时生效！");
    // The settings are this workstation's own and stay saved; a room the set does not have is said with them, since
    // the login would list nobody. A set these settings cannot reach says nothing of the room.
    if (setHasRoom(*back) == false)
        told += QStringLiteral("\n但%1，登录时不会列出用户：请先在后台的“基本信息 → 库房设置”中建立这个库房，"
                               "或改正销售库房编号后再按“保存”。")
                    .arg(missingRoomWords(*back));
    ui::info(kInfo, told);
}

void TForm_info::BitBtn_sysinfosaveClick()
{
    if (!view_.readIfDue())
        return;
    // The index may be -1 with nothing selected. It is stored anyway, but the context's ImeIndex
    // changes only for a real selection.
    const int ime = ComboBox_pysrf->currentIndex();
    const QString menu = CheckBox_menu->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    const QString button = CheckBox_showbutton->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // Every flag is stored first; the screen and the till's context change only when all of them are.
    int changed = 0;
    // An empty message set leaves view_'s default texts. A failed write, or anything other than
    // one changed row, leaves the screen and context untouched.
    if (!view_.write([&] { changed = saveFlags(local(), ime, menu, button); }, {}) || changed != 1)
        return;
    if (Till && ime >= 0)
        Till->ImeIndex = QString::number(ime);
    if (TillFrame) {
        TillFrame->SetMainMenuShown(menu == QLatin1String("1"));
        TillFrame->SetToolBarShown(button == QLatin1String("1"));
    }
    if (Till) {
        Till->ShowMenuFlag = menu;
        Till->ShowToolbarFlag = button;
    }
    ui::info(kInfo, QStringLiteral("系统设置成功！"));
}

// The result is the window's savedComplete() when the dialog finishes. A window closed after a
// complete save reports true, while one closed after an incomplete or failed save does not.
bool TForm_info::OpenAndSave(QWidget *owner, const QString &why)
{
    bool saved = false;
    forms::open<TForm_info>(owner, forms::ShowMode::Modal, [&saved, &why](TForm_info *w) {
        w->ShowReason(why);
        QObject::connect(w, &QDialog::finished, w, [&saved, w] { saved = w->savedComplete(); });
    });
    return saved;
}

} // namespace till
