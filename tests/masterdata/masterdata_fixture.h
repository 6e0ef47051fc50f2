// The fixture of the master-data tests: a fresh account set, a program folder of its own (DATAEXP.ini, the
// workstation file), the login context of company "A01", the message script, and rows put into any table.
#pragma once
#include "database/accountsets/localfiles.h"
#include "database/schema/schema.h"
#include "common/context.h"
#include "common/forms.h"
#include "masterdata/masterdata.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QFile>
#include <QVariantMap>

class MasterTest : public vextest::DbTest {
protected:
    void SetUp() override
    {
        folder_ = std::make_unique<vextest::ProgramFolder>();
        DbTest::SetUp();
        vextest::seed(db(), "UPDATE factory_info SET factory_id = 'A01', factory_name = '总店' WHERE id = 1");
        Form_Main->FactoryId = QStringLiteral("A01");
        Form_Main->FactoryName = QStringLiteral("总店");
        DM->ADOConn_access = localfiles::openWorkstation(QStringLiteral("masterdata_test_local"));
    }
    void TearDown() override
    {
        DM->ADOConn_access = QSqlDatabase();
        db::close(QStringLiteral("masterdata_test_local"));
        DbTest::TearDown();
        folder_.reset();
    }

    QSqlDatabase local() const { return DM->ADOConn_access; }
    QVariant value(const QString &sql, const QVariantList &params = {}) const { return db::scalar(db(), sql, params); }
    QString recorded() { return script().texts().join(QStringLiteral(" | ")); }
    // The words refusing an amount that an SQLite set cannot keep to its last decimal, typed into the box `label`.
    static QString unkept(const QString &label, const QString &typed)
    {
        return QStringLiteral("%1“%2”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！").arg(label, typed);
    }

    void writeSettings(const QString &lines)
    {
        QFile f(folder_->file(QStringLiteral("DATAEXP.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[SETTINGS]\r\n" + lines + "\r\n").toUtf8());
    }

    // A row with the given values; every other NOT NULL column without a default gets a value the schema accepts.
    void put(const QString &table, const QVariantMap &given)
    {
        const schema::Table *t = schema::findTable(table);
        ASSERT_NE(t, nullptr) << table.toStdString();
        QStringList cols, marks;
        QVariantList params;
        for (const schema::Column &c : t->columns) {
            QVariant v;
            if (given.contains(c.name))
                v = given.value(c.name);
            else if (c.type == schema::Type::Id || !c.notNull || !c.defaultSql.isEmpty())
                continue;
            else if (c.name == QLatin1String("kclx"))
                v = QStringLiteral("RK");
            else if (c.name == QLatin1String("src"))
                v = QStringLiteral("S");
            else if (c.type == schema::Type::Num || c.type == schema::Type::Int)
                v = 1;
            else if (c.type == schema::Type::Flag)
                v = QStringLiteral("1");
            else if (c.type == schema::Type::Date || c.type == schema::Type::BDate)
                v = QStringLiteral("2024-01-01");
            else if (c.type == schema::Type::Dt)
                v = QStringLiteral("2024-01-01 10:00:00");
            else
                v = QStringLiteral("x%1").arg(++serial_);
            cols << c.name;
            marks << QStringLiteral("?");
            params << v;
        }
        vextest::seed(db(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(", "), marks.join(", ")),
                      params);
    }

    void goods(const QString &code, const QString &name = QStringLiteral("镜架"), const QString &classId = "01")
    {
        put("material_list", {{"material_id", code}, {"material_name", name}, {"class_id", classId},
                              {"class_name", "镜片"}, {"material_unit", "副"}, {"jj", 10}, {"sj", 20},
                              {"tmcode", "0"}, {"spsx", "0"}, {"cbhsfs", "0"}});
    }

    std::unique_ptr<vextest::ProgramFolder> folder_;
    int serial_ = 0;
};

// The master-data windows registered with the form registry, as the menus open them.
class MasterWindowTest : public MasterTest {
protected:
    void SetUp() override
    {
        MasterTest::SetUp();
        forms::unregisterAll();
        masterdata::registerForms();
    }
    void TearDown() override
    {
        forms::unregisterAll();
        MasterTest::TearDown();
    }
};
