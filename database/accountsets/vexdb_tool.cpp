// The account-set tool behind the vexdb program (kept in the library so tests can run it).
#include "database/accountsets/vexdb_tool.h"
#include "database/accountsets/accountsets.h"
#include "database/accountsets/check.h"
#include "database/accountsets/invariants.h"
#include "platform/sys/sys.h"

#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace vexdb {

namespace {

QList<std::pair<QString, QString>> &adminRights()
{
    static QList<std::pair<QString, QString>> rights;
    return rights;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

const char *const kUsage =
    "用法：\n"
    "  vexdb create <db_name> --name <帐套名称> [--demo] [--admin <user_id>] [--password <password>]\n"
    "  vexdb list\n"
    "  vexdb use <db_name>\n"
    "  vexdb check [<db_name>] [--repair]\n"
    "选项：--connection <连接字符串>（默认读取程序目录下 DATAEXP.ini 的 LINK1/LINKSOU）\n"
    "管理员密码：--password，或环境变量 VEX_ADMIN_PASSWORD，否则在终端输入。\n";

// The connection: --connection, else DATAEXP.ini; without DATAEXP.ini one is written for the SQLite default.
QString connectionString(const QString &given)
{
    if (!given.isEmpty())
        return given;
    sys::IniFile ini(sys::dataexpPath());
    if (!ini.exists()) {
        ini.write("LINK1", "LINKSOU", "Driver=QSQLITE;Database=data/gzjxc.sqlite");
        ini.write("LINK1", "Version", "V1.0");
        out() << "已创建 " << ini.path() << "（SQLite，帐套在程序目录的 data/ 下）\n";
    }
    return ini.read("LINK1", "LINKSOU", "--");
}

QString readPassword(bool &ok)
{
    ok = false;
    if (!isatty(STDIN_FILENO))
        return QString();
    termios old {};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    QString first, second;
    QTextStream in(stdin);
    for (int round = 0; round < 2; ++round) {
        err() << (round == 0 ? "管理员密码：" : "再输入一次：") << Qt::flush;
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        const QString line = in.readLine();
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        err() << "\n" << Qt::flush;
        (round == 0 ? first : second) = line;
    }
    if (first != second) {
        err() << "两次输入的密码不一致\n";
        return QString();
    }
    ok = true;
    return first;
}

} // namespace

void setAdminRights(QList<std::pair<QString, QString>> rights) { adminRights() = std::move(rights); }

int run(const QStringList &argsIn)
{
    QStringList args = argsIn;
    QString connection, ztName, admin = QStringLiteral("admin"), password;
    bool demo = false, havePassword = false, repair = false;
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

    try {
        const db::ConnectionSpec spec = db::ConnectionSpec::parse(connectionString(connection));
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
            if (!accountsets::validDbName(dbName)) {
                err() << "帐套数据库名称“" << dbName
                      << "”无效：只能用小写字母、数字和下划线，并以字母开头（最多 63 个字符）\n";
                return 2;
            }
            if (!havePassword && qEnvironmentVariableIsSet("VEX_ADMIN_PASSWORD")) {
                password = qEnvironmentVariable("VEX_ADMIN_PASSWORD");
                havePassword = true;
            }
            if (!havePassword) {
                bool ok = false;
                password = readPassword(ok);
                if (!ok) {
                    err() << "没有管理员密码：请用 --password、环境变量 VEX_ADMIN_PASSWORD 或在终端输入\n";
                    return 2;
                }
            }
            if (password.trimmed().isEmpty()) {
                err() << "管理员密码不能为空\n";
                return 2;
            }
            // The login compares the digest of the trimmed password.
            cat.create(dbName, ztName, admin, sys::MD5Hex(password.trimmed()), demo, adminRights());
            out() << "帐套“" << ztName << "”（" << dbName << "）已创建，管理员：" << admin.trimmed() << "\n";
            if (!cat.current()) {
                cat.use(dbName);
                out() << "已设为当前帐套\n";
            }
            return 0;
        }
        if (cmd == "list") {
            const auto sets = cat.list();
            if (sets.isEmpty())
                out() << "没有帐套\n";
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
        if (cmd == "check") {
            QString dbName;
            if (!positional.isEmpty()) {
                dbName = positional.first();
            } else if (auto cur = cat.current()) {
                dbName = cur->dbName;
            } else {
                err() << "没有当前帐套：请指定帐套数据库名称\n";
                return 2;
            }
            if (!accountsets::validDbName(dbName)) {
                err() << "帐套数据库名称“" << dbName << "”无效\n";
                return 2;
            }
            bool listed = false;
            for (const auto &e : cat.list())
                listed = listed || e.dbName == dbName;
            if (!listed) {
                err() << "帐套“" << dbName << "”不存在\n";
                return 1;
            }
            const QString conn = QStringLiteral("vexdb_check");
            QStringList problems;
            {
                QSqlDatabase d = db::open(cat.setSpec(dbName), conn);
                problems = accountsets::checkInvariants(d);
                if (repair && !problems.isEmpty()) {
                    const QStringList plan = accountsets::plannedRepairs(d);
                    out() << "将重新计算全部商品的库存：\n";
                    for (const QString &p : plan)
                        out() << "  " << p << "\n";
                    accountsets::repairStock(d);
                    problems = accountsets::checkInvariants(d);
                }
            }
            db::close(conn);
            if (problems.isEmpty()) {
                out() << "帐套 " << dbName << "：库存数据一致\n";
                return 0;
            }
            for (const QString &p : problems)
                out() << p << "\n";
            err() << "帐套 " << dbName << "：发现 " << problems.size() << " 处不一致\n";
            return 1;
        }
        err() << "未知命令 " << cmd << "\n" << QString::fromUtf8(kUsage);
        return 2;
    } catch (const std::exception &e) {
        err() << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
}

} // namespace vexdb
