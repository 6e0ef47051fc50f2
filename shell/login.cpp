#include "shell/login.h"
#include "shell/logging.h"
#include "shell/session_store.h"
#include "shell/admin/operator_store.h"
#include "database/accountsets/accountsets.h"
#include "database/accountsets/client_sessions.h"
#include "database/accountsets/localfiles.h"
#include "database/accountsets/opening.h"
#include "database/schema/upgrade.h"
#include "platform/db/db.h"
#include "platform/sys/sys.h"
#include "common/context.h"
#include "common/routines.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TForm_Login> Form_Login;

namespace {

const QString kDemoName = QStringLiteral("演示帐套");
const QString kDemoDb = QStringLiteral("gzjxc");

TLoginContext &context()
{
    if (!Form_Main)
        throw std::logic_error("the login needs the main window's login context");
    return *Form_Main;
}

TDM &dataModule()
{
    if (!DM)
        throw std::logic_error("the login needs the data module");
    return *DM;
}

// Opens the account set's connection under the data module's name. A set whose file does not exist is a failed
// connection: logging in never creates an empty account set.
QSqlDatabase openAccountSet(const db::ConnectionSpec &spec)
{
    if (QSqlDatabase::contains(TDM::connectionName())) {
        dataModule().ADOConnection = QSqlDatabase();
        db::close(TDM::connectionName());
    }
    return accountsets::openExisting(spec, TDM::connectionName());
}

// The first connection reaches the server, whatever the sets are called: the database the connection string names
// (the demo set's) when it is there, else the catalogue's (the SQLite catalogue file beside the sets, or the
// catalogue database on the PostgreSQL server). Returns the connection settings it reached.
db::ConnectionSpec openServer(const db::ConnectionSpec &link)
{
    db::ConnectionSpec catalogue = link;
    if (link.isSqlite())
        catalogue.database = QDir(QFileInfo(link.sqlitePath()).absolutePath()).filePath(QStringLiteral("msdb.sqlite"));
    else
        catalogue.database = link.catalog;
    try {
        openAccountSet(link);
        return link;
    } catch (const db::Error &first) {
        try {
            openAccountSet(catalogue);
        } catch (const db::Error &second) {
            // A server without the link's database was tried for the catalogue too: both are said.
            if (first.nativeCode() == QLatin1String("3D000") && second.text() != first.text())
                throw db::Error(first.text() + QLatin1Char('\n') + second.text(), QString(), first.kind(),
                                first.statement(), first.driverText(), first.nativeCode());
            throw first;
        }
        return catalogue;
    }
}

} // namespace

TForm_Login::TForm_Login(QWidget *parent) : ui::DialogWindow(parent, false)
{
    setObjectName(QStringLiteral("Form_Login"));
    setWindowTitle(QStringLiteral("系统登录"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    GroupBox1 = new QGroupBox(QStringLiteral("登录信息"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    StaticText1 = new QLabel(QStringLiteral("用户名称"), GroupBox1);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    ComboBox_User = new QComboBox(GroupBox1);
    ComboBox_User->setObjectName(QStringLiteral("ComboBox_User"));
    ComboBox_User->setEditable(false); // a drop-down list: only listed users can be chosen
    ComboBox_User->setMaxVisibleItems(16);
    ComboBox_User->setMinimumWidth(180);
    StaticText2 = new QLabel(QStringLiteral("用户密码"), GroupBox1);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    Edit_PWD = new QLineEdit(GroupBox1);
    Edit_PWD->setObjectName(QStringLiteral("Edit_PWD"));
    Edit_PWD->setEchoMode(QLineEdit::Password);
    StaticText1->setBuddy(ComboBox_User);
    StaticText2->setBuddy(Edit_PWD);

    auto *grid = new QGridLayout(GroupBox1);
    grid->addWidget(StaticText1, 0, 0);
    grid->addWidget(ComboBox_User, 0, 1);
    grid->addWidget(StaticText2, 1, 0);
    grid->addWidget(Edit_PWD, 1, 1);

    BitBtn_OK = new QPushButton(QStringLiteral("确定"), this);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setAutoDefault(false);
    BitBtn_Can = new QPushButton(QStringLiteral("取消"), this);
    BitBtn_Can->setObjectName(QStringLiteral("BitBtn_Can"));
    BitBtn_Can->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Can);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    setTabOrder(ComboBox_User, Edit_PWD);
    setTabOrder(Edit_PWD, BitBtn_OK);
    setTabOrder(BitBtn_OK, BitBtn_Can);

    ui::on(BitBtn_OK, &QPushButton::clicked, this, &TForm_Login::BitBtn_OKClick);
    ui::on(BitBtn_Can, &QPushButton::clicked, this, &TForm_Login::BitBtn_CanClick);
    ui::installEnterAsTab(this); // Enter acts as Tab: installed once the controls exist
}

void TForm_Login::shown()
{
    if (shownOnce_)
        return;
    // Runs inside the window's own message loop, so it may close the window at once.
    QTimer::singleShot(0, this, [this] {
        if (!shownOnce_)
            ui::guarded([this] { start(); });
    });
}

void TForm_Login::fail(const QString &caption, const QString &text)
{
    ui::info(caption, text);
    connected_ = false;
    RequestProgramEnd();
    reject();
}

bool TForm_Login::connectServer()
{
    TLoginContext &ctx = context();
    // The local settings file first: it is opened (and made, readable by this user only) before the server.
    TDM &dm = dataModule();
    if (QSqlDatabase::contains(TDM::accessConnectionName())) {
        dm.ADOConn_access = QSqlDatabase();
        db::close(TDM::accessConnectionName());
    }
    try {
        dm.ADOConn_access = localfiles::openWorkstation(TDM::accessConnectionName());
    } catch (const std::exception &e) {
        ui::showException(e); // the login goes on without the workstation options
    }

    const QString link = sys::linkSource();
    ctx.VersionText = sys::versionText();
    try {
        const db::ConnectionSpec spec = db::ConnectionSpec::parse(link);
        openedSpec_ = openServer(spec);
        dm.ADOConnection = QSqlDatabase::database(TDM::connectionName(), false);
        onDemoSet_ = openedSpec_.database == spec.database;
    } catch (const std::exception &e) {
        qCWarning(lcShell, "first connection failed: %s", e.what());
        // The message says why, under the words every workstation knows.
        const auto *error = dynamic_cast<const db::Error *>(&e);
        fail(QStringLiteral("系统提示"),
             QStringLiteral("尝试连接数据库失败1！\n") + (error ? error->text() : QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

bool TForm_Login::chooseAccountSet()
{
    TLoginContext &ctx = context();
    const QString link = sys::linkSource();
    QString name = kDemoName, dbName = kDemoDb;
    bool switchSet = false;
    try {
        accountsets::Catalogue catalogue(db::ConnectionSpec::parse(link));
        if (catalogue.catalogueExists()) {
            if (const auto current = catalogue.current()) {
                name = current->ztName;
                dbName = current->dbName;
            }
            switchSet = !dbName.trimmed().isEmpty() && dbName.trimmed().toLower() != kDemoDb;
        }
    } catch (const std::exception &e) {
        // The catalogue cannot be read: the demo set, on the connection already open.
        qCWarning(lcShell, "account-set catalogue not readable: %s", e.what());
        name = kDemoName;
        dbName = kDemoDb;
        switchSet = false;
    }
    ctx.AccountSetName = name;
    ctx.AccountSetDb = dbName;
    // The demo set stays on the first connection when that reached it.
    if (!switchSet && onDemoSet_)
        return true;

    const QString setDb = switchSet ? dbName.trimmed() : kDemoDb;
    QString tried; // the database the connection string led to
    try {
        // The set's name becomes a file or database name: only the names the catalogue accepts.
        if (!accountsets::validDbName(setDb))
            throw db::Refusal(QString(), QStringLiteral("帐套数据库名称无效"));
        db::ConnectionSpec spec = db::ConnectionSpec::parse(link);
        if (switchSet)
            spec = db::ConnectionSpec::parse(db::replaceFirstGzjxc(link, setDb));
        tried = spec.isSqlite() ? QFileInfo(spec.sqlitePath()).completeBaseName() : spec.database;
        dataModule().ADOConnection = openAccountSet(spec);
        openedSpec_ = spec;
    } catch (const std::exception &e) {
        qCWarning(lcShell, "account set %s: %s", qPrintable(setDb), e.what());
        // The words every workstation knows, then why: the refusal names the server and the database tried.
        const auto *error = dynamic_cast<const db::Error *>(&e);
        QString text = QStringLiteral("尝试连接帐套：%1失败1！\n%2")
                           .arg(setDb, error ? error->text() : QString::fromUtf8(e.what()));
        if (!tried.isEmpty() && tried != setDb)
            text += QStringLiteral("\nDATAEXP.ini 的 LINKSOU 一行指向的数据库是 %1，不是帐套的数据库 %2：这一行的数据库名要写 "
                                   "gzjxc，程序才能换成当前帐套的数据库。")
                        .arg(tried, setDb);
        fail(QStringLiteral("系统提示"), text);
        return false;
    }
    return true;
}

QString TForm_Login::setDescription() const
{
    return QStringLiteral("帐套“%1”（%2）").arg(context().AccountSetName, accountsets::describe(openedSpec_));
}

bool TForm_Login::checkAccountSet()
{
    const QSqlDatabase c = dataModule().ADOConnection;
    const QString set = setDescription();
    const QStringList damage = accountsets::integrityProblems(c, true);
    if (!damage.isEmpty()) {
        qCInfo(lcShell, "account set damaged: %s", qPrintable(damage.join(QLatin1String("; "))));
        fail(QStringLiteral("系统提示"), set + QStringLiteral("已损坏，不能登录。请从备份恢复帐套。"));
        return false;
    }
    // An older set is let through to the password: the users and the company record are read the same way in every
    // version, and the upgrade waits for an administrator (upgradeIfOlder).
    try {
        const int version = upgrade::setVersion(c);
        if (version > upgrade::programVersion()) {
            fail(QStringLiteral("系统提示"), upgrade::newerMessage(set, version));
            return false;
        }
    } catch (const db::Error &e) {
        qCInfo(lcShell, "account set not usable: %s", qPrintable(e.text()));
        fail(QStringLiteral("系统提示"), set + QStringLiteral("不能打开：") + e.text());
        return false;
    }
    return true;
}

bool TForm_Login::upgradeIfOlder(const QString &userId, const QString &company)
{
    const QSqlDatabase c = dataModule().ADOConnection;
    const QString set = setDescription();
    try {
        // Read again: another workstation may have upgraded the set while this window waited for the password.
        const int version = upgrade::setVersion(c);
        if (version > upgrade::programVersion()) {
            fail(QStringLiteral("系统提示"), upgrade::newerMessage(set, version));
            return false;
        }
        if (version == upgrade::programVersion())
            return true;
        const QString versions = set + QStringLiteral("的数据库版本为 %1，本程序需要版本 %2。")
                                           .arg(version)
                                           .arg(upgrade::programVersion());
        // Every program that shares the set is locked out of it once it is upgraded: only an administrator decides.
        if (!admin::managesOperators(c, userId, company)) {
            qCInfo(lcShell, "upgrade of an older set refused to %s", qPrintable(userId));
            fail(QStringLiteral("系统提示"),
                 versions + QStringLiteral("\n只有管理员（有“用户及权限”权限的操作员）才能升级帐套：请联系管理员登录本程序"
                                           "升级帐套（或运行 vexdb upgrade）。帐套没有任何改动。"));
            return false;
        }
        if (!ui::ask(QStringLiteral("系统提示"), versions + QStringLiteral("\n现在升级帐套吗？升级前最好先备份帐套。"))) {
            // Not upgraded: the set is not opened by this program.
            connected_ = false;
            RequestProgramEnd();
            reject();
            return false;
        }
        upgrade::run(c);
    } catch (const db::Error &e) {
        qCInfo(lcShell, "account set not usable: %s", qPrintable(e.text()));
        fail(QStringLiteral("系统提示"), set + QStringLiteral("不能打开：") + e.text());
        return false;
    }
    return true;
}

void TForm_Login::start()
{
    shownOnce_ = true;
    connected_ = false;
    TLoginContext &ctx = context();

    if (!connectServer())
        return;
    if (!chooseAccountSet())
        return;
    // What a backup or restore of this workstation left on the server when its line went (client_sessions.h), before
    // the set's tables are read: a restore's session holds every one of them.
    accountsets::endLeftClientSessions(dataModule().ADOConnection);
    if (!checkAccountSet())
        return;
    const QSqlDatabase c = dataModule().ADOConnection;

    // The company's unit number.
    if (const auto factory = session::companyId(c))
        ctx.FactoryId = *factory;

    // The users of the super-user company and of the empty company; users of a room are the till's.
    ComboBox_User->clear();
    ComboBox_User->addItems(session::officeUsers(c));
    ComboBox_User->setCurrentIndex(-1);
    Edit_PWD->clear();

    // The workstation options; they apply only when an input method has been chosen.
    const QSqlDatabase local = dataModule().ADOConn_access;
    if (local.isValid() && local.isOpen()) {
        if (const auto options = session::displayOptions(local)) {
            ctx.ImeIndex = options->inputMethod;
            ctx.ShowMenuFlag = options->menuFlag;
            ctx.ShowToolbarFlag = options->toolbarFlag;
        }
    }
    connected_ = true;
    ComboBox_User->setFocus();
}

void TForm_Login::BitBtn_OKClick()
{
    TLoginContext &ctx = context();
    if (!connected_ || !dataModule().ADOConnection.isOpen()) {
        fail(ui::kInfo, QStringLiteral("密码错误！"));
        return;
    }
    const QSqlDatabase c = dataModule().ADOConnection;
    const QString userId = ComboBox_User->currentText().trimmed();
    // A character the digest's code page cannot hold would turn into "?" and match another password: such a
    // password was never stored, and is refused as it is where passwords are set.
    if (sys::passwordFault(Edit_PWD->text()) == sys::PasswordFault::Characters) {
        fail(ui::kInfo, sys::passwordCharsMessage());
        return;
    }
    // The digest of the password as typed (trimmed, any length), compared by a bound statement.
    const QString digest = sys::passwordDigest(Edit_PWD->text());
    const auto user = userId.isEmpty() ? std::nullopt : session::officeOperator(c, userId, digest);
    if (!user) {
        fail(ui::kInfo, QStringLiteral("密码错误！"));
        return;
    }
    if (!upgradeIfOlder(user->id, user->company))
        return;
    ctx.CurrentUserName = user->name;
    ctx.CurrentUserId = user->id;
    if (user->company == QLatin1String("admin"))
        ctx.IsAdmin = QStringLiteral("1");

    if (const auto f = session::companyRecord(c)) {
        if (QWidget *main = parentWidget() ? parentWidget()->window() : nullptr)
            main->setWindowTitle(f->name + ctx.VersionText + QStringLiteral("【") + ctx.CurrentUserId
                                 + '|' + ctx.CurrentUserName + '|' + ctx.FactoryId + QStringLiteral("库房】"));
        ctx.FactoryId = f->id;
        ctx.FactoryName = f->name;
        ctx.CurrentYear = f->year;
        ctx.SupportQQ = f->supportQQ;
        ctx.FactoryAddr = f->address;
        ctx.FactoryTel = f->tel;
        ctx.FactoryPost = f->post;
        ctx.ShowDetailGridFlag = f->detailGridFlag;
        ctx.MacAddress = GetMacAddress();
        ctx.LocalIp = sys::localIpAddress();
    }
    WriteLoginLog(ctx.CurrentUserId, ctx.CurrentUserName,
                  ctx.PosId.trimmed().isEmpty() ? QStringLiteral("admin") : ctx.PosId, ctx.LocalIp, ctx.MacAddress);
    accept();
}

void TForm_Login::BitBtn_CanClick()
{
    RequestProgramEnd();
    reject();
}

void TForm_Login::done(int result)
{
    if (!Form_Main || Form_Main->CurrentUserId.isEmpty())
        RequestProgramEnd();
    ui::DialogWindow::done(result);
}
