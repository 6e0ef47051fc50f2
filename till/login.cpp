#include "till/login.h"
#include "till/logging.h"
#include "database/accountsets/opening.h"
#include "platform/db/set_exclusion.h"
#include "database/schema/upgrade.h"
#include "platform/sys/sys.h"
#include "common/routines.h"
#include "till/cashier_store.h"
#include "till/context.h"
#include "till/info.h"
#include "till/settings.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace till {

QPointer<TForm_Login> Form_Login;

namespace {

using ui::kInfo;
const QString kSystem = QStringLiteral("系统提示");

} // namespace

TForm_Login::TForm_Login(QWidget *parent) : Window(Form_Login, parent)
{
    setWindowTitle(QStringLiteral("POS登录"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    GroupBox1 = child<QGroupBox>(QStringLiteral("GroupBox1"), QStringLiteral("登录信息"));
    Edit_pos_id = ui::make<QLineEdit>(GroupBox1, QStringLiteral("Edit_pos_id"));
    Edit_pos_id->setEnabled(false);
    Edit_room_id = ui::make<QLineEdit>(GroupBox1, QStringLiteral("Edit_room_id"));
    Edit_room_id->setEnabled(false);
    DateTimePicker1 = ui::make<QDateEdit>(GroupBox1, QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker1->setDate(QDate::currentDate());
    ComboBox_User = ui::make<QComboBox>(GroupBox1, QStringLiteral("ComboBox_User"));
    ComboBox_User->setEditable(false);
    ComboBox_User->setMaxVisibleItems(16);
    ComboBox_User->setMinimumWidth(180);
    Edit_PWD = ui::make<QLineEdit>(GroupBox1, QStringLiteral("Edit_PWD"));
    Edit_PWD->setEchoMode(QLineEdit::Password);
    auto *f = new QFormLayout(GroupBox1);
    f->addRow(QStringLiteral("前台机号"), Edit_pos_id);
    f->addRow(QStringLiteral("仓库号"), Edit_room_id);
    f->addRow(QStringLiteral("系统日期"), DateTimePicker1);
    f->addRow(QStringLiteral("用户名称"), ComboBox_User);
    f->addRow(QStringLiteral("用户密码"), Edit_PWD);
    BitBtn_OK = child<QPushButton>(QStringLiteral("BitBtn_OK"), QStringLiteral("确定"));
    BitBtn_Can = child<QPushButton>(QStringLiteral("BitBtn_Can"), QStringLiteral("取消"));
    BitBtn_set = child<QPushButton>(QStringLiteral("BitBtn_set"), QStringLiteral("设置"));
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(BitBtn_OK);
    b->addWidget(BitBtn_Can);
    b->addWidget(BitBtn_set);
    auto *v = new QVBoxLayout(this);
    v->addWidget(GroupBox1);
    v->addLayout(b);
    ui::on(BitBtn_OK, &QPushButton::clicked, this, &TForm_Login::BitBtn_OKClick);
    ui::on(BitBtn_Can, &QPushButton::clicked, this, &TForm_Login::BitBtn_CanClick);
    ui::on(BitBtn_set, &QPushButton::clicked, this, &TForm_Login::BitBtn_setClick);
}

// The connection steps run once the window's own loop has shown it, so they may close the window at once.
void TForm_Login::shown()
{
    if (shownOnce_)
        return;
    shownOnce_ = true;
    QTimer::singleShot(0, this, [this] { ui::guarded([this] { start(); }); });
}

void TForm_Login::fail(const QString &caption, const QString &text)
{
    ui::info(caption, text);
    connected_ = false;
    RequestProgramEnd();
    reject();
}

// Opens the account set named in the workstation settings. The set must exist, be sound and be of this program's
// version (a till never upgrades a set: the back office does).
bool TForm_Login::connectServer()
{
    TTillContext &ctx = context();
    Edit_room_id->setText(ctx.RoomId);
    Edit_pos_id->setText(ctx.PosId);
    if (QSqlDatabase::contains(TDM::connectionName())) {
        DM->ADOConnection = QSqlDatabase();
        db::close(TDM::connectionName());
    }
    db::ConnectionSpec spec;
    try {
        spec = serverSpec(ctx.LocalSettings);
        DM->ADOConnection = accountsets::openExisting(spec, TDM::connectionName());
    } catch (const db::Error &e) {
        qCWarning(lcTill, "till connection failed: %s", e.what());
        failure_ = e.text();
        restoring_ = db::metRestore(e);
        return false;
    }
    const QString set = QStringLiteral("帐套“%1”（%2）").arg(ctx.AccountSetName.trimmed(), accountsets::describe(spec));
    const QStringList damage = accountsets::integrityProblems(DM->ADOConnection, true);
    if (!damage.isEmpty()) {
        qCInfo(lcTill, "account set damaged: %s", qPrintable(damage.join(QLatin1String("; "))));
        fail(kSystem, set + QStringLiteral("已损坏，不能登录。请从备份恢复帐套。"));
        return false;
    }
    const int version = upgrade::setVersion(DM->ADOConnection);
    if (version > upgrade::programVersion()) {
        fail(kSystem, upgrade::newerMessage(set, version));
        return false;
    }
    if (version < upgrade::programVersion()) {
        fail(kSystem, set + QStringLiteral("的数据库版本为 %1，本程序需要版本 %2。请先在后台升级帐套。")
                          .arg(version)
                          .arg(upgrade::programVersion()));
        return false;
    }
    return true;
}

void TForm_Login::start()
{
    connected_ = false;
    TTillContext &ctx = context();
    // A failed connection opens the settings; settings saved complete there are tried at once, without a restart.
    while (!connectServer()) {
        if (ProgramEndRequested())
            return;
        // The message says why, under the words every till knows; the settings window keeps the settings and says
        // it again above them.
        ui::info(kSystem, QStringLiteral("尝试连接数据库失败1！\n") + failure_);
        // A set another workstation is restoring: the settings are not at fault, and the till is started again once
        // the restore is done.
        if (restoring_ || !TForm_info::OpenAndSave(this, unreachableReason(failure_))) {
            RequestProgramEnd();
            reject();
            return;
        }
    }
    const CashierStore cashiers(DM->ADOConnection);
    if (const auto company = cashiers.company())
        ctx.FactoryId = company->factoryId;
    const QStringList users = cashiers.cashiers(ctx.RoomId);
    ComboBox_User->clear();
    ComboBox_User->addItems(users);
    ComboBox_User->setCurrentIndex(-1);
    Edit_PWD->clear();
    connected_ = true;
    ComboBox_User->setFocus();
    if (users.isEmpty())
        ui::info(kInfo, nobodyListed(cashiers));
}

// Why the room lists no cashier, and where that is mended: the room code in the settings or the back office.
QString TForm_Login::nobodyListed(const CashierStore &cashiers) const
{
    const TTillContext &ctx = context();
    const auto room = cashiers.roomName(ctx.RoomId);
    if (!room)
        return QStringLiteral("%1，所以没有可以登录的用户。\n“%2”是本机的销售库房编号，在本窗口的“设置”"
                              "（POS端基本信息）中填写；库房在后台的“基本信息 → 库房设置”中建立。")
            .arg(missingRoomWords(ctx.LocalSettings), ctx.RoomId);
    const QString named = room->trimmed().isEmpty() ? QStringLiteral("库房“%1”").arg(ctx.RoomId)
                                                    : QStringLiteral("库房“%1”（%2）").arg(ctx.RoomId, room->trimmed());
    return QStringLiteral("%1还没有收银员，所以没有可以登录的用户。\n请在后台的“基本信息 → 用户及权限”中"
                          "为这个库房建立操作员，所属仓库选这个库房。")
        .arg(named);
}

void TForm_Login::BitBtn_OKClick()
{
    TTillContext &ctx = context();
    if (!connected_)
        return fail(kInfo, QStringLiteral("密码错误！"));
    // A character the digest's code page cannot hold would turn into "?": refused, as where passwords are set.
    if (sys::passwordFault(Edit_PWD->text()) == sys::PasswordFault::Characters)
        return fail(kInfo, sys::passwordCharsMessage());
    const CashierStore cashiers(DM->ADOConnection);
    // The digest of the trimmed password, as the back office and the password window compute it.
    const auto cashier = cashiers.signIn(ctx.RoomId, ComboBox_User->currentText().trimmed(), Edit_PWD->text());
    if (!cashier)
        return fail(kInfo, QStringLiteral("密码错误！"));
    ctx.CurrentUserName = cashier->userName;
    ctx.CurrentUserId = cashier->userId;

    if (const auto company = cashiers.company()) {
        ctx.FactoryId = company->factoryId;
        ctx.FactoryName = company->factoryName;
        bool ok = false;
        const int minutes = company->refreshTime.trimmed().toInt(&ok);
        if (TillFrame)
            TillFrame->StartPresence(ok ? minutes : 0);
    }
    if (ctx.PosId.trimmed().isEmpty())
        return fail(kInfo, QStringLiteral("请填写完整“客户端编号”再执行本操作，系统退出！"));
    try {
        cashiers.logLogin(*cashier, ctx.PosId, ctx.LocalIp, ctx.MacAddress);
    } catch (const db::Error &e) {
        // The login goes on; the missing log row is said.
        qCWarning(lcTill, "login log not written: %s", qPrintable(e.cause()));
        ui::info(kInfo, QStringLiteral("登录日志写入失败：") + e.text());
    }
    accept();
}

void TForm_Login::BitBtn_CanClick()
{
    RequestProgramEnd();
    reject();
}

void TForm_Login::BitBtn_setClick()
{
    // Saved complete before anybody logged in: the window connects again with the new settings.
    if (TForm_info::OpenAndSave(this))
        start();
}

void TForm_Login::done(int result)
{
    if (!Till || Till->CurrentUserId.isEmpty())
        RequestProgramEnd();
    ui::DialogWindow::done(result);
}

} // namespace till
