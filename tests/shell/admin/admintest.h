// The fixture of the administration windows' tests: a fresh account set, a program folder of its own (DATAEXP.ini
// and the workstation settings file), the login context and the message script.
#pragma once
#include "tests/support/support.h"
#include "database/accountsets/localfiles.h"
#include "database/schema/schema.h"
#include "shell/admin/pos_set.h"
#include "common/context.h"
#include "tests/support/seeding.h"

#include <QFile>

class AdminTest : public vextest::DbTest {
protected:
    void SetUp() override
    {
        folder_ = std::make_unique<vextest::ProgramFolder>();
        DbTest::SetUp();
        DM->ADOConn_access = localfiles::openWorkstation(QStringLiteral("admin_test_local"));
    }
    void TearDown() override
    {
        admin::PresenceTimer::instance()->stop();
        DM->ADOConn_access = QSqlDatabase();
        db::close(QStringLiteral("admin_test_local"));
        DbTest::TearDown();
        folder_.reset();
    }

    QSqlDatabase local() const { return DM->ADOConn_access; }

    // DATAEXP.ini of the program folder with a SETTINGS section.
    void writeSettings(const QString &settingsLines)
    {
        QFile f(folder_->file(QStringLiteral("DATAEXP.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[SETTINGS]\r\n" + settingsLines + "\r\n").toUtf8());
    }

    QVariant value(const QString &sql, const QVariantList &params = {}) const { return db::scalar(db(), sql, params); }

    // Texts of the recorded boxes, one per line (for failure output).
    QString recorded() { return script().texts().join(QStringLiteral(" | ")); }

    // One row in a table with a value for every NOT NULL column that has no default (by type; codes that the
    // schema checks get a value it accepts).
    void fillRow(const QString &table)
    {
        const schema::Table *t = schema::findTable(table);
        ASSERT_NE(t, nullptr) << table.toStdString();
        QStringList cols;
        QStringList marks;
        QVariantList params;
        for (const schema::Column &c : t->columns) {
            if (c.type == schema::Type::Id || !c.notNull || !c.defaultSql.isEmpty())
                continue;
            QVariant v;
            if (c.name == QLatin1String("kclx"))
                v = QStringLiteral("RK");
            else if (c.name == QLatin1String("src"))
                v = QStringLiteral("S");
            else
                switch (c.type) {
                case schema::Type::Num:
                case schema::Type::Int:
                    v = 1;
                    break;
                case schema::Type::Flag:
                    v = QStringLiteral("1");
                    break;
                case schema::Type::Date:
                case schema::Type::BDate:
                    v = QStringLiteral("2024-01-01");
                    break;
                case schema::Type::Dt:
                    v = QStringLiteral("2024-01-01 10:00:00");
                    break;
                case schema::Type::Md5:
                    v = QString(32, QLatin1Char('a'));
                    break;
                default:
                    v = QStringLiteral("x");
                }
            cols << c.name;
            marks << QStringLiteral("?");
            params << v;
        }
        if (cols.isEmpty())
            vextest::seed(db(), QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table));
        else
            vextest::seed(db(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                          params);
    }

    std::unique_ptr<vextest::ProgramFolder> folder_;
};
