// The account-set tool behind the vexdb program (kept in the library so tests can run it).
#include "database/accountsets/vexdb_tool.h"
#include "database/accountsets/accountsets.h"
#include "database/accountsets/check.h"
#include "database/accountsets/invariants.h"
#include "database/accountsets/lens_import.h"
#include "database/accountsets/opening.h"
#include "database/logging.h"
#include "database/schema/upgrade.h"
#include "platform/db/write.h"
#include "platform/sys/pace.h"
#include "platform/sys/sys.h"

#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <termios.h>
#include <unistd.h>

namespace vexdb {

namespace {

QList<std::pair<QString, QString>> &adminRights()
{
    static QList<std::pair<QString, QString>> rights;
    return rights;
}

// A stream of the terminal whose text goes out as it is written, on a terminal as through a pipe: a long command's
// lines are read as it makes them, not when it returns.
class Terminal {
public:
    explicit Terminal(FILE *file) : stream_(file) {}
    template <typename T>
    Terminal &operator<<(const T &text)
    {
        stream_ << text;
        stream_.flush();
        return *this;
    }
    // The stream itself, for a writer that takes one: its text goes out when the command returns.
    QTextStream &stream() { return stream_; }

private:
    QTextStream stream_;
};

Terminal &out()
{
    static Terminal s(stdout);
    return s;
}
Terminal &err()
{
    static Terminal s(stderr);
    return s;
}

// How far a long step is, told on the terminal of the user who waits for it and only there (standard error, as it is
// no result: what the command prints to a pipe or a file stays its results alone), every two seconds at most.
class Going {
public:
    Going() : shown_(isatty(STDERR_FILENO) == 1) {}
    void tell(const std::function<QString()> &text)
    {
        if (shown_ && pace_.due())
            err() << text() << "\n";
    }

private:
    bool shown_;
    sys::Pace pace_ {2000};
};

const char *const kUsage =
    "用法：\n"
    "  vexdb create <db_name> --name <帐套名称> [--demo] [--admin <user_id>] [--password <password>]\n"
    "  vexdb list\n"
    "  vexdb use <db_name>\n"
    "  vexdb check [<db_name>] [--repair]\n"
    "  vexdb upgrade [<db_name>]\n"
    "  vexdb passwd <db_name> <user_id> [--grant-all]\n"
    "  vexdb lenses <文件.csv> [<db_name>]\n"
    "选项：--connection <连接字符串>（默认读取程序目录下 DATAEXP.ini 的 LINK1/LINKSOU）\n"
    "create 的管理员密码：--password，或环境变量 VEX_ADMIN_PASSWORD，否则在终端输入。\n"
    "passwd 的新密码：环境变量 VEX_ADMIN_PASSWORD，否则在终端输入（不回显）；--grant-all 同时授予全部菜单权限。\n"
    "lenses 从 CSV 文件写入镜片品种和按度数的镜片商品（列见使用说明）。\n"
    "不指定帐套时，check、upgrade 和 lenses 使用当前帐套。\n";

// The connection: --connection, else DATAEXP.ini, else the SQLite default. Reading leaves the program folder as it
// was found; a command that made a set writes the default into DATAEXP.ini when it is missing (rememberDefault).
QString connectionString(const QString &given)
{
    if (!given.isEmpty())
        return given;
    sys::IniFile ini(sys::dataexpPath());
    if (!ini.exists())
        return QStringLiteral("Driver=QSQLITE;Database=data/gzjxc.sqlite");
    return ini.read("LINK1", "LINKSOU", "--");
}

void rememberDefault(const QString &given)
{
    sys::IniFile ini(sys::dataexpPath());
    if (!given.isEmpty() || ini.exists())
        return;
    ini.write("LINK1", "LINKSOU", "Driver=QSQLITE;Database=data/gzjxc.sqlite");
    ini.write("LINK1", "Version", "V1.0");
    out() << "已创建 " << ini.path() << "（SQLite，帐套在程序目录的 data/ 下）\n";
}

// A password typed twice at the terminal, without echo. Nothing when stdin is no terminal or the entries differ.
enum class Typed { Same, Differ, NoTerminal };
Typed readPassword(const QString &prompt, QString &password)
{
    if (!isatty(STDIN_FILENO))
        return Typed::NoTerminal;
    termios old {};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    QString first, second;
    QTextStream in(stdin);
    for (int round = 0; round < 2; ++round) {
        err() << (round == 0 ? prompt : QStringLiteral("再输入一次："));
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        const QString line = in.readLine();
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        err() << "\n";
        (round == 0 ? first : second) = line;
    }
    if (first != second)
        return Typed::Differ;
    password = first;
    return Typed::Same;
}

// The password of create and passwd: the environment, else the terminal. Null, after one line that says why, what
// was left undone and every way to give it (ways), when there is none.
QString passwordFromUser(const QString &prompt, const QString &undone, const QString &ways)
{
    if (qEnvironmentVariableIsSet("VEX_ADMIN_PASSWORD"))
        return qEnvironmentVariable("VEX_ADMIN_PASSWORD");
    QString password;
    const Typed typed = readPassword(prompt, password);
    if (typed == Typed::Same)
        return password;
    err() << (typed == Typed::Differ ? QStringLiteral("两次输入的密码不一致") : QStringLiteral("没有密码")) << "，" << undone
          << "：" << ways << "\n";
    return QString();
}

// The set a command works on: the one named, else the current one. Empty (with a message) when there is none or
// the catalogue does not list it.
QString chosenSet(accountsets::Catalogue &cat, const QStringList &positional)
{
    QString dbName;
    if (!positional.isEmpty()) {
        dbName = positional.first();
    } else if (auto cur = cat.current()) {
        dbName = cur->dbName;
    } else {
        err() << "帐套目录 " << cat.catalogueName() << " 中没有当前帐套：请指定帐套数据库名称\n";
        return QString();
    }
    if (!accountsets::validDbName(dbName)) {
        err() << "帐套数据库名称“" << dbName << "”无效\n";
        return QString();
    }
    bool listed = false;
    for (const auto &e : cat.list())
        listed = listed || e.dbName == dbName;
    if (!listed) {
        err() << "帐套“" << dbName << "”不存在：帐套目录 " << cat.catalogueName() << " 中没有它\n";
        return QString();
    }
    return dbName;
}

// Runs f on the set opened by `open` (refused when its file or database is missing) and closes it afterwards.
template <typename F>
int withSet(accountsets::Catalogue &cat, const QString &dbName, F f,
            QSqlDatabase (*open)(const db::ConnectionSpec &, const QString &) = accountsets::openExisting)
{
    const QString conn = QStringLiteral("vexdb_set");
    int status = 0;
    {
        QSqlDatabase d = open(cat.setSpec(dbName), conn);
        status = f(d, accountsets::describe(cat.setSpec(dbName)));
    }
    db::close(conn);
    return status;
}

// A set the programs cannot write into: its file or folder (SQLite, which writes its journal beside the file), or a
// read-only server session (PostgreSQL). Empty when the set takes writes.
QString readOnlyReason(const db::ConnectionSpec &spec, const QSqlDatabase &d)
{
    if (spec.isSqlite()) {
        const QFileInfo file(spec.sqlitePath());
        // Marked read-only counts even for a user the system would let write (the administrator).
        if (file.exists() && (!file.isWritable() || !(file.permissions() & QFileDevice::WriteOwner)))
            return QStringLiteral("文件 %1 是只读的").arg(file.absoluteFilePath());
        const QFileInfo folder(file.absolutePath());
        if (!folder.isWritable() || !(folder.permissions() & QFileDevice::WriteOwner))
            return QStringLiteral("目录 %1 是只读的").arg(folder.absoluteFilePath());
        return QString();
    }
    // A standby in recovery, or a server, database or role whose own default makes transactions read-only (the
    // value a session falls back to: the programs' sessions set their own and open writes themselves).
    if (d.isValid()
        && db::scalar(d, QStringLiteral("SELECT pg_is_in_recovery() OR (SELECT reset_val FROM pg_settings WHERE name = "
                                        "'default_transaction_read_only') = 'on'"))
               .toBool())
        return QStringLiteral("服务器只允许读取这个数据库");
    return QString();
}

// A repair that stopped: what it stored, the goods it stopped at and why, and how the repair is completed. The goods
// before it keep their recount; the recount of a goods changes nothing the second time, so a run that goes through
// completes the repair.
void tellStoppedRepair(const accountsets::StockRepair &r, const QString &dbName, const QString &where)
{
    const db::Error &e = *r.failure;
    err() << "帐套 " << dbName << "（" << where << "）：库存修复没有完成。";
    if (r.stoppedAt.isEmpty()) {
        err() << "读取商品目录时停止，没有改动任何商品：" << e.text() << "\n";
    } else {
        err() << "共 " << r.goods << " 种商品，前 " << r.stored << " 种已重新计算，改动已保存；在第 " << r.stored + 1
              << " 种商品 " << r.stoppedAt << " 处停止。\n";
        if (e.kind() == db::ErrorKind::CommitUnknown)
            err() << "商品 " << r.stoppedAt << "：提交时与数据库服务器的连接断开，无法确定它的重新计算是否已经保存。\n";
        else if (db::endedForIdling(e))
            err() << "商品 " << r.stoppedAt << " 的重新计算没有保存：数据库服务器结束了一个等待超过一分钟的事务。\n";
        else if (e.kind() == db::ErrorKind::ConnectionLost)
            err() << "商品 " << r.stoppedAt << " 的重新计算没有保存：与数据库服务器的连接已断开。\n";
        else
            err() << "商品 " << r.stoppedAt << " 的重新计算没有保存：" << e.text() << "\n";
    }
    // A procedure's own refusal names a line of the goods it cannot count: running again stops there again.
    if (!e.code().isEmpty() && e.kind() == db::ErrorKind::None)
        err() << "改正商品 " << r.stoppedAt << " 的单据后，再次运行 vexdb check " << dbName
              << " --repair 即可完成修复。\n";
    else
        err() << "再次运行 vexdb check " << dbName << " --repair 即可完成修复。\n";
}

// A lost line to the server: the connection went (the server stopped, restarted or out of reach).
bool lineLost(const db::Error &e)
{
    return e.kind() == db::ErrorKind::ConnectionLost || e.kind() == db::ErrorKind::CommitUnknown;
}

// Why a step of the check stopped, in the user's words (the driver's are in the log).
QString whyStopped(const db::Error &e)
{
    if (db::endedForIdling(e))
        return QStringLiteral("数据库服务器结束了一个等待超过一分钟的读取");
    return lineLost(e) ? QStringLiteral("与数据库服务器的连接断开了") : e.text();
}

// How far a check got: the step it is at, and the rules of the stock check it completed with what they found.
struct CheckProgress {
    QString step = QStringLiteral("读取帐套");
    bool sound = false; // the engine's integrity check passed
    bool stock = false; // the stock check began
    int rules = 0;
    QStringList found;
};

// A check that stopped: what it found before, where it stopped and why, what was checked before it, and that running
// it again checks the set (head: which check it was).
void tellStoppedCheck(const QString &head, const CheckProgress &p, const db::Error &e, const QString &dbName)
{
    for (const QString &f : p.found)
        out() << f << "\n";
    err() << head << "没有完成，在" << p.step << "时停止：" << whyStopped(e) << "。";
    const int total = int(accountsets::checkRules().size());
    if (p.sound)
        err() << "完整性检查已经通过；";
    if (p.rules > 0) {
        err() << "库存数据的 " << total << " 项检查中，前 " << p.rules << " 项已经完成，";
        if (p.found.isEmpty())
            err() << "没有发现不一致。";
        else
            err() << "发现 " << p.found.size() << " 处不一致（见上）。";
    } else if (p.sound) {
        err() << "库存数据的 " << total << " 项检查还没有一项完成。";
    } else {
        err() << "还没有检查任何数据。";
    }
    if (db::endedForIdling(e))
        err() << "请再次运行 vexdb check " << dbName << "。";
    else if (lineLost(e))
        err() << "请在连接恢复后再次运行 vexdb check " << dbName << "。";
    err() << "\n";
}

// The stock check, its progress kept in p as it goes.
QStringList checkStockData(const QSqlDatabase &d, CheckProgress &p)
{
    p.stock = true;
    p.rules = 0;
    p.found.clear();
    const QList<accountsets::CheckRule> rules = accountsets::checkRules();
    const auto at = [&] {
        p.step = p.rules < rules.size() ? QStringLiteral("库存数据的第 %1 项检查“%2”").arg(p.rules + 1).arg(rules.at(p.rules).what)
                                        : QStringLiteral("结束检查");
    };
    at();
    Going going;
    return accountsets::checkInvariants(
        d,
        [&](const QString &, const QStringList &found) {
            ++p.rules;
            p.found << found;
            at();
            going.tell([&] { return QStringLiteral("库存数据的 %1 项检查已完成 %2 项").arg(rules.size()).arg(p.rules); });
        },
        [&](int done, int total) {
            going.tell([&] {
                return QStringLiteral("库存数据的第 %1 项检查“%2”：已核对 %3 / %4 种商品")
                    .arg(p.rules + 1)
                    .arg(rules.at(std::min<qsizetype>(p.rules, rules.size() - 1)).what)
                    .arg(done)
                    .arg(total);
            });
        });
}

int check(accountsets::Catalogue &cat, const QString &dbName, bool repair)
{
    const db::ConnectionSpec spec = cat.setSpec(dbName);
    if (spec.isSqlite()) {
        const QString why = readOnlyReason(spec, QSqlDatabase());
        if (!why.isEmpty()) {
            err() << "帐套 " << dbName << "（" << accountsets::describe(spec) << "）是只读的：" << why
                  << "，程序无法在其中记帐\n";
            return 1;
        }
    }
    return withSet(cat, dbName, [&](QSqlDatabase &d, const QString &where) {
        const QString set = QStringLiteral("帐套 %1（%2）：").arg(dbName, where);
        CheckProgress progress;
        QStringList problems;
        try {
            if (const QString why = readOnlyReason(spec, d); !why.isEmpty()) {
                err() << "帐套 " << dbName << "（" << where << "）是只读的：" << why << "，程序无法在其中记帐\n";
                return 1;
            }
            // A set made by an older program lacks tables and columns of this one, so only the engine's own check
            // applies to it (SQLite) before it is upgraded. A database without a version record is told apart below.
            progress.step = QStringLiteral("读取帐套的版本");
            int version = 0;
            try {
                version = upgrade::setVersion(d);
            } catch (const db::Error &e) {
                if (lineLost(e))
                    throw;
            }
            if (version > upgrade::programVersion()) {
                err() << upgrade::newerMessage(where, version) << "\n";
                return 1;
            }
            const bool older = version > 0 && version < upgrade::programVersion();
            progress.step = QStringLiteral("完整性检查");
            const QStringList damage =
                older && !spec.isSqlite() ? QStringList() : accountsets::integrityProblems(d, false);
            if (!damage.isEmpty()) {
                for (const QString &p : damage)
                    out() << p << "\n";
                err() << "帐套 " << dbName << "（" << where << "）已损坏：完整性检查发现 " << damage.size()
                      << " 处问题，请从备份恢复\n";
                return 1;
            }
            progress.sound = !older;
            if (older) {
                err() << "帐套 " << dbName << "（" << where << "）的数据库版本为 " << version << "，低于本程序的版本 "
                      << upgrade::programVersion() << "：请先运行 vexdb upgrade " << dbName << " 升级帐套，再检查\n";
                return 1;
            }
            progress.step = QStringLiteral("读取帐套的版本");
            upgrade::setVersion(d); // a database that is no account set is refused here
            problems = checkStockData(d, progress);
        } catch (const db::Error &e) {
            // Before the stock check, the database's own refusal (no account set) is the whole answer.
            if (!lineLost(e) && !progress.stock) {
                err() << e.text() << "\n";
                return 1;
            }
            tellStoppedCheck(set + QStringLiteral("检查"), progress, e, dbName);
            return 1;
        }
        if (repair && !problems.isEmpty()) {
            // What the recount will change is the check's own comparison of it, read just now.
            const QString derived = QStringLiteral("派生数据与出入库流水不符：");
            out() << "将重新计算全部商品的库存：\n";
            for (const QString &p : std::as_const(problems))
                if (p.startsWith(derived))
                    out() << "  " << p.mid(derived.size()) << "\n";
            Going going;
            const accountsets::StockRepair repaired = accountsets::repairStock(d, [&](int done, int total) {
                going.tell([&] { return QStringLiteral("已重新计算 %1 / %2 种商品").arg(done).arg(total); });
            });
            if (!repaired.complete()) {
                tellStoppedRepair(repaired, dbName, where);
                return 1;
            }
            out() << set << "库存修复已完成：共 " << repaired.goods << " 种商品已重新计算，改动已保存\n";
            // The check after the repair reads the set again; what the repair stored stands whatever it meets.
            try {
                problems = checkStockData(d, progress);
            } catch (const db::Error &e) {
                tellStoppedCheck(set + QStringLiteral("修复后的检查"), progress, e, dbName);
                return 1;
            }
        }
        if (!problems.isEmpty()) {
            for (const QString &p : problems)
                out() << p << "\n";
            err() << "帐套 " << dbName << "（" << where << "）：发现 " << problems.size() << " 处不一致\n";
            return 1;
        }
        out() << "帐套 " << dbName << "（" << where << "）：完整性检查通过，库存数据一致\n";
        return 0;
    });
}

int runUpgrade(accountsets::Catalogue &cat, const QString &dbName)
{
    const auto upgradeSet = [&](QSqlDatabase &d, const QString &where) {
        const int from = upgrade::setVersion(d);
        if (from > upgrade::programVersion()) {
            err() << upgrade::newerMessage(where, from) << "\n";
            return 1;
        }
        if (from == upgrade::programVersion()) {
            out() << "帐套 " << dbName << "（" << where << "）已是最新版本 " << from << "\n";
            return 0;
        }
        // What this run did is judged by the version the upgrade itself found: another program may have upgraded
        // the set since it was read above.
        int start = from;
        const int ran = upgrade::run(d, &start);
        if (ran == 0) {
            out() << "帐套 " << dbName << "（" << where << "）已由另一个程序升级到版本 " << start
                  << "，本次没有改动\n";
            return 0;
        }
        out() << "帐套 " << dbName << "（" << where << "）已从版本 " << start << " 升级到版本 "
              << upgrade::setVersion(d) << "\n";
        return 0;
    };
    return withSet(cat, dbName, upgradeSet, upgrade::openToUpgrade);
}

int passwd(accountsets::Catalogue &cat, const QString &dbName, const QString &userId, bool grantAll)
{
    return withSet(cat, dbName, [&](QSqlDatabase &d, const QString &where) {
        if (upgrade::state(d) == upgrade::State::Newer) {
            err() << upgrade::newerMessage(where, upgrade::setVersion(d)) << "\n";
            return 1;
        }
        if (!db::scalar(d, QStringLiteral("SELECT 1 FROM sys_user WHERE user_id = ?"), {userId}).isValid()) {
            err() << "帐套 " << dbName << "（" << where << "）中没有用户“" << userId << "”\n";
            return 1;
        }
        const QString password =
            passwordFromUser(QStringLiteral("用户 %1 的新密码：").arg(userId), QStringLiteral("密码未修改"),
                             QStringLiteral("请用环境变量 VEX_ADMIN_PASSWORD 给出新密码，或在终端输入两次相同的密码"));
        if (password.isNull())
            return 2;
        // The rule of the windows and the login: any length, trimmed, characters GBK holds.
        switch (sys::passwordFault(password)) {
        case sys::PasswordFault::None:
            break;
        case sys::PasswordFault::Empty:
            err() << "密码不能为空，密码未修改\n";
            return 2;
        case sys::PasswordFault::Characters:
            err() << sys::passwordCharsMessage() << "密码未修改\n";
            return 2;
        }
        db::Write(d).run([&] {
            db::exec(d, QStringLiteral("UPDATE sys_user SET password = ? WHERE user_id = ?"),
                     {sys::passwordDigest(password), userId});
            if (grantAll)
                for (const auto &[menuId, menuName] : adminRights())
                    db::exec(d,
                             QStringLiteral("INSERT INTO sys_roleconfig (mainmenuid, roleid, menuid, menuname) "
                                            "SELECT 'jxc', ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM sys_roleconfig "
                                            "WHERE mainmenuid = 'jxc' AND roleid = ? AND menuid = ?)"),
                             {userId, menuId, menuName, userId, menuId});
        });
        out() << "帐套 " << dbName << "（" << where << "）：用户“" << userId << "”的密码已修改";
        if (grantAll)
            out() << "，并已授予全部菜单权限";
        out() << "\n";
        return 0;
    });
}

} // namespace

void setAdminRights(QList<std::pair<QString, QString>> rights) { adminRights() = std::move(rights); }

namespace {

int runLine(const QStringList &argsIn)
{
    // What a writer given the streams themselves said is out when the command returns.
    struct Flush {
        ~Flush()
        {
            out().stream().flush();
            err().stream().flush();
        }
    } flush;
    QStringList args = argsIn;
    QString connection, ztName, admin = QStringLiteral("admin"), password;
    bool demo = false, havePassword = false, grantAll = false, repair = false;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        auto value = [&](QString &target) {
            if (i + 1 >= args.size()) {
                err() << "选项 " << a << " 缺少取值\n";
                return false;
            }
            target = args.at(++i);
            return true;
        };
        if (a == "--connection") {
            if (!value(connection))
                return 2;
        } else if (a == "--name") {
            if (!value(ztName))
                return 2;
        } else if (a == "--admin") {
            if (!value(admin))
                return 2;
        } else if (a == "--password") {
            if (!value(password))
                return 2;
            havePassword = true;
        } else if (a == "--demo") {
            demo = true;
        } else if (a == "--grant-all") {
            grantAll = true;
        } else if (a == "--repair") {
            repair = true;
        } else if (a == "--help" || a == "-h") {
            out() << QString::fromUtf8(kUsage);
            return 0;
        } else if (a.startsWith("--")) {
            err() << "未知选项 " << a << "\n" << QString::fromUtf8(kUsage);
            return 2;
        } else {
            positional << a;
        }
    }
    if (positional.isEmpty()) {
        err() << QString::fromUtf8(kUsage);
        return 2;
    }
    const QString cmd = positional.takeFirst();
    // The command and what it names; never an option's value (a password may be one).
    qCInfo(lcDatabase).noquote() << "vexdb" << cmd << positional.join(QLatin1Char(' '));

    // A password file the client library passes over is told once, after what the command said, unless the
    // command's own failure (a password the server then found missing) already named it.
    QString passedOver;
    struct PassedOver {
        QString &words;
        ~PassedOver()
        {
            if (!words.isEmpty())
                err() << words << "\n";
        }
    } tellPassedOver {passedOver};
    try {
        const db::ConnectionSpec spec = db::ConnectionSpec::parse(connectionString(connection));
        if (!spec.isSqlite())
            if (const QString file = db::passwordFilePassedOver(); !file.isEmpty())
                passedOver = db::passwordFileWords(file);
        accountsets::Catalogue cat(spec);
        if (cmd == "create") {
            if (positional.size() != 1) {
                err() << "create 需要一个帐套数据库名称\n" << QString::fromUtf8(kUsage);
                return 2;
            }
            const QString dbName = positional.first();
            if (ztName.trimmed().isEmpty()) {
                err() << "create 需要 --name <帐套名称>\n";
                return 2;
            }
            if (const QString problem = accountsets::setNameProblem(ztName); !problem.isEmpty()) {
                err() << problem << "\n";
                return 2;
            }
            if (!accountsets::validDbName(dbName)) {
                err() << "帐套数据库名称“" << dbName
                      << "”无效：只能用小写字母、数字和下划线，并以字母开头（最多 63 个字符）\n";
                return 2;
            }
            if (!havePassword) {
                password = passwordFromUser(QStringLiteral("管理员密码："), QStringLiteral("帐套没有创建"),
                                            QStringLiteral("请用 --password <密码> 或环境变量 VEX_ADMIN_PASSWORD 给出管理员"
                                                           "密码，或在终端输入两次相同的密码"));
                if (password.isNull())
                    return 2;
            }
            // The rule of the windows and the login: any length, trimmed, characters GBK holds.
            switch (sys::passwordFault(password)) {
            case sys::PasswordFault::None:
                break;
            case sys::PasswordFault::Empty:
                err() << "管理员密码不能为空\n";
                return 2;
            case sys::PasswordFault::Characters:
                err() << sys::passwordCharsMessage() << "\n";
                return 2;
            }
            cat.create(dbName, ztName, admin, sys::passwordDigest(password), demo, adminRights());
            out() << "帐套“" << ztName << "”（" << dbName << "）已创建，管理员：" << admin.trimmed() << "\n";
            rememberDefault(connection);
            if (!cat.current()) {
                cat.use(dbName);
                out() << "已设为当前帐套\n";
            }
            return 0;
        }
        if (cmd == "list") {
            const auto sets = cat.list();
            if (sets.isEmpty())
                out() << "没有帐套（帐套目录 " << cat.catalogueName() << "）\n";
            for (const auto &e : sets)
                out() << (e.current ? "* " : "  ") << e.dbName << "\t" << e.ztName << "\n";
            return 0;
        }
        if (cmd == "use") {
            if (positional.size() != 1) {
                err() << "use 需要一个帐套数据库名称\n";
                return 2;
            }
            cat.use(positional.first());
            out() << "当前帐套：" << positional.first() << "\n";
            return 0;
        }
        if (cmd == "check" || cmd == "upgrade") {
            if (positional.size() > 1) {
                err() << cmd << " 最多指定一个帐套数据库名称\n";
                return 2;
            }
            const QString dbName = chosenSet(cat, positional);
            if (dbName.isEmpty())
                return 1;
            return cmd == "check" ? check(cat, dbName, repair) : runUpgrade(cat, dbName);
        }
        if (cmd == "lenses") {
            if (positional.isEmpty() || positional.size() > 2) {
                err() << "lenses 需要一个文件名，最多再指定一个帐套数据库名称\n";
                return 2;
            }
            const QString dbName = chosenSet(cat, positional.mid(1));
            if (dbName.isEmpty())
                return 1;
            return withSet(cat, dbName, [&](QSqlDatabase &d, const QString &where) {
                return accountsets::loadLensFile(d, QStringLiteral("%1（%2）").arg(dbName, where), positional.first(),
                                                 out().stream(), err().stream());
            });
        }
        if (cmd == "passwd") {
            if (positional.size() != 2) {
                err() << "passwd 需要帐套数据库名称和用户名\n";
                return 2;
            }
            if (havePassword) {
                // A password on the command line is visible to every user of the machine.
                err() << "passwd 不接受 --password：请用环境变量 VEX_ADMIN_PASSWORD 或在终端输入\n";
                return 2;
            }
            const QString dbName = chosenSet(cat, positional.mid(0, 1));
            if (dbName.isEmpty())
                return 1;
            return passwd(cat, dbName, positional.at(1).trimmed(), grantAll);
        }
        err() << "未知命令 " << cmd << "\n" << QString::fromUtf8(kUsage);
        return 2;
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        if (text.contains(passedOver))
            passedOver.clear();
        err() << text << "\n";
        return 1;
    }
}

} // namespace

int run(const QStringList &args)
{
    const int status = runLine(args);
    qCInfo(lcDatabase) << "vexdb exit status" << status;
    return status;
}

} // namespace vexdb
