// Test support: fresh databases and account sets, a filled login context, the message/dialog script, and helpers to
// find, type into and click controls.
//
// Databases: SQLite files in a temporary folder by default; when VEX_TEST_PG holds a connection string
// ("Driver=QPSQL;Host=127.0.0.1;Port=55432;User=vex;Database=postgres"), a fresh PostgreSQL database per test,
// dropped afterwards.
#pragma once
#include "platform/db/db.h"
#include "platform/ui/ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vextest {

// True when the database tests run on PostgreSQL (VEX_TEST_PG is set).
bool onPostgres();

// Takes a connection away between two actions, as a server restart or a dropped line does: on PostgreSQL the server
// ends the session (pg_terminate_backend from a second connection); on SQLite the connection is closed under the
// program, as a failed reconnection leaves it.
void loseConnection(const QSqlDatabase &db);

// Runs body on `count` workstations at once: each a thread with a connection of its own to the database of spec
// (body gets it and the workstation's index), all started together; returns when every one has ended.
void onWorkstations(const db::ConnectionSpec &spec, int count,
                    const std::function<void(const QSqlDatabase &, int)> &body);

// A fresh, empty database (no tables).
class EmptyDatabase {
public:
    EmptyDatabase();
    ~EmptyDatabase();
    QSqlDatabase db() const;
    db::Engine engine() const { return spec_.engine(); }
    db::ConnectionSpec spec() const { return spec_; }
    // A second connection to the same database (for concurrency tests).
    QSqlDatabase openAnother(const QString &suffix);
private:
    db::ConnectionSpec spec_;
    QString connName_;
    QStringList others_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString pgDbName_;
};

// A fresh account set: schema, initial rows, administrator "admin" with password "admin".
class AccountSet {
public:
    AccountSet(bool demo = false);
    ~AccountSet();
    QSqlDatabase db() const { return empty_.db(); }
    db::Engine engine() const { return empty_.engine(); }
    db::ConnectionSpec spec() const { return empty_.spec(); }
    QSqlDatabase openAnother(const QString &suffix) { return empty_.openAnother(suffix); }
private:
    EmptyDatabase empty_;
};

// A program folder of its own (VEX_HOME points at it while the object lives).
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString &relative) const;
private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_ = false;
};

// gtest fixture: a fresh account set per test and a message script.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QSqlDatabase db() const { return set_->db(); }
    db::Engine engine() const { return set_->engine(); }
    ui::Script &script() { return *script_; }
    std::unique_ptr<AccountSet> set_;
    std::unique_ptr<ui::Script> script_;
};

// ---- Controls ------------------------------------------------------------------------------------------------------
// The one convention for tests: controls are found by object name (the system's component name).
template <typename T>
T *find(QObject *root, const QString &name)
{
    T *w = root->findChild<T *>(name);
    if (!w)
        ADD_FAILURE() << "no control " << name.toStdString() << " of the expected type in "
                      << root->objectName().toStdString();
    return w;
}
// Replaces the text of an edit as a user would (select all, type), firing the edit's signals.
void type(QWidget *root, const QString &name, const QString &text);
void type(QLineEdit *edit, const QString &text);
// Clicks a button by object name (fails the test when it is missing or disabled).
void click(QWidget *root, const QString &name);
void click(QAbstractButton *button);
// Selects a combo-box item by its text.
void choose(QWidget *root, const QString &name, const QString &text);
// With VEX_KEEP_PDF naming a folder, saves the window as it is drawn to <folder>/<name>.png (to look at while laying
// it out, and the guide's pictures); nothing otherwise.
void keepShot(QWidget *w, const QString &name);

// ---- Main menu -----------------------------------------------------------------------------------------------------
// The action of a main-menu entry by its caption path ({"业务管理", "产品进仓处理"}; "&" marks are ignored), whether
// or not the user can see it; nullptr when the path names no entry.
QAction *menuEntry(QMainWindow *main, const QStringList &captions);
// Chooses a main-menu entry as a user does: every menu on the path and the entry itself must be shown and enabled
// (the test fails otherwise); the entry is triggered. Answers the window it opened and left open (a modeless window),
// nullptr otherwise. A modal window is answered through the script like any other: queue script().modal(...) first.
QWidget *chooseMenu(QMainWindow *main, const QStringList &captions);

// A window the registry opened without waiting (forms::open, modeless), closed when this lets it go: closing frees it.
struct CloseWindow {
    void operator()(QWidget *w) const { w->close(); }
};
template <typename T>
using OpenWindow = std::unique_ptr<T, CloseWindow>;

// Row count of a table with an optional condition: count(db, "sys_user", "user_id = ?", {"admin"}).
int count(const QSqlDatabase &db, const QString &table, const QString &where = QString(),
          const QVariantList &params = {});

// What a command run in the test's process (vexdb::run) writes to the error stream while f runs, and f's result.
std::pair<int, QString> withErrorOutput(const std::function<int()> &f);

} // namespace vextest
