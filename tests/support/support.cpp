/*
 * Builds test databases and drives the program's controls for tests. EmptyDatabase opens one named
 * connection to either a temporary SQLite file or a freshly created PostgreSQL database, and
 * AccountSet fills it with the schema and an administrator row. DbTest builds an AccountSet per
 * test and points the globals Form_Main and DM at a context and data module filled from it,
 * clearing them again in TearDown. One atomic counter keeps connection and database names distinct
 * within the process. The control helpers find widgets by object name and type, click or choose
 * through them; the menu helpers walk main-menu actions by caption.
 */
#include "tests/support/support.h"
#include "tests/support/door_windows.h"
#include "tests/support/seeding.h"
#include "database/schema/schema.h"
#include "database/accountsets/demo.h"
#include "database/procedures/procedures.h"
#include "platform/sys/sys.h"
#include "common/context.h"

#include <QAction>
#include <QAtomicInt>
#include <QMenu>
#include <QMenuBar>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlError>
#include <QTemporaryFile>
#include <QThread>
#include <cstdio>
#include <latch>
#include <unistd.h>

namespace vextest {

namespace {
// Shared by every name built here (test connections, admin connections, PostgreSQL databases), so
// no two names in one process collide, even across threads.
QAtomicInt counter;

// Empty when VEX_TEST_PG is unset or only whitespace; onPostgres reads the same value, so both
// agree.
QString pgSetting() { return QString::fromLocal8Bit(qgetenv("VEX_TEST_PG")).trimmed(); }

// Runs a statement on the PostgreSQL maintenance database.
void pgAdmin(const QString &sql)
{
    db::ConnectionSpec spec = db::ConnectionSpec::parse(pgSetting());
    // CREATE and DROP DATABASE cannot run against the database they name, so these statements go
    // through the postgres database instead.
    spec.database = QStringLiteral("postgres");
    // A fresh name each call; the inner scope lets the QSqlDatabase handle go before db::close
    // runs on the connection.
    const QString name = QStringLiteral("vextest_admin_%1").arg(counter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase c = db::open(spec, name);
        seed(c, sql);
    }
    db::close(name);
}
} // namespace

bool onPostgres() { return !pgSetting().isEmpty(); }

db::Result seed(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    const Seeding seeding(db);
    return db::exec(db, sql, params);
}

EmptyDatabase::EmptyDatabase()
{
    connName_ = QStringLiteral("vextest_%1").arg(counter.fetchAndAddRelaxed(1));
    if (onPostgres()) {
        spec_ = db::ConnectionSpec::parse(pgSetting());
        // Process id, counter and a random number together, e.g. vext_4321_7_52810, keep databases
        // of parallel test processes apart; the counter was already advanced once for connName_.
        pgDbName_ = QStringLiteral("vext_%1_%2_%3")
                        .arg(QCoreApplication::applicationPid())
                        .arg(counter.fetchAndAddRelaxed(1))
                        .arg(QRandomGenerator::global()->bounded(1000000));
        // The name is generated here from digits and letters: nothing outside reaches the statement.
        pgAdmin(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0")
                    .arg(pgDbName_));
        // From here spec_ names the new database, so db() and openAnother reach it rather than the
        // one VEX_TEST_PG named.
        spec_.database = pgDbName_;
    } else {
        // The temporary folder lives as long as this object, so the SQLite file is removed with
        // it.
        dir_ = std::make_unique<QTemporaryDir>();
        spec_.driver = QStringLiteral("QSQLITE");
        spec_.database = dir_->filePath(QStringLiteral("test.sqlite"));
    }
    db::open(spec_, connName_);
}

EmptyDatabase::~EmptyDatabase()
{
    // Connections close before the database is dropped, and on SQLite before dir_, a member
    // destroyed after this body, removes the file.
    for (const QString &o : others_)
        db::close(o);
    db::close(connName_);
    if (!pgDbName_.isEmpty()) {
        // A destructor must not throw, so a failed drop only warns; WITH (FORCE) also ends
        // sessions still attached to the database.
        try {
            pgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgDbName_));
        } catch (const std::exception &e) {
            qWarning("could not drop test database: %s", e.what());
        }
    }
}

// false returns the connection as it stands without reopening it, so one closed by loseConnection
// stays closed.
QSqlDatabase EmptyDatabase::db() const { return QSqlDatabase::database(connName_, false); }

void onWorkstations(const db::ConnectionSpec &spec, int count,
                    const std::function<void(const QSqlDatabase &, int)> &body)
{
    // Gives each call its own prefix, so workstation_0_2 and workstation_1_2 from two calls never
    // share a name.
    static QAtomicInt runs;
    const int run = runs.fetchAndAddRelaxed(1);
    // Each thread opens its connection before arriving, so body runs only once all count
    // connections exist and the workstations start together.
    std::latch start(count);
    QList<QThread *> threads;
    for (int t = 0; t < count; ++t)
        threads << QThread::create([&, t] {
            const QString conn = QStringLiteral("workstation_%1_%2").arg(run).arg(t);
            {
                const QSqlDatabase c = db::open(spec, conn);
                start.arrive_and_wait();
                body(c, t);
            }
            db::close(conn);
        });
    for (QThread *th : threads)
        th->start();
    // Each thread is waited for before it is deleted; the list is the only holder of these
    // threads.
    for (QThread *th : threads) {
        th->wait();
        delete th;
    }
}

void loseConnection(const QSqlDatabase &db)
{
    // SQLite has no server session to end; copies of QSqlDatabase share one connection, so closing
    // this copy closes the caller's.
    if (db::engineOf(db) == db::Engine::SQLite) {
        QSqlDatabase handle = db;
        handle.close();
        return;
    }
    // The session's server process id, which a second connection then ends with
    // pg_terminate_backend.
    const QVariant pid = db::scalar(db, QStringLiteral("SELECT pg_backend_pid()"));
    // One fixed name serves every call because the connection is closed again before returning.
    const QString name = QStringLiteral("vextest_connection_killer");
    {
        QSqlDatabase killer = db::open(db::ConnectionSpec::of(db), name);
        db::exec(killer, QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
    }
    db::close(name);
}

QSqlDatabase EmptyDatabase::openAnother(const QString &suffix)
{
    // e.g. connName_ vextest_3 and suffix b give vextest_3_b; recording it in others_ lets the
    // destructor close it.
    const QString name = connName_ + '_' + suffix;
    others_ << name;
    return db::open(spec_, name);
}

AccountSet::AccountSet(bool demo)
{
    QSqlDatabase c = empty_.db();
    const Seeding seeding(c);
    schema::create(c);
    // The password column holds the MD5 hex of admin, and factory_id is the literal 'admin'.
    db::exec(c, "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES (?, ?, ?, 'admin')",
             {QStringLiteral("admin"), QStringLiteral("系统管理员"), sys::MD5Hex(QStringLiteral("admin"))});
    // Demo data goes in only after the schema and administrator row exist.
    if (demo)
        accountsets::fillDemo(c);
}

AccountSet::~AccountSet() = default;

ProgramFolder::ProgramFolder()
{
    // Both whether VEX_HOME was set and its value are kept, since an unset variable is restored by
    // unsetting, not by an empty value.
    hadPrevious_ = qEnvironmentVariableIsSet("VEX_HOME");
    previous_ = qgetenv("VEX_HOME");
    qputenv("VEX_HOME", dir_.path().toLocal8Bit());
}

ProgramFolder::~ProgramFolder()
{
    if (hadPrevious_)
        qputenv("VEX_HOME", previous_);
    else
        qunsetenv("VEX_HOME");
}

QString ProgramFolder::file(const QString &relative) const { return QDir(dir_.path()).filePath(relative); }

namespace {
// File-scope so the pointers Form_Main and DM set in SetUp stay valid for the whole test.
TLoginContext testContext;
TDM testDm;
} // namespace

void DbTest::SetUp()
{
    script_ = std::make_unique<ui::Script>();
    procedures::registerAll();
    // The fresh set must exist before the context below reads factory_info row 1 from it.
    set_ = std::make_unique<AccountSet>();
    // Reset to defaults first so no field from the previous test carries over.
    testContext = TLoginContext();
    testContext.DateFormatSettings = TFormatSettings::standard();
    testContext.CurrentUserId = QStringLiteral("admin");
    testContext.CurrentUserName = QStringLiteral("系统管理员");
    testContext.IsAdmin = QStringLiteral("1");
    testContext.FactoryId = db::scalar(db(), "SELECT factory_id FROM factory_info WHERE id = 1").toString();
    testContext.FactoryName = db::scalar(db(), "SELECT factory_name FROM factory_info WHERE id = 1").toString();
    testContext.CurrentYear = db::scalar(db(), "SELECT curryear FROM factory_info WHERE id = 1").toString();
    testContext.AccountSetName = QStringLiteral("测试帐套");
    testContext.AccountSetDb = QStringLiteral("test");
    testContext.VersionText = QStringLiteral("--");
    testContext.ShowDetailGridFlag = QStringLiteral("1");
    Form_Main = &testContext;
    testDm.ADOConnection = db();
    DM = &testDm;
}

void DbTest::TearDown()
{
    // The data module's handle is dropped before set_ is reset, so no handle outlives the account
    // set's connection.
    testDm.ADOConnection = QSqlDatabase();
    DM = nullptr;
    Form_Main = nullptr;
    set_.reset();
    script_.reset();
}

// ---- Controls ------------------------------------------------------------------------------------------------------

void type(QLineEdit *edit, const QString &text)
{
    // ASSERT_* in a void function returns from it only; the calling test goes on.
    ASSERT_NE(edit, nullptr);
    const Driving driving(edit);
    edit->setFocus();
    // Select all then Backspace empties the field through key events, so the edit's signals fire
    // as for a user.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Key by key, through the window's key filters, as a user types. Characters without a key of their own
    // (Chinese text) arrive as key events carrying the text, as an input method delivers them.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // ASCII characters go through QTest::keyClick as real keys.
        if (c.unicode() < 128) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            // A character beyond the basic plane (an emoji) is one key of two UTF-16 units.
            const qsizetype n = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString key = text.mid(i, n);
            i += n - 1;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
            QApplication::sendEvent(edit, &release);
        }
    }
}

void type(QWidget *root, const QString &name, const QString &text)
{
    type(find<QLineEdit>(root, name), text);
}

void click(QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << "button " << button->objectName().toStdString() << " is disabled";
    const Driving driving(button);
    button->click();
}

void click(QWidget *root, const QString &name) { click(find<QAbstractButton>(root, name)); }

void keepShot(QWidget *w, const QString &name)
{
    // Writes <VEX_KEEP_PDF>/<name>.png; the folder is used as given.
    if (qEnvironmentVariableIsSet("VEX_KEEP_PDF"))
        w->grab().save(qEnvironmentVariable("VEX_KEEP_PDF") + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void choose(QWidget *root, const QString &name, const QString &text)
{
    QComboBox *cb = find<QComboBox>(root, name);
    ASSERT_NE(cb, nullptr);
    // findText matches exact, case-sensitive text by default; -1 fails the test here.
    const int i = cb->findText(text);
    ASSERT_GE(i, 0) << "no item " << text.toStdString() << " in " << name.toStdString();
    const Driving driving(cb);
    cb->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so it is
    // emitted by hand for slots wired to it.
    Q_EMIT cb->activated(i);
}

// ---- Main menu -----------------------------------------------------------------------------------------------------

namespace {

// &File compares as File, so captions match without their mnemonic marks.
QString plainCaption(const QAction *a) { return a->text().remove(QLatin1Char('&')); }

// The actions along a caption path, outermost first; empty when the path names no entry.
QList<QAction *> menuPath(QMainWindow *main, const QStringList &captions)
{
    QList<QAction *> path;
    QList<QAction *> level = main->menuBar()->actions();
    // Each caption descends one level; an entry without a submenu leaves an empty level, so any
    // further caption empties the path.
    for (const QString &caption : captions) {
        QAction *found = nullptr;
        for (QAction *a : level)
            if (!a->isSeparator() && plainCaption(a) == caption) {
                found = a;
                break;
            }
        if (!found)
            return {};
        path << found;
        level = found->menu() ? found->menu()->actions() : QList<QAction *>();
    }
    return path;
}

} // namespace

QAction *menuEntry(QMainWindow *main, const QStringList &captions)
{
    const QList<QAction *> path = menuPath(main, captions);
    return path.isEmpty() ? nullptr : path.constLast();
}

QWidget *chooseMenu(QMainWindow *main, const QStringList &captions)
{
    const QString where = captions.join(QStringLiteral(" > "));
    const QList<QAction *> path = menuPath(main, captions);
    if (path.isEmpty()) {
        ADD_FAILURE() << "no main-menu entry " << where.toStdString();
        return nullptr;
    }
    for (QAction *a : path)
        if (!a->isVisible() || !a->isEnabled()) {
            ADD_FAILURE() << "main-menu entry " << where.toStdString() << ": " << plainCaption(a).toStdString()
                          << " is hidden or disabled";
            return nullptr;
        }
    if (path.constLast()->menu()) {
        ADD_FAILURE() << where.toStdString() << " is a menu, not an entry";
        return nullptr;
    }
    // Top-level widgets before the trigger, to tell which window the entry opened.
    QSet<QWidget *> before;
    for (QWidget *w : QApplication::topLevelWidgets())
        before.insert(w);
    path.constLast()->trigger();
    QApplication::processEvents();
    QWidget *opened = nullptr;
    // Menu popups are skipped; when several new visible windows appear, the last one listed is
    // answered.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!before.contains(w) && w->isVisible() && !qobject_cast<QMenu *>(w))
            opened = w;
    return opened;
}

int count(const QSqlDatabase &db, const QString &table, const QString &where, const QVariantList &params)
{
    // table and where go into the text as given; only params are bound, e.g. count(db, "sys_user",
    // "user_id = ?", {"admin"}) runs SELECT COUNT(*) FROM sys_user WHERE user_id = ?.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return db::scalar(db, sql, params).toInt();
}

std::pair<int, QString> withErrorOutput(const std::function<int()> &f)
{
    QTemporaryFile file;
    // -1 with a note when no temporary file can be made; f is then not run.
    if (!file.open())
        return {-1, QStringLiteral("no temporary file")};
    // Flushing before each swap keeps buffered text on the right stream: earlier output on the
    // real stderr, f's output in the file.
    std::fflush(stderr);
    // dup keeps the real stderr to restore; dup2 then makes descriptor 2 write into the file,
    // catching output at descriptor level, not only through stdio.
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    const int status = f();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // Rewinds before reading back everything f wrote.
    file.seek(0);
    return {status, QString::fromUtf8(file.readAll())};
}

} // namespace vextest
