/*
 * Reads and writes the single workstation row (id = 1) of the local jxc_jbxx table and the local
 * zhb accounts, and turns that row into a connection to an account set. readSettings fills a
 * Settings from the row; isComplete and serverSpec decide whether and how the row reaches a set,
 * and setHasRoom opens that connection under a fixed name and closes it again. setUpFirstStart
 * reads the row, asks the back office's catalogue for its current set, opens the set briefly, then
 * writes the row through saveBasic and reports in a FirstStart what it did. Every write runs
 * inside db::Write(local).run.
 */
#include "till/settings.h"
#include "database/accountsets/accountsets.h"
#include "database/accountsets/demo.h"
#include "database/accountsets/opening.h"
#include "till/cashier_store.h"
#include "platform/db/write.h"
#include "platform/grid/dataset.h"
#include "platform/sys/sys.h"

#include <QDir>
#include <iterator>
#include <QFileInfo>
#include <QSqlQuery>

namespace till {

namespace {

// Turns a SQL NULL into an empty QString, so each Settings field is either text or empty; i is the
// column's position in the SELECT.
QString text(const QSqlQuery &q, int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); }

} // namespace

std::optional<Settings> readSettings(const QSqlDatabase &local)
{
    QSqlQuery q = db::exec(local, QStringLiteral(
                                      "SELECT pysrf, showmenu, showbutton, server_ip, zhangtao_name, zhangtao_db, "
                                      "room_id, room_name, pos_id, moditime, tel, lxr, qq, db_driver, db_port, "
                                      "db_user FROM jxc_jbxx WHERE id = 1"));
    if (!q.next())
        return std::nullopt;
    Settings s;
    // The pointers follow the SELECT's column order, so column i lands in fields[i]; a new column
    // must be added at the same place in both lists.
    QString *fields[] = {&s.pysrf,  &s.showmenu, &s.showbutton, &s.serverIp, &s.zhangtaoName, &s.zhangtaoDb,
                         &s.roomId, &s.roomName, &s.posId,      &s.moditime, &s.tel,          &s.lxr,
                         &s.qq,     &s.dbDriver, &s.dbPort,     &s.dbUser};
    for (int i = 0; i < int(std::size(fields)); ++i)
        *fields[i] = text(q, i);
    return s;
}

bool isComplete(const Settings &s)
{
    // Whitespace-only text counts as blank. The names and the driver are not checked, because
    // serverSpec falls back to QSQLITE for a blank driver.
    return !s.zhangtaoDb.trimmed().isEmpty() && !s.serverIp.trimmed().isEmpty() && !s.roomId.trimmed().isEmpty()
           && !s.posId.trimmed().isEmpty();
}

int saveBasic(const QSqlDatabase &local, const Settings &s, const QString &moditime)
{
    // A blank driver is written as QSQLITE, the same default serverSpec uses, so this write never
    // leaves the engine empty.
    const QString driver = s.dbDriver.trimmed().isEmpty() ? QStringLiteral("QSQLITE") : s.dbDriver.trimmed();
    bool portOk = false;
    // A port text that is not a positive integer ("", "abc", "0") is written as NULL, while "5433"
    // is written as 5433. readSettings reads NULL back as "", and serverSpec then uses 5432.
    const int port = s.dbPort.trimmed().toInt(&portOk);
    int n = 0;
    // The count is taken inside the write. tmcode is emptied on every save.
    db::Write(local).run([&] {
        n = db::exec(local,
                     QStringLiteral("UPDATE jxc_jbxx SET server_ip = ?, zhangtao_name = ?, zhangtao_db = ?, "
                                    "tmcode = '', room_id = ?, room_name = ?, pos_id = ?, moditime = ?, tel = ?, "
                                    "lxr = ?, qq = ?, db_driver = ?, db_port = ?, db_user = ? WHERE id = 1"),
                     {s.serverIp, s.zhangtaoName, s.zhangtaoDb, s.roomId, s.roomName, s.posId, moditime, s.tel,
                      s.lxr, s.qq, driver, portOk && port > 0 ? QVariant(port) : QVariant(), s.dbUser})
                .numRowsAffected();
    });
    return n;
}

int saveFlag(const QSqlDatabase &local, const QString &which, const QVariant &value)
{
    // Only these three names may be pasted into the statement by arg(), because a column name
    // cannot be a bound parameter. Any other name throws before the database is touched.
    static const QStringList kFlags = {QStringLiteral("pysrf"), QStringLiteral("showmenu"),
                                       QStringLiteral("showbutton")};
    if (!kFlags.contains(which))
        throw std::logic_error("not a workstation flag");
    int n = 0;
    db::Write(local).run([&] {
        n = db::exec(local, QStringLiteral("UPDATE jxc_jbxx SET %1 = ? WHERE id = 1").arg(which), {value})
                .numRowsAffected();
    });
    return n;
}

int saveFlags(const QSqlDatabase &local, int ime, const QString &menu, const QString &button)
{
    int n = 0;
    db::Write(local).run([&] {
        // A negative ime leaves pysrf as stored. Only the second statement's count is returned, so
        // a missing row gives 0.
        if (ime >= 0)
            db::exec(local, QStringLiteral("UPDATE jxc_jbxx SET pysrf = ? WHERE id = 1"), {ime});
        n = db::exec(local, QStringLiteral("UPDATE jxc_jbxx SET showmenu = ?, showbutton = ? WHERE id = 1"),
                     {menu, button})
                .numRowsAffected();
    });
    return n;
}

db::ConnectionSpec serverSpec(const Settings &s)
{
    const QString set = s.zhangtaoDb.trimmed();
    // The set name is checked before it becomes a file name or a PostgreSQL database name.
    if (!accountsets::validDbName(set))
        throw db::Refusal(QString(), QStringLiteral("帐套数据库名称“%1”无效").arg(set));
    db::ConnectionSpec spec;
    // The driver is uppercased, so "qpsql" is accepted. A blank driver means QSQLITE.
    spec.driver = s.dbDriver.trimmed().isEmpty() ? QStringLiteral("QSQLITE") : s.dbDriver.trimmed().toUpper();
    if (spec.driver == QLatin1String("QSQLITE")) {
        // For SQLite, server_ip is a folder: server_ip "sets" and set "abc" give
        // "sets/abc.sqlite".
        spec.database = QDir(s.serverIp.trimmed()).filePath(set + QStringLiteral(".sqlite"));
    } else if (spec.driver == QLatin1String("QPSQL")) {
        spec.host = s.serverIp.trimmed();
        spec.database = set;
        spec.user = s.dbUser.trimmed();
        bool ok = false;
        const int port = s.dbPort.trimmed().toInt(&ok);
        // A missing or non-positive port falls back to 5432, PostgreSQL's standard port.
        spec.port = ok && port > 0 ? port : 5432;
    } else {
        // Any other engine is refused, and the message quotes the driver text as stored,
        // untrimmed.
        throw db::Refusal(QString(), QStringLiteral("数据库类型“%1”无效").arg(s.dbDriver));
    }
    return spec;
}

std::optional<bool> setHasRoom(const Settings &s)
{
    // Fixed connection name, closed at the end whether the lookup succeeded or threw.
    const QString name = QStringLiteral("till_settings_room");
    std::optional<bool> has;
    try {
        const db::ConnectionSpec spec = serverSpec(s);
        const QSqlDatabase set = accountsets::openExisting(spec, name);
        // A true or false answer is given only when the set opened and was read. The room is
        // looked up by roomId as stored, not trimmed. The QSqlDatabase handle goes out of scope at
        // the end of the try, before db::close runs.
        has = CashierStore(set).roomName(s.roomId).has_value();
    } catch (const db::Error &) {
        // Not reached or not readable with these settings: nothing is known of the room.
        has.reset();
    }
    // Checked first because serverSpec can throw before any connection of this name is opened.
    if (QSqlDatabase::contains(name))
        db::close(name);
    return has;
}

QString setWords(const Settings &s)
{
    const QString name = s.zhangtaoName.trimmed(), set = s.zhangtaoDb.trimmed();
    // Name "" and set "abc" give 帐套 abc. A non-blank name is shown with the database in brackets.
    return name.isEmpty() ? QStringLiteral("帐套 %1").arg(set) : QStringLiteral("帐套“%1”（%2）").arg(name, set);
}

QString missingRoomWords(const Settings &s)
{
    // The room id is quoted untrimmed, as setHasRoom looks it up.
    return QStringLiteral("%1中没有库房“%2”").arg(setWords(s), s.roomId);
}

namespace {

// Appended to both first-start messages that leave the room and terminal to the user.
const QString kChooseRoom = QStringLiteral("请填写本机的销售库房编号、销售库房名称和POS编号，再按“保存”。");

} // namespace

FirstStart setUpFirstStart(const QSqlDatabase &local, const QString &link)
{
    // setDb and setName start as these demo values and change only when the catalogue exists and
    // names a current set.
    static const QString kDemoDb = QStringLiteral("gzjxc"), kDemoName = QStringLiteral("演示帐套");
    static const QString kRoom = QStringLiteral("K03"), kRoomName = QStringLiteral("西湖店");
    FirstStart out;
    const auto s = readSettings(local);
    // An empty FirstStart (all false, why empty) is returned when there is no row or any of the
    // four connection fields already has text. Only a wholly blank row is filled, so a configured
    // till is never rewritten.
    if (!s || !s->serverIp.trimmed().isEmpty() || !s->zhangtaoDb.trimmed().isEmpty() || !s->roomId.trimmed().isEmpty()
        || !s->posId.trimmed().isEmpty())
        return out;

    // The set the back office opens: the current one, else the link's own.
    const db::ConnectionSpec linkSpec = db::ConnectionSpec::parse(link);
    accountsets::Catalogue catalogue(linkSpec);
    QString setDb = kDemoDb, setName = kDemoName;
    try {
        if (catalogue.catalogueExists())
            if (const auto current = catalogue.current()) {
                setDb = current->dbName;
                setName = current->ztName;
            }
    } catch (const db::Error &e) {
        // Only a lost connection to a server is handled here. Any other error, and any error on a
        // SQLite link, goes to the caller; setUpWorkstation turns it into a why.
        if (e.kind() != db::ErrorKind::ConnectionLost || linkSpec.isSqlite())
            throw;
        // The server the back office uses, and the database its link names: shown, not kept, until the user saves.
        Settings p = *s;
        p.dbDriver = linkSpec.driver;
        p.serverIp = linkSpec.host;
        p.dbPort = QString::number(linkSpec.port);
        p.dbUser = linkSpec.user;
        p.zhangtaoDb = linkSpec.database;
        out.proposed = p;
        out.why = QStringLiteral("本机还没有设置。下面填入了后台使用的服务器和帐套数据库 %1，但现在连接不上：%2\n"
                                 "连接恢复后，请填写本机的销售库房编号、销售库房名称和POS编号，再按“保存”。")
                      .arg(linkSpec.database, e.text());
        return out;
    }
    // From here on setDb is reported, even when the set turns out to be invalid or missing.
    out.setDb = setDb;
    const QString unreachable =
        QStringLiteral("本机还没有设置，后台的当前帐套“%1”（%2）%3。请填写本机要连接的帐套、销售库房和POS编号，再按“保存”。");
    // An invalid or missing set writes nothing into the row. The reason fills unreachable's %3.
    if (!accountsets::validDbName(setDb)) {
        out.why = unreachable.arg(setName, setDb, QStringLiteral("的数据库名称无效"));
        return out;
    }
    const db::ConnectionSpec spec = catalogue.setSpec(setDb);
    if (!accountsets::setExists(spec)) {
        out.why = unreachable.arg(setName, setDb, QStringLiteral("不存在"));
        return out;
    }
    bool demo = false;
    QString roomName;
    {
        // The inner scope destroys the QSqlDatabase handle before db::close removes the
        // connection, so the connection is not removed while still in use.
        const QString name = QStringLiteral("till_first_start_set");
        {
            const QSqlDatabase set = accountsets::openExisting(spec, name);
            demo = accountsets::isDemoSet(set);
            // When no storeroom row matches, the scalar's toString() gives "", which never equals
            // kRoomName.
            roomName = db::scalar(set, QStringLiteral("SELECT room_name FROM storeroom WHERE room_id = ?"), {kRoom})
                           .toString()
                           .trimmed();
        }
        db::close(name);
    }

    // Starts from the row, so the flags and support fields are kept. For SQLite the server becomes
    // the absolute folder of the set file, and the port and user stay as stored.
    Settings d = *s;
    d.zhangtaoName = setName;
    d.zhangtaoDb = setDb;
    d.dbDriver = spec.driver;
    if (spec.isSqlite()) {
        d.serverIp = QFileInfo(spec.sqlitePath()).absolutePath();
    } else {
        d.serverIp = spec.host;
        d.dbPort = QString::number(spec.port);
        d.dbUser = spec.user;
    }
    // Only a demo set whose K03 room is named exactly kRoomName (after trimming) gets the full
    // setup as terminal 001. setUp is true only when exactly one row changed.
    if (demo && roomName == kRoomName) {
        d.roomId = kRoom;
        d.roomName = kRoomName;
        d.posId = QStringLiteral("001");
        out.setUp = saveBasic(local, d, QString()) == 1;
        return out;
    }
    // Otherwise the set is written in but the room and terminal stay blank. isComplete then stays
    // false, and why explains what is left.
    out.setFilled = saveBasic(local, d, QString()) == 1;
    const QString set = QStringLiteral("本机还没有设置，已填入后台的当前帐套“%1”（%2）").arg(setName, setDb);
    out.why = demo ? QStringLiteral("%1；这是演示帐套，但其中没有门店 %2 %3。").arg(set, kRoom, kRoomName) + kChooseRoom
                   : QStringLiteral("%1；它不是演示帐套，本机属于哪个门店要由您选择。").arg(set) + kChooseRoom;
    return out;
}

QString unreachableReason(const QString &cause)
{
    // The message carries the connection's cause and tells the user how to proceed: save, then
    // close to reconnect with the new settings; closing without saving ends the program.
    return QStringLiteral("本机的设置连接不上帐套：%1\n请检查下面的服务器地址、端口、登录用户和帐套数据库（或服务器上的密码），"
                          "改正后按“保存”，再按“关闭”，本机即用新的设置再连接；没有保存就按“关闭”，程序退出。")
        .arg(cause);
}

QString incompleteSettingsReason()
{
    return QStringLiteral("本机的设置不完整：服务器地址、帐套数据库、销售库房编号和POS编号都要填写，再按“保存”。");
}

bool saveLocalAccount(const QSqlDatabase &local, const QString &operid, const QString &opername,
                      const QString &password)
{
    // The digest is taken of the trimmed text, so spaces typed before or after the password never
    // count.
    const QString digest = sys::MD5Hex(password.trimmed());
    bool known = false;
    // The existence check and the insert or update run in one write, so the returned "new id"
    // matches what was written.
    db::Write(local).run([&] {
        known = localAccountExists(local, operid);
        if (known)
            db::exec(local, QStringLiteral("UPDATE zhb SET opername = ?, PSWD = ? WHERE operid = ?"),
                     {opername.trimmed(), digest, operid.trimmed()});
        else
            db::exec(local, QStringLiteral("INSERT INTO zhb (operid, opername, PSWD) VALUES (?, ?, ?)"),
                     {operid.trimmed(), opername.trimmed(), digest});
    });
    return !known;
}

void listLocalAccounts(const QSqlDatabase &local, grid::Dataset *into)
{
    // The digest column is not selected, so the grid never holds it.
    into->open(local, QStringLiteral("SELECT operid, opername FROM zhb ORDER BY operid"));
}

void deleteLocalAccount(const QSqlDatabase &local, const QString &operid)
{
    db::Write(local).run(
        [&] { db::exec(local, QStringLiteral("DELETE FROM zhb WHERE operid = ?"), {operid.trimmed()}); });
}

bool localAccountExists(const QSqlDatabase &local, const QString &operid)
{
    // A matching row yields 1 and no row yields an invalid QVariant. The id is trimmed, so " A1 "
    // and "A1" are the same account.
    return db::scalar(local, QStringLiteral("SELECT 1 FROM zhb WHERE operid = ?"), {operid.trimmed()}).isValid();
}

} // namespace till
