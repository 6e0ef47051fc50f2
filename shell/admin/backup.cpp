#include "shell/admin/backup.h"
#include "platform/ui/window.h"
#include "shell/logging.h"
#include "shell/admin/admin.h"
#include "shell/admin/adminutil.h"
#include "shell/common/context.h"
#include "database/accountsets/accountsets.h"
#include "database/accountsets/localfiles.h"
#include "database/schema/schema.h"
#include "database/schema/upgrade.h"
#include "platform/db/procs.h"
#include "platform/sys/logging.h"
#include "platform/sys/sys.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

QPointer<TForm_back> Form_back;
QPointer<TForm_restore> Form_restore;
QPointer<TForm_clxtcsh> Form_clxtcsh;
QPointer<TAboutBox> AboutBox;

namespace admin {

namespace {

// A file name beside the target that does not exist yet: the backup is written there and then takes the target's
// place, so a failed backup never spoils an earlier one.
QString scratchBeside(const QString &target)
{
    for (;;) {
        const QString candidate =
            target + QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// A failed backup leaves nothing of its scratch file behind, nor the files SQLite writes beside it.
void removeScratch(const QString &scratch)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(scratch + QLatin1String(suffix));
}

// The scratch file, created empty and readable by its owner only before anything is written into it: a backup
// holds every bill, customer and password digest. (SQLite writes into an empty file, pg_dump keeps its mode.)
void createScratch(const QString &scratch)
{
    if (!sys::makeOwnerOnly(scratch)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        removeScratch(scratch);
        throw db::Error(QStringLiteral("无法创建文件 %1：%2").arg(scratch, sys::writeFailureText(errno, reason)));
    }
}

void replaceFile(const QString &from, const QString &to)
{
    // The copy is on the disk before it takes the target's place: a full disk shows here, not after the rename.
    {
        QFile f(from);
        if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0
            || !f.setPermissions(QFileDevice::Permissions(sys::ownerOnlyPermissions))) {
            const int error = errno;
            const QString reason = QString::fromLocal8Bit(std::strerror(error));
            f.close();
            removeScratch(from);
            throw db::Error(QStringLiteral("无法写入文件 %1：%2").arg(to, sys::writeFailureText(error, reason)));
        }
    }
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), ec);
    if (ec) {
        removeScratch(from);
        throw db::Error(QStringLiteral("无法写入文件 %1：%2").arg(to, QString::fromLocal8Bit(ec.message().c_str())));
    }
}

// The PostgreSQL client programs, run without a shell; the password travels only in the environment.
struct PgTarget {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
};

PgTarget pgTarget(const QSqlDatabase &db)
{
    PgTarget t{db.hostName(), db.port(), db.userName(), db.password(), db.databaseName()};
    if (!accountsets::validDbName(t.database))
        throw db::Error(QStringLiteral("帐套数据库名称无效：%1").arg(t.database));
    return t;
}

QStringList connectionArgs(const PgTarget &t)
{
    QStringList args{QStringLiteral("--no-password")};
    if (!t.host.isEmpty())
        args << QStringLiteral("--host=") + t.host;
    if (t.port > 0)
        args << QStringLiteral("--port=") + QString::number(t.port);
    if (!t.user.isEmpty())
        args << QStringLiteral("--username=") + t.user;
    return args;
}

QByteArray runClient(const QString &program, const QStringList &args, const PgTarget &t)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!t.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), t.password);
    // Other workstations holding locks make the restore fail after a while instead of waiting for ever.
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c lock_timeout=30000"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForStarted(30000))
        throw db::Error(QStringLiteral("无法启动 %1").arg(program));
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        qCWarning(lcShell).noquote() << program << "failed:" << err;
        // The client reports a full disk in the system's words for ENOSPC, in the same locale as ours.
        const bool diskFull = err.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))
            || err.contains(QLatin1String("No space left on device"));
        throw db::Error(diskFull ? QStringLiteral("%1 没有成功：%2").arg(program, sys::writeFailureText(ENOSPC, err))
                                 : QStringLiteral("%1 没有成功（原因已记入日志）").arg(program),
                        QString(), db::ErrorKind::None, program, err);
    }
    return p.readAllStandardOutput();
}

// The same file as seen through any path: the folder is resolved (links, "..") and an existing file too.
QString resolvedPath(const QString &file)
{
    const QFileInfo fi(file);
    if (fi.exists())
        return fi.canonicalFilePath();
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? fi.absoluteFilePath() : QDir(folder).filePath(fi.fileName());
}

// Files that live databases are kept in: the connection's own file, the catalogue and every set it lists, and this
// workstation's settings file, each with the companion files the engine writes beside it. A backup written over
// one of them would replace a database under its open connections.
QStringList liveDatabaseFiles(const QSqlDatabase &db)
{
    QStringList files{localfiles::workstationPath()};
    if (db::engineOf(db) == db::Engine::SQLite) {
        db::ConnectionSpec spec;
        spec.driver = QStringLiteral("QSQLITE");
        spec.database = QFileInfo(db.databaseName()).absoluteFilePath();
        files << spec.database;
        accountsets::Catalogue catalogue(spec);
        files << QDir(catalogue.sqliteFolder()).filePath(QStringLiteral("msdb.sqlite"));
        try {
            for (const accountsets::Entry &e : catalogue.list())
                if (accountsets::validDbName(e.dbName))
                    files << catalogue.setSpec(e.dbName).sqlitePath();
        } catch (const db::Error &) {
            // An unreadable catalogue still leaves the files named above protected.
        }
    }
    QStringList out;
    for (const QString &f : std::as_const(files))
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            out << resolvedPath(f + QLatin1String(suffix));
    return out;
}

void checkNoTransaction(const QSqlDatabase &db)
{
    if (db::inTransaction(db))
        throw db::Error(QStringLiteral("数据库正在处理其他事务"));
}

// A restore replaces what every workstation works on: tills still selling would lose their sales and draw bill
// numbers again. It needs the set to itself.
void checkNoOtherWorkstation(const QSqlDatabase &db)
{
    QStringList others;
    if (db::engineOf(db) == db::Engine::PostgreSQL) {
        db::Result q = db::exec(db, QStringLiteral(
            // Every session on the set's database but this one. A role without the right to read all statistics
            // sees only datname, pid, usename and application_name of another role's session (the rest is NULL),
            // so those decide; a session shown as no client (a background worker) is left out.
            "SELECT COALESCE(NULLIF(application_name, ''), '?'), "
            "CASE WHEN client_port IS NULL AND backend_type IS NULL THEN COALESCE(usename, '?') "
            "ELSE COALESCE(host(client_addr), 'local') END "
            "FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
            "AND COALESCE(backend_type, 'client backend') = 'client backend' ORDER BY 1, 2"));
        while (q.next())
            others << QStringLiteral("%1（%2）").arg(q.value(0).toString(), q.value(1).toString());
    } else {
        // In WAL mode every open connection holds the set's shared memory: leaving WAL succeeds only when this
        // connection is the only one.
        // The answer is wanted now, not after the busy timeout.
        db::exec(db, QStringLiteral("PRAGMA busy_timeout = 0"));
        try {
            const QString mode = db::scalar(db, QStringLiteral("PRAGMA journal_mode = DELETE")).toString();
            if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                others << QStringLiteral("本机的其他程序");
        } catch (const db::Error &) {
            others << QStringLiteral("本机的其他程序");
        }
        db::exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
        db::exec(db, QStringLiteral("PRAGMA busy_timeout = 10000"));
    }
    if (!others.isEmpty())
        throw db::Error(QStringLiteral("还有其他工作站连接着本帐套：%1。请先关闭它们再恢复。").arg(others.join(QStringLiteral("、"))));
}

// The schema version a PostgreSQL archive holds, read from its db_version rows without restoring anything; 0 when
// the archive has none.
int archiveVersion(const QString &source, const PgTarget &t)
{
    const QString dump = QString::fromUtf8(runClient(QStringLiteral("pg_restore"),
        {QStringLiteral("--data-only"), QStringLiteral("--table=db_version"), QStringLiteral("--file=-"), source}, t));
    int version = 0;
    bool inCopy = false;
    for (const QString &line : dump.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("COPY ")) && line.contains(QLatin1String("db_version"))) {
            inCopy = true;
            continue;
        }
        if (inCopy && line == QLatin1String("\\."))
            break;
        if (inCopy)
            version = qMax(version, line.section(QLatin1Char('\t'), 0, 0).toInt());
    }
    return version;
}

// A SQLite backup made before an upgrade: a private copy of it brought to this program's version, which the
// restore then reads. The copy lives in dir.
QString upgradedCopy(const QString &source, const QTemporaryDir &dir)
{
    const QString copy = dir.filePath(QStringLiteral("restore.sqlite"));
    if (!QFile::copy(source, copy) || !sys::makeOwnerOnly(copy))
        throw db::Error(QStringLiteral("无法复制文件 %1").arg(source));
    const QString name = QStringLiteral("vex_restore_upgrade");
    try {
        QSqlDatabase c = db::open(QStringLiteral("Driver=QSQLITE;Database=") + copy, name);
        upgrade::run(c);
    } catch (...) {
        db::close(name);
        throw;
    }
    db::close(name);
    return copy;
}

} // namespace

void backupDatabase(const QSqlDatabase &db, const QString &file)
{
    checkNoTransaction(db);
    const QString target = QFileInfo(file).absoluteFilePath();
    if (liveDatabaseFiles(db).contains(resolvedPath(target)))
        throw db::Error(QStringLiteral("%1 是正在使用的帐套数据库文件，不能用作备份文件，请另选文件名").arg(target));
    const QString scratch = scratchBeside(target);
    createScratch(scratch);
    if (db::engineOf(db) == db::Engine::SQLite) {
        try {
            db::exec(db, QStringLiteral("VACUUM INTO ?"), {scratch});
        } catch (...) {
            removeScratch(scratch);
            throw;
        }
        // The backup is a file of its own: copied over the set in place, the set's programs tell it apart.
        if (!db::renewFileIdentity(scratch)) {
            removeScratch(scratch);
            throw db::Error(QStringLiteral("无法写入文件 %1").arg(scratch));
        }
    } else {
        const PgTarget t = pgTarget(db);
        QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--no-owner"),
                         QStringLiteral("--no-privileges"), QStringLiteral("--file=") + scratch};
        args << connectionArgs(t) << t.database;
        try {
            runClient(QStringLiteral("pg_dump"), args, t);
        } catch (...) {
            removeScratch(scratch);
            throw;
        }
    }
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(scratch + QLatin1String(suffix));
    replaceFile(scratch, target);
}

void restoreDatabase(const QSqlDatabase &db, const QString &file)
{
    checkNoTransaction(db);
    const QString source = QFileInfo(file).absoluteFilePath();
    if (!QFileInfo(source).isFile() || !QFileInfo(source).isReadable())
        throw db::Error(QStringLiteral("无法读取文件 %1").arg(source));

    checkNoOtherWorkstation(db);
    if (db::engineOf(db) == db::Engine::PostgreSQL) {
        const PgTarget t = pgTarget(db);
        // Is it an archive at all, of an account set this program reads? Nothing is touched before this answers.
        runClient(QStringLiteral("pg_restore"), {QStringLiteral("--list"), source}, t);
        const int version = archiveVersion(source, t);
        if (version <= 0)
            throw db::Error(QStringLiteral("文件 %1 不是帐套的备份").arg(source));
        if (version > upgrade::programVersion())
            throw db::Error(upgrade::newerMessage(source, version));
        if (version < upgrade::programVersion())
            throw db::Error(QStringLiteral(
                "文件 %1 是升级前（第 %2 版）帐套的备份，本程序是第 %3 版。请这样恢复：用 pg_restore 把它恢复到一个新数据库，"
                "再运行 vexdb upgrade <新数据库名> 把它升级，然后用 vexdb use <新数据库名> 把它设为当前帐套。")
                                .arg(source).arg(version).arg(upgrade::programVersion()));
        QStringList args{QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                         QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"),
                         QStringLiteral("--no-privileges")};
        args << connectionArgs(t) << QStringLiteral("--dbname=") + t.database << source;
        runClient(QStringLiteral("pg_restore"), args, t);
        return;
    }

    // SQLite: the backup's rows replace the rows of every table of the schema, in one transaction on the live
    // connection; the table and column names come from the schema definition. A backup of an older version is
    // first brought to this one, in a private copy.
    QTemporaryDir scratch;
    const auto attachedVersion = [&](const QString &file) {
        db::exec(db, QStringLiteral("ATTACH DATABASE ? AS vex_restore"), {file});
        try {
            return db::scalar(db, QStringLiteral("SELECT MAX(version) FROM vex_restore.db_version")).toInt();
        } catch (const db::Error &) {
            return 0;
        }
    };
    try {
        const int version = attachedVersion(source);
        if (version <= 0)
            throw db::Error(QStringLiteral("文件 %1 不是帐套的备份").arg(source));
        if (version > schema::version())
            throw db::Error(upgrade::newerMessage(source, version));
        if (version < schema::version()) {
            db::exec(db, QStringLiteral("DETACH DATABASE vex_restore"));
            if (attachedVersion(upgradedCopy(source, scratch)) != schema::version())
                throw db::Error(QStringLiteral("文件 %1 没能升级到本版本").arg(source));
        }
        db::Transaction tx(db);
        for (const schema::Table &table : schema::tables()) {
            QStringList cols;
            for (const schema::Column &c : table.columns)
                cols << c.name;
            const QString list = cols.join(QStringLiteral(", "));
            db::exec(db, QStringLiteral("DELETE FROM main.") + table.name);
            db::exec(db, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM vex_restore.%1").arg(table.name, list));
        }
        tx.commit();
    } catch (...) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("DETACH DATABASE vex_restore"));
        throw;
    }
    db::exec(db, QStringLiteral("DETACH DATABASE vex_restore"));
}

} // namespace admin

namespace {
const QString kSystem = QStringLiteral("系统提示");

void stayOnTop(QWidget *w)
{
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    admin::dialogBorder(w);
}

// The backup and restore windows: on top of the others, the action button "Button1" and 关闭 ("Button2", which
// closes the window) side by side.
void buildActionWindow(QDialog *w, const QString &name, const QString &title, const QSize &size, const QString &action,
                       QPushButton **act, QPushButton **close)
{
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    admin::frameDialog(w, name, title, size);
    *act = ui::make<QPushButton>(w, QStringLiteral("Button1"), action);
    *close = ui::make<QPushButton>(w, QStringLiteral("Button2"), QStringLiteral("关闭"));
    auto *l = new QHBoxLayout(w);
    l->addWidget(*act);
    l->addWidget(*close);
    QObject::connect(*close, &QPushButton::clicked, w, &QDialog::reject);
}

QString withReason(const QString &message, const db::Error &e)
{
    return e.text().isEmpty() ? message : message + '\n' + e.text();
}
} // namespace

// ---- TForm_back --------------------------------------------------------------------------------------------------

TForm_back::TForm_back(QWidget *parent) : Window(Form_back, parent)
{
    buildActionWindow(this, QStringLiteral("Form_back"), QStringLiteral("数据备份"), {293, 70}, QStringLiteral("备份"),
                      &Button1, &Button2);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_back::Button1Click);
}

void TForm_back::Button1Click()
{
    const QString file = ui::getSaveFileName(this, QStringLiteral("数据备份"), QString(), QStringLiteral("*.*"));
    if (file.trimmed().isEmpty()) {
        ui::plain(QStringLiteral("请输入保存文件的名称！"));
        return;
    }
    try {
        admin::backupDatabase(DM->ADOConnection, file);
    } catch (const db::Error &e) {
        ui::info(kSystem, withReason(QStringLiteral("备份数据库失败！"), e));
        return;
    }
    ui::info(kSystem, QStringLiteral("备份数据库成功！"));
}

// ---- TForm_restore -----------------------------------------------------------------------------------------------

TForm_restore::TForm_restore(QWidget *parent) : Window(Form_restore, parent)
{
    buildActionWindow(this, QStringLiteral("Form_restore"), QStringLiteral("数据恢复"), {235, 67},
                      QStringLiteral("恢复"), &Button1, &Button2);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_restore::Button1Click);
}

void TForm_restore::Button1Click()
{
    const QString file = ui::getOpenFileName(this, QStringLiteral("数据恢复"));
    if (file.trimmed().isEmpty()) {
        ui::plain(QStringLiteral("请输入保存文件的名称！"));
        return;
    }
    // The user is asked to close every other workstation first; "No" stops here.
    if (!ui::ask(ui::kInfo, QStringLiteral("在数据恢复前要关闭所有的客户端，确认吗？")))
        return;
    QSqlDatabase c = DM->ADOConnection;
    if (!c.isOpen() && !c.open()) {
        ui::plain(QStringLiteral("连接数据库服务器失败！"));
        return;
    }
    try {
        admin::restoreDatabase(c, file);
    } catch (const db::Error &e) {
        // Nothing was changed: the restore runs as a whole or not at all.
        ui::info(kSystem, withReason(QStringLiteral("恢复数据库失败！"), e));
        admin::endProgram();
        return;
    }
    ui::info(kSystem, QStringLiteral("恢复数据库成功,请退出系统重新登录！"));
    admin::endProgram();
}

// ---- TForm_clxtcsh -----------------------------------------------------------------------------------------------

TForm_clxtcsh::TForm_clxtcsh(QWidget *parent) : Window(Form_clxtcsh, parent)
{
    setWindowTitle(QStringLiteral("系统初始化"));
    stayOnTop(this);
    resize(249, 97);
    Label2 = new QLabel(QStringLiteral("用户名"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit_year = admin::makeEdit(this, QStringLiteral("Edit_year"));
    Label1 = new QLabel(QStringLiteral("初始化密码"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit_pwd = admin::makeEdit(this, QStringLiteral("Edit_pwd"), 0, true);
    Button1 = ui::make<QPushButton>(this, QStringLiteral("Button1"), QStringLiteral("确认"));
    Button2 = ui::make<QPushButton>(this, QStringLiteral("Button2"), QStringLiteral("关闭"));
    auto *g = new QGridLayout(this);
    g->addWidget(Label2, 0, 0);
    g->addWidget(Edit_year, 0, 1);
    g->addWidget(Label1, 1, 0);
    g->addWidget(Edit_pwd, 1, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(Button1);
    b->addWidget(Button2);
    g->addLayout(b, 2, 0, 1, 2);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_clxtcsh::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_clxtcsh::shown()
{
    Edit_year->clear();
    Edit_pwd->clear();
}

void TForm_clxtcsh::Button1Click()
{
    if (Edit_year->text().trimmed().isEmpty()) {
        ui::plain(QStringLiteral("用户名不能为空！"));
        Edit_year->setFocus();
        return;
    }
    const QString typed = Edit_pwd->text().trimmed();
    if (typed.isEmpty()) {
        ui::plain(QStringLiteral("请输入初始化密码！"));
        Edit_pwd->setFocus();
        return;
    }
    // The initialisation password is the InitPassword setting; compared with case.
    if (typed != sys::initPassword()) {
        ui::plain(QStringLiteral("初始化密码错误,请重新输入！"));
        Edit_pwd->setFocus();
        return;
    }
    db::Transaction tx(DM->ADOConnection);
    db::ProcParams p;
    p.add(QStringLiteral("@current_num"), db::ParamKind::Integer, db::ParamDir::Out, 50, -1);
    db::callProc(DM->ADOConnection, QStringLiteral("jxc_xtcsh"), p); // an error rolls back and is shown
    const QVariant result = p.value(QStringLiteral("@current_num"));
    if (result.isNull() || result.toInt() == -1) {
        tx.rollback();
        ui::info(kSystem, QStringLiteral("系统初始化失败！"));
        return;
    }
    tx.commit();
    ui::info(kSystem, QStringLiteral("系统初始化成功！"));
}

// ---- TAboutBox ---------------------------------------------------------------------------------------------------

TAboutBox::TAboutBox(QWidget *parent) : Window(AboutBox, parent, ui::Keys::Own)
{
    setWindowTitle(QStringLiteral("关于"));
    stayOnTop(this);
    resize(339, 222);
    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        ProgramIcon->setPixmap(icon.pixmap(48, 48));
    ProductName = new QLabel(QStringLiteral("Vexilo系列管理系统(server)"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Version = new QLabel(QStringLiteral("版本V3.0"), this);
    Version->setObjectName(QStringLiteral("Version"));
    Label_banben = new QLabel(QStringLiteral("单机版"), this);
    Label_banben->setObjectName(QStringLiteral("Label_banben"));
    OKButton = new QPushButton(QStringLiteral("确认"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    auto *l = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(ProgramIcon);
    auto *texts = new QVBoxLayout;
    texts->addWidget(ProductName);
    texts->addWidget(Version);
    texts->addWidget(Label_banben);
    top->addLayout(texts, 1);
    l->addLayout(top);
    l->addStretch();
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(OKButton);
    b->addStretch();
    l->addLayout(b);
    ui::on(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

void TAboutBox::shown()
{
    Version->setText(Form_Main ? Form_Main->VersionText : QString());
    Label_banben->setText(QStringLiteral("单机版"));
}

void TAboutBox::OKButtonClick() { close(); }
